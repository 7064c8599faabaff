// The window branches of the other subsystems, installed when a window
// sub-record is first made: the polyline flush, the image writers' row
// fetch, the depth rendering's pixels and the BDF glyph pixel.
#include "raster/raster.h"
#include "window/window.h"

namespace tor::window {

void install_hooks() {
  raster::set_window_flush(flush_points);
}

}  // namespace tor::window
