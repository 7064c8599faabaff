// Soft host internals shared by its parts: the handle table, the objects
// behind the handles (windows, device contexts, bitmaps, pens, brushes,
// fonts, palettes, regions, icons, metafiles) and the emulated screen.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/soft/soft.h"

namespace host::soft::detail {

enum class Kind : uint8_t {
  window, dc, bitmap, pen, brush, font, palette, region, icon, cursor, metafile, menu, window_class
};

struct Object {
  Kind kind;
  bool stock = false;           // never freed, never counted
  bool delete_pending = false;  // deleted while selected: freed when let go
  int selected = 0;             // number of device contexts that hold it
  explicit Object(Kind k) : kind(k) {}
  virtual ~Object() = default;
};

// Handles are small numbers, so that they fit 32-bit class and window longs.
uintptr_t add_object(Object* o);  // takes ownership; 0 when memory runs out
Object* find(uintptr_t handle);
template <class T>
T* find_as(const void* handle, Kind k) {
  Object* o = find(reinterpret_cast<uintptr_t>(handle));
  return o && o->kind == k ? static_cast<T*>(o) : nullptr;
}
uintptr_t handle_of(const Object* o);
void remove_object(uintptr_t handle);  // deletes the object
void add_stock(uintptr_t handle, Object* o);

// ---------------------------------------------------------------- pixels

struct Bitmap : Object {
  int width = 0, height = 0, bpp = 1;
  int stride = 0;  // bytes per row, a multiple of 2 as GetBitmapBits gives them
  std::vector<uint8_t> bits;
  bool dib = false;        // a DIB section: stride a multiple of 4, own colour table
  bool bottom_up = false;  // DIB rows stored from the bottom
  std::vector<RGBQUAD> colours;  // DIB colour table
  Bitmap() : Object(Kind::bitmap) {}
  bool allocate(int w, int h, int depth, bool as_dib = false);
  uint32_t get(int x, int y) const;
  void set(int x, int y, uint32_t v);
  uint8_t* row(int y);
};

// The emulated display; a new one takes the size and depth of the X
// display the windows are shown on, when there is one (x11.cpp).
struct Screen;
void adopt_display_screen(Screen& s);
struct Screen {
  Screen() { adopt_display_screen(*this); }
  int width = 1280, height = 1024, depth = 32;
  PALETTEENTRY system_palette[256] = {};
  uintptr_t owner[256] = {};  // palette that holds each free entry; 0 free
  UINT palette_use = SYSPAL_STATIC;
  Bitmap surface;  // the desktop, for GetDC(NULL)
  POINT cursor = {640, 512};
};
Screen& screen();
bool palette_device();  // an 8-bit display: RC_PALETTE, realisable palette
void reset_system_palette();
void reset_system_palette_of(Screen& s);
extern const PALETTEENTRY kVgaColours[16];
const PALETTEENTRY* static_colour(int i);  // the 20 static colours, 0 to 19

struct Palette : Object {
  std::vector<PALETTEENTRY> entries;
  std::vector<int> mapping;  // logical entry -> system index after realisation
  Palette() : Object(Kind::palette) {}
};

struct Pen : Object {
  UINT style = PS_SOLID;  // including type, cap and join bits for extended pens
  int width = 1;
  COLORREF colour = 0;
  bool extended = false;
  std::vector<DWORD> dashes;
  Pen() : Object(Kind::pen) {}
};

struct Brush : Object {
  UINT style = BS_SOLID;
  COLORREF colour = 0;
  ULONG_PTR hatch = 0;
  int sys_colour = -1;  // a system colour brush follows its colour
  Brush() : Object(Kind::brush) {}
};

struct Region : Object {
  std::vector<RECT> rects;  // disjoint, each non-empty
  Region() : Object(Kind::region) {}
};

struct FontFace;  // the realised outline face, text.cpp
struct Font : Object {
  LOGFONTW log{};
  std::shared_ptr<FontFace> face;
  Font() : Object(Kind::font) {}
};

struct Icon : Object {
  int width = 0, height = 0;
  std::vector<uint32_t> argb;  // decoded pixels when the image is a bitmap
  bool system = false;
  int id = 0;  // resource number of a system cursor or icon
  explicit Icon(Kind k) : Object(k) {}
};

struct Metafile : Object {
  std::vector<uint8_t> bytes;  // the complete file
  Metafile() : Object(Kind::metafile) {}
};

struct MenuItem {
  UINT flags = 0;     // MF_ type and state bits as AppendMenu takes them
  UINT_PTR id = 0;    // the command, or the sub-menu of an MF_POPUP item
  std::u16string text;
  uintptr_t bitmap = 0;  // MF_BITMAP
};

struct Menu : Object {
  bool popup = false;  // CreatePopupMenu
  std::vector<MenuItem> items;
  Menu() : Object(Kind::menu) {}
};

// ---------------------------------------------------------------- device contexts

struct MetaRecorder;  // metafile.cpp

struct DcState {
  uintptr_t pen = 0, brush = 0, font = 0, palette = 0, bitmap = 0;
  COLORREF text = 0, bk = 0xFFFFFF;
  int bk_mode = OPAQUE, rop2 = R2_COPYPEN, fill_mode = ALTERNATE, arc_dir = AD_COUNTERCLOCKWISE;
  UINT align = TA_LEFT | TA_TOP;
  int map_mode = MM_TEXT;
  POINT win_org{0, 0}, view_org{0, 0};
  SIZE win_ext{1, 1}, view_ext{1, 1};
  POINT pos{0, 0};
  bool palette_background = false;
  bool has_clip = false;
  std::vector<RECT> clip;  // device coordinates of the context
};

struct Window;
struct Dc : Object {
  enum Type { memory, window, screen, meta } type = memory;
  HWND hwnd = nullptr;
  bool whole_window = false;  // GetWindowDC
  bool painting = false;      // from BeginPaint
  RECT paint_clip{};          // paint update rectangle, client coordinates
  DcState s;
  std::vector<DcState> saved;
  std::unique_ptr<MetaRecorder> rec;
  Dc();
  ~Dc() override;
};

// Where a context draws: a bitmap, the origin of the context in it and the
// rectangles it may touch (bitmap coordinates).
struct Target {
  Bitmap* bmp = nullptr;
  int ox = 0, oy = 0;
  std::vector<RECT> clip;
  Dc* dc = nullptr;
  Target() = default;
  Target(const Target&) = default;
  Target& operator=(const Target&) = default;
  ~Target();  // x11.cpp: a window drawn on shows it on the display
};
bool target_of(Dc* dc, Target* t);

uint32_t colour_to_pixel(Dc* dc, int bpp, COLORREF c);
COLORREF pixel_to_colour(int bpp, uint32_t v, const Bitmap* bmp = nullptr);
uint32_t apply_rop2(int rop, uint32_t pen, uint32_t dst, int bpp);
POINT lp_to_dp(Dc* dc, int x, int y);
void plot(Target& t, int x, int y, uint32_t v, int rop);  // device coordinates
void fill_span(Target& t, int x0, int x1, int y, uint32_t v, int rop);  // x0 <= x < x1

// ---------------------------------------------------------------- windows

struct ScrollBar {
  int min = 0, max = 100, pos = 0;
  bool shown = false;
  UINT page = 0;
  int track_pos = 0;     // the thumb's place while it is dragged
  bool tracking = false;
  UINT arrows_off = 0;   // ESB_DISABLE_LTUP (1) and ESB_DISABLE_RTDN (2)
  int pressed = -1;      // the part held down, for drawing (ctl_scrollbar.cpp)
};

struct WindowClass : Object {
  std::u16string name;
  UINT style = 0;
  WNDPROC proc = nullptr;
  int cls_extra = 0, wnd_extra = 0;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr, icon_small = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  std::u16string menu_name;
  std::vector<uint8_t> extra;
  bool unicode = true;  // registered with the 16-bit call: its windows get 16-bit texts
  WindowClass() : Object(Kind::window_class) {}
};

// Built-in window classes ("button", "edit", "listbox", ...). A control's
// file defines one SystemClass at namespace scope; CreateWindowEx finds it by
// name when the program has registered no class of that name. background is a
// system colour index plus one (the class brush Win32 writes as COLOR_x + 1),
// or 0 for none.
struct SystemClass {
  SystemClass(const char16_t* name, WNDPROC proc, UINT style, int wnd_extra, const char* cursor, int background);
};

struct Window : Object {
  uintptr_t cls = 0;
  std::u16string title;
  DWORD style = 0, ex_style = 0;
  LONG_PTR id = 0;  // child identifier (the menu argument)
  HWND parent = nullptr, owner = nullptr;
  std::vector<HWND> children;  // top of the z-order first
  RECT rect{};  // window rectangle in the parent's client coordinates (screen for top level)
  WNDPROC proc = nullptr;
  LONG_PTR user_data = 0;
  HINSTANCE instance = nullptr;
  std::vector<uint8_t> extra;
  bool destroying = false;
  bool update = false, erase = false;
  RECT update_rect{};  // client coordinates
  ScrollBar hscroll, vscroll, ctl;  // ctl: a scroll bar control's own bar
  uintptr_t system_menu = 0;
  uintptr_t menu = 0;  // the menu bar of a top-level window
  std::unique_ptr<Bitmap> surface;  // top-level windows: the whole window
  bool close_sent = false;  // by the idle policy in this wait
  bool minimized = false;
  bool need_size = true;  // WM_SIZE and WM_MOVE wait for the first showing
  Window() : Object(Kind::window) {}
};

Window* window_of(HWND w);
RECT client_in_window(const Window* w);  // client rectangle, window coordinates
POINT client_origin_on_screen(const Window* w);
POINT window_origin_on_screen(const Window* w);
Window* top_level_of(Window* w);
bool window_visible(const Window* w);  // itself and every parent
std::vector<HWND> top_levels();  // front first

// Scroll bars (ctl_scrollbar.cpp) and what they use of the window system.
void paint_window_bars(HWND w);           // the window's bars and the corner between them
void paint_child_frame(HWND w);           // a child window's border, client edge and bars
void track_window_bar(HWND w, int bar, POINT p);  // a press on a window bar (SB_HORZ, SB_VERT) at p, screen
// The raised button with an arrow that scroll bars and drop-down fields show;
// direction 0 up, 1 down, 2 left, 3 right.
void paint_arrow_button(HDC dc, RECT r, int direction, bool pressed, bool disabled);
void track_mouse(const std::function<void(POINT)>& on_move);  // window.cpp: until the button comes up
void show_window_bar(HWND w, int bar, bool show);              // window.cpp: resizes the client area

// Frame services of window.cpp for the menus and the system's dialogs.
void redraw_frame(Window* w);
bool take_script_step();  // queues the script's next step; false when it is empty
void record_message(const char* caption, const char* text, unsigned type);  // base.cpp: the message log

// ---------------------------------------------------------------- menus (menu.cpp)

int menu_bar_height(const Window* w);  // 0 without a menu bar
void draw_menu_bar(Window* w);
void menu_system_command(HWND w, WPARAM wp, LPARAM lp);  // SC_MOUSEMENU, SC_KEYMENU
bool menu_key(HWND w, UINT m, WPARAM wp, LPARAM lp);  // true when the key opened a menu

// ---------------------------------------------------------------- text (text.cpp)

struct TextMetrics { int height, ascent, descent, internal, external, ave, max, weight; bool fixed; };
bool font_metrics(Font* f, TextMetrics* tm);
int char_advance(Font* f, char32_t c);
void draw_text_run(Dc* dc, Font* f, int x, int y, const char32_t* text, int count);  // device coordinates of the reference point
void* outline_face(Font* f);          // the font's FT_Face, or null
char32_t ansi_char(unsigned char c);  // a byte of the ANSI code page as Unicode

// OpenGL (gl.cpp): shows in the window what the current context drew, before
// GDI touches the window.
void gl_show_pending();

// ---------------------------------------------------------------- metafiles (metafile.cpp)

void meta_record(Dc* dc, uint16_t function, std::initializer_list<uint16_t> params);
void meta_record_words(Dc* dc, uint16_t function, const std::vector<uint16_t>& params);
int meta_select(Dc* dc, uintptr_t object);  // creates the object in the file first; slot or -1
void meta_object_deleted(uintptr_t object);
Font* dc_font(Dc* dc);

// Counting.
void count_object(Kind k, int delta);

}  // namespace host::soft::detail
