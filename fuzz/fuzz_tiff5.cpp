// Fuzz target: qqpltif in every mode and capacity.
// The entry is tor_fuzz::run_ltif in targets.h, shared with the regression test.
// fuzz-subsystems: images raster pdf frame host
#include "fuzz_main.h"

TOR_FUZZ_TARGET("tiff5", run_ltif)
