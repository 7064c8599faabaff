// Fuzz target: sequences of exported routines with arguments of their kinds.
// The entry is tor_fuzz::run_calls in calls_target.h, shared with the regression test.
#include "calls_target.h"
#include "fuzz_main.h"

TOR_FUZZ_TARGET("calls", run_calls)
