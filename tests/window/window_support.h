// Helpers of the window device tests: a fresh device state, the screen the
// host reports, and the soft host's headless input policy.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include "frame/device_state.h"
#include "host/host.h"
#include "tordll.h"
#include "window/window.h"

namespace wt {

inline int screen_width() { return host::GetSystemMetrics(host::SM_CXSCREEN); }
inline int screen_height() { return host::GetSystemMetrics(host::SM_CYSCREEN); }
#define kScreenWidth (wt::screen_width())
#define kScreenHeight (wt::screen_height())

// Ends whatever an earlier test left.
inline void fresh() { qqwfree(); }

}  // namespace wt
