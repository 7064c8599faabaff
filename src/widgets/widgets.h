// The widget toolkit's shared record: the one process-wide toolkit state, the
// widget table with its per-widget arrays, the layout blocks of containers,
// the blocks some kinds own, and the internal calls every creation routine,
// setter and query makes (state, checks, placement, windows, strings,
// callbacks, messages).
//
// Interface changes (the kinds build against this header; only compatible
// additions after the first version):
//   - first version: records, state, checks, placement, windows, strings,
//     callbacks, kind hooks.
//   - Widget::companion: the kind that makes a label for the widget after
//     it (wgscl with a label text) sets it to 1 on the label's record;
//     status changes of the scale reach that label only then.
//   - Widget::align: owner-drawn buttons (wgpbut, wgok, wgquit) keep their
//     text alignment here; mode stays the callback style.
//   - index_of_id, compute_spacings, register_classes, release_fonts,
//     list_count, list_entry (State-based) added.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "host/host.h"

namespace tor::widgets {

// ---------------------------------------------------------------- kinds

enum Kind : int8_t {
  kMain = 0,
  kBase = 1,
  kLabel = 2,
  kCheck = 3,
  kPush = 4,
  kCommand = 5,
  kList = 6,
  kDropList = 7,
  kBox = 8,
  kText = 9,
  kScrolledText = 10,
  kLabelledText = 11,
  kDialogText = 12,
  kFileMenu = 13,
  kFileText = 14,
  kHScale = 17,
  kVScale = 18,
  kOk = 19,
  kDialogOk = 20,
  kQuit = 21,
  kPopup = 22,
  kMenuEntry = 23,
  kDraw = 24,
  kProgress = 25,
  kTable = 26,
  kDialogCancel = 30,
  kSeparator = 31,
  kMenuSeparator = 32,
};

enum Arrangement : int8_t { kVertical = 0, kHorizontal = 1, kForm = 2 };

// Status of a widget.
enum Status : int8_t { kActive = 0, kInactive = 1, kInvisible = 2 };

// Colour flag bits.
inline constexpr uint8_t kOwnBackground = 1;
inline constexpr uint8_t kOwnText = 2;

// Menu command identifiers of the main window's menu bar.
inline constexpr int kCommandQuit = 900;
inline constexpr int kCommandOk = 901;
inline constexpr int kCommandNothing = 902;
inline constexpr int kCommandHelp = 999;
// The cell-activated notification a read-only table cell posts.
inline constexpr int kCellActivated = 514;

inline constexpr int kTextCapacity = 256;   // text fields: characters, plus NUL
inline constexpr int kCellCapacity = 80;    // table cells
inline constexpr int kMaskCapacity = 132;   // file field masks
inline constexpr int kTitleCapacity = 132;
inline constexpr int kMessageCapacity = 132;
inline constexpr int kMaxLevels = 8;
inline constexpr int kFontCache = 100;
inline constexpr int kCapacityStep = 100;

// ---------------------------------------------------------------- records

// A data slot holds a 32-bit value, a 32-bit float or a pointer to a block
// the widget owns; it is pointer-sized so that pointers survive on 64-bit
// hosts.
using Slot = intptr_t;

inline float slot_float(Slot s) {
  int32_t bits = static_cast<int32_t>(s);
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}
inline Slot float_slot(float f) {
  int32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return static_cast<Slot>(bits);
}
template <class T>
inline T* slot_ptr(Slot s) {
  return reinterpret_cast<T*>(s);
}
template <class T>
inline Slot ptr_slot(T* p) {
  return reinterpret_cast<Slot>(p);
}

struct Widget {
  int8_t kind;
  int8_t arrangement;   // containers only
  int8_t mode;          // containers: 1 fixed size; leaves: callback style
  uint8_t level;
  int32_t parent;       // index of the parent container (0 for a main widget)
  int32_t width, height;
  Slot data1;           // containers: Block*; leaves: value or owned block
  Slot data2;
  void* callback;
  void* draw_callback;
  intptr_t callback_arg;
  int8_t status;
  uint8_t colours;
  uint8_t encoding;
  // Text alignment of owner-drawn buttons (0 left, 1 centre, else right),
  // kept apart from the callback style so that both survive.
  int8_t align;
  // Outer frame of a scrolled main widget, or null.
  host::HWND frame;
  // 1 when this record is the label of the widget that follows it (the
  // label of a scale), so that status changes reach it.
  uint8_t companion;
};

// Layout block of a container.
struct Block {
  int32_t x, y, width, height;
  int32_t cursor_x, cursor_y;
};

// Block of a separator line.
struct SeparatorBlock {
  int32_t x, y, width, height;
  int32_t vertical;
  int32_t style;
};

// Progress bar blocks.
struct BarGeometry {
  float minimum, maximum, step, current;
  float x, y, width, height;
};
struct BarStyle {
  uint32_t bits;   // 1 continuous, 2 vertical, 4 percentage, 8 background, 16 frame
  host::COLORREF background, text, bar;
};

// One cell of a table.
struct TableCell {
  int32_t x, y, width, height;
  int32_t row, column;       // 0 for header cells
  char16_t* text;            // kCellCapacity + 1 code units, owned
  uint8_t editable;
  uint8_t align;             // 0 left, 1 centre, 2 right
  uint8_t colours;           // kOwnBackground, kOwnText
  uint8_t mask;
  host::HWND window;
  host::HBRUSH brush;
  host::COLORREF text_colour, background;
  host::WNDPROC previous;
};

// The table descriptor, owned by a table's record through data1.
struct Table {
  int32_t rows, columns;
  int32_t x, y, client_width, client_height;
  int32_t total_width, total_height;
  uint8_t grid, header, frame, scroll;
  int32_t column_width, row_height;
  int32_t given_count;
  int32_t hpos, vpos;        // percent
  int32_t* given_widths;     // pixels, owned
  int32_t cell_count;
  TableCell** cells;         // row by row, owned
};

// ---------------------------------------------------------------- state

struct FontEntry {
  char16_t* name;   // upper-cased, owned
  int32_t height;
  host::HFONT font;
};

struct Level {
  int32_t main;          // index of the level's main widget
  int32_t saved_count;   // count when the level's wgfin began
  char16_t* help;        // owned copies
  char16_t* title;
  uint8_t file_menu_created;
  host::HMENU file_menu;
  uint8_t running;       // the level's wgfin loop is running
};

// Indices of the integer options (swgopt).
enum Option {
  kOptCentre = 0,
  kOptFontHeight = 1,
  kOptFilterStyle = 2,
  kOptTopmost = 3,
  kOptEveryChange = 4,
  kOptCloseMeansOk = 5,
  kOptScaleMode = 6,
  kOptProgressStyle = 7,   // stored as bits in progress_bits instead
  kOptCellsEditable = 8,
  kOptFrame = 9,
  kOptHeaderMode = 10,
  kOptGridStyle = 11,
  kOptVerifyMask = 12,
  kOptSeparatorStyle = 13,
  kOptHideScaleValue = 14,
  kOptListRows = 15,
  kOptTableRows = 16,
  kOptDropWidth = 17,
  kOptIcon = 20,
  kOptEncoding = 21,
  kOptionCount = 22,
};

// Indices of the type options (swgtyp).
enum TypeOption {
  kTypList = 0,
  kTypBox = 1,
  kTypDrawScroll = 3,
  kTypVerticalBar = 4,
  kTypTableScroll = 5,
  kTypSave = 6,
  kTypVerticalSeparator = 7,
  kTypPlainPopup = 8,
  kTypNoResize = 9,
  kTypTextStyle = 10,
  kTypScrolled = 11,
  kTypeCount = 12,
};

// Colour defaults (swgclr).
enum ColourDefault { kClrBackground = 0, kClrText = 1, kClrScale = 2, kClrLabelledText = 3, kClrProgress = 4 };

struct State {
  // Registry.
  int32_t count;
  int32_t capacity;
  Widget* widgets;
  host::HWND* windows;
  host::WNDPROC* procs;
  host::HBRUSH* brushes;
  host::COLORREF* backgrounds;
  host::COLORREF* texts;
  int32_t focus;

  char routine[9];

  // Dialog nesting.
  uint8_t phase;    // 0 before wgini, 1 a dialog is open, 2 all ended
  int32_t level;    // 0 to 8
  Level levels[kMaxLevels + 1];   // 1 to 8 used

  // Main window.
  host::HWND main_window;
  host::HWND outer_frame;
  host::HMENU menu_bar;
  uint8_t menu_ok, menu_quit, menu_help;
  char16_t title[kTitleCapacity + 1];
  uint8_t title_set;
  char16_t* help;   // owned
  uint8_t centred;
  uint8_t scrolled;
  uint8_t main_shown;
  uint8_t destroy_after_loop;
  uint8_t close_ends_process;
  uint8_t in_drop_notification;
  uint8_t draw_present;
  int32_t dialog_result;
  uint8_t last_dialog_status;   // 0 confirmed, 1 cancelled
  host::OPENFILENAMEW file_dialog;
  char16_t* file_filter;        // owned, for file_dialog

  // Layout settings.
  int32_t default_width;        // characters, or -1 to -100 percent of the screen
  int32_t margins[4];           // left, top, right, bottom
  uint8_t margins_set;
  float hfactor, vfactor;
  int16_t vspace, hspace, first_row, first_column;
  int32_t form_x, form_y, form_width, form_height;
  uint8_t position_set, size_set;
  int32_t line_height, char_width;
  int32_t right_extent, bottom_extent;
  int32_t screen_width, screen_height, caption_height, frame_height, frame_width;
  uint8_t setup_done;

  // Options.
  int32_t separator;   // list and multi-line separator character
  int32_t opt[kOptionCount];
  int32_t typ[kTypeCount];
  int8_t jus[3];       // label, button, table cell alignment
  uint32_t progress_bits;
  uint8_t colour_set[5];
  host::COLORREF colour[5];
  float scale_step;    // below 0: 100 positions
  float draw_factor;
  float* column_widths;   // swgray, owned
  int32_t column_width_count;

  // Edit state.
  uint8_t internal_edit;
  uint8_t skip_next_change;

  // Brushes shared by the colour requests.
  host::HBRUSH button_face_brush;

  // Dialog font.
  FontEntry fonts[kFontCache];
  int32_t font_count;
  host::HDC font_dc;
  host::HGDIOBJ previous_font;
  host::HFONT current_font;
  uint8_t font_state;   // 0 none, 1 a cache font, 2 "STANDARD" chosen
};

// The toolkit state, or null before the first toolkit call and after
// qqdfree.
extern State* g_state;

// ---------------------------------------------------------------- hooks

// Work that belongs to a kind but is triggered by the shared window
// procedure. The kinds set them when they first create such a widget;
// unset hooks do nothing.
struct KindHooks {
  void (*paint_progress)(State*, int index);          // kind 25
  void (*paint_table_grid)(State*, int index);        // kind 26
  void (*paint_separator)(State*, int index);         // kind 31
  void (*layout_table)(State*, int index);            // after scrolling
  void (*release_table)(Table*);                      // owned data of kind 26
  bool (*choose_file)(State*, int menu_index, host::HWND owner);   // kind 13
};
extern KindHooks g_hooks;

// ---------------------------------------------------------------- state and messages

// The 0-based index of a caller's 1-based identifier (-1 for ids below 1).
inline int index_of_id(int id) { return id > 0 ? id - 1 : -1; }

// Fetches the state, creating it on first use, and makes `name` the current
// routine name. Null after "Not enough memory" (titled `name`).
State* fetch(const char* name);

// The state without creating it (null when there is none).
inline State* existing() { return g_state; }

// Shows ">>>> message!" in a message box without owner, titled with the
// current routine name or the given title.
void report(const char* message);
void report_titled(const char* message, const char* title);

// Common checks. Each reports with the current routine name and returns
// false on failure.
bool parent_check(State* s, int parent_index);   // phase 1, container in range
bool active_check(State* s);                      // phase 1
bool started_check(State* s);                     // phase not 0
bool id_check(State* s, int index);               // "Not allowed widget ID"
bool id_kind_check(State* s, int index, int kind);   // "Not allowed ID"

// Enlarges the table so that n more records fit ("Too many widgets").
bool make_room(State* s, int n);

// Fills the leaf record at `index` (usually s->count) with the defaults.
void init_leaf(State* s, int index, int kind, int parent);
// Applies the default colours of new widgets to the record at `index`; call
// after the kind has set its fields.
void apply_colour_defaults(State* s, int index);

// The set-up of metrics and spacings, run once per state.
void ensure_setup(State* s);
// The horizontal and vertical spacings from the factors and metrics.
void compute_spacings(State* s);
// Registers "MainWidget", "TableWidget" and "DrawWidget" once per process.
void register_classes(State* s);
// Deletes the dialog fonts and goes back to the screen font's metrics.
void release_fonts(State* s);

// ---------------------------------------------------------------- layout

struct Placement {
  int32_t x, y, width, height;
};

// Places the newest widget (index s->count - 1) in `parent`, with its
// natural height (a form parent gives the set size instead).
Placement place(State* s, int parent, int natural_height);

// Default widget width in pixels.
int32_t default_width_pixels(const State* s);

inline Block* block_of(const State* s, int index) { return slot_ptr<Block>(s->widgets[index].data1); }

// ---------------------------------------------------------------- windows

// Creates a child window of the current main window with the widget index
// as control identifier, records its handle, width and height.
host::HWND create_child(State* s, int index, const char16_t* window_class, const char16_t* text, host::DWORD style,
                        const Placement& p);

// Gives the window the dialog font when one is current.
void apply_font(const State* s, host::HWND w);

// Gives the control the toolkit's keyboard procedure.
void install_keyboard(State* s, int index);
// Gives a table cell's edit window the table-cell keyboard procedure.
void install_cell_keyboard(TableCell* cell);

// The OK, Quit, text push button and text field kinds take the keyboard
// focus when no widget has it yet.
void take_initial_focus(State* s, int index);

// The widget window procedure of "MainWidget" and "TableWidget".
host::LRESULT HOST_CALLBACK widget_procedure(host::HWND w, host::UINT message, host::WPARAM wp, host::LPARAM lp);

// The keyboard procedures.
host::LRESULT HOST_CALLBACK keyboard_procedure(host::HWND w, host::UINT message, host::WPARAM wp, host::LPARAM lp);
host::LRESULT HOST_CALLBACK cell_procedure(host::HWND w, host::UINT message, host::WPARAM wp, host::LPARAM lp);

// Runs a message loop until the quit message, or until the window `top`
// is gone.
void run_loop(host::HWND top);

// Dispatches every pending message.
void dispatch_pending();

// The index of the widget whose window is w, or -1.
int index_of_window(const State* s, host::HWND w);

// ---------------------------------------------------------------- events

// Invokes the widget's callback in its style (no callback: nothing).
void invoke_callback(State* s, int index);
// Table style: id, row and column.
void invoke_table_callback(State* s, int index, int row, int column);

// Copies every text field's and table cell's window text into its buffer.
void read_back_values(State* s);

// True when the mask code lets every character of the text through.
bool mask_accepts(int code, const char16_t* text);

// Releases the owned data of the widgets from..to-1.
void release_owned(State* s, int from, int to);

// The table cell whose edit window is w, or null.
TableCell* cell_of_window(const Table* t, host::HWND w);

// ---------------------------------------------------------------- strings

// Converts the caller's 8-bit text to a new 16-bit string (free() it); null
// after "Syntax error in UTF string" or "Not enough memory".
char16_t* to_wide(const char* text, int code);
// Converts 16-bit text to a new 8-bit string (free() it); null after
// "Not enough memory".
char* to_narrow(const char16_t* text, int code);

int wide_length(const char16_t* s);
// Copies at most n code units and a NUL; returns the number copied.
int wide_copy(char16_t* dest, const char16_t* src, int n);
// Appends until dest holds n code units, then a NUL.
void wide_append(char16_t* dest, const char16_t* src, int n);
void wide_upper(char16_t* s);
int wide_compare(const char16_t* a, const char16_t* b);
// A new copy (free() it), null without memory.
char16_t* wide_dup(const char16_t* s);
// Replaces every "d" and "D" by "e".
void d_to_e(char* s);

// Entries of a list string (separated by the separator character): their
// number, and entry k (0-based) copied into a new string (free() it; null
// without memory).
int list_count(const State* s, const char16_t* list);
char16_t* list_entry(const State* s, const char16_t* list, int k);

// Sets a window's text from the caller's 8-bit string in the widget's
// encoding; false after a conversion error.
bool set_window_text8(State* s, int index, host::HWND w, const char* text);

}  // namespace tor::widgets
