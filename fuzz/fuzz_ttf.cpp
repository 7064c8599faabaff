// Fuzz target: qqttf1 loading a TrueType font, qqttf2 over its glyphs.
// The entry is tor_fuzz::run_ttf in targets.h, shared with the regression test.
// fuzz-subsystems: fonts raster frame host
#include "fuzz_main.h"

TOR_FUZZ_TARGET("ttf", run_ttf)
