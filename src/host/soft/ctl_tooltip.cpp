// Tooltips ("tooltips_class32") on the soft host: tools added with
// TTM_ADDTOOLW, and for TTF_SUBCLASS tools the tool's window subclassed so
// that its mouse messages reach the tooltip. The soft host has no timers, so
// a tip shows as soon as the mouse moves onto its tool, as a top-level
// pop-up just below the cursor, and hides when the mouse leaves the tool
// (onto the tool window's parent) or a button is pressed on it.
#include <algorithm>
#include <cstddef>
#include <map>
#include <vector>

#include "host/soft/ctl_common.h"

namespace host {

using namespace soft::detail;
namespace ctl = soft::ctl;

namespace {

constexpr int kCursorDrop = 20;  // the tip's top below the cursor's point

struct Tool {
  UINT flags = 0;
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  RECT rect{};
  std::u16string text;
};

struct TipState {
  std::vector<Tool> tools;
  bool active = true;
  int shown = -1;        // index of the tool whose tip is up
  int suppressed = -1;   // a click hid this tool's tip: not again until the mouse leaves it
  int max_width = -1;
  std::vector<HWND> watched;  // windows subclassed for this tooltip
};

std::map<HWND, TipState>& tips() {
  static std::map<HWND, TipState> m;
  return m;
}
TipState* tip_state(HWND t) {
  auto it = tips().find(t);
  return it == tips().end() ? nullptr : &it->second;
}

// A subclassed window: its previous procedure and the tooltips it feeds.
struct Watch {
  WNDPROC previous = nullptr;
  std::vector<HWND> tooltips;
};
std::map<HWND, Watch>& watches() {
  static std::map<HWND, Watch> m;
  return m;
}

HWND tool_window(const Tool& t) { return (t.flags & TTF_IDISHWND) ? reinterpret_cast<HWND>(t.id) : t.hwnd; }

bool same_tool(const Tool& t, HWND hwnd, UINT_PTR id) { return t.hwnd == hwnd && t.id == id; }

void hide(HWND tip) {
  TipState* s = tip_state(tip);
  if (!s) return;
  s->shown = -1;
  if (IsWindowVisible(tip)) ShowWindow(tip, SW_HIDE);
}

SIZE tip_size(HWND tip, const std::u16string& text, int max_width) {
  HDC dc = GetDC(tip);
  HGDIOBJ old = SelectObject(dc, ctl::control_font(tip));
  RECT r{0, 0, max_width > 0 ? max_width : 4096, 0};
  DrawTextW(dc, text.data(), int(text.size()), &r, DT_CALCRECT | DT_NOPREFIX | (max_width > 0 ? DT_WORDBREAK : DT_SINGLELINE));
  SelectObject(dc, old);
  ReleaseDC(tip, dc);
  return {r.right - r.left + 8, r.bottom - r.top + 4};
}

void show(HWND tip, int index) {
  TipState* s = tip_state(tip);
  if (!s || index < 0 || size_t(index) >= s->tools.size()) return;
  const Tool& t = s->tools[size_t(index)];
  if (t.text.empty()) {
    hide(tip);
    return;
  }
  s->shown = index;
  SIZE z = tip_size(tip, t.text, s->max_width);
  POINT c;
  GetCursorPos(&c);
  int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  int x = std::clamp<int>(c.x, 0, std::max<int>(0, sw - z.cx));
  int y = c.y + kCursorDrop;
  if (y + z.cy > sh) y = std::max<int>(0, c.y - z.cy - 2);
  SetWindowPos(tip, HWND_TOPMOST, x, y, z.cx, z.cy, SWP_NOACTIVATE);
  if (!IsWindowVisible(tip)) ShowWindow(tip, SW_SHOWNA);
  InvalidateRect(tip, nullptr, TRUE);
  UpdateWindow(tip);
}

// The tool of this tooltip under a point of a window, or -1.
int tool_at(const TipState& s, HWND w, POINT p) {
  for (size_t i = 0; i < s.tools.size(); ++i) {
    const Tool& t = s.tools[i];
    if (t.flags & TTF_IDISHWND) {
      if (reinterpret_cast<HWND>(t.id) == w) return int(i);
    } else if (t.hwnd == w && p.x >= t.rect.left && p.x < t.rect.right && p.y >= t.rect.top && p.y < t.rect.bottom) {
      return int(i);
    }
  }
  return -1;
}

bool may_show(HWND tip, HWND over) {
  if (GetWindowLongPtrW(tip, GWL_STYLE) & TTS_ALWAYSTIP) return true;
  Window* w = window_of(over);
  Window* top = w ? top_level_of(w) : nullptr;
  return top && GetActiveWindow() == reinterpret_cast<HWND>(handle_of(top));
}

// A mouse message of a watched window, as TTM_RELAYEVENT would give it.
void relay(HWND tip, HWND w, UINT m, LPARAM lp) {
  TipState* s = tip_state(tip);
  if (!s) return;
  POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  int at = tool_at(*s, w, p);
  if (m == WM_MOUSEMOVE) {
    if (at != s->suppressed) s->suppressed = -1;
    if (at < 0 || !s->active || at == s->suppressed || !may_show(tip, w)) {
      if (s->shown >= 0) hide(tip);
      return;
    }
    if (at != s->shown) show(tip, at);
    return;
  }
  if (m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_MBUTTONDOWN) {
    s->suppressed = at;
    hide(tip);
  }
}

LRESULT HOST_CALLBACK watch_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  auto it = watches().find(w);
  if (it == watches().end()) return DefWindowProcW(w, m, wp, lp);
  WNDPROC previous = it->second.previous;
  if (m == WM_MOUSEMOVE || m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_MBUTTONDOWN) {
    for (HWND tip : std::vector<HWND>(it->second.tooltips)) relay(tip, w, m, lp);
  } else if (m == WM_DESTROY || (m == WM_SHOWWINDOW && !wp)) {
    // A tip stays up no longer than its tool's window.
    for (HWND tip : std::vector<HWND>(it->second.tooltips))
      if (TipState* s = tip_state(tip); s && s->shown >= 0 && tool_window(s->tools[size_t(s->shown)]) == w) hide(tip);
  } else if (m == WM_NCDESTROY) {
    for (HWND tip : it->second.tooltips)
      if (TipState* s = tip_state(tip)) s->watched.erase(std::remove(s->watched.begin(), s->watched.end(), w), s->watched.end());
    watches().erase(it);
    if (reinterpret_cast<WNDPROC>(GetWindowLongPtrW(w, GWLP_WNDPROC)) == &watch_proc)
      SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
  }
  return previous ? CallWindowProcW(previous, w, m, wp, lp) : DefWindowProcW(w, m, wp, lp);
}

void watch(HWND tip, HWND w) {
  if (!w || !IsWindow(w) || w == tip) return;
  TipState* s = tip_state(tip);
  if (!s) return;
  auto it = watches().find(w);
  if (it == watches().end()) {
    Watch entry;
    entry.previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(w, GWLP_WNDPROC));
    it = watches().emplace(w, entry).first;
    SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&watch_proc));
  }
  if (std::find(it->second.tooltips.begin(), it->second.tooltips.end(), tip) == it->second.tooltips.end())
    it->second.tooltips.push_back(tip);
  if (std::find(s->watched.begin(), s->watched.end(), w) == s->watched.end()) s->watched.push_back(w);
}

// A window no longer needed for this tooltip; the subclass is taken back when
// nobody subclassed it after us (otherwise it keeps forwarding).
void unwatch(HWND tip, HWND w) {
  auto it = watches().find(w);
  if (it == watches().end()) return;
  auto& list = it->second.tooltips;
  list.erase(std::remove(list.begin(), list.end(), tip), list.end());
  if (!list.empty()) return;
  if (reinterpret_cast<WNDPROC>(GetWindowLongPtrW(w, GWLP_WNDPROC)) == &watch_proc) {
    SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(it->second.previous));
    watches().erase(it);
  }
}

// The windows a tooltip needs to see: each subclassing tool's window and its
// parent (where the mouse goes when it leaves the tool).
void rewatch(HWND tip) {
  TipState* s = tip_state(tip);
  if (!s) return;
  std::vector<HWND> want;
  for (const Tool& t : s->tools) {
    if (!(t.flags & TTF_SUBCLASS)) continue;
    HWND w = tool_window(t);
    want.push_back(w);
    if (HWND p = GetParent(w)) want.push_back(p);
  }
  for (HWND w : std::vector<HWND>(s->watched))
    if (std::find(want.begin(), want.end(), w) == want.end()) {
      unwatch(tip, w);
      s->watched.erase(std::remove(s->watched.begin(), s->watched.end(), w), s->watched.end());
    }
  for (HWND w : want) watch(tip, w);
}

int find_tool(const TipState& s, const TOOLINFOW* ti) {
  for (size_t i = 0; i < s.tools.size(); ++i)
    if (same_tool(s.tools[i], ti->hwnd, ti->uId)) return int(i);
  return -1;
}

bool valid_info(LPARAM lp) {
  auto* ti = reinterpret_cast<const TOOLINFOW*>(lp);
  return ti && ti->cbSize >= offsetof(TOOLINFOW, lParam);
}

// Text given in place: a callback marker or a resource number shows nothing.
std::u16string text_of(const TOOLINFOW* ti) {
  std::u16string t;
  uintptr_t p = reinterpret_cast<uintptr_t>(ti->lpszText);
  if (p < 0x10000 || p == uintptr_t(-1)) return t;
  for (const WCHAR* c = ti->lpszText; *c; ++c) t.push_back(*c);
  return t;
}

LRESULT HOST_CALLBACK tooltip_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  LRESULT result = 0;
  if (ctl::common_message(w, m, wp, lp, &result)) return result;
  switch (m) {
    case WM_NCCREATE: {
      LRESULT r = DefWindowProcW(w, m, wp, lp);
      tips()[w] = TipState{};
      SetWindowLongPtrW(w, GWL_EXSTYLE, GetWindowLongPtrW(w, GWL_EXSTYLE) | WS_EX_TOOLWINDOW);
      return r;
    }
    case WM_CREATE:
      // The tip's own border is drawn inside; no frame of the window.
      SetWindowLongPtrW(w, GWL_STYLE, (GetWindowLongPtrW(w, GWL_STYLE) & ~LONG_PTR(WS_BORDER | WS_CAPTION | WS_THICKFRAME)) | LONG_PTR(WS_POPUP));
      ctl::set_control_font(w, static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
      return 0;
    case WM_DESTROY:
      if (TipState* s = tip_state(w)) {
        for (HWND x : std::vector<HWND>(s->watched)) unwatch(w, x);
        s->watched.clear();
      }
      return 0;
    case WM_NCDESTROY:
      tips().erase(w);
      return 0;
    case WM_MOUSEACTIVATE: return 3;  // MA_NOACTIVATE
    case WM_CLOSE: return 0;          // nobody closes a tip; it goes with its owner
    case WM_MOUSEMOVE: hide(w); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      ctl::PaintContext pc(w, 0);
      TipState* s = tip_state(w);
      if (!pc.dc() || !s) return 0;
      RECT r = pc.client();
      ctl::draw_frame(pc.dc(), &r, ctl::sys(COLOR_INFOTEXT));
      ctl::fill_solid(pc.dc(), r, ctl::sys(COLOR_INFOBK));
      if (s->shown >= 0 && size_t(s->shown) < s->tools.size()) {
        const std::u16string& text = s->tools[size_t(s->shown)].text;
        SetTextColor(pc.dc(), ctl::sys(COLOR_INFOTEXT));
        SetBkMode(pc.dc(), TRANSPARENT);
        RECT tr{r.left + 3, r.top + 1, r.right - 3, r.bottom - 1};
        DrawTextW(pc.dc(), text.data(), int(text.size()), &tr, DT_NOPREFIX | (s->max_width > 0 ? DT_WORDBREAK : DT_SINGLELINE));
      }
      return 0;
    }
    case TTM_ADDTOOLW: {
      TipState* s = tip_state(w);
      if (!s || !valid_info(lp)) return FALSE;
      auto* ti = reinterpret_cast<const TOOLINFOW*>(lp);
      Tool t;
      t.flags = ti->uFlags;
      t.hwnd = ti->hwnd;
      t.id = ti->uId;
      t.rect = ti->rect;
      t.text = text_of(ti);
      s->tools.push_back(std::move(t));
      rewatch(w);
      return TRUE;
    }
    case TTM_DELTOOLW: {
      TipState* s = tip_state(w);
      if (!s || !valid_info(lp)) return 0;
      int i = find_tool(*s, reinterpret_cast<const TOOLINFOW*>(lp));
      if (i < 0) return 0;
      if (s->shown == i) hide(w);
      if (s->shown > i) --s->shown;
      s->suppressed = -1;
      s->tools.erase(s->tools.begin() + i);
      rewatch(w);
      return 0;
    }
    case TTM_GETTOOLCOUNT: {
      TipState* s = tip_state(w);
      return s ? LRESULT(s->tools.size()) : 0;
    }
    case TTM_UPDATETIPTEXTW: {
      TipState* s = tip_state(w);
      if (!s || !valid_info(lp)) return 0;
      auto* ti = reinterpret_cast<const TOOLINFOW*>(lp);
      int i = find_tool(*s, ti);
      if (i < 0) return 0;
      s->tools[size_t(i)].text = text_of(ti);
      if (s->shown == i) show(w, i);
      return 0;
    }
    case TTM_ACTIVATE: {
      TipState* s = tip_state(w);
      if (!s) return 0;
      s->active = wp != 0;
      if (!s->active) hide(w);
      return 0;
    }
    case TTM_POP: hide(w); return 0;
    case TTM_SETMAXTIPWIDTH: {
      TipState* s = tip_state(w);
      if (!s) return -1;
      int old = s->max_width;
      s->max_width = int(lp);
      return old;
    }
    case TTM_SETDELAYTIME: return 0;  // shown at once: there are no timers
    default: return DefWindowProcW(w, m, wp, lp);
  }
}

const SystemClass kTooltip{u"tooltips_class32", tooltip_proc, CS_DBLCLKS, 0, IDC_ARROW, 0};

}  // namespace

}  // namespace host
