// The window layer, continued: OpenGL 1.1, GLU tessellation and WGL, with the
// platform's names and values. Included by host.h; see there.
#pragma once

namespace host {}  // namespace host
