// Placement of widgets: every leaf gets its rectangle from its parent's
// layout block when it is created (vertical stacks, horizontal rows, form
// positions), and the dialog's right and bottom extents follow, so that
// wgfin can size the main window to its widgets.
#include "widgets/widgets.h"

namespace tor::widgets {

// A negative default is a percentage of the screen width, so -25 on a 1920-pixel screen gives 480;
// otherwise it counts characters.
int32_t default_width_pixels(const State* s) {
  if (s->default_width < 0) return -s->default_width * s->screen_width / 100;
  return s->default_width * s->char_width;
}

Placement place(State* s, int parent, int natural_height) {
  Placement p{};
  Widget& pw = s->widgets[parent];
  Block* b = block_of(s, parent);
  const int32_t ml = s->margins[0], mt = s->margins[1], mr = s->margins[2], mbot = s->margins[3];
  if (!b) return p;
  if (pw.arrangement == kForm) {
    // Only a container's offset is added: a main widget's x and y are its position on the screen,
    // not inside the window.
    p.x = s->form_x + (pw.kind == kBase ? b->x : 0);
    p.y = s->form_y + (pw.kind == kBase ? b->y : 0);
    p.width = s->form_width;
    p.height = s->form_height;
  } else {
    p.height = natural_height;
    int sibling = -1;
    // Starts at count - 2 because the leaf being placed is already counted.
    for (int k = s->count - 2; k >= 1; --k)
      if (s->widgets[k].parent == parent) {
        sibling = k;
        break;
      }
    // A container's size is unknown when it is created, so the cursor moves past it only when its
    // next sibling arrives.
    if (sibling >= 0 && s->widgets[sibling].kind == kBase) {
      const Block* sb = block_of(s, sibling);
      if (pw.arrangement == kVertical)
        b->cursor_y += sb->height;
      else
        b->cursor_x += sb->width;
    }
    p.x = b->cursor_x;
    p.y = b->cursor_y;
    if (pw.arrangement == kVertical) {
      b->cursor_y += p.height + s->vspace + mt + mbot;
      p.width = b->width;
    } else {
      p.width = default_width_pixels(s);
      b->cursor_x += p.width + s->hspace + ml + mr;
      if (pw.kind == kBase) {
        Widget& gw = s->widgets[pw.parent];
        Block* gb = block_of(s, pw.parent);
        // In a row inside a vertical stack, the stack's cursor drops below the tallest item: a row
        // at 10 with heights 20 and 30 and spacing 5 moves it to 45.
        int32_t below = p.y + p.height + s->vspace + mt + mbot;
        if (gb && gw.arrangement == kVertical && gb->cursor_y < below) gb->cursor_y = below;
      }
    }
  }
  p.x += ml;
  p.y += mt;
  if (p.x + p.width + mr > s->right_extent) s->right_extent = p.x + p.width + mr;
  if (p.y + p.height + mbot > s->bottom_extent) s->bottom_extent = p.y + p.height + mbot;
  // Mode 0 blocks grow with their contents; fixed ones keep their size.
  if (pw.mode == 0) {
    if (pw.arrangement == kVertical) {
      b->height += p.height + s->vspace;
    } else if (pw.arrangement == kHorizontal) {
      b->width += p.width + s->hspace;
    } else {
      if (s->form_y + s->form_height + s->vspace > b->height) b->height = s->form_y + s->form_height + s->vspace;
      if (s->form_x + s->form_width + s->hspace > b->width) b->width = s->form_x + s->form_width + s->hspace;
    }
  }
  return p;
}

}  // namespace tor::widgets
