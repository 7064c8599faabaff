// Elementary functions computed by the library itself from IEEE double
// operations alone, so that every target gives the same bits: the C
// runtimes' sin, cos, atan2, pow and log10 differ in their last bits
// between glibc and the Windows runtime, and those bits reach pixels and
// digits. Results are rounded once from double-double arithmetic, so they
// are the correctly rounded values but for the rarest near-halfway cases
// (and for sines and cosines of arguments beyond about 2^80, which are only
// reproducible).
#pragma once

namespace tor {

double portable_sin(double x);
double portable_cos(double x);
// Both at once, as portable_sin and portable_cos give them.
void portable_sincos(double x, double* sin, double* cos);
// Signs, zeros and infinities as the C function treats them.
double portable_atan2(double y, double x);

// 10^n, the nearest double (two exponents keep glibc's pow value, one unit
// above, so that numbers formatted before stay the same); 0 and infinity
// outside the double range.
double power_of_ten(int n);

// trunc(log10(a)) for a > 0 from comparisons with the powers of ten; exact
// except where a lies within a unit of a power of ten (never for floats).
int decimal_exponent(double a);

}  // namespace tor
