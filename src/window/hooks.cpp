// The window branches of the other subsystems, installed when a window
// sub-record is first made: the polyline flush, the image writers' row
// fetch, the depth rendering's pixels and the BDF glyph pixel.
#include "window/window.h"

namespace tor::window {

void install_hooks() {}

}  // namespace tor::window
