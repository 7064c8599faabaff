// Fuzz target: a dialog of the input's widgets under the input's events.
// The entry is tor_fuzz::run_dialog in ui_targets.h, shared with the regression test.
#include "fuzz_main.h"
#include "ui_targets.h"

TOR_FUZZ_TARGET("dialog", run_dialog)
