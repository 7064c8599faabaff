// Fuzz target: qqvfil loading "!Bitmap" files into four rasters.
// The entry is tor_fuzz::run_snapshot in targets.h, shared with the regression test.
// fuzz-subsystems: raster frame host
#include "fuzz_main.h"

TOR_FUZZ_TARGET("snapshot", run_snapshot)
