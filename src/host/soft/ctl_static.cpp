// The "static" control of the soft host: text aligned left, centred or
// right, an icon or a bitmap (STM_SETIMAGE), filled and etched rectangles,
// and the click notification of SS_NOTIFY. Also the icon operations that go
// with it: LoadIconW and GetIconInfo.
#include <algorithm>
#include <map>
#include <vector>

#include "host/soft/ctl_common.h"

namespace host {

using namespace soft::detail;
namespace ctl = soft::ctl;

namespace {

// Answers the messages of static controls and keeps one image handle per window in a shared map.
// static_proc resets the map entry at WM_NCCREATE, drops it at WM_NCDESTROY, and when painting
// picks paint_text, paint_image, paint_shape or the parent's WM_DRAWITEM from the type bits of the
// style. set_image stores a handle, fits the window to it and asks for a repaint; nothing here
// deletes the handles. LoadIconW and GetIconInfo do not use that map: one narrows names for
// LoadIconA, the other rebuilds an icon's two bitmaps by drawing it.
struct StaticState {
  HANDLE image = nullptr;  // HICON for SS_ICON, HBITMAP for SS_BITMAP
};

// Image lookups use operator[], so a window without an entry gets one with a null image.
std::map<HWND, StaticState>& statics() {
  static std::map<HWND, StaticState> m;
  return m;
}

// Read from the window at each use and not kept, so a changed style counts from the next message
// on.
DWORD style_of(HWND w) { return DWORD(GetWindowLongPtrW(w, GWL_STYLE)); }
DWORD type_of(HWND w) { return style_of(w) & SS_TYPEMASK; }

bool text_type(DWORD t) { return t == SS_LEFT || t == SS_CENTER || t == SS_RIGHT || t == SS_SIMPLE || t == SS_LEFTNOWORDWRAP; }

// An image static takes the size of its image unless it centres it.
void fit_to_image(HWND w) {
  if (style_of(w) & SS_CENTERIMAGE) return;
  DWORD t = type_of(w);
  SIZE s = ctl::image_size(statics()[w].image, t == SS_ICON);
  // Without a usable image size the control keeps the size it has.
  if (s.cx <= 0 || s.cy <= 0) return;
  SetWindowPos(w, nullptr, 0, 0, s.cx, s.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Refuses an image whose kind does not fit the control's type, such as IMAGE_BITMAP on an SS_ICON
// static, and leaves the state alone. Otherwise the previous handle goes back to the caller, who
// may still have to free it. Zero can thus mean a refusal or that no image was set before.
LRESULT set_image(HWND w, UINT type, HANDLE image) {
  DWORD t = type_of(w);
  bool fits = (t == SS_ICON && (type == IMAGE_ICON || type == IMAGE_CURSOR)) || (t == SS_BITMAP && type == IMAGE_BITMAP);
  if (!fits) return 0;
  StaticState& s = statics()[w];
  HANDLE old = s.image;
  s.image = image;
  // The new handle must be in the map by now, since fit_to_image reads it from there.
  fit_to_image(w);
  InvalidateRect(w, nullptr, TRUE);
  return LRESULT(reinterpret_cast<uintptr_t>(old));
}

// The background is filled before the text is looked at, so a text that has become empty is still
// wiped out. SS_LEFTNOWORDWRAP adds no flag of its own: line breaks in the text count, but long
// lines are not wrapped.
void paint_text(HWND w, HDC dc, const RECT& client, DWORD style) {
  HBRUSH b = ctl::request_colours(w, dc, WM_CTLCOLORSTATIC);
  ctl::fill_brush(dc, client, b);
  std::u16string text = ctl::window_text(w);
  if (text.empty()) return;
  DWORD t = style & SS_TYPEMASK;
  UINT format = DT_EXPANDTABS;
  if (t == SS_CENTER) format |= DT_CENTER | DT_WORDBREAK;
  else if (t == SS_RIGHT) format |= DT_RIGHT | DT_WORDBREAK;
  else if (t == SS_LEFT) format |= DT_WORDBREAK;
  else if (t == SS_SIMPLE) format |= DT_SINGLELINE;
  if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
  // DrawTextW centres vertically for single lines alone, so wrapping has to go. SS_CENTER with
  // SS_CENTERIMAGE ends as DT_EXPANDTABS, DT_CENTER, DT_SINGLELINE and DT_VCENTER.
  if (style & SS_CENTERIMAGE) format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
  // Set after request_colours, so that grey wins over a text colour chosen by the parent.
  if (!ctl::is_enabled(w)) SetTextColor(dc, ctl::sys(COLOR_GRAYTEXT));
  RECT r = client;
  DrawTextW(dc, text.data(), int(text.size()), &r, format);
}

void paint_image(HWND w, HDC dc, const RECT& client, DWORD style) {
  HBRUSH b = ctl::request_colours(w, dc, WM_CTLCOLORSTATIC);
  bool icon = (style & SS_TYPEMASK) == SS_ICON;
  HANDLE image = statics()[w].image;
  SIZE s = ctl::image_size(image, icon);
  int x = 0, y = 0;
  if (style & SS_CENTERIMAGE) {
    // A 32 pixel image in a 100 pixel client starts at 34; in a 20 pixel client it starts at -6
    // and is cut on both sides.
    x = (client.right - s.cx) / 2;
    y = (client.bottom - s.cy) / 2;
  }
  if (!icon && (style & SS_CENTERIMAGE) && s.cx > 0) {
    // A centred bitmap stands on the colour of its top left pixel.
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = mem ? SelectObject(mem, image) : nullptr;
    COLORREF corner = mem ? GetPixel(mem, 0, 0) : CLR_INVALID;
    if (mem) {
      // GDI lets a bitmap be selected into one DC at a time, so it is released before draw_image
      // is given it.
      SelectObject(mem, old);
      DeleteDC(mem);
    }
    if (corner != CLR_INVALID) ctl::fill_solid(dc, client, corner);
    else ctl::fill_brush(dc, client, b);
  } else {
    ctl::fill_brush(dc, client, b);
  }
  ctl::draw_image(dc, image, icon, x, y);
}

// The rectangle and frame kinds, drawn in system colours.
void paint_shape(HWND w, HDC dc, RECT r, DWORD t) {
  struct Shape { DWORD type; int colour; bool frame; };
  static const Shape shapes[] = {
      {SS_BLACKRECT, COLOR_WINDOWFRAME, false}, {SS_GRAYRECT, COLOR_BTNSHADOW, false},
      {SS_WHITERECT, COLOR_WINDOW, false},      {SS_BLACKFRAME, COLOR_WINDOWFRAME, true},
      {0x0008, COLOR_BTNSHADOW, true},          {0x0009, COLOR_WINDOW, true},  // grey and white frames
  };
  // A kind found in the table is finished without asking the parent for colours. The rest get the
  // parent's brush first, and a type that is neither listed nor etched shows just that background.
  for (const Shape& s : shapes)
    if (s.type == t) {
      if (s.frame) ctl::draw_frame(dc, &r, ctl::sys(s.colour));
      else ctl::fill_solid(dc, r, ctl::sys(s.colour));
      return;
    }
  HBRUSH b = ctl::request_colours(w, dc, WM_CTLCOLORSTATIC);
  ctl::fill_brush(dc, r, b);
  // An etched line uses the first two rows or columns of the client, however large that is. For
  // SS_ETCHEDHORZ with top 0, row 0 gets the shadow and row 1 the highlight. The highlight goes
  // last because the shadow column at the left edge also touches row 1.
  if (t == SS_ETCHEDHORZ) r.bottom = std::min<LONG>(r.bottom, r.top + 2);
  if (t == SS_ETCHEDVERT) r.right = std::min<LONG>(r.right, r.left + 2);
  if (t == SS_ETCHEDHORZ || t == SS_ETCHEDVERT) {
    ctl::fill_solid(dc, {r.left, r.top, r.right, r.top + 1}, ctl::sys(COLOR_BTNSHADOW));
    ctl::fill_solid(dc, {r.left, r.top, r.left + 1, r.bottom}, ctl::sys(COLOR_BTNSHADOW));
    if (t == SS_ETCHEDHORZ) ctl::fill_solid(dc, {r.left, r.top + 1, r.right, r.top + 2}, ctl::sys(COLOR_BTNHIGHLIGHT));
    else ctl::fill_solid(dc, {r.left + 1, r.top, r.left + 2, r.bottom}, ctl::sys(COLOR_BTNHIGHLIGHT));
  } else if (t == SS_ETCHEDFRAME) {
    ctl::draw_edge(dc, &r, ctl::Edge::etched);
  }
}

LRESULT HOST_CALLBACK static_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  LRESULT result = 0;
  if (ctl::common_message(w, m, wp, lp, &result)) return result;
  switch (m) {
    case WM_NCCREATE: {
      LRESULT r = DefWindowProcW(w, m, wp, lp);
      statics()[w] = StaticState{};
      return r;
    }
    case WM_NCDESTROY: statics().erase(w); return 0;
    case WM_NCHITTEST:
      // Clicks go through to the parent unless the control reports them.
      if (!(style_of(w) & SS_NOTIFY)) return HTTRANSPARENT;
      return DefWindowProcW(w, m, wp, lp);
    case WM_LBUTTONDOWN:
      if (style_of(w) & SS_NOTIFY) ctl::notify_parent(w, STN_CLICKED);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (style_of(w) & SS_NOTIFY) ctl::notify_parent(w, STN_DBLCLK);
      return 0;
    case WM_ENABLE:
      if (style_of(w) & SS_NOTIFY) ctl::notify_parent(w, wp ? STN_ENABLE : STN_DISABLE);
      return 0;
    case WM_SETTEXT: {
      LRESULT r = DefWindowProcW(w, m, wp, lp);
      InvalidateRect(w, nullptr, TRUE);
      return r;
    }
    case WM_ERASEBKGND: return 1;  // painted whole by WM_PAINT
    case WM_PAINT:
    case WM_PRINTCLIENT: {
      // WM_PRINTCLIENT brings the DC to draw on in wp; for WM_PAINT the zero leaves getting one to
      // PaintContext.
      ctl::PaintContext pc(w, m == WM_PRINTCLIENT ? wp : 0);
      if (!pc.dc()) return 0;
      DWORD style = style_of(w), t = style & SS_TYPEMASK;
      if (text_type(t)) paint_text(w, pc.dc(), pc.client(), style);
      else if (t == SS_ICON || t == SS_BITMAP) paint_image(w, pc.dc(), pc.client(), style);
      else if (t == SS_OWNERDRAW) {
        // The structure lives on the stack, so the parent may use it just during the SendMessageW
        // call. Without a parent nothing is drawn.
        DRAWITEMSTRUCT di{ODT_STATIC, UINT(GetDlgCtrlID(w)), 0, ODA_DRAWENTIRE,
                          ctl::is_enabled(w) ? 0u : UINT(ODS_DISABLED), w, pc.dc(), pc.client(), 0};
        if (HWND parent = GetParent(w)) SendMessageW(parent, WM_DRAWITEM, WPARAM(GetDlgCtrlID(w)), LPARAM(&di));
      } else paint_shape(w, pc.dc(), pc.client(), t);
      return 0;
    }
    case STM_SETIMAGE: return set_image(w, UINT(wp), reinterpret_cast<HANDLE>(uintptr_t(lp)));
    case STM_GETIMAGE: {
      DWORD t = type_of(w);
      // The same test as in set_image; change both together, or an image could be set that cannot
      // be read back.
      bool fits = (t == SS_ICON && (wp == IMAGE_ICON || wp == IMAGE_CURSOR)) || (t == SS_BITMAP && wp == IMAGE_BITMAP);
      return fits ? LRESULT(reinterpret_cast<uintptr_t>(statics()[w].image)) : 0;
    }
    case STM_SETICON: return set_image(w, IMAGE_ICON, reinterpret_cast<HANDLE>(uintptr_t(wp)));
    case STM_GETICON: return type_of(w) == SS_ICON ? LRESULT(reinterpret_cast<uintptr_t>(statics()[w].image)) : 0;
    case WM_GETDLGCODE: return DLGC_STATIC;
    default: return DefWindowProcW(w, m, wp, lp);
  }
}

// CS_DBLCLKS is needed for WM_LBUTTONDBLCLK to arrive, and with it STN_DBLCLK.
const SystemClass kStatic{u"static", static_proc, CS_DBLCLKS | CS_PARENTDC, 0, IDC_ARROW, 0};

}  // namespace

// ---------------------------------------------------------------- icons

HICON LoadIconW(HINSTANCE instance, const WCHAR* name) {
  if (!name) return nullptr;
  // A value below 0x10000 is a resource number in pointer form, not an address, so it is passed on
  // without being read.
  if (reinterpret_cast<uintptr_t>(name) < 0x10000) return LoadIconA(instance, reinterpret_cast<const char*>(name));
  std::string narrow;
  // Characters from 0x80 up become '?', so two names that differ just in such characters look the
  // same to LoadIconA.
  for (const WCHAR* p = name; *p; ++p) narrow.push_back(*p < 0x80 ? char(*p) : '?');
  return LoadIconA(instance, narrow.c_str());
}

// The colour bitmap (the screen's depth) and the mask (1 bit) of an icon,
// both the caller's to delete.
BOOL GetIconInfo(HICON icon, ICONINFO* info) {
  Icon* ic = find_as<Icon>(icon, Kind::icon);
  if (!ic) ic = find_as<Icon>(icon, Kind::cursor);
  if (!ic || !info) {
    SetLastError(1402);  // ERROR_INVALID_CURSOR_HANDLE
    return FALSE;
  }
  int w = std::max(1, ic->width), h = std::max(1, ic->height);
  HDC screen_dc = GetDC(nullptr);
  HBITMAP colour = CreateCompatibleBitmap(screen_dc, w, h);
  HBITMAP mask = CreateBitmap(w, h, 1, 1, nullptr);
  if (!colour || !mask) {
    if (colour) DeleteObject(colour);
    if (mask) DeleteObject(mask);
    ReleaseDC(nullptr, screen_dc);
    SetLastError(8);  // ERROR_NOT_ENOUGH_MEMORY
    return FALSE;
  }
  // The picture on black; the mask white where the icon leaves its
  // background alone (found by drawing it on white as well), as Win32's
  // masks are.
  HDC mem = CreateCompatibleDC(screen_dc), probe = CreateCompatibleDC(screen_dc);
  HBITMAP on_white = CreateCompatibleBitmap(screen_dc, w, h);
  if (mem && probe && on_white) {
    HGDIOBJ old = SelectObject(mem, colour);
    ctl::fill_solid(mem, {0, 0, w, h}, RGB(0, 0, 0));
    ctl::draw_image(mem, icon, true, 0, 0);
    HGDIOBJ old_probe = SelectObject(probe, on_white);
    ctl::fill_solid(probe, {0, 0, w, h}, RGB(255, 255, 255));
    ctl::draw_image(probe, icon, true, 0, 0);
    // True where drawing changed neither background. An untouched pixel reads black in mem and
    // white in probe; an opaque black one reads black in both, an opaque white one white in both,
    // and neither counts as clear.
    std::vector<bool> clear(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        clear[size_t(y) * size_t(w) + size_t(x)] =
            (GetPixel(mem, x, y) & 0xFFFFFF) == 0 && (GetPixel(probe, x, y) & 0xFFFFFF) == RGB(255, 255, 255);
    SelectObject(probe, old_probe);
    // This also takes the colour bitmap out of mem, so its pixels must have been read before.
    SelectObject(mem, mask);
    ctl::fill_solid(mem, {0, 0, w, h}, RGB(0, 0, 0));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (clear[size_t(y) * size_t(w) + size_t(x)]) SetPixel(mem, x, y, RGB(255, 255, 255));
    // The mask has to leave the DC before it is handed out, as a bitmap still selected cannot be
    // deleted.
    SelectObject(mem, old);
  }
  if (on_white) DeleteObject(on_white);
  if (probe) DeleteDC(probe);
  if (mem) DeleteDC(mem);
  ReleaseDC(nullptr, screen_dc);
  info->fIcon = ic->kind == Kind::icon ? TRUE : FALSE;
  info->xHotspot = DWORD(w / 2);
  info->yHotspot = DWORD(h / 2);
  info->hbmMask = mask;
  info->hbmColor = colour;
  return TRUE;
}

}  // namespace host
