// 32-bit x86 builds do their floating-point arithmetic in SSE2 registers,
// so that a double is rounded as a double at every step, as in 64-bit
// builds: the triangulation, spans and distance tests then give the same
// results on every target. Include after the other headers.
#pragma once

#if defined(__i386__) && defined(__GNUC__)
#pragma GCC target("sse2", "fpmath=sse")
#endif
