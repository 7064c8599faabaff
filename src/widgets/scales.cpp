// Scales (a scroll bar with an optional label and a value display) and
// progress bars (painted by the toolkit on the main window): creation, the
// painting of every bar style, and the routines that read and set values.
#include <climits>
#include <cmath>
#include <cstdlib>

#include "tordll.h"
#include "frame/text.h"
#include "widgets/kinds.h"
#include "widgets/widgets.h"

namespace tor::widgets {

namespace {

bool is_scale(int kind) { return kind == kHScale || kind == kVScale; }

// Maps a value to 0..range, truncated. A vertical scroll bar has position 0 at the top, so there
// the maximum maps to 0. For limits 0 and 10, range 100 and value 2.5 the horizontal result is 25
// and the vertical one 100 * (2.5 - 10) / -10 = 75. Equal limits give 0 instead of a division by
// zero.
int scroll_position(int range, float value, float minimum, float maximum, bool vertical) {
  float span = vertical ? minimum - maximum : maximum - minimum;
  if (span == 0.0f) return 0;
  float from = vertical ? maximum : minimum;
  return static_cast<int>(static_cast<float>(range) * (value - from) / span);
}

// The value display: the value with the scale's decimals.
void show_scale_value(State* s, int bar) {
  // Relies on the display record directly following its bar, the order in which create_scale adds
  // them.
  int display = bar + 1;
  if (s->widgets[display].status == kInvisible) return;
  char number[41];
  format_float(slot_float(s->widgets[bar].data1), static_cast<int>(s->widgets[bar].data2), number, sizeof number, 0);
  set_window_text8(s, bar, s->windows[display], number);
}

// Builds up to three records in a fixed order: an optional label, the bar, the value display. The
// returned id is that of the bar. On failure the id is -1, the result 1, and nothing has been
// added to the table.
int create_scale(int parent, const char* label, const char* minimum, const char* maximum, const char* value,
                 int decimals, int vertical, int* id) {
  if (id) *id = -1;
  State* s = fetch("wgscl");
  if (!s) return 1;
  // Owned here: each early return below must free it, and so does the normal path once the label
  // window has its text.
  char16_t* text = to_wide(label, s->opt[kOptEncoding]);
  if (!text) return 1;
  const float lo = static_cast<float>(parse_number(minimum));
  const float hi = static_cast<float>(parse_number(maximum));
  const float v = static_cast<float>(parse_number(value));
  // Room for three is requested even without a label. It has to happen before any reference into
  // the widget array is taken, since growing may move the array.
  if (!parent_check(s, index_of_id(parent)) || !make_room(s, 3)) {
    std::free(text);
    return 1;
  }
  if (v < lo || v > hi) {
    report("Value out of range");
    std::free(text);
    return 1;
  }
  const int p = index_of_id(parent);
  const bool vert = vertical != 0;
  const bool labelled = text[0] != 0;
  const int lh = s->line_height;
  // With a line height of 16 this is 20, the distance from the top of one row to the top of the
  // next.
  const int quarter = lh + lh / 4;   // 1.25 line heights
  int label_index = -1;
  if (labelled) label_index = add_leaf(s, kLabel, p);
  const int bar = add_leaf(s, vert ? kVScale : kHScale, p);
  const int display = add_leaf(s, kLabel, p);
  int natural;
  const int W = default_width_pixels(s);
  // The horizontal heights are chosen to leave about one line for the bar. With a line height of
  // 16 a labelled scale asks for 56, and taking off 20 for the label and 20 for the display leaves
  // 16; without a label it is 36 - 20 = 16.
  if (vert)
    natural = 2 * W / 3 + quarter;
  else
    natural = labelled ? 3 * lh + lh / 2 : 2 * lh + lh / 4;
  // The whole scale is placed once, as the first of its records.
  s->count = (labelled ? label_index : bar) + 1;
  Placement pl = place(s, p, natural);
  // Count was lowered for the placement and must go back to cover the display, or the next widget
  // would reuse the records of this scale.
  s->count = display + 1;
  int y = pl.y;
  if (labelled) {
    Placement lp{pl.x, y, pl.width, lh};
    host::HWND lw = create_child(s, label_index, u"static", text, host::WS_CHILD | host::WS_VISIBLE | host::SS_LEFT, lp);
    apply_font(s, lw);
    y += quarter;
  }
  std::free(text);
  Widget& b = s->widgets[bar];
  // The bar keeps the current value and its decimals, while the display record keeps the limits.
  // qqsscl reads the limits from there and show_scale_value reads the value from here.
  b.data1 = float_slot(v);
  b.data2 = decimals;
  Widget& d = s->widgets[display];
  d.data1 = float_slot(lo);
  d.data2 = float_slot(hi);
  d.status = s->opt[kOptHideScaleValue] == 1 ? kInvisible : kActive;

  // The height left after one row for the display and, with a label, one more for the label.
  Placement bp{pl.x, y, vert ? lh : pl.width, pl.height - quarter - (labelled ? quarter : 0)};
  host::HWND bw = create_child(s, bar, u"scrollbar", nullptr,
                               host::WS_CHILD | host::WS_VISIBLE | (vert ? host::SBS_VERT : host::SBS_HORZ), bp);
  b.width = pl.width;
  b.height = pl.height;
  int range = 100;
  if (s->scale_step >= 0.0f) {
    // Number of steps rounded to the nearest: limits 0 and 10 with a step of 0.5 give 20
    // positions. A step more than twice the span would round to 0, so 1 is forced. Above 10000 a
    // message appears and the scale is still created, with 100 positions.
    range = static_cast<int>((hi - lo) / s->scale_step + 0.5f);
    if (range == 0) range = 1;
    if (range > 10000) {
      host::MessageBoxW(nullptr, u">>>> Too small step size!", u"WGSCL", host::MB_OK);
      range = 100;
    }
  }
  host::SetScrollRange(bw, host::SB_CTL, 0, range, host::FALSE);
  host::SetScrollPos(bw, host::SB_CTL, scroll_position(range, v, lo, hi, vert), host::FALSE);

  Placement dp;
  host::DWORD dstyle = host::WS_CHILD | (d.status == kInvisible ? 0 : host::WS_VISIBLE);
  // A vertical scale shows its value to the right of the bar at half height, 1.5 lines from the
  // left edge; a horizontal one shows it centred below the bar.
  if (vert) {
    dp = {pl.x + lh + lh / 2, bp.y + bp.height / 2 - lh / 2, pl.width - (lh + lh / 2), lh};
    dstyle |= host::SS_LEFT;
  } else {
    dp = {pl.x, bp.y + quarter, pl.width, lh};
    dstyle |= host::SS_CENTER;
  }
  host::HWND dw = create_child(s, display, u"static", u"", dstyle, dp);
  // A hidden display still gets a window, so its record has the same layout as that of a visible
  // one.
  if (d.status == kInvisible) host::ShowWindow(dw, host::SW_HIDE);
  show_scale_value(s, bar);
  apply_font(s, dw);
  *id = bar + 1;
  return 0;
}

// ---------------------------------------------------------------- progress bars

int round_half(float v) { return static_cast<int>(v + 0.5f); }

// FillRect leaves out the right and bottom edges, so both limits here are one past the last
// painted pixel. The segment and bar sums below count on that.
void fill(host::HDC dc, int left, int top, int right, int bottom, host::HBRUSH brush) {
  host::RECT r{left, top, right, bottom};
  host::FillRect(dc, &r, brush);
}

// Draws a bar straight onto the client area of its main window, since a progress bar has no window
// of its own. Reached through g_hooks. The style bits tested are 1 for a solid bar, 2 vertical, 4
// percentage, 8 background and 16 border.
void paint_progress(State* s, int index) {
  if (index < 0 || index >= s->count || s->widgets[index].kind != kProgress) return;
  const Widget& wd = s->widgets[index];
  if (wd.status == kInvisible) return;
  const BarGeometry* g = slot_ptr<BarGeometry>(wd.data1);
  const BarStyle* st = slot_ptr<BarStyle>(wd.data2);
  // Skips a record whose two blocks have not been attached.
  if (!g || !st) return;
  // The bar belongs to the nearest main widget before it.
  int m = index;
  while (m > 0 && s->widgets[m].kind != kMain) --m;
  host::HWND main = s->windows[m];
  if (!main) return;
  host::HDC dc = host::GetDC(main);
  if (!dc) return;

  const int x = round_half(g->x), y = round_half(g->y), w = round_half(g->width), h = round_half(g->height);
  const float span = g->maximum - g->minimum;
  const float fraction = span > 0.0f ? (g->current - g->minimum) / span : 0.0f;
  const bool vertical = (st->bits & 2) != 0;
  // Pixel where the filled part ends. With x = 10, w = 101 and half the span reached it is 10 + 50
  // = 60. A vertical bar grows from the bottom, so its end moves to smaller y values as the
  // fraction rises.
  const int end = vertical ? round_half(static_cast<float>(y + h - 1) - static_cast<float>(h - 1) * fraction)
                           : round_half(static_cast<float>(x) + static_cast<float>(w - 1) * fraction);

  host::HPEN pen = host::CreatePen(host::PS_SOLID, 1, host::RGB(0, 0, 0));
  host::HBRUSH bar = host::CreateSolidBrush(st->bar);
  // The previous pen and brush are kept because the new ones must be out of the device context
  // before they can be deleted at the end.
  host::HGDIOBJ old_pen = host::SelectObject(dc, pen);
  host::HGDIOBJ old_brush = host::SelectObject(dc, bar);
  // The background is painted first, since it covers the whole rectangle and would wipe out the
  // border and the bar.
  if (st->bits & 8) {
    host::HBRUSH back = host::CreateSolidBrush(st->background);
    fill(dc, x, y, x + w, y + h, back);
    host::DeleteObject(back);
  }
  if (st->bits & 16) {
    host::MoveToEx(dc, x, y, nullptr);
    host::LineTo(dc, x + w - 1, y);
    host::LineTo(dc, x + w - 1, y + h - 1);
    host::LineTo(dc, x, y + h - 1);
    host::LineTo(dc, x, y);
  }
  if (!(st->bits & 1)) {
    // One segment for each step of the span, and at least two; a step of 0 also gives two.
    int n = g->step > 0.0f ? round_half(span / g->step) : 2;
    if (n < 2) n = 2;
    const int extent = vertical ? h - 4 : w - 4;
    // Rounded up, so that n segments cover the extent: w = 204 gives 200 / 10 = 20 pixels each for
    // ten steps. The minimum of 1 keeps the positions moving in a very small bar.
    const int length = extent > 0 ? (extent + n - 1) / n : 1;
    for (int k = 0; k < n; ++k) {
      if (!vertical) {
        int left = x + 1 + k * length;
        if (left > end) break;
        // With a length of 20 this paints 18 pixels and leaves a gap of 2 before the next segment.
        // The segment that reaches the current value is cut at end, and none may touch the right
        // border.
        int right = left + length - 2;
        if (right > end) right = end;
        if (right > x + w - 1) right = x + w - 1;
        fill(dc, left, y + 2, right, y + h - 2, bar);
      } else {
        // Same scheme from the bottom upwards: segments are cut at end on their upper side and
        // kept below the top border.
        int bottom = y + h - 2 - k * length;
        if (bottom < end) break;
        int top = bottom - length + 2;
        if (top < end) top = end;
        if (top <= y) top = y + 1;
        fill(dc, x + 2, top, x + w - 2, bottom, bar);
      }
    }
  } else if (!vertical) {
    // The length is taken from the inside width, without the two border columns. The limit after
    // it keeps a full bar off the right border.
    int length = round_half(static_cast<float>(w - 2) * fraction);
    int right = x + 2 + length;
    if (right > x + w - 1) right = x + w - 1;
    fill(dc, x + 1, y + 1, right, y + h - 1, bar);
  } else {
    int length = round_half(static_cast<float>(h - 2) * fraction);
    int top = y + h - 1 - length;
    if (top < y + 1) top = y + 1;
    fill(dc, x + 1, top, x + w - 1, y + h - 1, bar);
  }
  if (st->bits & 4) {
    char text[24];
    // Share of the span, not of the maximum: 30 between 20 and 40 gives "50 %". format_int gets 20
    // of the 24 characters, which leaves space for the blank, the percent sign and the terminator.
    int p = span > 0.0f ? round_half((g->current - g->minimum) * 100.0f / span) : 0;
    int len = format_int(p, text, 20, 0, 0);
    text[len++] = ' ';
    text[len++] = '%';
    text[len] = 0;
    if (vertical) {
      // A vertical bar is too narrow for the text, so it goes to the label record that
      // create_progress puts directly before the bar.
      if (index > 0 && s->widgets[index - 1].kind == kLabel) set_window_text8(s, index - 1, s->windows[index - 1], text);
    } else {
      host::HGDIOBJ old_font = nullptr;
      if (s->font_state == 1 && s->current_font) old_font = host::SelectObject(dc, s->current_font);
      host::TEXTMETRICW tm{};
      host::GetTextMetricsW(dc, &tm);
      // Approximate height of the digits. The baseline is then placed to centre them: with h = 20
      // and a = 10 it lies at y + 15, leaving 5 pixels above and below.
      int a = tm.tmAscent - tm.tmInternalLeading;
      host::SetBkMode(dc, host::TRANSPARENT);
      host::SetTextColor(dc, st->text);
      host::UINT old_align = host::SetTextAlign(dc, host::TA_CENTER | host::TA_BASELINE);
      char16_t wide[24];
      // Copies the terminator too, hence i <= len. The text is plain digits, blank and percent
      // sign, so widening each character is enough.
      for (int i = 0; i <= len; ++i) wide[i] = static_cast<char16_t>(static_cast<unsigned char>(text[i]));
      host::TextOutW(dc, x + w / 2, y + a + (h - a) / 2, wide, len);
      host::SetTextAlign(dc, old_align);
      if (old_font) host::SelectObject(dc, old_font);
    }
  }
  // The old objects go back first: a pen or brush still selected into a device context cannot be
  // deleted.
  host::SelectObject(dc, old_pen);
  host::SelectObject(dc, old_brush);
  host::DeleteObject(pen);
  host::DeleteObject(bar);
  host::ReleaseDC(main, dc);
}

int create_progress(int parent, const char* minimum, const char* maximum, const char* step, int* id) {
  if (id) *id = -1;
  State* s = fetch("wgpbar");
  if (!s) return 1;
  const float lo = static_cast<float>(parse_number(minimum));
  const float hi = static_cast<float>(parse_number(maximum));
  const float st = static_cast<float>(parse_number(step));
  // The step may be 0 but must stay below the span: limits 0 and 10 accept a step of 5 and refuse
  // one of 10. A negative minimum is refused as well.
  if (hi <= lo || lo < 0.0f || st < 0.0f || hi - lo <= st) {
    report("Bad scaling values");
    return 1;
  }
  const bool vertical = s->typ[kTypVerticalBar] != 0;
  if (!parent_check(s, index_of_id(parent)) || !make_room(s, vertical ? 2 : 1)) return 1;
  BarGeometry* g = static_cast<BarGeometry*>(std::calloc(1, sizeof(BarGeometry)));
  BarStyle* sty = static_cast<BarStyle*>(std::calloc(1, sizeof(BarStyle)));
  // Both blocks belong to this function until they are attached to the record, so a failure of
  // either frees both before any record is added.
  if (!g || !sty) {
    std::free(g);
    std::free(sty);
    report("Not enough memory");
    return 1;
  }
  install_kind_hooks();
  const int p = index_of_id(parent);
  const int lh = s->line_height;
  int label = -1;
  if (vertical) {
    // The label has to come immediately before the bar, because paint_progress looks for it at
    // index - 1.
    label = s->count;
    init_leaf(s, label, kLabel, p);
    ++s->count;   // the percentage label takes no default background
  }
  const int index = add_leaf(s, kProgress, p);
  const int natural = vertical ? 2 * default_width_pixels(s) / 3 + lh + lh / 4 : lh + lh / 4;
  Placement pl = place(s, p, natural);
  const bool form = s->widgets[p].arrangement != kVertical && s->widgets[p].arrangement != kHorizontal;
  // Outside a form, a vertical bar is narrowed to 1.25 lines, which leaves the rest of the
  // placement for the percentage label.
  if (vertical && !form) pl.width = lh + lh / 4;
  *g = {lo, hi, st, lo, static_cast<float>(pl.x), static_cast<float>(pl.y), static_cast<float>(pl.width),
        static_cast<float>(pl.height)};
  // Style and colours are copied at creation, so changing the toolkit settings later does not
  // alter this bar.
  sty->bits = s->progress_bits | (vertical ? 2u : 0u);
  sty->background = s->colour_set[kClrBackground] ? s->colour[kClrBackground] : host::RGB(255, 255, 255);
  sty->text = s->colour_set[kClrText] ? s->colour[kClrText] : host::RGB(0, 0, 0);
  sty->bar = s->colour_set[kClrProgress] ? s->colour[kClrProgress] : host::RGB(0, 255, 0);
  Widget& wd = s->widgets[index];
  // From here the record owns both blocks, and release_owned frees them.
  wd.data1 = ptr_slot(g);
  wd.data2 = ptr_slot(sty);
  wd.width = pl.width;
  wd.height = pl.height;
  if (vertical) {
    Placement lp{pl.x + pl.width + lh, pl.y + pl.height / 2 - lh / 2, 10 * s->char_width, lh};
    host::HWND lw = create_child(s, label, u"static", u"0 %", host::WS_CHILD | host::WS_VISIBLE | host::SS_LEFT, lp);
    apply_font(s, lw);
  }
  *id = index + 1;
  return 0;
}

}  // namespace

void install_scale_hooks() { g_hooks.paint_progress = paint_progress; }

}  // namespace tor::widgets

using namespace tor::widgets;

TORAPI int TORCALL qqdscl(int parent, const char* label, const char* minimum, const char* maximum, const char* value,
                          int decimals, int vertical, int* id) {
  return create_scale(parent, label, minimum, maximum, value, decimals, vertical, id);
}

TORAPI int TORCALL qqdpbar(int parent, const char* minimum, const char* maximum, const char* step, int* id) {
  return create_progress(parent, minimum, maximum, step, id);
}

// The step applies to scales created afterwards and stays until another is set. A value that is
// not positive, or not a number, is reported and leaves the earlier step in force.
TORAPI int TORCALL qqsstp(float* step) {
  State* s = fetch("swgstp");
  if (!s) return 1;
  float v = step ? *step : 0.0f;
  if (!(v > 0.0f)) {
    report("Non positive paramter");
    return 0;
  }
  s->scale_step = v;
  return 0;
}

// Returns a scale value as an integer with its decimals shifted out: 2.35 with two decimals gives
// 235, and decimals receives 2. For a draw widget the sign of the id picks the scroll bar,
// negative for the vertical one, and the result is its position.
TORAPI int TORCALL qqgscl(int id, int* value, int* decimals) {
  if (value) *value = -1;
  State* s = fetch("gwgscl");
  if (!s || !started_check(s)) return 1;
  // abs of INT_MIN overflows, so that id is turned into the invalid index -1.
  int i = id == INT_MIN ? -1 : std::abs(id) - 1;
  if (i >= 0 && i < s->count && is_scale(s->widgets[i].kind)) {
    const Widget& b = s->widgets[i];
    int n = static_cast<int>(b.data2);
    float scale = 1.0f;
    for (int k = 0; k < n; ++k) scale *= 10.0f;
    if (decimals) *decimals = n;
    if (value) *value = static_cast<int>(slot_float(b.data1) * scale + 0.5f);
    return 0;
  }
  if (i >= 0 && i < s->count && s->widgets[i].kind == kDraw) {
    if (value) *value = s->widgets[i].data1 ? host::GetScrollPos(s->windows[i], id < 0 ? host::SB_VERT : host::SB_HORZ) : 0;
    return 0;
  }
  report("Not allowed ID");
  return 1;
}

TORAPI int TORCALL qqsscl(int id, const char* value) {
  State* s = fetch("swgscl");
  if (!s || !active_check(s)) return 1;
  int i = id == INT_MIN ? -1 : std::abs(id) - 1;
  if (i < 0 || i >= s->count || !(is_scale(s->widgets[i].kind) || s->widgets[i].kind == kDraw)) {
    report("Not allowed ID");
    return 1;
  }
  const double v = parse_number(value);
  Widget& wd = s->widgets[i];
  host::HWND w = s->windows[i];
  if (wd.kind == kDraw) {
    if (!wd.data1) return 0;
    const int bar = id < 0 ? host::SB_VERT : host::SB_HORZ;
    int lo = 0, hi = 0;
    host::GetScrollRange(w, bar, &lo, &hi);
    int pos = static_cast<int>(v + 0.5);
    // A position outside the scroll range is pulled to the nearest end here, whereas a scale value
    // outside its limits is refused below.
    if (pos < lo) pos = lo;
    if (pos > hi) pos = hi;
    host::SetScrollPos(w, bar, pos, host::TRUE);
    qqwsbf();
    return 0;
  }
  // The limits sit in the display record that follows the bar.
  const float lo = slot_float(s->widgets[i + 1].data1);
  const float hi = slot_float(s->widgets[i + 1].data2);
  const float f = static_cast<float>(v);
  if (f < lo || f > hi) {
    report("Value is out of range");
    return 1;
  }
  // An inactive scale accepts a valid value without applying it and reports success.
  if (wd.status == kInactive) return 0;
  int rlo = 0, rhi = 0;
  // The upper end is the number of positions chosen at creation, which scroll_position needs to
  // put the value on the same grid.
  host::GetScrollRange(w, host::SB_CTL, &rlo, &rhi);
  host::SetScrollPos(w, host::SB_CTL, scroll_position(rhi, f, lo, hi, wd.kind == kVScale), host::TRUE);
  // Must be stored before the display is refreshed, since show_scale_value formats the value from
  // this slot.
  wd.data1 = float_slot(f);
  show_scale_value(s, i);
  host::UpdateWindow(s->windows[i + 1]);
  return 0;
}

TORAPI int TORCALL qqsval(int id, const char* value) {
  State* s = fetch("swgval");
  if (!s || !active_check(s)) return 1;
  int i = index_of_id(id);
  if (i < 0 || i >= s->count || s->widgets[i].kind != kProgress) {
    report("Not allowed ID");
    return 1;
  }
  Widget& wd = s->widgets[i];
  BarGeometry* g = slot_ptr<BarGeometry>(wd.data1);
  const float v = static_cast<float>(parse_number(value));
  if (v < g->minimum || v > g->maximum) {
    report("Value is out of range");
    return 1;
  }
  if (wd.status == kInactive) return 0;
  // An unchanged value causes no repaint, which avoids flicker when a program sets the same value
  // repeatedly.
  if (v != g->current) {
    g->current = v;
    // Erasing first lets a bar that shrinks (or a bar without background
    // fill) lose the segments it no longer covers.
    int m = i;
    while (m > 0 && s->widgets[m].kind != kMain) --m;
    // The extra pixel on the right and at the bottom makes up for truncating the float
    // coordinates.
    host::RECT r{static_cast<int>(g->x), static_cast<int>(g->y), static_cast<int>(g->x + g->width) + 1,
                 static_cast<int>(g->y + g->height) + 1};
    host::InvalidateRect(s->windows[m], &r, host::TRUE);
    // Makes the window repaint now instead of when its queue is next empty, so progress shows
    // while the program is busy.
    host::UpdateWindow(s->windows[m]);
    dispatch_pending();
  }
  return 0;
}
