// wgkinds: helpers shared by the widget kinds' own files.
#pragma once

#include "widgets/widgets.h"

namespace tor::widgets {

// Fills the leaf record at s->count with the defaults and the colour
// defaults, counts it and returns its index.
int add_leaf(State* s, int kind, int parent);

// The caller's numeric strings: leading blanks, sign, digits, point,
// exponent; independent of the C locale. Null or no number gives 0.
double parse_number(const char* text);

// A decimal integer: leading blanks, sign, digits up to the first other
// character; saturated to 32 bits.
int parse_int(const char* text);

// Decimals that show a float without trailing zeros (-1: integer form).
int automatic_decimals(float value);

// Entries of a converted list string.
int list_entry_count(const char16_t* text, int separator);
// Entry n (1-based), at most `limit` code units; "Not allowed index"
// (title "itmstr") beyond the last.
bool list_entry(const char16_t* text, int separator, int n, char16_t* out, int limit);

// The file dialog's filter from a mask (trailing blanks removed by the
// caller): style 0 "Mask (m)+m+All Files (*.*)+*.*", otherwise the mask; "+"
// becomes NUL and the text ends with two NULs. Null without memory.
char16_t* build_filter(const char16_t* mask, int style);

// Runs the open or save dialog on the description with the working
// directory saved and restored; true when the user confirmed.
bool run_file_dialog(State* s);

// The window of the main widget that owns the widget at `index`.
host::HWND main_window_of(const State* s, int index);

// Icons and images of labels, buttons and menus. load_icon follows the icon
// identifier option; natural_height gets the icon's height. make_bitmap
// builds a bitmap compatible with the main window from red, green, blue
// rows; null when it cannot.
host::HICON load_icon(const State* s, const char16_t* file, int width, int height, int* natural_height);
host::HBITMAP make_bitmap(const State* s, const unsigned char* pixels, int width, int height);
// A tooltip with the text over the window (nothing for an empty text).
void add_tooltip(host::HWND owner, const char16_t* text);
// SS_ or BS_ image alignment bits by an alignment option.
host::DWORD image_alignment(int jus);

// A label, or with `push` a push button, that shows an icon loaded from
// `file` or, without `icon`, a bitmap of `pixels`, with a tooltip; the
// routine's name fetches the state and titles its messages.
int create_picture(const char* routine, bool push, bool icon, int parent, const char* tooltip, const char* file,
                   const unsigned char* pixels, int width, int height, int* id);

// Installs the kinds' hooks in g_hooks (idempotent).
void install_kind_hooks();

}  // namespace tor::widgets
