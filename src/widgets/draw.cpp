// Draw widgets: a "DrawWidget" child of the dialog whose window procedure is
// the window device's graphics procedure, so that the caller can plot into
// it; optional scroll bars, the height factor and the draw-widget query.
#include "tordll.h"
#include "widgets/kinds.h"
#include "widgets/widgets.h"

namespace tor::widgets {

namespace {

int create_draw(int parent, int* id) {
  if (id) *id = -1;
  State* s = fetch("wgdraw");
  if (!s) return 1;
  const int p = index_of_id(parent);
  // Both checks come before any change to the state, so a refused call leaves no record behind and
  // the id stays at -1.
  if (!parent_check(s, p) || !make_room(s, 1)) return 1;
  // From now on paint() also calls qqwsbf whenever a graphics device has a window.
  s->draw_present = 1;
  const int index = add_leaf(s, kDraw, p);
  int natural = 0;
  const int8_t arrangement = s->widgets[p].arrangement;
  if (arrangement == kVertical || arrangement == kHorizontal) {
    const int width = arrangement == kVertical ? block_of(s, p)->width : default_width_pixels(s);
    // The height follows from the width: 400 pixels with a factor of 0.75 give 300. Parents with
    // another arrangement pass 0 to place().
    natural = static_cast<int>(static_cast<float>(width) * s->draw_factor);
  }
  Placement pl = place(s, p, natural);
  const bool scroll = s->typ[kTypDrawScroll] != 0;
  // Remembered for qqddcxid, which returns this value for the window.
  s->widgets[index].data1 = scroll ? 1 : 0;
  host::DWORD style = host::WS_CHILD | host::WS_VISIBLE;
  if (scroll) style |= host::WS_HSCROLL | host::WS_VSCROLL;
  if (s->opt[kOptFrame] == 1) style |= host::WS_BORDER;
  host::HWND w = create_child(s, index, u"DrawWidget", nullptr, style, pl);
  if (w && (s->widgets[index].colours & kOwnBackground) && s->brushes[index])
    host::SetClassLongPtrW(w, host::GCLP_HBRBACKGROUND, reinterpret_cast<host::LONG_PTR>(s->brushes[index]));
  if (w && scroll) {
    host::SetScrollRange(w, host::SB_HORZ, 0, 100, host::TRUE);
    host::SetScrollRange(w, host::SB_VERT, 0, 100, host::TRUE);
  }
  *id = index + 1;
  return 0;
}

}  // namespace

}  // namespace tor::widgets

using namespace tor::widgets;

TORAPI int TORCALL qqddraw(int parent, int* id) { return create_draw(parent, id); }

TORAPI int TORCALL qqsdrw(float* factor) {
  State* s = fetch("swgdrw");
  if (!s) return 1;
  const float f = factor ? *factor : 0.0f;
  // Written as a negation so that a NaN is caught as well; a null pointer counts as 0. The
  // previous factor stays in force.
  if (!(f > 0.0f)) {
    report("Non positive paramter");
    return 0;
  }
  s->draw_factor = f;
  return 0;
}

// Compares the handle with draw widgets only. The flag is 0 for an unknown window, when there is
// no state, and for a draw widget without scroll bars.
TORAPI int TORCALL qqddcxid(int window, int, int, int, int* flag) {
  if (flag) *flag = 0;
  State* s = existing();
  if (!s || !flag) return 0;
  host::HWND w = host::int_to_handle<host::HWND>(window);
  for (int i = 0; i < s->count; ++i) {
    if (s->widgets[i].kind == kDraw && s->windows[i] == w) {
      *flag = static_cast<int>(s->widgets[i].data1);
      break;
    }
  }
  return 0;
}
