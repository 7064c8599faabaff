// Fuzz target: graphics windows, their pauses and cursor routines under the input's events.
// The entry is tor_fuzz::run_window in ui_targets.h, shared with the regression test.
#include "fuzz_main.h"
#include "ui_targets.h"

TOR_FUZZ_TARGET("window", run_window)
