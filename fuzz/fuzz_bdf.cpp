// Fuzz target: qqbdf1n loading a BDF font, qqbdf2 drawing its glyphs.
// The entry is tor_fuzz::run_bdf in targets.h, shared with the regression test.
// fuzz-subsystems: fonts raster frame host
#include "fuzz_main.h"

TOR_FUZZ_TARGET("bdf", run_bdf)
