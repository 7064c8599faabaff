// Double-double (about 106-bit) evaluation of the elementary functions the
// drawing needs, from additions, multiplications, divisions and square roots
// only: IEEE defines those exactly, so the bits are the same on every target
// once no target keeps extended intermediates or fuses multiply-adds.
#include "frame/portable_math.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace tor {

namespace {

struct DD {
  double hi, lo;
};

// Inlined everywhere: called out of line, the calls cost more than the few
// operations inside them.
#define TOR_INLINE [[gnu::always_inline]] inline

TOR_INLINE DD quick_two_sum(double a, double b) {
  const double s = a + b;
  return {s, b - (s - a)};
}

TOR_INLINE DD two_sum(double a, double b) {
  const double s = a + b, v = s - a;
  return {s, (a - (s - v)) + (b - v)};
}

// Exact product by Veltkamp's split (no fused multiply-add to rely on).
TOR_INLINE DD two_prod(double a, double b) {
  const double p = a * b;
  const double ta = 134217729.0 * a, ah = ta - (ta - a), al = a - ah;
  const double tb = 134217729.0 * b, bh = tb - (tb - b), bl = b - bh;
  return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

TOR_INLINE DD add(DD a, DD b) {
  DD s = two_sum(a.hi, b.hi);
  const DD t = two_sum(a.lo, b.lo);
  s = quick_two_sum(s.hi, s.lo + t.hi);
  return quick_two_sum(s.hi, s.lo + t.lo);
}

TOR_INLINE DD neg(DD a) { return {-a.hi, -a.lo}; }

TOR_INLINE DD mul(DD a, DD b) {
  const DD p = two_prod(a.hi, b.hi);
  return quick_two_sum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

TOR_INLINE DD mul(DD a, double b) {
  const DD p = two_prod(a.hi, b);
  return quick_two_sum(p.hi, p.lo + a.lo * b);
}

TOR_INLINE DD div(DD a, DD b) {
  const double q1 = a.hi / b.hi;
  DD r = add(a, neg(mul(b, q1)));
  const double q2 = r.hi / b.hi;
  r = add(r, neg(mul(b, q2)));
  const double q3 = r.hi / b.hi;
  return add(quick_two_sum(q1, q2), DD{q3, 0.0});
}

TOR_INLINE DD div(DD a, double b) { return div(a, DD{b, 0.0}); }

TOR_INLINE DD sqrt(DD a) {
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

// 2^e for -1022 <= e <= 1023, from its bits.
TOR_INLINE double pow2(int e) {
  const uint64_t b = uint64_t(e + 1023) << 52;
  double v;
  std::memcpy(&v, &b, sizeof v);
  return v;
}

TOR_INLINE DD scale(DD a, double s) { return {a.hi * s, a.lo * s}; }

// x - k pi/2 with |result| <= pi/4 (just above), and k mod 4. Arguments
// beyond 2^20 pi/2 are reduced in steps of 19-bit multiples; accuracy fades
// only where no one draws (beyond about 2^80).
TOR_INLINE DD reduce(double x, int* quadrant) {
  DD r{x, 0.0};
  *quadrant = 0;
  if (std::fabs(x) <= 0x1.921fb54442d18p-1) return r;
  for (int step = 0; step < 80; ++step) {
    const double q = r.hi * kInvPio2;
    const bool last = std::fabs(q) < 1048576.0;
    double m, s = 1.0;  // k = m s, m a whole number below 2^20
    if (last) {
      const int32_t n = static_cast<int32_t>(q < 0 ? q - 0.5 : q + 0.5);
      m = n;
      *quadrant = n & 3;
    } else {
      // The top 19 bits of q: a multiple of 4 (its lowest bit weighs at
      // least 2^2), so the quadrant does not change.
      uint64_t bits;
      std::memcpy(&bits, &q, sizeof bits);
      s = pow2(int((bits >> 52) & 0x7FF) - 1023 - 18);
      m = static_cast<int32_t>(q / s);
    }
    // m times each of the first three pieces is exact, and the first
    // product is close enough to r.hi for an exact difference.
    r = add(DD{r.hi - (m * kPio2[0]) * s, 0.0}, DD{r.lo, 0.0});
    r = add(r, DD{-(m * kPio2[1]) * s, 0.0});
    r = add(r, DD{-(m * kPio2[2]) * s, 0.0});
    r = add(r, scale(neg(two_prod(m, kPio2[3])), s));
    if (last) break;
  }
  return r;
}

constexpr double kSmall = 0x1p-110;

// Taylor series of sin and cos for |r| <= pi/4.
[[gnu::noinline]] DD sin_kernel(DD r) {
  const DD r2 = mul(r, r);
  DD sum = r, term = r;
  for (int i = 1; i < 30; ++i) {
    term = div(mul(term, r2), double((2 * i) * (2 * i + 1)));
    sum = add(sum, i & 1 ? neg(term) : term);
    if (std::fabs(term.hi) <= kSmall * std::fabs(sum.hi)) break;
  }
  return sum;
}

[[gnu::noinline]] DD cos_kernel(DD r) {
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
[[gnu::noinline]] DD atan_kernel(DD t) {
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

// The fast path: a table entry at j/64 and short series in the distance t
// from it (|t| <= 1/128), good to about 2^-70. Where that cannot decide the
// rounding, the long series above do.
// sin and cos of j/64, j = 0 to 51, each as a high and a low part.
constexpr DD kSin64[52] = {
    {0x0.0p+0, 0x0.0p+0}, {0x1.fffaaaaeeeed5p-7, -0x1.2ab639a9f0776p-63},
    {0x1.ffeaaaeeee86fp-6, -0x1.cd406fb224ae2p-60}, {0x1.7fdc01032fba9p-5, -0x1.599bdf46e997ap-59},
    {0x1.ffaaaeeed4edbp-5, -0x1.2d16d32684b69p-59}, {0x1.3facb12d1755bp-4, -0x1.921915299468bp-58},
    {0x1.7f701032550e4p-4, 0x1.afc2d1800501ap-60}, {0x1.bf1b78568391dp-4, 0x1.e91841dea4cc8p-58},
    {0x1.feaaeee86ee36p-4, -0x1.afcb2bcc6f03bp-59}, {0x1.1f0d3d7afceafp-3, -0x1.6ef95099769a5p-57},
    {0x1.3eb312c5d66cbp-3, 0x1.47d666b66cb91p-57}, {0x1.5e44fcfa126f3p-3, -0x1.6f443063f89b6p-57},
    {0x1.7dc102fbaf2b5p-3, 0x1.5ab50e23c97c3p-59}, {0x1.9d252d0cec312p-3, 0x1.9c43d80b1137dp-58},
    {0x1.bc6f84edc6199p-3, 0x1.9c1a56a7b0cabp-57}, {0x1.db9e15fb5a5d0p-3, -0x1.32e20d6cc6fc2p-57},
    {0x1.faaeed4f31577p-3, -0x1.15d88508e32b8p-57}, {0x1.0cd00cef36436p-2, -0x1.9fb0a0c93e2b4p-56},
    {0x1.1c37d64c6b876p-2, 0x1.46076fe0dcff4p-56}, {0x1.2b8ddc43eb49fp-2, 0x1.1553899f2d807p-57},
    {0x1.3ad129769d3d8p-2, 0x1.03d550487839ap-63}, {0x1.4a00c9b0f3d20p-2, 0x1.823ba6bb08eadp-56},
    {0x1.591bc9fa2f597p-2, 0x1.7c74bac3fe0cbp-57}, {0x1.682138a38d7f7p-2, -0x1.d889202444aadp-56},
    {0x1.7710255764214p-2, -0x1.6ead7314bb6cep-57}, {0x1.85e7a12826949p-2, 0x1.8a40e9b5face0p-56},
    {0x1.94a6be9f546c5p-2, -0x1.69ce13e683f58p-56}, {0x1.a34c91cc50ccap-2, -0x1.a310e3b50cecdp-58},
    {0x1.b1d8305321617p-2, -0x1.ae242cb99f519p-56}, {0x1.c048b17b140a3p-2, 0x1.19fe6757e9fa7p-57},
    {0x1.ce9d2e3d4a51fp-2, -0x1.2fc8a12dae298p-57}, {0x1.dcd4c15329c9ap-2, 0x1.0d4c6e171fd9ap-56},
    {0x1.eaee8744b05f0p-2, -0x1.789b43c9b027dp-58}, {0x1.f8e99e76abc97p-2, 0x1.9d950af2d00a3p-58},
    {0x1.0362939c69955p-1, -0x1.2d8cd78397b01p-55}, {0x1.0a4021e9e1001p-1, -0x1.6f643a13914f6p-55},
    {0x1.110d0c4b69c3bp-1, 0x1.d918998809981p-55}, {0x1.17c8e5f2eedb0p-1, 0x1.35e57102e2488p-57},
    {0x1.1e7343236574cp-1, 0x1.22a3fa4f41d5ap-56}, {0x1.250bb93788bbbp-1, 0x1.ea3d02457bccep-56},
    {0x1.2b91dea88421ep-1, -0x1.fa371db216ab0p-55}, {0x1.32054b148bc4fp-1, 0x1.f6b42095a135bp-55},
    {0x1.386597456282bp-1, -0x1.10fada93b07a8p-56}, {0x1.3eb25d36cd53ap-1, -0x1.be570e1570fc0p-58},
    {0x1.44eb381cf386bp-1, -0x1.3ed6c1e6a5505p-55}, {0x1.4b0fc46aab761p-1, 0x1.0da05738cc59cp-61},
    {0x1.511f9fd7b351cp-1, -0x1.5c0e861c48831p-55}, {0x1.571a6966d59b3p-1, 0x1.c843b4d0fb197p-58},
    {0x1.5cffc16bf8f0dp-1, 0x1.96cb370eb578ap-55}, {0x1.62cf49921ac79p-1, -0x1.edd9855b6241ap-55},
    {0x1.6888a4e134b2fp-1, -0x1.6b7d37644d5e6p-55}, {0x1.6e2b77c40bde1p-1, -0x1.0e729857fad53p-56},
};
constexpr DD kCos64[52] = {
    {0x1.0000000000000p+0, 0x0.0p+0}, {0x1.fff000155549fp-1, 0x1.28a28a03a5ef3p-55},
    {0x1.ffc00155527d3p-1, -0x1.3b54492d89b5bp-55}, {0x1.ff7006bfdf99fp-1, -0x1.8b3b560648d5fp-56},
    {0x1.ff0015549f4d3p-1, 0x1.328387b99426fp-55}, {0x1.fe7034129ef6fp-1, -0x1.cbf4337c96f97p-57},
    {0x1.fdc06bf7e6b9bp-1, 0x1.31902b535f8dbp-55}, {0x1.fcf0c800e99b1p-1, 0x1.ea3d786d186acp-57},
    {0x1.fc015527d5bd3p-1, 0x1.b68f35094efb8p-55}, {0x1.faf22263c4bd3p-1, -0x1.52ace133a2769p-58},
    {0x1.f9c340a7cc428p-1, 0x1.c5b6b063b7462p-55}, {0x1.f874c2e1eecf6p-1, -0x1.c6514e1332b16p-55},
    {0x1.f706bdf9ece1cp-1, -0x1.698c80c36dcb4p-55}, {0x1.f57948cff6797p-1, 0x1.e3a0d3e03b1d4p-57},
    {0x1.f3cc7c3b3d16ep-1, -0x1.21a3ad28a3494p-57}, {0x1.f20073086649fp-1, 0x1.b940416c1984bp-56},
    {0x1.f01549f7deea1p-1, 0x1.d3c1e99e5cafdp-55}, {0x1.ee0b1fbc0f11cp-1, -0x1.bfd2380bbc3b1p-59},
    {0x1.ebe214f76efa8p-1, -0x1.02f9f12ba543ep-55}, {0x1.e99a4c3a7cd83p-1, -0x1.2264b1bc53ce8p-55},
    {0x1.e733ea0193d40p-1, -0x1.6428b3546ce13p-55}, {0x1.e4af14b2a449cp-1, -0x1.68ca02e8a6833p-55},
    {0x1.e20bf49acd6c1p-1, -0x1.660aec7ef636bp-58}, {0x1.df4ab3ebd875ep-1, -0x1.e2d8a7e6736c4p-55},
    {0x1.dc6b7eb995912p-1, 0x1.4b364776dcd35p-58}, {0x1.d96e82f71a9dcp-1, 0x1.ff61bd5d2039dp-55},
    {0x1.d653f073e4040p-1, -0x1.76236434bec37p-55}, {0x1.d31bf8d8d7c06p-1, 0x1.e60dd3089cbddp-56},
    {0x1.cfc6cfa52ad9fp-1, 0x1.8b5b5508f2a0dp-55}, {0x1.cc54aa2b2972ep-1, 0x1.4ee162ba83a98p-57},
    {0x1.c8c5bf8ce1a84p-1, 0x1.ab3d1a1590123p-56}, {0x1.c51a48b8b175ep-1, -0x1.1bbb43b9aa880p-57},
    {0x1.c1528065b7d50p-1, -0x1.892111312e828p-55}, {0x1.bd6ea310294f5p-1, 0x1.31bbcc88c109dp-56},
    {0x1.b96eeef58840ep-1, 0x1.45a3cc78fade0p-58}, {0x1.b553a410c104ep-1, 0x1.8ff7947027a15p-58},
    {0x1.b11d04162a4c6p-1, 0x1.1dd561efbc0c2p-56}, {0x1.accb526f69de5p-1, 0x1.8fb6a8dd6b6ccp-55},
    {0x1.a85ed4373e02dp-1, 0x1.9be06385ec792p-57}, {0x1.a3d7d0352bdcfp-1, -0x1.68dbaeca19669p-55},
    {0x1.9f368ed912f85p-1, -0x1.1d200c5791606p-55}, {0x1.9a7b5a36a6514p-1, 0x1.722cfcc9fa7a9p-55},
    {0x1.95a67e00cb1fdp-1, -0x1.0befda21f862dp-55}, {0x1.90b84784ddaf7p-1, -0x1.0feb10ab93b87p-56},
    {0x1.8bb105a5dc900p-1, 0x1.863e03e9474c1p-55}, {0x1.869108d77a6c6p-1, 0x1.338ffe2bfe9ddp-56},
    {0x1.8158a31916d5dp-1, -0x1.de8b90b8228dep-57}, {0x1.7c0827f09e54fp-1, -0x1.c73d6d72aee68p-57},
    {0x1.769fec655211fp-1, -0x1.827d5cf8c68c5p-57}, {0x1.712046fa77678p-1, 0x1.425b0a5029c81p-55},
    {0x1.6b898fa9efb5dp-1, 0x1.15ac786ccf4b2p-56}, {0x1.65dc1fdeb8cbap-1, -0x1.97c1b47337c77p-58},
};
// atan(j/64), j = 0 to 64.
constexpr DD kAtan64[65] = {
    {0x0.0p+0, 0x0.0p+0}, {0x1.fff555bbb729bp-7, -0x1.220c39d4dff50p-61},
    {0x1.ffd55bba97625p-6, -0x1.5ec431444912cp-60}, {0x1.7fb818430da2ap-5, -0x1.86ef8f794f105p-63},
    {0x1.ff55bb72cfdeap-5, -0x1.c934d86d23f1dp-60}, {0x1.3f59f0e7c559dp-4, 0x1.ac4ce285df847p-58},
    {0x1.7ee182602f10fp-4, -0x1.cfb654c0c3d98p-58}, {0x1.be39ebe6f07c3p-4, 0x1.f7b8f29a05987p-58},
    {0x1.fd5ba9aac2f6ep-4, -0x1.cd37686760c17p-59}, {0x1.1e1fafb043727p-3, -0x1.b485914dacf8cp-59},
    {0x1.3d6eee8c6626cp-3, 0x1.61a3b0ce9281bp-57}, {0x1.5c9811e3ec26ap-3, -0x1.054ab2c010f3dp-58},
    {0x1.7b97b4bce5b02p-3, 0x1.347b0b4f881cap-58}, {0x1.9a6a8e96c8626p-3, 0x1.cf601e7b4348ep-59},
    {0x1.b90d7529260a2p-3, 0x1.17b10d2e0e5abp-61}, {0x1.d77d5df205736p-3, 0x1.c648d1534597ep-57},
    {0x1.f5b75f92c80ddp-3, 0x1.8ab6e3cf7afbdp-57}, {0x1.09dc597d86362p-2, 0x1.62e47390cb865p-56},
    {0x1.18bf5a30bf178p-2, 0x1.30ca4748b1bf9p-57}, {0x1.278372057ef46p-2, -0x1.077cdd36dfc81p-56},
    {0x1.362773707ebccp-2, -0x1.963a544b672d8p-57}, {0x1.44aa436c2af0ap-2, -0x1.5d5e43c55b3bap-56},
    {0x1.530ad9951cd4ap-2, -0x1.2566480884082p-57}, {0x1.614840309cfe2p-2, -0x1.a725715711f00p-56},
    {0x1.6f61941e4def1p-2, -0x1.c63aae6f6e918p-56}, {0x1.7d5604b63b3f7p-2, 0x1.69c885c2b249ap-56},
    {0x1.8b24d394a1b25p-2, 0x1.b6d0ba3748fa8p-56}, {0x1.98cd5454d6b18p-2, 0x1.9e6c988fd0a77p-56},
    {0x1.a64eec3cc23fdp-2, -0x1.24dec1b50b7ffp-56}, {0x1.b3a911da65c6cp-2, 0x1.ae187b1ca5040p-56},
    {0x1.c0db4c94ec9f0p-2, -0x1.cc1ce70934c34p-56}, {0x1.cde53432c1351p-2, -0x1.a2cfa4418f1adp-56},
    {0x1.dac670561bb4fp-2, 0x1.a2b7f222f65e2p-56}, {0x1.e77eb7f175a34p-2, 0x1.0e53dc1bf3435p-56},
    {0x1.f40dd0b541418p-2, -0x1.a3992dc382a23p-57}, {0x1.0039c73c1a40cp-1, -0x1.b32c949c9d593p-55},
    {0x1.0657e94db30d0p-1, -0x1.d5b495f6349e6p-56}, {0x1.0c6145b5b43dap-1, 0x1.974fa13b5404fp-58},
    {0x1.1255d9bfbd2a9p-1, -0x1.2bdaee1c0ee35p-58}, {0x1.1835a88be7c13p-1, 0x1.c621cec00c301p-55},
    {0x1.1e00babdefeb4p-1, -0x1.928df287a668fp-58}, {0x1.23b71e2cc9e6ap-1, 0x1.c421c9f38224ep-57},
    {0x1.2958e59308e31p-1, -0x1.09e73b0c6c087p-56}, {0x1.2ee628406cbcap-1, 0x1.c5d5e9ff0cf8dp-55},
    {0x1.345f01cce37bbp-1, 0x1.1021137c71102p-55}, {0x1.39c391cd4171ap-1, -0x1.2304331d8bf46p-55},
    {0x1.3f13fb89e96f4p-1, 0x1.ecf8b492644f0p-56}, {0x1.445065b795b56p-1, -0x1.f76d0163f79c8p-56},
    {0x1.4978fa3269ee1p-1, 0x1.2419a87f2a458p-56}, {0x1.4e8de5bb6ec04p-1, 0x1.4a33dbeb3796cp-55},
    {0x1.538f57b89061fp-1, -0x1.1bb74abda520cp-55}, {0x1.587d81f732fbbp-1, -0x1.5e5c9d8c5a950p-56},
    {0x1.5d58987169b18p-1, 0x1.0028e4bc5e7cap-57}, {0x1.6220d115d7b8ep-1, -0x1.2b785350ee8c1p-57},
    {0x1.66d663923e087p-1, -0x1.6ea6febe8bbbap-56}, {0x1.6b798920b3d99p-1, -0x1.a80386188c50ep-55},
    {0x1.700a7c5784634p-1, -0x1.8c34d25aadef6p-56}, {0x1.748978fba8e0fp-1, 0x1.7b2a6165884a1p-59},
    {0x1.78f6bbd5d315ep-1, 0x1.406a089803740p-55}, {0x1.7d528289fa093p-1, 0x1.560821e2f3aa9p-55},
    {0x1.819d0b7158a4dp-1, -0x1.bf76229d3b917p-56}, {0x1.85d69576cc2c5p-1, 0x1.6b66e7fc8b8c3p-57},
    {0x1.89ff5ff57f1f8p-1, -0x1.55b9a5e177a1bp-55}, {0x1.8e17aa99cc05ep-1, -0x1.ec182ab042f61p-56},
    {0x1.921fb54442d18p-1, 0x1.1a62633145c07p-55},
};

// Whether y.hi is the rounded value of every number within err of y (y
// normalised): then it is the correctly rounded result.
TOR_INLINE bool decided(DD y) {
  const double err = std::fabs(y.hi) * 0x1p-64;
  return y.hi + (y.lo + err) == y.hi && y.hi + (y.lo - err) == y.hi;
}

struct SinCos {
  DD sin, cos;
};

// For r >= 0: the table entry j nearest r, and sin t and cos t - 1 for the
// distance t = r - j/64.
TOR_INLINE int near_entry(DD r, DD* sin_t, DD* ct) {
  const int j = std::min(51, static_cast<int>(r.hi * 64.0 + 0.5));
  const DD t = two_sum(r.hi - j / 64.0, r.lo);  // the difference is exact
  const double t2 = t.hi * t.hi;
  // sin t - t and cos t - 1 + t^2/2: far below the result's last bit, so
  // double arithmetic is enough for them.
  const double st = t.lo + t.hi * t2 * (-1.0 / 6 + t2 * (1.0 / 120 + t2 * (-1.0 / 5040 + t2 * (1.0 / 362880))));
  const DD sq = two_prod(t.hi, t.hi);
  *ct = two_sum(-0.5 * sq.hi, -0.5 * sq.lo - t.hi * t.lo +
                                  t2 * t2 * (1.0 / 24 + t2 * (-1.0 / 720 + t2 * (1.0 / 40320))));
  *sin_t = quick_two_sum(t.hi, st);
  return j;
}

TOR_INLINE SinCos sincos_fast(DD r) {
  const bool negative = r.hi < 0;
  if (negative) r = neg(r);
  DD sin_t, ct;
  const int j = near_entry(r, &sin_t, &ct);
  const DD a = kSin64[j], b = kCos64[j];
  DD s = add(a, add(mul(b, sin_t), mul(a, ct)));
  const DD c = add(b, add(mul(b, ct), neg(mul(a, sin_t))));
  if (negative) s = neg(s);
  return {s, c};
}

TOR_INLINE DD atan_fast(DD t) {
  const int j = static_cast<int>(t.hi * 64.0 + 0.5);
  const double c = j / 64.0;
  const DD num = two_sum(t.hi - c, t.lo);  // the difference is exact
  const DD p = two_prod(t.hi, c);
  const DD u = div(num, add(DD{1.0, 0.0}, DD{p.hi, p.lo + t.lo * c}));
  const double u2 = u.hi * u.hi;
  const double tail = u.lo + u.hi * u2 * (-1.0 / 3 + u2 * (1.0 / 5 + u2 * (-1.0 / 7 + u2 * (1.0 / 9))));
  return add(kAtan64[j], two_sum(u.hi, tail));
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

namespace {

// sin (odd quadrant: cos) of x reduced to r, with the quadrant's sign; f is
// the fast path's pair for r.
TOR_INLINE double sine_of_quadrant(const SinCos& f, DD r, int quadrant) {
  DD y = quadrant & 1 ? f.cos : f.sin;
  if (!decided(y)) y = quadrant & 1 ? cos_kernel(r) : sin_kernel(r);
  return quadrant & 2 ? -y.hi : y.hi;
}

}  // namespace

namespace {

[[gnu::noinline]] double sin_careful(double x) {
  if (!std::isfinite(x)) return x - x;
  if (x == 0.0) return x;  // keeps the sign of zero
  int quadrant;
  const DD r = reduce(x, &quadrant);
  return sine_of_quadrant(sincos_fast(r), r, quadrant);
}

[[gnu::noinline]] double cos_careful(double x) {
  if (!std::isfinite(x)) return x - x;
  int quadrant;
  const DD r = reduce(x, &quadrant);
  return sine_of_quadrant(sincos_fast(r), r, quadrant + 1);
}


// a + b for a double b, good to twice the precision.
TOR_INLINE DD add(DD a, double b) {
  const DD s = two_sum(a.hi, b);
  return quick_two_sum(s.hi, s.lo + a.lo);
}

// The quick way for |x| below 2^19: x - k pi/2 in one step, and sine and
// cosine with only the products and sums that reach the result's precision
// (about 2^-70, as the fast path above). false where x is out of its range.
TOR_INLINE bool sincos_quick(double x, SinCos* f, int* quadrant) {
  DD r{x, 0.0};
  *quadrant = 0;
  if (!(std::fabs(x) <= 0x1.921fb54442d18p-1)) {
    if (!(std::fabs(x) < 0x1p+19)) return false;
    const double q = x * kInvPio2;
    const int32_t m = static_cast<int32_t>(q < 0 ? q - 0.5 : q + 0.5);
    *quadrant = m & 3;
    r = two_sum(x - m * kPio2[0], -(m * kPio2[1]));
    r = add(r, -(m * kPio2[2]));
    const DD last = two_prod(m, kPio2[3]);
    r = add(add(r, -last.hi), -last.lo);
  }
  const bool negative = r.hi < 0;
  if (negative) r = neg(r);
  DD sn, ct;
  const int j = near_entry(r, &sn, &ct);
  const DD a = kSin64[j], b = kCos64[j];
  // sin = a + b sin t + a (cos t - 1), cos = b - a sin t + b (cos t - 1):
  // the leading products exact, the rest in the low part.
  const DD p1 = two_prod(b.hi, sn.hi), p2 = two_prod(a.hi, ct.hi);
  const DD s1 = two_sum(a.hi, p1.hi), s2 = two_sum(s1.hi, p2.hi);
  DD s = quick_two_sum(s2.hi, s1.lo + s2.lo + (a.lo + p1.lo + p2.lo + b.hi * sn.lo + b.lo * sn.hi + a.hi * ct.lo +
                                                a.lo * ct.hi));
  const DD p3 = two_prod(a.hi, sn.hi), p4 = two_prod(b.hi, ct.hi);
  const DD c1 = two_sum(b.hi, -p3.hi), c2 = two_sum(c1.hi, p4.hi);
  const DD c = quick_two_sum(c2.hi, c1.lo + c2.lo + (b.lo - p3.lo + p4.lo - a.hi * sn.lo - a.lo * sn.hi + b.hi * ct.lo +
                                                     b.lo * ct.hi));
  if (negative) s = neg(s);
  *f = {s, c};
  return true;
}

// The quadrant's sine (odd quadrant: cosine) from the quick pair, or NaN
// where its rounding is not decided (never a result for a finite x).
TOR_INLINE double quick_of_quadrant(const SinCos& f, int quadrant) {
  const DD y = quadrant & 1 ? f.cos : f.sin;
  if (!decided(y)) return NAN;
  return quadrant & 2 ? -y.hi : y.hi;
}

}  // namespace

double portable_sin(double x) {
  if (x == 0.0) return x;  // keeps the sign of zero
  SinCos f;
  int quadrant;
  if (sincos_quick(x, &f, &quadrant)) {
    const double v = quick_of_quadrant(f, quadrant);
    if (!std::isnan(v)) return v;
  }
  return sin_careful(x);
}

double portable_cos(double x) {
  SinCos f;
  int quadrant;
  if (sincos_quick(x, &f, &quadrant)) {
    const double v = quick_of_quadrant(f, quadrant + 1);
    if (!std::isnan(v)) return v;
  }
  return cos_careful(x);
}

void portable_sincos(double x, double* sin, double* cos) {
  SinCos f;
  int quadrant;
  if (sincos_quick(x, &f, &quadrant)) {
    const double s = x == 0.0 ? x : quick_of_quadrant(f, quadrant);
    const double c = quick_of_quadrant(f, quadrant + 1);
    *sin = std::isnan(s) ? sin_careful(x) : s;
    *cos = std::isnan(c) ? cos_careful(x) : c;
    return;
  }
  *sin = sin_careful(x);
  *cos = cos_careful(x);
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
  double ax = std::fabs(x), ay = std::fabs(y);
  auto angle = [&](DD a, bool steep) {
    if (steep) a = add(kHalfPi, neg(a));
    if (x < 0) a = add(kPi, neg(a));
    return a;
  };
  if (std::min(ax, ay) >= 0x1p-300 && std::max(ax, ay) <= 0x1p+300) {
    // The quick way: u = (n - c d) / (d + c n) straight from the arguments,
    // one division and one reciprocal, good to about 2^-70 as the path
    // below. Where it cannot decide the rounding, the path below does.
    const bool steep = ay > ax;
    const double n = steep ? ax : ay, d = steep ? ay : ax;
    const int j = static_cast<int>(n / d * 64.0 + 0.5);
    const double c = j / 64.0;
    const DD cd = two_prod(c, d), cn = two_prod(c, n);
    DD num = two_sum(n, -cd.hi), den = two_sum(d, cn.hi);
    num.lo -= cd.lo;
    den.lo += cn.lo;
    const double uh = num.hi / den.hi, inv = 1.0 / den.hi;
    const DD e = two_prod(uh, den.hi);
    const double ul = (((num.hi - e.hi) - e.lo) + (num.lo - uh * den.lo)) * inv;
    const double u2 = uh * uh;
    const double tail = ul + uh * u2 * (-1.0 / 3 + u2 * (1.0 / 5 + u2 * (-1.0 / 7 + u2 * (1.0 / 9))));
    const DD a = angle(add(kAtan64[j], two_sum(uh, tail)), steep);
    if (decided(a)) return sign(a.hi);
  }
  // A common power of two leaves the angle as it is and keeps the splits in
  // the exact products from overflowing.
  const double big = std::max(ax, ay);
  if (big > 0x1p+900) ax *= 0x1p-200, ay *= 0x1p-200;
  else if (big < 0x1p-900) ax *= 0x1p+200, ay *= 0x1p+200;
  const bool steep = ay > ax;
  const double n = steep ? ax : ay, d = steep ? ay : ax;
  // t = n / d <= 1 to twice the precision.
  const double q = n / d;
  const DD p = two_prod(q, d);
  const DD t = q < 0x1p-900 ? DD{q, 0.0} : quick_two_sum(q, ((n - p.hi) - p.lo) / d);
  DD a = angle(atan_fast(t), steep);
  if (!decided(a)) a = angle(atan_kernel(t), steep);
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
