// Window events, pages and pauses: qqwfin, qqwnnp, qqwsbf, qqwque, qqwmb2,
// the caller's callbacks and the window procedure of the class "tormain".
#include "window/window.h"

namespace tor::window {

void dispatch_pending() {
  host::MSG msg;
  while (host::PeekMessageA(&msg, nullptr, 0, 0, host::PM_REMOVE)) {
    host::TranslateMessage(&msg);
    host::DispatchMessageA(&msg);
  }
}

}  // namespace tor::window
