// Fuzz target: qqpipng into the loaded image and two rasters.
// The entry is tor_fuzz::run_png in targets.h, shared with the regression test.
// fuzz-subsystems: images raster pdf frame host
#include "fuzz_main.h"

TOR_FUZZ_TARGET("png", run_png)
