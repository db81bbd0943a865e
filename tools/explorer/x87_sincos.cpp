// The DLL's sine and cosine without an x87 unit (see x87_sincos.h).
//
// Two reductions, both exact, in integers:
//  - an argument of 2^63 or more is out of FSINCOS's range; the runtime
//    then takes its IEEE remainder by 2 pi as FLDPI gives it (pi rounded to
//    a 64-bit significand, doubled), with FPREM1, which is exact;
//  - FSINCOS itself reduces by pi/2 with pi rounded to 66 bits.
// The reduced value is then a double-double, its sine and cosine are
// Taylor sums in double-double arithmetic, and each is rounded twice: to
// the x87 unit's 64-bit significand, then to a double by the store.
#include "x87_sincos.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// ---- double-double arithmetic (no fused multiply-add: the build forbids
// contraction, so every product and sum below is rounded on its own).

struct DD {
  double hi, lo;
};

DD TwoSum(double a, double b) {
  const double s = a + b;
  const double v = s - a;
  return {s, (a - (s - v)) + (b - v)};
}

DD QuickTwoSum(double a, double b) {
  const double s = a + b;
  return {s, b - (s - a)};
}

// Dekker's split and exact product.
DD TwoProd(double a, double b) {
  constexpr double kSplit = 134217729.0;  // 2^27 + 1
  const double p = a * b;
  const double ta = kSplit * a, tb = kSplit * b;
  const double ah = ta - (ta - a), al = a - ah;
  const double bh = tb - (tb - b), bl = b - bh;
  return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

DD Add(DD a, DD b) {
  DD s = TwoSum(a.hi, b.hi);
  const DD t = TwoSum(a.lo, b.lo);
  s.lo += t.hi;
  s = QuickTwoSum(s.hi, s.lo);
  s.lo += t.lo;
  return QuickTwoSum(s.hi, s.lo);
}

DD Mul(DD a, DD b) {
  DD p = TwoProd(a.hi, b.hi);
  p.lo += a.hi * b.lo + a.lo * b.hi;
  return QuickTwoSum(p.hi, p.lo);
}

DD DivSmall(DD a, double b) {
  const double q1 = a.hi / b;
  const DD p = TwoProd(q1, b);
  DD s = TwoSum(a.hi, -p.hi);
  s.lo -= p.lo;
  s.lo += a.lo;
  const double q2 = (s.hi + s.lo) / b;
  return QuickTwoSum(q1, q2);
}

DD Negate(DD a) { return {-a.hi, -a.lo}; }

// ---- 1/n! for the Taylor sums, n = 0 .. kTerms - 1.  |r| <= pi/4 after
// the reduction, and r^33/33! is below 2^-120 there.
constexpr int kTerms = 34;

struct Factorials {
  DD inverse[kTerms];
};

const Factorials& InverseFactorials() {
  static const Factorials table = [] {
    Factorials f{};
    f.inverse[0] = {1.0, 0.0};
    for (int n = 1; n < kTerms; ++n) f.inverse[n] = DivSmall(f.inverse[n - 1], double(n));
    return f;
  }();
  return table;
}

// sin r and cos r for |r| <= pi/4, by Horner's rule in r^2.
void SinCosSmall(DD r, DD* sine, DD* cosine) {
  const DD* inverse = InverseFactorials().inverse;
  const DD z = Mul(r, r);
  DD s = {0.0, 0.0}, c = {0.0, 0.0};
  for (int n = kTerms - 1; n >= 0; --n) {
    const DD term = (n / 2) % 2 ? Negate(inverse[n]) : inverse[n];
    if (n % 2) {
      s = Add(Mul(s, z), term);
    } else {
      c = Add(Mul(c, z), term);
    }
  }
  *sine = Mul(s, r);
  *cosine = c;
}

// ---- unsigned integers of 256 bits, four 64-bit words, least first.

struct U256 {
  uint64_t w[4];
};

U256 ShiftLeft(U256 a, int bits) {
  U256 r{};
  const int words = bits / 64, rest = bits % 64;
  for (int i = 3; i >= words; --i) {
    uint64_t v = a.w[i - words] << rest;
    if (rest && i - words - 1 >= 0) v |= a.w[i - words - 1] >> (64 - rest);
    r.w[i] = v;
  }
  return r;
}

bool NotBelow(const U256& a, const U256& b) {
  for (int i = 3; i >= 0; --i) {
    if (a.w[i] != b.w[i]) return a.w[i] > b.w[i];
  }
  return true;
}

U256 Subtract(U256 a, const U256& b) {
  uint64_t borrow = 0;
  for (int i = 0; i < 4; ++i) {
    const uint64_t d = a.w[i] - b.w[i] - borrow;
    borrow = (a.w[i] < b.w[i]) || (a.w[i] - b.w[i] < borrow);
    a.w[i] = d;
  }
  return a;
}

// The bits [from, from + count) of a, count <= 53, as an exact double.
double Bits(const U256& a, int from, int count) {
  uint64_t v = 0;
  for (int bit = count - 1; bit >= 0; --bit) {
    const int at = from + bit;
    v = (v << 1) | ((a.w[at / 64] >> (at % 64)) & 1);
  }
  return double(v);
}

// ---- the reductions.

// pi rounded to 66 significant bits, as an integer: pi66 = kPi66 * 2^-64.
constexpr uint64_t kPi66High = 0x3;
constexpr uint64_t kPi66Low = 0x243F6A8885A308D3;
// 2 pi as FLDPI gives it and FADD doubles it: kTwoPi64 * 2^-61.
constexpr uint64_t kTwoPi64 = 0xC90FDAA22168C235;

// The scale of the fixed-point reduction: x = T * 2^-kScale exactly.
constexpr int kScale = 119;

// An x87 register's value: (-1)^negative * m * 2^e.
struct Extended {
  bool negative;
  uint64_t m;
  int e;
};

// x REM 2 pi64 for |x| >= 2^63, exact: the value FPREM1 leaves.
Extended RemainderTwoPi(double x) {
  int exponent = 0;
  const double fraction = std::frexp(std::fabs(x), &exponent);
  const uint64_t m = uint64_t(std::ldexp(fraction, 53));  // x = m * 2^(exponent - 53)
  // (m * 2^(exponent - 53 + 61)) mod kTwoPi64, by doubling and adding.
  auto doubled = [](uint64_t v) {
    const uint64_t twice = v << 1;
    return ((v >> 63) || twice >= kTwoPi64) ? twice - kTwoPi64 : twice;
  };
  uint64_t power = 1;
  for (int i = 0; i < exponent - 53 + 61; ++i) power = doubled(power);
  uint64_t remainder = 0;
  for (int bit = 52; bit >= 0; --bit) {
    remainder = doubled(remainder);
    if ((m >> bit) & 1) {
      const uint64_t sum = remainder + power;
      remainder = (sum < remainder || sum >= kTwoPi64) ? sum - kTwoPi64 : sum;
    }
  }
  // The nearest quotient (kTwoPi64 is odd: no tie).
  const bool upper = remainder > (kTwoPi64 >> 1);
  return {(x < 0) != upper, upper ? kTwoPi64 - remainder : remainder, -61};
}

// Reduces |x| < 2^63 by pi66 / 2: the quadrant and the reduced value.
void ReduceQuarterPi(const Extended& x, int* quadrant, DD* reduced) {
  // Below 1/2 no reduction is needed, and the value may lie beyond the
  // fixed-point range: split m exactly into two doubles.
  const int topBit = x.m ? 63 - __builtin_clzll(x.m) : -kScale;
  if (topBit + x.e < -1) {
    const double high = double(x.m & ~uint64_t(0x7FF)), low = double(x.m & 0x7FF);
    DD r = QuickTwoSum(std::ldexp(high, x.e), std::ldexp(low, x.e));
    *quadrant = 0;
    *reduced = x.negative ? Negate(r) : r;
    return;
  }
  U256 t{};
  t.w[0] = x.m;
  t = ShiftLeft(t, x.e + kScale);
  U256 quarter{};  // pi66 / 2 * 2^kScale = kPi66 * 2^(kScale - 65)
  quarter.w[0] = kPi66Low;
  quarter.w[1] = kPi66High;
  quarter = ShiftLeft(quarter, kScale - 65);
  uint64_t k = 0;
  for (int bit = 63; bit >= 0; --bit) {
    const U256 step = ShiftLeft(quarter, bit);
    if (NotBelow(t, step)) {
      t = Subtract(t, step);
      k |= uint64_t(1) << bit;
    }
  }
  bool negative = false;
  if (NotBelow(ShiftLeft(t, 1), quarter)) {  // the nearest quotient
    t = Subtract(quarter, t);
    negative = true;
    ++k;
  }
  // t < 2^119: three exact pieces of 53 bits and less.
  const DD high =
      TwoSum(std::ldexp(Bits(t, 106, 13), 106 - kScale), std::ldexp(Bits(t, 53, 53), 53 - kScale));
  DD r = Add(high, {std::ldexp(Bits(t, 0, 53), -kScale), 0.0});
  if (negative) r = Negate(r);
  if (x.negative) {
    r = Negate(r);
    k = 0 - k;
  }
  *quadrant = int(k & 3);
  *reduced = r;
}

// A double-double rounded to a 64-bit significand, then to a double.
double RoundTwice(DD v) {
  // Far below 2^-900 the low part is nothing to a 64-bit significand.
  if (std::fabs(v.hi) < 0x1p-900) return v.hi;
  int exponent = std::ilogb(v.hi);
  const bool powerOfTwo = std::fabs(v.hi) == std::ldexp(1.0, exponent);
  if (powerOfTwo && v.lo != 0.0 && (v.lo < 0) != (v.hi < 0)) --exponent;
  const double unit = std::ldexp(1.0, exponent - 63);
  return v.hi + std::nearbyint(v.lo / unit) * unit;
}

void SinCosExtended(const Extended& x, double* sine, double* cosine) {
  int quadrant = 0;
  DD r{};
  ReduceQuarterPi(x, &quadrant, &r);
  DD s{}, c{};
  SinCosSmall(r, &s, &c);
  switch (quadrant) {
    case 0: *sine = RoundTwice(s), *cosine = RoundTwice(c); break;
    case 1: *sine = RoundTwice(c), *cosine = RoundTwice(Negate(s)); break;
    case 2: *sine = RoundTwice(Negate(s)), *cosine = RoundTwice(Negate(c)); break;
    default: *sine = RoundTwice(Negate(c)), *cosine = RoundTwice(s); break;
  }
}

}  // namespace

void X87SinCos(double t, double* sine, double* cosine) {
  if (std::isnan(t)) {
    *sine = *cosine = t;
    return;
  }
  if (std::isinf(t)) {
    // The x87 unit's default NaN: negative, quiet.
    *sine = *cosine = -std::numeric_limits<double>::quiet_NaN();
    return;
  }
  if (std::fabs(t) >= 9223372036854775808.0) {  // 2^63
    SinCosExtended(RemainderTwoPi(t), sine, cosine);
    return;
  }
  if (t == 0.0) {
    *sine = t;
    *cosine = 1.0;
    return;
  }
  if (std::fabs(t) < 0.5) {  // no reduction needed
    DD s{}, c{};
    SinCosSmall({t, 0.0}, &s, &c);
    *sine = RoundTwice(s);
    *cosine = RoundTwice(c);
    return;
  }
  int exponent = 0;
  const double fraction = std::frexp(std::fabs(t), &exponent);
  const Extended x = {t < 0, uint64_t(std::ldexp(fraction, 53)), exponent - 53};
  SinCosExtended(x, sine, cosine);
}
