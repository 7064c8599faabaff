// Labels of text, icons and images, the tooltips of icon and image widgets,
// and the helpers every kind's creation shares (a counted leaf record, the
// caller's numeric strings, the kinds' hooks in the window procedure).
#include <cstdlib>

#include "tordll.h"
#include "frame/device_state.h"
#include "widgets/kinds.h"
#include "widgets/widgets.h"

namespace tor::widgets {

// The count goes up only after the record is filled, so the returned index is the old count, and
// callers hand out index + 1 as the id. Room is not checked here; make_room must have succeeded
// first.
int add_leaf(State* s, int kind, int parent) {
  const int index = s->count;
  init_leaf(s, index, kind, parent);
  apply_colour_defaults(s, index);
  ++s->count;
  return index;
}

// Digits are gathered as a double and the parts applied in order: "-2.5e1" gives 2, then 2 + 5 *
// 0.1 = 2.5, then 2.5 * 10 = 25, and the sign last, -25.
double parse_number(const char* text) {
  if (!text) return 0.0;
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  double v = 0.0;
  bool any = false;
  while (*p >= '0' && *p <= '9') {
    v = v * 10.0 + (*p++ - '0');
    any = true;
  }
  if (*p == '.') {
    ++p;
    double scale = 0.1;
    while (*p >= '0' && *p <= '9') {
      v += (*p++ - '0') * scale;
      scale *= 0.1;
      any = true;
    }
  }
  // A sign or a point without a digit is no number, so "-." gives 0 and an exponent after it is
  // not looked at.
  if (!any) return 0.0;
  if (*p == 'e' || *p == 'E') {
    // The exponent is read through a second pointer and counts only with at least one digit, so
    // "3e" and "3e+" are both 3.
    const char* q = p + 1;
    bool eneg = false;
    if (*q == '+' || *q == '-') eneg = *q++ == '-';
    if (*q >= '0' && *q <= '9') {
      int e = 0;
      while (*q >= '0' && *q <= '9') {
        // Further digits are passed over once e reaches 400, which keeps it below 4000 and the int
        // from overflowing.
        if (e < 400) e = e * 10 + (*q - '0');
        ++q;
      }
      double f = 1.0;
      // The bound on f ends the loop after some 308 steps, however large the exponent.
      for (int k = 0; k < e && f < 1e308; ++k) f *= 10.0;
      v = eneg ? v / f : v * f;
    }
  }
  return negative ? -v : v;
}

int parse_int(const char* text) {
  if (!text) return 0;
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  long long v = 0;
  while (*p >= '0' && *p <= '9') {
    // Growth stops once v reaches 10000000000. It can then be at most 99999999999, which fits 64
    // bits and is still far enough outside 32 bits for the limits below to saturate it.
    if (v < 10000000000LL) v = v * 10 + (*p - '0');
    ++p;
  }
  // The sign is applied before the limits because the negative range reaches one further:
  // -2147483648 is kept, while 2147483648 becomes 2147483647.
  if (negative) v = -v;
  if (v > 2147483647LL) v = 2147483647LL;
  if (v < -2147483647LL - 1) v = -2147483647LL - 1;
  return static_cast<int>(v);
}

void install_scale_hooks();
void install_table_hooks();
void install_separator_hooks();
void install_file_hooks();

// No flag guards against a second call here, so each of the four installers has to bear being run
// again.
void install_kind_hooks() {
  install_scale_hooks();
  install_table_hooks();
  install_separator_hooks();
  install_file_hooks();
}

// Records lie in creation order, so the nearest main widget at or before the index is the owner;
// parent links are not followed. With mains at 0 and 2, index 3 gives windows[2] and index 1 gives
// windows[0]. The index must not be negative, and record 0 is taken without a look at its kind.
host::HWND main_window_of(const State* s, int index) {
  int m = index;
  while (m > 0 && s->widgets[m].kind != kMain) --m;
  return s->windows[m];
}

// Option -1 loads from the file, 32512 to 32518 select the system's icons, and other values name a
// resource of this module. On failure the result is null and *natural_height is left as it was, so
// the caller needs a value of its own there.
host::HICON load_icon(const State* s, const char16_t* file, int width, int height, int* natural_height) {
  const int option = s->opt[kOptIcon];
  host::HICON icon = nullptr;
  if (option == -1) {
    if (file && file[0])
      icon = static_cast<host::HICON>(
          host::LoadImageW(nullptr, file, host::IMAGE_ICON, width, height, host::LR_LOADFROMFILE));
  } else if (option >= 32512 && option <= 32518) {
    icon = host::LoadIconW(nullptr, host::MAKEINTRESOURCEW(option));
    // LoadIconW takes no size, so the requested one does not apply; zeros make the code below
    // measure the icon instead.
    width = height = 0;
  } else {
    icon = host::LoadIconW(static_cast<host::HINSTANCE>(tor::g_module), host::MAKEINTRESOURCEW(option));
    width = height = 0;
  }
  if (!icon) return nullptr;
  *natural_height = height;
  if (width == 0 && height == 0) {
    host::ICONINFO info{};
    if (host::GetIconInfo(icon, &info)) {
      host::BITMAP bm{};
      // An icon without a colour bitmap keeps two masks stacked in one bitmap, so half of its
      // height counts: a mask 64 high means an icon 32 high.
      if (info.hbmColor && host::GetObjectW(info.hbmColor, sizeof bm, &bm)) *natural_height = bm.bmHeight;
      else if (info.hbmMask && host::GetObjectW(info.hbmMask, sizeof bm, &bm)) *natural_height = bm.bmHeight / 2;
      // GetIconInfo creates both bitmaps for its caller, so they would leak if not deleted here.
      if (info.hbmColor) host::DeleteObject(info.hbmColor);
      if (info.hbmMask) host::DeleteObject(info.hbmMask);
    }
  }
  return icon;
}

// Reads 3 * width * height bytes, top row first, without padding between rows. The caller owns the
// returned bitmap.
host::HBITMAP make_bitmap(const State* s, const unsigned char* pixels, int width, int height) {
  if (!pixels || width < 1 || height < 1 || width > 16384 || height > 16384) return nullptr;
  host::HWND main = s->main_window;
  host::HDC screen = host::GetDC(main);
  if (!screen) return nullptr;
  host::HDC dc = host::CreateCompatibleDC(screen);
  // Compatible with the window's context, not the memory one: a fresh memory context holds a
  // monochrome bitmap and would give a monochrome result.
  host::HBITMAP bitmap = dc ? host::CreateCompatibleBitmap(screen, width, height) : nullptr;
  if (bitmap) {
    host::HGDIOBJ old = host::SelectObject(dc, bitmap);
    const unsigned char* p = pixels;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x, p += 3) host::SetPixel(dc, x, y, host::RGB(p[0], p[1], p[2]));
    // The bitmap has to be out of the context before that is deleted and before the caller selects
    // it elsewhere.
    host::SelectObject(dc, old);
  }
  if (dc) host::DeleteDC(dc);
  host::ReleaseDC(main, screen);
  return bitmap;
}

void add_tooltip(host::HWND owner, const char16_t* text) {
  if (!text || !text[0] || !owner) return;
  // The tooltip class lives in the common controls; they stay loaded for as
  // long as the tooltip may show.
  host::HMODULE lib = host::LoadLibraryW(u"Comctl32.DLL");
  if (!lib) {
    report_titled("Comctl32 could not be loaded", "wgpicon");
    return;
  }
  using Init = host::BOOL(HOST_CALLBACK*)(const host::INITCOMMONCONTROLSEX*);
  Init init = reinterpret_cast<Init>(reinterpret_cast<void (*)()>(host::GetProcAddress(lib, "InitCommonControlsEx")));
  if (!init) {
    report_titled("Error in GetProcAddress", "wgpicon");
    host::FreeLibrary(lib);
    return;
  }
  host::INITCOMMONCONTROLSEX icc{sizeof(host::INITCOMMONCONTROLSEX), 255};
  init(&icc);
  host::HWND tip = host::CreateWindowExW(host::WS_EX_TOPMOST, u"tooltips_class32", nullptr,
                                         host::WS_POPUP | host::TTS_NOPREFIX | host::TTS_ALWAYSTIP, host::CW_USEDEFAULT,
                                         host::CW_USEDEFAULT, host::CW_USEDEFAULT, host::CW_USEDEFAULT, owner, nullptr,
                                         static_cast<host::HINSTANCE>(tor::g_module), nullptr);
  if (!tip) return;
  host::SetWindowPos(tip, host::HWND_TOPMOST, 0, 0, 0, 0, host::SWP_NOMOVE | host::SWP_NOSIZE | host::SWP_NOACTIVATE);
  host::TOOLINFOW ti{};
  ti.cbSize = sizeof ti;
  // With TTF_SUBCLASS the tooltip watches the owner's mouse messages itself, so no message loop
  // has to relay them. The tool is the client rectangle measured below, so the owner should
  // already have its final size.
  ti.uFlags = host::TTF_SUBCLASS;
  ti.hwnd = owner;
  ti.hinst = static_cast<host::HINSTANCE>(tor::g_module);
  ti.lpszText = const_cast<char16_t*>(text);
  host::GetClientRect(owner, &ti.rect);
  host::SendMessageW(tip, host::TTM_ADDTOOLW, 0, reinterpret_cast<host::LPARAM>(&ti));
}

// Alignment bits of icon and image statics by the label alignment.
host::DWORD image_alignment(int jus) {
  if (jus == 0) return host::SS_NOTIFY;
  if (jus == 1) return host::SS_NOTIFY | host::SS_CENTERIMAGE;
  return host::SS_CENTERIMAGE;
}

namespace {

int create_label(int parent, const char* text, int* id) {
  if (id) *id = -1;
  State* s = fetch("wglab");
  if (!s) return 1;
  char16_t* wide = to_wide(text, s->opt[kOptEncoding]);
  if (!wide) return 1;
  // Both checks come before add_leaf, so a refused label leaves no record behind; the converted
  // text is already allocated and must be freed.
  if (!parent_check(s, index_of_id(parent)) || !make_room(s, 1)) {
    std::free(wide);
    return 1;
  }
  const int index = add_leaf(s, kLabel, index_of_id(parent));
  Placement pl = place(s, index_of_id(parent), s->line_height);
  const int jus = s->jus[0];
  host::DWORD align = jus == 0 ? host::SS_LEFT : jus == 1 ? host::SS_CENTER : host::SS_RIGHT;
  host::HWND w = create_child(s, index, u"static", nullptr, host::WS_CHILD | host::WS_VISIBLE | align, pl);
  // The window takes its own copy of the text, which is why the buffer can be freed right after.
  host::SetWindowTextW(w, wide);
  std::free(wide);
  apply_font(s, w);
  *id = index + 1;
  return 0;
}

}  // namespace

}  // namespace tor::widgets

using namespace tor::widgets;

TORAPI int TORCALL qqdlab(int parent, const char* text, int* id) { return create_label(parent, text, id); }

TORAPI int TORCALL qqdicon(int parent, const char* tooltip, int width, int height, const char* file, int* id) {
  return create_picture("wgicon", false, true, parent, tooltip, file, nullptr, width, height, id);
}

TORAPI int TORCALL qqdimg(int parent, const char* tooltip, const unsigned char* pixels, int width, int height, int* id) {
  return create_picture("wgimg", false, false, parent, tooltip, nullptr, pixels, width, height, id);
}
