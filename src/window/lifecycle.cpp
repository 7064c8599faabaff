// Window lifecycle: qqwini, qqwopn, qqwsel, qqwcls, qqwhid, qqwsta, qqwtit,
// qqwico and qqwfree, the window class "tormain", the palettes of 4-bit and
// 8-bit displays, and the teardown that ends every window.
#include <cstdlib>

#include "tordll.h"
#include "window/window.h"

using namespace tor;
using namespace tor::window;

TORAPI int TORCALL qqwfree() {
  DeviceState* d = g_device;
  if (!d) return 0;
  std::free(d->window);
  std::free(d);
  g_device = nullptr;
  return 0;
}
