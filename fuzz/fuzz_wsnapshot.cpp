// Fuzz target: qqwfil loading "!Bitmap" files into a window of the window
// device (soft host, headless).
// The entry is tor_fuzz::run_wsnapshot in targets.h, shared with the regression test.
#include "fuzz_main.h"

TOR_FUZZ_TARGET("wsnapshot", run_wsnapshot)
