// Fuzz target: the FITS reader, every routine over one file.
// The entry is tor_fuzz::run_fits in targets.h, shared with the regression test.
// fuzz-subsystems: formats frame host
#include "fuzz_main.h"

TOR_FUZZ_TARGET("fits", run_fits)
