// Window lifecycle: qqwini, qqwopn, qqwsel, qqwcls, qqwhid, qqwsta, qqwtit,
// qqwico and qqwfree, the window class "tormain", the palettes of 4-bit and
// 8-bit displays, and the teardown that ends every window.
#include <cstdlib>
#include <cstring>

#include "fonts/bdf_font.h"
#include "frame/text.h"
#include "raster/raster.h"
#include "tordll.h"
#include "window/gl.h"
#include "window/window.h"

namespace tor::window {

namespace {

const char kClassName[] = "tormain";
host::HICON g_class_icon = nullptr;  // loaded by qqwico, destroyed with the class

bool valid_slot(int k) { return k >= 0 && k < kSlots; }

// Registers the window class and also reads the screen's size and depth. make_palette_and_pen
// needs display_depth, so qqwini calls this first.
void register_class(DeviceState* d) {
  WindowRecord* w = d->window;
  host::WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.style = host::CS_HREDRAW | host::CS_VREDRAW;
  wc.lpfnWndProc = window_procedure;
  wc.hInstance = g_module;
  wc.hIcon = host::LoadIconA(nullptr, host::IDI_APPLICATION);
  wc.hCursor = host::LoadCursorA(nullptr, host::IDC_ARROW);
  wc.hbrBackground =
      static_cast<host::HBRUSH>(host::GetStockObject(d->white_background ? host::WHITE_BRUSH : host::BLACK_BRUSH));
  wc.lpszClassName = kClassName;
  // A class left registered (its unregistering failed while a window of it
  // still existed) is taken as it is.
  host::WNDCLASSEXA existing{};
  existing.cbSize = sizeof existing;
  if (host::RegisterClassExA(&wc) || host::GetClassInfoExA(g_module, kClassName, &existing)) w->class_registered = 1;
  host::HDC screen = host::GetDC(nullptr);
  d->screen_width = host::GetDeviceCaps(screen, host::HORZRES);
  d->screen_height = host::GetDeviceCaps(screen, host::VERTRES);
  d->display_depth = host::GetDeviceCaps(screen, host::BITSPIXEL) * host::GetDeviceCaps(screen, host::PLANES);
  host::ReleaseDC(nullptr, screen);
}

// Chooses the colour handling by display depth: mode 2 with 16 entries for 4 bits, mode 1 with 129
// for 8 bits, mode 3 without a logical palette above that. Mode 0, for other depths or when no
// palette can be made, keeps qqwclr and qqwvlt from setting window colours.
void make_palette_and_pen(DeviceState* d) {
  WindowRecord* w = d->window;
  const int depth = d->display_depth;
  if (depth == 4) {
    w->palette_mode = 2;
    w->palette_size = 16;
  } else if (depth == 8) {
    w->palette_mode = 1;
    w->palette_size = 129;
  } else if (depth > 8) {
    w->palette_mode = 3;
    w->palette_size = 256;
  } else {
    w->palette_mode = 0;
  }
  if (w->palette_mode == 1 || w->palette_mode == 2) {
    const size_t bytes = sizeof(host::LOGPALETTE) + sizeof(host::PALETTEENTRY) * static_cast<size_t>(w->palette_size);
    auto* lp = static_cast<host::LOGPALETTE*>(std::malloc(bytes));
    if (!lp) {
      host::MessageBoxA(nullptr, "Not enough memory to create color table", "torini", host::MB_OK);
      w->palette_mode = 0;
    } else {
      lp->palVersion = 0x300;
      lp->palNumEntries = static_cast<host::WORD>(w->palette_size);
      for (int i = 0; i < w->palette_size; ++i) {
        lp->palPalEntry[i] = host::PALETTEENTRY{0, 0, 0, host::PC_NOCOLLAPSE};
        w->palette_copy[i] = lp->palPalEntry[i];
      }
      w->palette = host::CreatePalette(lp);
      std::free(lp);
      if (!w->palette) w->palette_mode = 0;
    }
  }
  w->pen = host::CreatePen(static_cast<int>(host::PS_SOLID), 1, 0xFFFFFF);
}

void free_titles(WindowRecord* w) {
  for (WindowSlot& s : w->slots) {
    std::free(s.user_title);
    s.user_title = nullptr;
  }
}

}  // namespace

const char* title_base(const DeviceState* d) { return d->opengl ? "TORVEK GL" : "TORVEK"; }

void set_slot_title(DeviceState* d, int k, const char* suffix, bool gl) {
  char title[128];
  copy_bounded(title, gl && d->opengl ? "TORVEK GL" : "TORVEK", 100);
  append_int(title, k + 1, 110);
  append_bounded(title, suffix, 127);
  host::SetWindowTextA(d->window->slots[k].window, title);
}

// Undoes the selections in the slot's context before letting go of it, since GDI objects must not
// be deleted while selected. The handles are nulled at the end, so a second call for the same
// slot, as from teardown after qqwcls, finds nothing to release.
void release_slot_context(DeviceState* d, WindowSlot& s) {
  WindowRecord* w = d->window;
  if (s.memory_dc) {
    host::HDC dc = s.memory_dc;
    host::SelectObject(dc, g_displaced.pen ? g_displaced.pen : host::GetStockObject(host::BLACK_PEN));
    if (!s.window_dc && g_displaced.bitmap) host::SelectObject(dc, g_displaced.bitmap);
    if ((w->palette_mode == 1 || w->palette_mode == 2) && g_displaced.palette)
      host::SelectPalette(dc, static_cast<host::HPALETTE>(g_displaced.palette), host::FALSE);
    if (w->font_flag && w->dc == dc && w->displaced_font) host::SelectObject(dc, w->displaced_font);
    // A context borrowed from the window goes back with ReleaseDC; one created in memory is
    // deleted with DeleteDC.
    if (s.window_dc)
      host::ReleaseDC(s.window, dc);
    else
      host::DeleteDC(dc);
    // When this was the current slot's context, w->dc holds the same handle; clearing it makes the
    // drawing calls skip GDI instead of using a dead context.
    if (w->dc == dc) w->dc = nullptr;
  }
  if (s.bitmap) {
    host::DeleteObject(s.bitmap);
    if (w->bitmap == s.bitmap) w->bitmap = nullptr;
  }
  s.memory_dc = nullptr;
  s.bitmap = nullptr;
  s.window_dc = 0;
}

// Frees the first saved picture of window win. Its table entry becomes null and the others keep
// their places, so loops over the table must skip null entries.
void release_saved_picture(DeviceState* d, host::HWND win) {
  for (int i = 0; i < d->saved_picture_count; ++i) {
    SavedPicture* p = d->saved_pictures[i];
    if (!p || p->window != win) continue;
    if (p->memory_dc) {
      host::SelectObject(p->memory_dc, g_displaced.pen ? g_displaced.pen : host::GetStockObject(host::BLACK_PEN));
      if (g_displaced.bitmap) host::SelectObject(p->memory_dc, g_displaced.bitmap);
      if ((d->window && (d->window->palette_mode == 1 || d->window->palette_mode == 2)) && g_displaced.palette)
        host::SelectPalette(p->memory_dc, static_cast<host::HPALETTE>(g_displaced.palette), host::FALSE);
      host::DeleteDC(p->memory_dc);
    }
    if (p->bitmap) host::DeleteObject(p->bitmap);
    std::free(p);
    d->saved_pictures[i] = nullptr;
    return;
  }
}

// The other slots' windows go first, then the font, the current window, the palette and pen, and
// last the class. Palette and pen come after the contexts released above them, and Windows refuses
// to unregister a class that still has windows. Flags are cleared along the way, so a second call
// does not release the same things again.
void teardown(DeviceState* d) {
  WindowRecord* w = d ? d->window : nullptr;
  if (!w) return;
  free_titles(w);
  if (d->opengl) gl_teardown(d);
  const int cur = w->current_slot;
  for (int k = 0; k < kSlots; ++k) {
    WindowSlot& s = w->slots[k];
    if (!s.open || s.host || k == cur) continue;
    // The slot is marked closed and emptied before DestroyWindow, because that call runs the
    // window procedure before it returns.
    s.open = 0;
    release_slot_context(d, s);
    host::HWND win = s.window;
    s.window = nullptr;
    if (win) host::DestroyWindow(win);
  }
  // The font must leave w->dc while that handle is still valid, as release_slot_context below may
  // clear it. With font_flag at 0 the font is not deselected a second time.
  if (w->font_flag) {
    if (w->dc && w->displaced_font) host::SelectObject(w->dc, w->displaced_font);
    if (w->font) host::DeleteObject(w->font);
    w->font = nullptr;
    w->font_flag = 0;
  }
  WindowSlot& s = w->slots[cur];
  if (s.open && !s.host) {
    s.open = 0;
    release_slot_context(d, s);
    host::HWND win = s.window;
    // The current window's destruction ends a running wait.
    if (win) host::DestroyWindow(win);
    s.window = nullptr;
    if (w->window == win) w->window = nullptr;
  }
  if (w->initialised) {
    if ((w->palette_mode == 1 || w->palette_mode == 2) && w->palette) host::DeleteObject(w->palette);
    w->palette = nullptr;
    if (w->pen) host::DeleteObject(w->pen);
    w->pen = nullptr;
    w->initialised = 0;
  }
  if (w->class_registered) {
    host::UnregisterClassA(kClassName, g_module);
    w->class_registered = 0;
    if (g_class_icon) host::DestroyIcon(g_class_icon);
    g_class_icon = nullptr;
  }
  d->opengl = 0;
  g_displaced = Displaced{nullptr, nullptr, nullptr, false};
}

}  // namespace tor::window

using namespace tor;
using namespace tor::window;

TORAPI int TORCALL qqwopn(int code, int* page_w, int* page_h, int* size_mode, int* x, int* y, int* width, int* height,
                          int* client_w, int* client_h) {
  DeviceState* d = g_device;
  if (!d || !d->window || !width || !height || !x || !y) return 0;
  WindowRecord* w = d->window;
  raster::flush(d, 1);
  const int mode = size_mode ? *size_mode : 0;
  int ww = *width, wh = *height, wx = *x, wy = *y;
  // A host window without the scroll option keeps the caller's size and position. Otherwise mode 0
  // computes both, mode 1 cuts the given size to the screen and keeps the position, and other
  // modes cut the size and compute the position; the results go back to the caller.
  if (!(w->host_flag && !w->scroll_option)) {
    if (mode == 0)
      default_size(d, code, page_w ? *page_w : 1, page_h ? *page_h : 1, &ww, &wh);
    else
      cut_to_screen(d, &ww, &wh);
    if (mode != 1) default_position(d, code, ww, wh, &wx, &wy);
    *x = wx;
    *y = wy;
    *width = ww;
    *height = wh;
  }
  const int k = slot_of_code(code);
  w->current_slot = k;
  WindowSlot& s = w->slots[k];
  if (d->opengl) gl_release_slot(d, k);
  if (s.open) {
    release_slot_context(d, s);
    if (!s.host && s.window) host::DestroyWindow(s.window);
    s.window = nullptr;
  }
  s.open = 1;
  s.finished = 0;
  s.scroll = w->scroll_option;
  s.hidden = 0;
  std::free(s.user_title);
  s.user_title = nullptr;
  const int ws = w->working_slot;
  // The slot that was marked as working gets its plain title back, unless the caller gave it one
  // of its own.
  if (ws >= 0 && ws < kSlots && ws != k && w->slots[ws].open && !w->slots[ws].user_title && !w->host_flag)
    set_slot_title(d, ws, "", true);
  w->working_slot = k;
  // current_slot and opening are set before CreateWindowExA, because that call already sends
  // messages to window_procedure.
  w->opening = 1;
  host::HWND win;
  if (w->host_flag) {
    win = w->host_window;
    s.host = 1;
  } else {
    char title[128];
    copy_bounded(title, title_base(d), 100);
    append_int(title, k + 1, 110);
    append_bounded(title, " / Working", 127);
    host::DWORD style = host::WS_OVERLAPPEDWINDOW;
    if (w->border_mode) {
      copy_bounded(title, " ", 2);
      style = host::WS_POPUP;
    }
    const FrameMetrics m = frame_metrics(w);
    s.host = 0;
    // The requested size is that of the client area, so the frame on both sides and the caption
    // are added: a width of 800 with fx = 4 asks for 808.
    win = host::CreateWindowExA(0, "tormain", title, style, wx, wy, ww + 2 * m.fx, wh + m.cy + 2 * m.fy, nullptr,
                                nullptr, g_module, nullptr);
    // A failed creation is reported but does not end the call: the slot keeps a null window, and
    // the steps below test win before using it.
    if (!win) {
      char text[64];
      copy_bounded(text, "Window cannot be created:", 40);
      append_int(text, static_cast<int32_t>(host::GetLastError()), 63);
      host::MessageBoxA(nullptr, text, "torini", host::MB_OK);
    } else {
      if (w->show) host::ShowWindow(win, host::SW_SHOWNORMAL);
      host::SetForegroundWindow(win);
    }
  }
  s.window = win;
  w->window = win;
  // Windows may give another size than asked for, so the real client area counts from here on. A
  // host window with the scroll option keeps the given size.
  if (!(w->host_flag && w->scroll_option) && win) {
    host::RECT r{0, 0, 0, 0};
    host::GetClientRect(win, &r);
    ww = r.right - r.left;
    wh = r.bottom - r.top;
  }
  d->width = ww;
  d->height = wh;
  if (client_w) *client_w = ww;
  if (client_h) *client_h = wh;
  s.device_width = s.last_client_width = ww;
  s.device_height = s.last_client_height = wh;
  if (d->opengl) d->opengl = win ? gl_setup(d, win, ww, wh) : 0;
  if (w->host_flag && win) {
    release_saved_picture(d, win);
    setup_surface(d, win);
  }
  if (k == w->main_slot && win && !w->host_flag)
    host::EnableMenuItem(host::GetSystemMenu(win, host::FALSE), host::SC_CLOSE,
                         host::MF_BYCOMMAND | host::MF_GRAYED | host::MF_DISABLED);
  d->clip_left = d->clip_top = 0;
  // Clip limits are inclusive, so a width of 800 gives 0 to 799. The slot keeps a copy, which
  // qqwsel loads back.
  d->clip_right = ww - 1;
  d->clip_bottom = wh - 1;
  s.clip[0] = s.clip[1] = 0;
  s.clip[2] = ww - 1;
  s.clip[3] = wh - 1;
  return 0;
}

TORAPI int TORCALL qqwini(int code, int* page_w, int* page_h, int* size_mode, int* x, int* y, int* width,
                          int* height, int* depth, char* resolution, int* client_w, int* buffer_and_client_h,
                          int* options) {
  DeviceState* d = device_with_window();
  WindowRecord* w = d->window;
  d->window_current = 1;
  // This argument carries the buffer mode in and the client height out, so it is read before
  // qqwopn overwrites it.
  const uint8_t buffer_mode = buffer_and_client_h ? static_cast<uint8_t>(*buffer_and_client_h & 255) : 0;
  w->backing = buffer_mode == 0 || buffer_mode == 2 || buffer_mode == 3;
  w->show = buffer_mode != 3;
  const int opts = options ? *options : 0;
  // The options are read digit by digit: 312 means white background, position mode 1 and border
  // mode 3.
  d->white_background = opts % 10 == 2;
  w->position_mode = static_cast<uint8_t>((opts / 10) % 10);
  w->border_mode = static_cast<uint8_t>((opts / 100) % 10);
  if (!w->class_registered) register_class(d);
  w->palette_resolution = resolution ? static_cast<uint8_t>(*resolution) : 0;
  w->main_slot = slot_of_code(code);
  d->opengl = code == 81 ? 1 : 0;
  // initialised is set after qqwopn and cleared by teardown, so a second qqwini without a teardown
  // keeps the palette and pen it has.
  if (!w->initialised) make_palette_and_pen(d);
  if (w->palette_mode == 3) {
    const uint8_t v = d->white_background ? 255 : 0;
    // qqwers fills with colour 0, so in true-colour mode this entry decides whether erasing gives
    // white or black, until qqwvlt loads another table.
    w->palette_copy[0] = host::PALETTEENTRY{v, v, v, 0};
  }
  if (depth) *depth = d->display_depth;
  qqwopn(code, page_w, page_h, size_mode, x, y, width, height, client_w, buffer_and_client_h);
  w->initialised = 1;
  return 0;
}

// Slots count from 1 for callers and from 0 inside. The drawing calls work on the record, so the
// chosen slot's handles, size and clip limits are copied there.
TORAPI int TORCALL qqwsel(int n) {
  DeviceState* d = g_device;
  if (!d || !d->window || !valid_slot(n - 1)) return 0;
  WindowRecord* w = d->window;
  const int k = n - 1;
  if (k == w->current_slot) return 0;
  // Must come before w->dc changes, or output still pending would land in the new window.
  raster::flush(d, 1);
  const int old = w->current_slot;
  w->working_slot = old;
  w->current_slot = k;
  WindowSlot& s = w->slots[k];
  w->window = s.window;
  w->bitmap = s.bitmap;
  w->dc = s.memory_dc;
  w->client_width = s.client_width;
  w->client_height = s.client_height;
  d->width = s.device_width;
  d->height = s.device_height;
  d->clip_left = s.clip[0];
  d->clip_top = s.clip[1];
  d->clip_right = s.clip[2];
  d->clip_bottom = s.clip[3];
  const WindowSlot& o = w->slots[old];
  if (!o.user_title && o.open && !o.host) set_slot_title(d, old, "", true);
  if (!s.user_title && s.window) set_slot_title(d, k, " / Working", false);
  if (d->opengl) gl_select_slot(d, k);
  return 0;
}

TORAPI int TORCALL qqwcls(int n) {
  DeviceState* d = g_device;
  if (!d || !d->window || !valid_slot(n - 1)) return 0;
  WindowRecord* w = d->window;
  WindowSlot& s = w->slots[n - 1];
  if (n - 1 == w->current_slot) raster::flush(d, 1);
  s.open = 0;
  std::free(s.user_title);
  s.user_title = nullptr;
  if (d->opengl) gl_close_slot(d, n - 1);
  release_slot_context(d, s);
  host::HWND win = s.window;
  // A host window belongs to its caller.
  if (win && !s.host) host::DestroyWindow(win);
  s.window = nullptr;
  if (w->window == win) w->window = nullptr;
  // Closing the main window while it is current leaves the selection alone; otherwise drawing
  // returns to the main window. If that one is already current, qqwsel returns at once.
  if (w->current_slot == w->main_slot && n - 1 == w->main_slot) return 0;
  qqwsel(w->main_slot + 1);
  return 0;
}

TORAPI int TORCALL qqwhid(int n, int hide) {
  DeviceState* d = g_device;
  if (!d || !d->window || !valid_slot(n - 1)) return 0;
  WindowSlot& s = d->window->slots[n - 1];
  const uint8_t f = hide != 0;
  if (s.hidden == f) return 0;
  if (s.window) host::ShowWindow(s.window, f ? host::SW_HIDE : host::SW_SHOW);
  s.hidden = f;
  return 0;
}

// An n of 0 gives 1 without looking at a window. A slot number gives 1 while the slot is open and
// not finished; numbers out of range or a missing window record give 0.
TORAPI int TORCALL qqwsta(int n, int* status) {
  if (!status) return 0;
  DeviceState* d = g_device;
  if (n == 0) {
    *status = 1;
    return 0;
  }
  *status = 0;
  if (!d || !d->window || !valid_slot(n - 1)) return 0;
  const WindowSlot& s = d->window->slots[n - 1];
  *status = s.open && !s.finished ? 1 : 0;
  return 0;
}

TORAPI int TORCALL qqwtit(const char* title) {
  DeviceState* d = g_device;
  if (!d || !d->window || !title) return 0;
  WindowRecord* w = d->window;
  if (w->window) host::SetWindowTextA(w->window, title);
  WindowSlot& s = w->slots[w->current_slot];
  // A stored title marks the slot as named by the caller, so qqwopn and qqwsel do not replace it
  // when they switch. If memory fails it stays null and the automatic titles return.
  std::free(s.user_title);
  const size_t n = std::strlen(title);
  s.user_title = static_cast<char*>(std::malloc(n + 1));
  if (s.user_title) std::memcpy(s.user_title, title, n + 1);
  return 0;
}

TORAPI int TORCALL qqwico(const char* name, int* status) {
  int result = 1;
  DeviceState* d = g_device;
  if (name && d && d->window && d->window->window) {
    auto icon = static_cast<host::HICON>(host::LoadImageA(g_module, name, host::IMAGE_ICON, 0, 0, host::LR_LOADFROMFILE));
    if (icon) {
      // The icon belongs to the class, so it changes for every window of that class. The previous
      // icon is destroyed only after the class has been given the new one.
      host::SetClassLongA(d->window->window, host::GCL_HICON, host::handle_to_int(icon));
      if (g_class_icon) host::DestroyIcon(g_class_icon);
      g_class_icon = icon;
      result = 0;
    }
  }
  if (status) *status = result;
  return 0;
}

TORAPI int TORCALL qqwfree() {
  DeviceState* d = g_device;
  if (!d) return 0;
  // Pictures go before the window record, because release_saved_picture reads its palette_mode.
  for (int i = 0; i < d->saved_picture_count; ++i)
    if (d->saved_pictures[i]) release_saved_picture(d, d->saved_pictures[i]->window);
  std::free(d->saved_pictures);
  d->saved_pictures = nullptr;
  d->saved_picture_count = 0;
  if (WindowRecord* w = d->window) {
    teardown(d);
    free_titles(w);
    std::free(w->pixel_copy);
    std::free(w->polygon);
    std::free(w);
    d->window = nullptr;
  }
  // The BDF fonts loaded on this record (qqbdf2 on a window) go with it;
  // the next record loads them again.
  for (int slot = 0; slot < kBdfSlots; ++slot)
    if (d->bdf_loaded[slot]) free_bdf_font(d->bdf_cache[slot]);
  d->bdf_current = nullptr;
  // What the raster device and the depth rendering left goes with the record.
  std::free(d->raster);
  std::free(d->layer);
  std::free(d->depth_buffer);
  std::free(d->window_row_buffer);
  std::free(d);
  // With the pointer null, the exported calls that test g_device return early instead of using the
  // freed record.
  g_device = nullptr;
  return 0;
}
