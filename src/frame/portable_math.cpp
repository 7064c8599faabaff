// Double-double (about 106-bit) evaluation of the elementary functions the
// drawing needs, from additions, multiplications, divisions and square roots
// only: IEEE defines those exactly, so the bits are the same on every target
// once no target keeps extended intermediates or fuses multiply-adds.
#include "frame/portable_math.h"

#include <cmath>
#include <cstdint>

namespace tor {

namespace {

struct DD {
  double hi, lo;
};

DD quick_two_sum(double a, double b) {
  const double s = a + b;
  return {s, b - (s - a)};
}

DD two_sum(double a, double b) {
  const double s = a + b, v = s - a;
  return {s, (a - (s - v)) + (b - v)};
}

// Exact product by Veltkamp's split (no fused multiply-add to rely on).
DD two_prod(double a, double b) {
  const double p = a * b;
  const double ta = 134217729.0 * a, ah = ta - (ta - a), al = a - ah;
  const double tb = 134217729.0 * b, bh = tb - (tb - b), bl = b - bh;
  return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

DD add(DD a, DD b) {
  DD s = two_sum(a.hi, b.hi);
  const DD t = two_sum(a.lo, b.lo);
  s = quick_two_sum(s.hi, s.lo + t.hi);
  return quick_two_sum(s.hi, s.lo + t.lo);
}

DD neg(DD a) { return {-a.hi, -a.lo}; }

DD mul(DD a, DD b) {
  const DD p = two_prod(a.hi, b.hi);
  return quick_two_sum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

DD mul(DD a, double b) {
  const DD p = two_prod(a.hi, b);
  return quick_two_sum(p.hi, p.lo + a.lo * b);
}

DD div(DD a, DD b) {
  const double q1 = a.hi / b.hi;
  DD r = add(a, neg(mul(b, q1)));
  const double q2 = r.hi / b.hi;
  r = add(r, neg(mul(b, q2)));
  const double q3 = r.hi / b.hi;
  return add(quick_two_sum(q1, q2), DD{q3, 0.0});
}

DD div(DD a, double b) { return div(a, DD{b, 0.0}); }

DD sqrt(DD a) {
  if (!(a.hi > 0.0)) return {0.0, 0.0};
  const double s = std::sqrt(a.hi);  // correctly rounded by IEEE
  const DD r = add(a, neg(two_prod(s, s)));
  return quick_two_sum(s, r.hi / (2.0 * s));
}

constexpr DD kPi = {0x1.921fb54442d18p+1, 0x1.1a62633145c07p-53};
constexpr DD kHalfPi = {0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54};

// pi/2 in pieces of at most 33 bits (the last one full): k times each of
// the first three is exact for k of up to 20 significant bits.
constexpr double kPio2[4] = {0x1.921fb544p+0, 0x1.0b4611a6p-34, 0x1.3198a2ep-69, 0x1.b839a252049c1p-104};
constexpr double kInvPio2 = 0x1.45f306dc9c883p-1;

// x - k pi/2 with |result| <= pi/4 (just above), and k mod 4. Arguments
// beyond 2^20 pi/2 are reduced in steps of 19-bit multiples; accuracy fades
// only where no one draws (beyond about 2^80).
DD reduce(double x, int* quadrant) {
  DD r{x, 0.0};
  *quadrant = 0;
  for (int step = 0; step < 80; ++step) {
    const double q = r.hi * kInvPio2;
    double k;
    if (std::fabs(q) < 1048576.0) {
      const int32_t n = static_cast<int32_t>(q < 0 ? q - 0.5 : q + 0.5);
      k = n;
      *quadrant = n & 3;
    } else {
      // q with its low 34 mantissa bits cleared: a multiple of 4 (its lowest
      // bit weighs at least 2^2), so the quadrant does not change.
      uint64_t bits;
      __builtin_memcpy(&bits, &q, sizeof bits);
      bits &= ~((uint64_t(1) << 34) - 1);
      __builtin_memcpy(&k, &bits, sizeof k);
    }
    // The first product is close enough to r.hi for an exact difference.
    r = add(DD{r.hi - k * kPio2[0], 0.0}, DD{r.lo, 0.0});
    r = add(r, DD{-k * kPio2[1], 0.0});
    r = add(r, DD{-k * kPio2[2], 0.0});
    r = add(r, neg(two_prod(k, kPio2[3])));
    if (std::fabs(q) < 1048576.0) break;
  }
  return r;
}

constexpr double kSmall = 0x1p-110;

// Taylor series of sin and cos for |r| <= pi/4.
DD sin_kernel(DD r) {
  const DD r2 = mul(r, r);
  DD sum = r, term = r;
  for (int i = 1; i < 30; ++i) {
    term = div(mul(term, r2), double((2 * i) * (2 * i + 1)));
    sum = add(sum, i & 1 ? neg(term) : term);
    if (std::fabs(term.hi) <= kSmall * std::fabs(sum.hi)) break;
  }
  return sum;
}

DD cos_kernel(DD r) {
  const DD r2 = mul(r, r);
  DD sum{1.0, 0.0}, term{1.0, 0.0};
  for (int i = 1; i < 30; ++i) {
    term = div(mul(term, r2), double((2 * i - 1) * (2 * i)));
    sum = add(sum, i & 1 ? neg(term) : term);
    if (std::fabs(term.hi) <= kSmall) break;
  }
  return sum;
}

// atan t for 0 <= t <= 1: three halvings, atan t = 2 atan(t / (1 + sqrt(1 + t^2))),
// bring t below tan(pi/32), where the series is short.
DD atan_kernel(DD t) {
  for (int i = 0; i < 3; ++i) t = div(t, add(DD{1.0, 0.0}, sqrt(add(DD{1.0, 0.0}, mul(t, t)))));
  const DD t2 = mul(t, t);
  DD sum = t, power = t;
  for (int i = 1; i < 40; ++i) {
    power = mul(power, t2);
    const DD term = div(power, double(2 * i + 1));
    sum = add(sum, i & 1 ? neg(term) : term);
    if (std::fabs(term.hi) <= kSmall * std::fabs(sum.hi)) break;
  }
  return mul(sum, 8.0);
}

// The nearest doubles, but for 10^23 and 10^210, where glibc's pow (and so
// every number formatted so far) has the next one up.
constexpr double kPositivePowers[309] = {
    1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
    1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
    1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22, 0x1.52d02c7e14af7p+76,
    1e24, 1e25, 1e26, 1e27, 1e28, 1e29, 1e30, 1e31,
    1e32, 1e33, 1e34, 1e35, 1e36, 1e37, 1e38, 1e39,
    1e40, 1e41, 1e42, 1e43, 1e44, 1e45, 1e46, 1e47,
    1e48, 1e49, 1e50, 1e51, 1e52, 1e53, 1e54, 1e55,
    1e56, 1e57, 1e58, 1e59, 1e60, 1e61, 1e62, 1e63,
    1e64, 1e65, 1e66, 1e67, 1e68, 1e69, 1e70, 1e71,
    1e72, 1e73, 1e74, 1e75, 1e76, 1e77, 1e78, 1e79,
    1e80, 1e81, 1e82, 1e83, 1e84, 1e85, 1e86, 1e87,
    1e88, 1e89, 1e90, 1e91, 1e92, 1e93, 1e94, 1e95,
    1e96, 1e97, 1e98, 1e99, 1e100, 1e101, 1e102, 1e103,
    1e104, 1e105, 1e106, 1e107, 1e108, 1e109, 1e110, 1e111,
    1e112, 1e113, 1e114, 1e115, 1e116, 1e117, 1e118, 1e119,
    1e120, 1e121, 1e122, 1e123, 1e124, 1e125, 1e126, 1e127,
    1e128, 1e129, 1e130, 1e131, 1e132, 1e133, 1e134, 1e135,
    1e136, 1e137, 1e138, 1e139, 1e140, 1e141, 1e142, 1e143,
    1e144, 1e145, 1e146, 1e147, 1e148, 1e149, 1e150, 1e151,
    1e152, 1e153, 1e154, 1e155, 1e156, 1e157, 1e158, 1e159,
    1e160, 1e161, 1e162, 1e163, 1e164, 1e165, 1e166, 1e167,
    1e168, 1e169, 1e170, 1e171, 1e172, 1e173, 1e174, 1e175,
    1e176, 1e177, 1e178, 1e179, 1e180, 1e181, 1e182, 1e183,
    1e184, 1e185, 1e186, 1e187, 1e188, 1e189, 1e190, 1e191,
    1e192, 1e193, 1e194, 1e195, 1e196, 1e197, 1e198, 1e199,
    1e200, 1e201, 1e202, 1e203, 1e204, 1e205, 1e206, 1e207,
    1e208, 1e209, 0x1.8557f31326bbcp+697, 1e211, 1e212, 1e213, 1e214, 1e215,
    1e216, 1e217, 1e218, 1e219, 1e220, 1e221, 1e222, 1e223,
    1e224, 1e225, 1e226, 1e227, 1e228, 1e229, 1e230, 1e231,
    1e232, 1e233, 1e234, 1e235, 1e236, 1e237, 1e238, 1e239,
    1e240, 1e241, 1e242, 1e243, 1e244, 1e245, 1e246, 1e247,
    1e248, 1e249, 1e250, 1e251, 1e252, 1e253, 1e254, 1e255,
    1e256, 1e257, 1e258, 1e259, 1e260, 1e261, 1e262, 1e263,
    1e264, 1e265, 1e266, 1e267, 1e268, 1e269, 1e270, 1e271,
    1e272, 1e273, 1e274, 1e275, 1e276, 1e277, 1e278, 1e279,
    1e280, 1e281, 1e282, 1e283, 1e284, 1e285, 1e286, 1e287,
    1e288, 1e289, 1e290, 1e291, 1e292, 1e293, 1e294, 1e295,
    1e296, 1e297, 1e298, 1e299, 1e300, 1e301, 1e302, 1e303,
    1e304, 1e305, 1e306, 1e307, 1e308,
};
constexpr double kNegativePowers[324] = {
    1e-0, 1e-1, 1e-2, 1e-3, 1e-4, 1e-5, 1e-6, 1e-7,
    1e-8, 1e-9, 1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15,
    1e-16, 1e-17, 1e-18, 1e-19, 1e-20, 1e-21, 1e-22, 1e-23,
    1e-24, 1e-25, 1e-26, 1e-27, 1e-28, 1e-29, 1e-30, 1e-31,
    1e-32, 1e-33, 1e-34, 1e-35, 1e-36, 1e-37, 1e-38, 1e-39,
    1e-40, 1e-41, 1e-42, 1e-43, 1e-44, 1e-45, 1e-46, 1e-47,
    1e-48, 1e-49, 1e-50, 1e-51, 1e-52, 1e-53, 1e-54, 1e-55,
    1e-56, 1e-57, 1e-58, 1e-59, 1e-60, 1e-61, 1e-62, 1e-63,
    1e-64, 1e-65, 1e-66, 1e-67, 1e-68, 1e-69, 1e-70, 1e-71,
    1e-72, 1e-73, 1e-74, 1e-75, 1e-76, 1e-77, 1e-78, 1e-79,
    1e-80, 1e-81, 1e-82, 1e-83, 1e-84, 1e-85, 1e-86, 1e-87,
    1e-88, 1e-89, 1e-90, 1e-91, 1e-92, 1e-93, 1e-94, 1e-95,
    1e-96, 1e-97, 1e-98, 1e-99, 1e-100, 1e-101, 1e-102, 1e-103,
    1e-104, 1e-105, 1e-106, 1e-107, 1e-108, 1e-109, 1e-110, 1e-111,
    1e-112, 1e-113, 1e-114, 1e-115, 1e-116, 1e-117, 1e-118, 1e-119,
    1e-120, 1e-121, 1e-122, 1e-123, 1e-124, 1e-125, 1e-126, 1e-127,
    1e-128, 1e-129, 1e-130, 1e-131, 1e-132, 1e-133, 1e-134, 1e-135,
    1e-136, 1e-137, 1e-138, 1e-139, 1e-140, 1e-141, 1e-142, 1e-143,
    1e-144, 1e-145, 1e-146, 1e-147, 1e-148, 1e-149, 1e-150, 1e-151,
    1e-152, 1e-153, 1e-154, 1e-155, 1e-156, 1e-157, 1e-158, 1e-159,
    1e-160, 1e-161, 1e-162, 1e-163, 1e-164, 1e-165, 1e-166, 1e-167,
    1e-168, 1e-169, 1e-170, 1e-171, 1e-172, 1e-173, 1e-174, 1e-175,
    1e-176, 1e-177, 1e-178, 1e-179, 1e-180, 1e-181, 1e-182, 1e-183,
    1e-184, 1e-185, 1e-186, 1e-187, 1e-188, 1e-189, 1e-190, 1e-191,
    1e-192, 1e-193, 1e-194, 1e-195, 1e-196, 1e-197, 1e-198, 1e-199,
    1e-200, 1e-201, 1e-202, 1e-203, 1e-204, 1e-205, 1e-206, 1e-207,
    1e-208, 1e-209, 1e-210, 1e-211, 1e-212, 1e-213, 1e-214, 1e-215,
    1e-216, 1e-217, 1e-218, 1e-219, 1e-220, 1e-221, 1e-222, 1e-223,
    1e-224, 1e-225, 1e-226, 1e-227, 1e-228, 1e-229, 1e-230, 1e-231,
    1e-232, 1e-233, 1e-234, 1e-235, 1e-236, 1e-237, 1e-238, 1e-239,
    1e-240, 1e-241, 1e-242, 1e-243, 1e-244, 1e-245, 1e-246, 1e-247,
    1e-248, 1e-249, 1e-250, 1e-251, 1e-252, 1e-253, 1e-254, 1e-255,
    1e-256, 1e-257, 1e-258, 1e-259, 1e-260, 1e-261, 1e-262, 1e-263,
    1e-264, 1e-265, 1e-266, 1e-267, 1e-268, 1e-269, 1e-270, 1e-271,
    1e-272, 1e-273, 1e-274, 1e-275, 1e-276, 1e-277, 1e-278, 1e-279,
    1e-280, 1e-281, 1e-282, 1e-283, 1e-284, 1e-285, 1e-286, 1e-287,
    1e-288, 1e-289, 1e-290, 1e-291, 1e-292, 1e-293, 1e-294, 1e-295,
    1e-296, 1e-297, 1e-298, 1e-299, 1e-300, 1e-301, 1e-302, 1e-303,
    1e-304, 1e-305, 1e-306, 1e-307, 1e-308, 1e-309, 1e-310, 1e-311,
    1e-312, 1e-313, 1e-314, 1e-315, 1e-316, 1e-317, 1e-318, 1e-319,
    1e-320, 1e-321, 1e-322, 1e-323,
};

}  // namespace

double portable_sin(double x) {
  if (!std::isfinite(x)) return x - x;
  if (x == 0.0) return x;  // keeps the sign of zero
  int quadrant;
  const DD r = reduce(x, &quadrant);
  switch (quadrant) {
    case 0: return sin_kernel(r).hi;
    case 1: return cos_kernel(r).hi;
    case 2: return -sin_kernel(r).hi;
    default: return -cos_kernel(r).hi;
  }
}

double portable_cos(double x) {
  if (!std::isfinite(x)) return x - x;
  int quadrant;
  const DD r = reduce(x, &quadrant);
  switch (quadrant) {
    case 0: return cos_kernel(r).hi;
    case 1: return -sin_kernel(r).hi;
    case 2: return -cos_kernel(r).hi;
    default: return sin_kernel(r).hi;
  }
}

double portable_atan2(double y, double x) {
  if (std::isnan(x) || std::isnan(y)) return x + y;
  const bool negative_y = std::signbit(y);
  auto sign = [negative_y](double v) { return negative_y ? -v : v; };
  if (y == 0.0) return std::signbit(x) ? sign(kPi.hi) : sign(0.0);
  if (x == 0.0) return sign(kHalfPi.hi);
  if (std::isinf(y)) {
    if (std::isinf(x)) return sign(x > 0 ? 0x1.921fb54442d18p-1 : 0x1.2d97c7f3321d2p+1);
    return sign(kHalfPi.hi);
  }
  if (std::isinf(x)) return x > 0 ? sign(0.0) : sign(kPi.hi);
  const double ax = std::fabs(x), ay = std::fabs(y);
  DD a = ay <= ax ? atan_kernel(div(DD{ay, 0.0}, ax)) : add(kHalfPi, neg(atan_kernel(div(DD{ax, 0.0}, ay))));
  if (x < 0) a = add(kPi, neg(a));
  return sign(a.hi);
}

double power_of_ten(int n) {
  if (n >= 0) return n < 309 ? kPositivePowers[n] : HUGE_VAL;
  return n > -324 ? kNegativePowers[-n] : 0.0;
}

int decimal_exponent(double a) {
  if (!(a > 0.0)) return 0;
  int lo = 0, hi;
  if (a >= 1.0) {
    // The largest n with 10^n <= a.
    hi = 308;
    while (lo < hi) {
      const int mid = (lo + hi + 1) / 2;
      if (kPositivePowers[mid] <= a) lo = mid;
      else hi = mid - 1;
    }
    return lo;
  }
  // The largest n with a <= 10^-n: log10 a lies in (-n - 1, -n].
  hi = 323;
  while (lo < hi) {
    const int mid = (lo + hi + 1) / 2;
    if (a <= kNegativePowers[mid]) lo = mid;
    else hi = mid - 1;
  }
  return -lo;
}

}  // namespace tor
