// The toolkit state and the widget table: creating and growing them, the
// common checks with their messages, the leaf record defaults, the one-time
// set-up of metrics and spacings, and the release of widgets' owned data.
#include <cstdlib>
#include <new>

#include "frame/device_state.h"
#include "frame/text.h"
#include "tordll.h"
#include "widgets/widgets.h"

namespace tor::widgets {

// Null until the first fetch builds the state, and null again after qqdfree. Code that runs
// without a prior fetch has to test it, as report does for its title.
State* g_state = nullptr;
// Functions that other files register at run time. release_owned reaches the table code through
// this, so it tests the pointer before the call.
KindHooks g_hooks = {};

namespace {

void set_routine(State* s, const char* name) { tor::copy_bounded(s->routine, name, 8); }

// Wraps the message, so "Bad value" appears as ">>>> Bad value!". It uses a stack buffer and no
// state, which lets fetch call it when the state itself could not be allocated.
void show_message(const char* message, const char* title) {
  char text[kMessageCapacity + 1];
  tor::copy_bounded(text, ">>>> ", kMessageCapacity);
  tor::append_bounded(text, message, kMessageCapacity);
  tor::append_bounded(text, "!", kMessageCapacity);
  host::MessageBoxA(nullptr, text, title, host::MB_OK);
}

// Sets just the defaults that differ from zero; the remaining fields rely on the calloc in fetch.
void set_defaults(State* s) {
  s->menu_ok = s->menu_quit = s->menu_help = 1;
  s->close_ends_process = 1;
  s->default_width = 20;
  s->hfactor = 4.0f;
  s->vfactor = 0.5f;
  s->separator = '|';
  s->opt[kOptFontHeight] = 18;
  s->opt[kOptListRows] = 8;
  s->opt[kOptTableRows] = 8;
  s->opt[kOptIcon] = -1;
  s->jus[1] = 1;
  // A negative step means that none was chosen. create_scale then uses 100 positions, and qqsstp
  // stores nothing but positive steps.
  s->scale_step = -1.0f;
  s->draw_factor = 1.0f;
}

// Reallocates one per-widget array to `capacity` entries; the old array
// stays valid when this fails.
template <class T>
bool grow(T*& array, int capacity) {
  // The result goes to a temporary so that a failure does not lose the old pointer. A success may
  // move the block, so a Widget reference taken before make_room must not be used after it.
  void* p = std::realloc(array, sizeof(T) * static_cast<size_t>(capacity));
  if (!p) return false;
  array = static_cast<T*>(p);
  return true;
}

// Also serves fetch when just some of the six allocations worked, since free accepts null. It
// drops the arrays alone: data owned by the records must have gone through release_owned before.
void free_arrays(State* s) {
  std::free(s->widgets);
  std::free(s->windows);
  std::free(s->procs);
  std::free(s->brushes);
  std::free(s->backgrounds);
  std::free(s->texts);
}

}  // namespace

void report_titled(const char* message, const char* title) { show_message(message, title); }

void report(const char* message) {
  show_message(message, g_state ? g_state->routine : "");
}

// Entry point of the public routines: returns the one state, building it on first use, and records
// the routine name that report shows as its title until the next fetch. A null result means the
// message has already been shown.
State* fetch(const char* name) {
  if (!g_state) {
    State* s = static_cast<State*>(std::calloc(1, sizeof(State)));
    if (s) {
      s->capacity = kCapacityStep;
      s->widgets = static_cast<Widget*>(std::calloc(kCapacityStep, sizeof(Widget)));
      s->windows = static_cast<host::HWND*>(std::calloc(kCapacityStep, sizeof(host::HWND)));
      s->procs = static_cast<host::WNDPROC*>(std::calloc(kCapacityStep, sizeof(host::WNDPROC)));
      s->brushes = static_cast<host::HBRUSH*>(std::calloc(kCapacityStep, sizeof(host::HBRUSH)));
      s->backgrounds = static_cast<host::COLORREF*>(std::calloc(kCapacityStep, sizeof(host::COLORREF)));
      s->texts = static_cast<host::COLORREF*>(std::calloc(kCapacityStep, sizeof(host::COLORREF)));
      if (!s->widgets || !s->windows || !s->procs || !s->brushes || !s->backgrounds || !s->texts) {
        free_arrays(s);
        std::free(s);
        s = nullptr;
      }
    }
    if (!s) {
      // Here g_state is still null, so report would have an empty title; the name is passed
      // directly instead.
      show_message("Not enough memory", name);
      return nullptr;
    }
    set_defaults(s);
    g_state = s;
  }
  set_routine(g_state, name);
  return g_state;
}

// Makes sure that indices count to count + n - 1 exist, without changing count. With 10 records
// and n = 3 the last index is 12, so a capacity of 13 is enough and one of 12 makes the arrays
// grow.
bool make_room(State* s, int n) {
  if (s->count + n - 1 < s->capacity) return true;
  int capacity = s->capacity;
  while (s->count + n - 1 >= capacity) capacity += kCapacityStep;
  // Each array is grown on its own; one that fails leaves the others larger
  // than needed, which is harmless, and the capacity unchanged.
  if (!grow(s->widgets, capacity) || !grow(s->windows, capacity) || !grow(s->procs, capacity) ||
      !grow(s->brushes, capacity) || !grow(s->backgrounds, capacity) || !grow(s->texts, capacity)) {
    report("Too many widgets");
    return false;
  }
  // realloc leaves the added entries undefined. They must be cleared, because a brush handle that
  // is not null is later passed to DeleteObject.
  for (int i = s->capacity; i < capacity; ++i) {
    s->widgets[i] = Widget{};
    s->windows[i] = nullptr;
    s->procs[i] = nullptr;
    s->brushes[i] = nullptr;
    s->backgrounds[i] = 0;
    s->texts[i] = 0;
  }
  s->capacity = capacity;
  return true;
}

bool parent_check(State* s, int parent_index) {
  if (s->phase != 1) {
    report("No call to wgini before");
    return false;
  }
  // The range test has to come first, as the kind is read from the table with the same index.
  if (parent_index < 0 || parent_index >= s->count ||
      (s->widgets[parent_index].kind != kMain && s->widgets[parent_index].kind != kBase)) {
    report("Not allowed parent ID");
    return false;
  }
  return true;
}

bool active_check(State* s) {
  if (s->phase != 1) {
    report("Routine must be used between wgini and wgfin");
    return false;
  }
  return true;
}

// Accepts any phase but 0, unlike active_check, so the getters built on it also work once phase
// has moved past 1.
bool started_check(State* s) {
  if (s->phase == 0) {
    report("No call to wgini before");
    return false;
  }
  return true;
}

bool id_check(State* s, int index) {
  if (index < 0 || index >= s->count) {
    report("Not allowed widget ID");
    return false;
  }
  return true;
}

bool id_kind_check(State* s, int index, int kind) {
  if (index < 0 || index >= s->count || s->widgets[index].kind != kind) {
    report("Not allowed ID");
    return false;
  }
  return true;
}

// Overwrites the record without freeing what it held, so the index must be a fresh one. Neither
// does it advance count; create_progress does that itself. Level and encoding are captured now,
// and cell_text later compares the level and converts with this encoding even if the option has
// changed since.
void init_leaf(State* s, int index, int kind, int parent) {
  Widget& w = s->widgets[index];
  w = Widget{};
  w.kind = static_cast<int8_t>(kind);
  w.level = static_cast<uint8_t>(s->level);
  w.parent = parent;
  w.encoding = static_cast<uint8_t>(s->opt[kOptEncoding]);
  s->windows[index] = nullptr;
  s->procs[index] = nullptr;
  s->brushes[index] = nullptr;
  s->backgrounds[index] = 0;
  s->texts[index] = 0;
}

namespace {

// Deletes the brush the widget already has, so it can be applied twice to one record, as
// apply_colour_defaults may do.
void give_background(State* s, int index, host::COLORREF colour) {
  if (s->brushes[index]) host::DeleteObject(s->brushes[index]);
  s->brushes[index] = host::CreateSolidBrush(colour);
  s->backgrounds[index] = colour;
  s->widgets[index].colours |= kOwnBackground;
}

}  // namespace

// The general background comes first and the colour of the kind second, so the specific one wins.
// A scale with both set ends with the scale colour, and its first brush is deleted on the way.
void apply_colour_defaults(State* s, int index) {
  Widget& w = s->widgets[index];
  if (s->colour_set[kClrBackground]) give_background(s, index, s->colour[kClrBackground]);
  if (s->colour_set[kClrText]) {
    s->texts[index] = s->colour[kClrText];
    w.colours |= kOwnText;
  }
  if ((w.kind == kHScale || w.kind == kVScale) && s->colour_set[kClrScale])
    give_background(s, index, s->colour[kClrScale]);
  else if (w.kind == kLabelledText && s->colour_set[kClrLabelledText])
    give_background(s, index, s->colour[kClrLabelledText]);
}

// Metrics of the screen: line height and average character width.
static void screen_metrics(State* s) {
  host::HDC dc = host::GetDC(nullptr);
  host::TEXTMETRICW tm{};
  // When the screen gives no metrics, line height and character width keep their earlier values.
  if (dc && host::GetTextMetricsW(dc, &tm)) {
    s->line_height = tm.tmHeight + tm.tmExternalLeading;
    s->char_width = tm.tmAveCharWidth;
  }
  if (dc) host::ReleaseDC(nullptr, dc);
}

// A spacing in pixels: truncated, held within the 16-bit field (a factor of
// any size, infinite or not a number gives the nearest value it can hold).
static int16_t spacing_pixels(float v) {
  // The negated comparison is also true for a value that is not a number, which v != v then picks
  // out and turns into 0. Limits are tested before the cast because converting an out-of-range
  // float is undefined. So 3.9 gives 3 and 40000 gives 32767.
  if (!(v > -32768.0f)) return v != v ? 0 : -32768;
  if (v >= 32767.0f) return 32767;
  return static_cast<int16_t>(v);
}

// A positive factor counts characters or lines: 4.0 with a character width of 7 gives hspace 28. A
// factor below -0.001 is a percentage of the screen: -2 on a width of 1920 gives 38.4, stored as
// 38.
void compute_spacings(State* s) {
  float h = s->hfactor < -0.001f ? -s->hfactor * static_cast<float>(s->screen_width) / 100.0f
                                 : s->hfactor * static_cast<float>(s->char_width);
  float v = s->vfactor < -0.001f ? -s->vfactor * static_cast<float>(s->screen_width) / 100.0f
                                 : s->vfactor * static_cast<float>(s->line_height);
  s->hspace = spacing_pixels(h);
  s->vspace = spacing_pixels(v);
}

void ensure_setup(State* s) {
  if (s->setup_done) return;
  // Set before the work starts, so a nested call returns at once.
  s->setup_done = 1;
  register_classes(s);
  s->screen_width = host::GetSystemMetrics(host::SM_CXSCREEN);
  s->screen_height = host::GetSystemMetrics(host::SM_CYSCREEN);
  s->caption_height = host::GetSystemMetrics(host::SM_CYCAPTION);
  s->frame_height = host::GetSystemMetrics(host::SM_CYFRAME);
  s->frame_width = host::GetSystemMetrics(host::SM_CXFRAME);
  if (!s->title_set) s->title[0] = 0;
  // Must come before the form size and compute_spacings, which multiply these metrics. With
  // another font state the metrics already in the state are kept.
  if (s->font_state == 0) screen_metrics(s);
  if (!s->size_set) {
    s->form_width = 20 * s->char_width;
    s->form_height = s->line_height;
  }
  if (!s->position_set) s->form_x = s->form_y = 0;
  compute_spacings(s);
  s->first_row = s->vspace;
  s->first_column = static_cast<int16_t>(s->hspace / 2);
  s->file_dialog = host::OPENFILENAMEW{};
  s->file_dialog.lStructSize = sizeof(host::OPENFILENAMEW);
  s->file_dialog.nMaxFile = kTextCapacity;
  s->file_dialog.nMaxFileTitle = 320;
  // Static because the dialog structure keeps the pointer after this function returns.
  static const char16_t kEmpty[] = u"";
  s->file_dialog.lpstrDefExt = kEmpty;
}

// Frees the data of records from (included) to to (excluded), cut off at count. Slots are zeroed,
// so a second pass over the same records frees nothing twice. Records, windows and brushes stay.
void release_owned(State* s, int from, int to) {
  for (int i = from; i < to && i < s->count; ++i) {
    Widget& w = s->widgets[i];
    switch (w.kind) {
      case kMain:
      case kBase:
      case kText:
      case kLabelledText:
      case kDialogText:
      case kCommand:
      case kSeparator:
        std::free(slot_ptr<void>(w.data1));
        w.data1 = 0;
        break;
      case kFileText:
      case kProgress:
        // For a progress bar these are the BarGeometry and BarStyle blocks that create_progress
        // allocated.
        std::free(slot_ptr<void>(w.data1));
        std::free(slot_ptr<void>(w.data2));
        w.data1 = w.data2 = 0;
        break;
      case kTable:
        if (w.data1) {
          if (g_hooks.release_table) g_hooks.release_table(slot_ptr<Table>(w.data1));
        }
        w.data1 = 0;
        break;
      // Scales and their labels land here: their slots hold float values and a decimal count, not
      // pointers, and must not reach free.
      default:
        break;
    }
  }
}

}  // namespace tor::widgets

using namespace tor::widgets;

// Does nothing while a dialog level is open. Otherwise the owned data and brushes go before the
// arrays that refer to them, and the state itself goes last. The next fetch then starts again from
// the defaults.
TORAPI int TORCALL qqdfree() {
  State* s = g_state;
  if (!s || s->level != 0) return 0;
  release_owned(s, 0, s->count);
  // Colours and fonts still held (set but never used by a dialog).
  for (int i = 0; i < s->count; ++i)
    if (s->brushes[i]) host::DeleteObject(s->brushes[i]);
  if (s->button_face_brush) host::DeleteObject(s->button_face_brush);
  release_fonts(s);
  std::free(s->help);
  for (Level& l : s->levels) {
    std::free(l.help);
    std::free(l.title);
  }
  std::free(s->column_widths);
  std::free(s->file_filter);
  free_arrays(s);
  std::free(s);
  g_state = nullptr;
  return 0;
}

TORAPI int TORCALL qqwgerr(const char* message, const char* title) {
  show_message(message ? message : "", title ? title : "");
  return 0;
}
