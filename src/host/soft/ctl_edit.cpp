// The single-line "edit" control of the soft host: a caret and a selection
// moved by the keyboard (arrows, Home, End, with Shift to select) and the
// mouse (a drag selects), typing, Backspace and Delete, horizontal scrolling
// that keeps the caret in view, read-only and password fields, alignment,
// a text limit, one level of undo and the EN_* notifications in Win32's
// order (EN_UPDATE, then EN_CHANGE). The text itself is the window's text.
#include <algorithm>
#include <map>
#include <unordered_map>
#include <vector>

#include "host/soft/ctl_common.h"
#include "host/soft/x11.h"

namespace host {

using namespace soft::detail;
namespace ctl = soft::ctl;

namespace {

constexpr size_t kDefaultLimit = 32767;
constexpr size_t kNoLimit = 0x7FFFFFFE;
constexpr int kMargin = 1;  // between the format rectangle and the text

struct EditState {
  size_t anchor = 0, caret = 0;  // the selection runs between them; the caret is at `caret`
  size_t first = 0;              // first visible character when the text is scrolled
  size_t limit = kDefaultLimit;
  WCHAR password = 0;
  bool border = false;  // WS_BORDER, drawn inside the client area as Win32 does
  bool modified = false;
  bool focus = false;
  bool tracking = false;  // a mouse drag is selecting
  bool can_undo = false;
  std::u16string undo_text;
  size_t undo_anchor = 0, undo_caret = 0;
  // Keys typed (or deleted) one after another undo together: the kind of the
  // run (0 none, 1 typing, 2 deleting) and where it stands.
  int run = 0;
  size_t run_end = 0;
};

std::map<HWND, EditState>& edits() {
  static std::map<HWND, EditState> m;
  return m;
}
EditState* state(HWND w) {
  auto it = edits().find(w);
  return it == edits().end() ? nullptr : &it->second;
}

// Headless, the clipboard is the process's own; on a display it is the
// display's CLIPBOARD selection, shared with other programs.
std::u16string& clipboard() {
  static std::u16string c;
  return c;
}

DWORD style_of(HWND w) { return DWORD(GetWindowLongPtrW(w, GWL_STYLE)); }
std::u16string text_of(HWND w) {
  Window* win = window_of(w);
  return win ? win->title : std::u16string();
}
void set_text_of(HWND w, std::u16string t) {
  if (Window* win = window_of(w)) win->title = std::move(t);
}

// What is shown: the text, or as many password characters.
std::u16string shown(HWND w, const EditState& s) {
  std::u16string t = text_of(w);
  if (s.password) std::fill(t.begin(), t.end(), s.password);
  return t;
}

// A context of the control with its font, for measuring.
struct Measure {
  HWND w;
  HDC dc;
  HGDIOBJ old = nullptr;
  explicit Measure(HWND h) : w(h), dc(GetDC(h)) {
    if (dc) old = SelectObject(dc, ctl::control_font(h));
  }
  ~Measure() {
    if (dc) {
      SelectObject(dc, old);
      ReleaseDC(w, dc);
    }
  }
  int char_width(char16_t c) const {
    auto it = widths.find(c);
    if (it != widths.end()) return it->second;
    SIZE z{0, 0};
    if (dc) GetTextExtentPoint32W(dc, &c, 1, &z);
    widths.emplace(c, int(z.cx));
    return z.cx;
  }
  mutable std::unordered_map<char16_t, int> widths;
  // Widths add up glyph by glyph, so the advances of one string are summed
  // once and every later question about it is a subtraction. The string is
  // known by its address and length, which do not change while a Measure
  // lives.
  int width(const std::u16string& s, size_t from, size_t to) const {
    if (!dc || to <= from) return 0;
    if (cached_data != s.data() || prefix.size() != s.size() + 1) {
      prefix.assign(s.size() + 1, 0);
      for (size_t i = 0; i < s.size(); ++i) prefix[i + 1] = prefix[i] + char_width(s[i]);
      cached_data = s.data();
    }
    return prefix[std::min(to, s.size())] - prefix[std::min(from, s.size())];
  }
  mutable const char16_t* cached_data = nullptr;
  mutable std::vector<int> prefix;
  int height() const {
    TEXTMETRICW tm{};
    return dc && GetTextMetricsW(dc, &tm) ? int(tm.tmHeight) : 16;
  }
};

// Where the text goes: the client area less the drawn border and margins.
RECT format_rect(HWND w, const EditState& s, int line_h) {
  RECT r;
  GetClientRect(w, &r);
  if (s.border) {
    r.left += 2, r.right -= 2;
    if (r.bottom - r.top >= line_h + 4) r.top += 2, r.bottom -= 2;
  }
  r.left += kMargin, r.right -= kMargin;
  if (r.right < r.left) r.right = r.left;
  return r;
}

// Pixel position of the boundary before character `pos`.
int x_of(HWND w, const EditState& s, const Measure& m, const std::u16string& t, size_t pos) {
  RECT fr = format_rect(w, s, m.height());
  int avail = fr.right - fr.left, whole = m.width(t, 0, t.size());
  if (whole <= avail) {
    DWORD style = style_of(w);
    int shift = (style & ES_RIGHT) ? avail - whole : (style & ES_CENTER) ? (avail - whole) / 2 : 0;
    return fr.left + shift + m.width(t, 0, pos);
  }
  if (pos >= s.first) return fr.left + m.width(t, s.first, pos);
  return fr.left - m.width(t, pos, s.first);
}

// The boundary nearest to a point.
size_t pos_from_x(HWND w, const EditState& s, int x) {
  Measure m(w);
  std::u16string t = shown(w, s);
  size_t best = 0;
  int best_d = 1 << 30;
  for (size_t i = 0; i <= t.size(); ++i) {
    int d = std::abs(x_of(w, s, m, t, i) - x);
    if (d < best_d) best = i, best_d = d;
  }
  return best;
}

// Scrolls so that the caret is in view, and no further than needed to show
// as much of the text as fits.
void keep_caret_visible(HWND w, EditState& s) {
  Measure m(w);
  std::u16string t = shown(w, s);
  RECT fr = format_rect(w, s, m.height());
  int avail = fr.right - fr.left;
  if (s.caret > t.size()) s.caret = t.size();
  if (s.anchor > t.size()) s.anchor = t.size();
  if (m.width(t, 0, t.size()) <= avail) {
    s.first = 0;
    return;
  }
  if (s.first > s.caret) s.first = s.caret;
  while (s.first < s.caret && m.width(t, s.first, s.caret) > avail) ++s.first;
  while (s.first > 0 && m.width(t, s.first - 1, t.size()) <= avail) --s.first;
}

void changed_view(HWND w) {
  if (EditState* s = state(w)) keep_caret_visible(w, *s);
  InvalidateRect(w, nullptr, TRUE);
}

void notify(HWND w, UINT code) { ctl::notify_parent(w, code); }

// Replaces the selection with `insert`. From the user (and EM_REPLACESEL)
// the parent is told EN_UPDATE, then EN_CHANGE; text that does not fit the
// limit (or, without ES_AUTOHSCROLL, the width) is cut and EN_MAXTEXT sent.
void replace_selection(HWND w, std::u16string insert, bool can_undo) {
  EditState* s = state(w);
  if (!s) return;
  DWORD style = style_of(w);
  for (char16_t& c : insert) {
    if ((style & ES_UPPERCASE) && c >= 'a' && c <= 'z') c = char16_t(c - 32);
    if ((style & ES_LOWERCASE) && c >= 'A' && c <= 'Z') c = char16_t(c + 32);
  }
  std::u16string t = text_of(w);
  size_t a = std::min({s->anchor, s->caret, t.size()}), b = std::min(std::max(s->anchor, s->caret), t.size());
  size_t kept = t.size() - (b - a);
  bool cut = false;
  if (kept + insert.size() > s->limit) {
    insert.resize(s->limit > kept ? s->limit - kept : 0);
    cut = true;
  }
  std::u16string next = t.substr(0, a) + insert + t.substr(b);
  if (!(style & ES_AUTOHSCROLL) && !insert.empty()) {
    // As much of the insertion as fits beside the text that stays.
    Measure m(w);
    RECT fr = format_rect(w, *s, m.height());
    auto shown_width = [&](char16_t c) { return m.char_width(s->password ? s->password : c); };
    int used = 0;
    for (size_t i = 0; i < t.size(); ++i)
      if (i < a || i >= b) used += shown_width(t[i]);
    size_t fit = 0;
    while (fit < insert.size() && used + shown_width(insert[fit]) <= fr.right - fr.left) used += shown_width(insert[fit++]);
    if (fit < insert.size()) {
      insert.resize(fit);
      next = t.substr(0, a) + insert + t.substr(b);
      cut = true;
    }
  }
  if (insert.empty() && a == b) {
    // Nothing changes, but the parent hears of the attempt as on Win32.
    if (cut) notify(w, EN_MAXTEXT);
    if (!window_of(w)) return;
    notify(w, EN_UPDATE);
    if (window_of(w)) notify(w, EN_CHANGE);
    return;
  }
  int kind = !insert.empty() && a == b ? 1 : insert.empty() && b - a == 1 ? 2 : 0;
  bool continues = kind != 0 && kind == s->run && s->can_undo && (a == s->run_end || b == s->run_end);
  if (can_undo && !continues) {
    s->undo_text = t;
    s->undo_anchor = s->anchor, s->undo_caret = s->caret;
    s->can_undo = true;
  }
  s->run = can_undo ? kind : 0;
  s->run_end = a + insert.size();
  set_text_of(w, next);
  s->anchor = s->caret = a + insert.size();
  s->modified = true;
  changed_view(w);
  if (cut) notify(w, EN_MAXTEXT);
  if (!window_of(w)) return;
  notify(w, EN_UPDATE);
  if (!window_of(w)) return;
  InvalidateRect(w, nullptr, TRUE);
  notify(w, EN_CHANGE);
}

bool read_only(HWND w) { return (style_of(w) & ES_READONLY) != 0; }

void move_caret(HWND w, size_t pos, bool extend) {
  EditState* s = state(w);
  if (!s) return;
  s->run = 0;
  s->caret = pos;
  if (!extend) s->anchor = pos;
  changed_view(w);
}

bool word_char(char16_t c) { return c != ' ' && c != '\t'; }

size_t word_left(const std::u16string& t, size_t p) {
  while (p > 0 && !word_char(t[p - 1])) --p;
  while (p > 0 && word_char(t[p - 1])) --p;
  return p;
}
size_t word_right(const std::u16string& t, size_t p) {
  while (p < t.size() && word_char(t[p])) ++p;
  while (p < t.size() && !word_char(t[p])) ++p;
  return p;
}

std::u16string selected(HWND w, const EditState& s) {
  std::u16string t = text_of(w);
  size_t a = std::min({s.anchor, s.caret, t.size()}), b = std::min(std::max(s.anchor, s.caret), t.size());
  return t.substr(a, b - a);
}

void copy(HWND w) {
  EditState* s = state(w);
  if (!s || s->password || s->anchor == s->caret) return;  // nothing selected: the clipboard keeps its text
  clipboard() = selected(w, *s);
  clipboard_put(clipboard());
}
void clear(HWND w) {
  EditState* s = state(w);
  if (s && !read_only(w) && s->anchor != s->caret) replace_selection(w, u"", true);
}
void paste(HWND w) {
  if (read_only(w)) return;
  std::u16string c;
  if (!clipboard_get(&c)) c = clipboard();
  size_t cut = c.find_first_of(u"\r\n");  // a single line takes the first line
  if (cut != std::u16string::npos) c.resize(cut);
  replace_selection(w, c, true);
}

void undo(HWND w) {
  EditState* s = state(w);
  if (!s || !s->can_undo || read_only(w)) return;
  std::u16string now = text_of(w);
  size_t na = s->anchor, nc = s->caret;
  set_text_of(w, s->undo_text);
  s->anchor = s->undo_anchor, s->caret = s->undo_caret;
  s->undo_text = now, s->undo_anchor = na, s->undo_caret = nc;  // undo undoes itself
  s->run = 0;
  s->modified = true;
  changed_view(w);
  notify(w, EN_UPDATE);
  if (window_of(w)) notify(w, EN_CHANGE);
}

void on_key(HWND w, WPARAM vk) {
  EditState* s = state(w);
  if (!s) return;
  bool shift = GetKeyState(VK_SHIFT) < 0, control = GetKeyState(VK_CONTROL) < 0;
  std::u16string t = text_of(w);
  switch (vk) {
    case VK_LEFT: {
      size_t p = control ? word_left(t, s->caret) : (s->caret > 0 ? s->caret - 1 : 0);
      move_caret(w, p, shift);
      return;
    }
    case VK_RIGHT: {
      size_t p = control ? word_right(t, s->caret) : std::min(s->caret + 1, t.size());
      move_caret(w, p, shift);
      return;
    }
    case VK_HOME: move_caret(w, 0, shift); return;
    case VK_END: move_caret(w, t.size(), shift); return;
    case VK_DELETE:
      if (read_only(w)) return;
      if (shift) {
        copy(w);
        clear(w);
        return;
      }
      if (s->anchor == s->caret) {
        if (s->caret >= t.size()) return;
        s->anchor = s->caret + 1;
      }
      replace_selection(w, u"", true);
      return;
    case 0x2D:  // VK_INSERT
      if (control) copy(w);
      else if (shift) paste(w);
      return;
    default: return;
  }
}

void on_char(HWND w, WPARAM ch) {
  EditState* s = state(w);
  if (!s) return;
  switch (ch) {
    case 0x03: copy(w); return;  // Ctrl+C
    case 0x16: paste(w); return;  // Ctrl+V
    case 0x18:                    // Ctrl+X
      copy(w);
      clear(w);
      return;
    case 0x1A: undo(w); return;  // Ctrl+Z
    default: break;
  }
  if (read_only(w)) return;
  if (ch == VK_BACK) {
    if (s->anchor == s->caret) {
      if (s->caret == 0) return;
      s->anchor = s->caret - 1;
    }
    replace_selection(w, u"", true);
    return;
  }
  if (ch < 0x20 || ch == 0x7F || ch > 0xFFFF) return;  // Enter, Tab, Escape and the like are the dialog's
  if ((style_of(w) & ES_NUMBER) && (ch < '0' || ch > '9')) {
    MessageBeep(0);
    return;
  }
  replace_selection(w, std::u16string(1, char16_t(ch)), true);
}

// ---------------------------------------------------------------- drawing

void paint_frame(HWND w) {
  if (!(GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_CLIENTEDGE)) return;
  HDC dc = GetWindowDC(w);
  if (!dc) return;
  RECT r;
  GetWindowRect(w, &r);
  r = {0, 0, r.right - r.left, r.bottom - r.top};
  ctl::draw_edge(dc, &r, ctl::Edge::sunken);
  ReleaseDC(w, dc);
}

void paint(HWND w, HDC dc, const RECT& client) {
  EditState* s = state(w);
  if (!s) return;
  bool enabled = ctl::is_enabled(w);
  HBRUSH b = ctl::request_colours(w, dc, read_only(w) || !enabled ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
  if (!enabled) SetTextColor(dc, ctl::sys(COLOR_GRAYTEXT));
  ctl::fill_brush(dc, client, b);
  if (s->border) {
    RECT f = client;
    ctl::draw_frame(dc, &f, ctl::sys(COLOR_WINDOWFRAME));
  }
  keep_caret_visible(w, *s);
  Measure m(w);
  std::u16string t = shown(w, *s);
  int line_h = m.height();
  RECT fr = format_rect(w, *s, line_h);
  int saved = SaveDC(dc);
  IntersectClipRect(dc, fr.left, fr.top, fr.right, fr.bottom);
  size_t a = std::min(s->anchor, s->caret), z = std::max(s->anchor, s->caret);
  bool show_sel = a != z && (s->focus || (style_of(w) & ES_NOHIDESEL));
  SetTextAlign(dc, TA_LEFT | TA_TOP);
  // Only the characters in view are drawn: from the first shown to the
  // first that starts beyond the right edge.
  size_t view_from = std::min(s->first, t.size()), view_to = view_from;
  while (view_to < t.size() && x_of(w, *s, m, t, view_to) < fr.right) ++view_to;
  if (x_of(w, *s, m, t, 0) >= fr.left) view_from = 0;
  auto run = [&](size_t from, size_t to, bool sel) {
    from = std::max(from, view_from), to = std::min(to, view_to);
    if (to <= from) return;
    int x = x_of(w, *s, m, t, from);
    if (sel) {
      COLORREF tc = SetTextColor(dc, ctl::sys(COLOR_HIGHLIGHTTEXT)), bc = SetBkColor(dc, ctl::sys(COLOR_HIGHLIGHT));
      int mode = SetBkMode(dc, OPAQUE);
      TextOutW(dc, x, fr.top, t.data() + from, int(to - from));
      SetTextColor(dc, tc), SetBkColor(dc, bc), SetBkMode(dc, mode);
    } else {
      TextOutW(dc, x, fr.top, t.data() + from, int(to - from));
    }
  };
  if (show_sel) {
    run(0, a, false);
    run(a, z, true);
    run(z, t.size(), false);
  } else {
    run(0, t.size(), false);
  }
  RestoreDC(dc, saved);
  if (s->focus) {
    // One pixel before the boundary: in the gap after the previous glyph
    // rather than on the next one's stem.
    int x = x_of(w, *s, m, t, s->caret) - 1;
    if (x >= fr.right) x = fr.right - 1;
    if (x < fr.left - kMargin) x = fr.left - kMargin;
    PatBlt(dc, x, fr.top, 1, std::min<int>(line_h, fr.bottom - fr.top), DSTINVERT);
  }
}

// ---------------------------------------------------------------- the procedure

LRESULT HOST_CALLBACK edit_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  LRESULT result = 0;
  if (ctl::common_message(w, m, wp, lp, &result)) return result;
  switch (m) {
    case WM_NCCREATE: {
      LRESULT r = DefWindowProcW(w, m, wp, lp);
      EditState s;
      LONG_PTR style = GetWindowLongPtrW(w, GWL_STYLE);
      // A plain border is drawn by the control inside its client area.
      if ((style & WS_BORDER) && !(GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_CLIENTEDGE)) {
        s.border = true;
        SetWindowLongPtrW(w, GWL_STYLE, style & ~LONG_PTR(WS_BORDER));
      }
      if (style & ES_PASSWORD) s.password = u'*';
      edits()[w] = s;
      return r;
    }
    case WM_NCDESTROY: edits().erase(w); return 0;
    case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    case WM_SETTEXT: {
      EditState* s = state(w);
      if (!s) return FALSE;
      const WCHAR* p = reinterpret_cast<const WCHAR*>(lp);
      std::u16string t;
      if (p)
        for (; *p; ++p) t.push_back(*p);
      set_text_of(w, std::move(t));
      s->anchor = s->caret = s->first = 0;
      s->modified = false;
      s->can_undo = false;
      changed_view(w);
      notify(w, EN_UPDATE);
      if (window_of(w)) notify(w, EN_CHANGE);
      return TRUE;
    }
    case WM_CHAR: on_char(w, wp); return 0;
    case WM_KEYDOWN: on_key(w, wp); return 0;
    case WM_LBUTTONDOWN: {
      if (GetFocus() != w) SetFocus(w);
      EditState* s = state(w);
      if (!s) return 0;
      size_t p = pos_from_x(w, *s, GET_X_LPARAM(lp));
      s->tracking = true;
      move_caret(w, p, (wp & MK_SHIFT) != 0);
      SetCapture(w);
      return 0;
    }
    case WM_LBUTTONDBLCLK: {
      EditState* s = state(w);
      if (!s) return 0;
      std::u16string t = text_of(w);
      size_t p = pos_from_x(w, *s, GET_X_LPARAM(lp));
      size_t a = p, b = p;
      while (a > 0 && word_char(t[a - 1])) --a;
      while (b < t.size() && word_char(t[b])) ++b;
      s->anchor = a;
      move_caret(w, b, true);
      return 0;
    }
    case WM_MOUSEMOVE: {
      EditState* s = state(w);
      if (!s || !s->tracking || GetCapture() != w) return 0;
      Measure me(w);
      RECT fr = format_rect(w, *s, me.height());
      int x = GET_X_LPARAM(lp);
      // Dragging past an end scrolls the text that way.
      if (x < fr.left && s->first > 0) --s->first;
      move_caret(w, pos_from_x(w, *s, x), true);
      return 0;
    }
    case WM_LBUTTONUP:
      if (EditState* s = state(w); s && s->tracking) {
        s->tracking = false;
        if (GetCapture() == w) ReleaseCapture();
      }
      return 0;
    case WM_CAPTURECHANGED:
      if (EditState* s = state(w)) s->tracking = false;
      return 0;
    case WM_SETFOCUS:
      if (EditState* s = state(w)) s->focus = true;
      InvalidateRect(w, nullptr, TRUE);
      notify(w, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      if (EditState* s = state(w)) s->focus = false, s->tracking = false;
      InvalidateRect(w, nullptr, TRUE);
      notify(w, EN_KILLFOCUS);
      return 0;
    case WM_SIZE: changed_view(w); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_NCPAINT: paint_frame(w); return 0;
    case WM_PAINT:
    case WM_PRINTCLIENT: {
      paint_frame(w);
      ctl::PaintContext pc(w, m == WM_PRINTCLIENT ? wp : 0);
      if (pc.dc()) paint(w, pc.dc(), pc.client());
      return 0;
    }
    case EM_GETSEL: {
      EditState* s = state(w);
      if (!s) return 0;
      DWORD a = DWORD(std::min(s->anchor, s->caret)), b = DWORD(std::max(s->anchor, s->caret));
      if (wp) *reinterpret_cast<DWORD*>(wp) = a;
      if (lp) *reinterpret_cast<DWORD*>(lp) = b;
      return LRESULT(DWORD(std::min<DWORD>(a, 0xFFFF)) | (DWORD(std::min<DWORD>(b, 0xFFFF)) << 16));
    }
    case EM_SETSEL: {
      EditState* s = state(w);
      if (!s) return 0;
      size_t len = text_of(w).size();
      DWORD start = DWORD(wp), end = DWORD(lp);
      s->run = 0;
      if (start == DWORD(-1)) {
        s->anchor = s->caret;
      } else {
        s->anchor = std::min<size_t>(start, len);
        s->caret = std::min<size_t>(end, len);
      }
      changed_view(w);
      return 0;
    }
    case EM_REPLACESEL: {
      const WCHAR* p = reinterpret_cast<const WCHAR*>(lp);
      std::u16string t;
      if (p)
        for (; *p; ++p) t.push_back(*p);
      replace_selection(w, t, wp != 0);
      return 0;
    }
    case EM_LIMITTEXT: {
      EditState* s = state(w);
      if (s) s->limit = wp ? size_t(DWORD(wp)) : kNoLimit;
      return 0;
    }
    case EM_GETLIMITTEXT: {
      EditState* s = state(w);
      return s ? LRESULT(s->limit) : 0;
    }
    case EM_SETREADONLY: {
      LONG_PTR style = GetWindowLongPtrW(w, GWL_STYLE);
      SetWindowLongPtrW(w, GWL_STYLE, wp ? style | ES_READONLY : style & ~LONG_PTR(ES_READONLY));
      InvalidateRect(w, nullptr, TRUE);
      return TRUE;
    }
    case EM_SETPASSWORDCHAR: {
      EditState* s = state(w);
      if (!s) return 0;
      s->password = WCHAR(wp);
      LONG_PTR style = GetWindowLongPtrW(w, GWL_STYLE);
      SetWindowLongPtrW(w, GWL_STYLE, wp ? style | ES_PASSWORD : style & ~LONG_PTR(ES_PASSWORD));
      changed_view(w);
      return 0;
    }
    case EM_GETPASSWORDCHAR: {
      EditState* s = state(w);
      return s ? LRESULT(s->password) : 0;
    }
    case EM_GETMODIFY: {
      EditState* s = state(w);
      return s && s->modified ? TRUE : FALSE;
    }
    case EM_SETMODIFY:
      if (EditState* s = state(w)) s->modified = wp != 0;
      return 0;
    case EM_CANUNDO: {
      EditState* s = state(w);
      return s && s->can_undo ? TRUE : FALSE;
    }
    case EM_UNDO:
    case WM_UNDO: {
      EditState* s = state(w);
      if (!s || !s->can_undo) return FALSE;
      undo(w);
      return TRUE;
    }
    case EM_EMPTYUNDOBUFFER:
      if (EditState* s = state(w)) s->can_undo = false, s->undo_text.clear();
      return 0;
    case EM_LINELENGTH: return LRESULT(text_of(w).size());
    case EM_GETRECT: {
      EditState* s = state(w);
      if (!s || !lp) return 0;
      *reinterpret_cast<RECT*>(lp) = format_rect(w, *s, Measure(w).height());
      return 0;
    }
    case WM_COPY: copy(w); return 0;
    case WM_CUT:
      copy(w);
      clear(w);
      return 0;
    case WM_CLEAR: clear(w); return 0;
    case WM_PASTE: paste(w); return 0;
    default: return DefWindowProcW(w, m, wp, lp);
  }
}

const SystemClass kEdit{u"edit", edit_proc, CS_DBLCLKS | CS_PARENTDC, 0, IDC_IBEAM, COLOR_WINDOW + 1};

}  // namespace

}  // namespace host
