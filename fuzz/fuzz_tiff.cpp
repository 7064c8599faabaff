// Fuzz target: qqpitif into the loaded image and two rasters.
// The entry is tor_fuzz::run_tif in targets.h, shared with the regression test.
// fuzz-subsystems: images raster pdf frame host
#include "fuzz_main.h"

TOR_FUZZ_TARGET("tiff", run_tif)
