// The x87's fsincos in doubles (x87_sincos.h).  Every step is exact or a
// double-double operation whose error lies far below the 64-bit rounding.
#include "x87_sincos.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "fp_model.h"

namespace {

// ------------------------------------------------------------ double-double

// hi + lo, |lo| at most half an ulp of hi.
struct Double2 {
  double hi, lo;
};

Double2 TwoSum(double a, double b) {
  const double s = a + b;
  const double bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}

Double2 QuickTwoSum(double a, double b) {
  const double s = a + b;
  return {s, b - (s - a)};
}

// a as two halves of 26 bits or fewer each.
void Split(double a, double* high, double* low) {
  const double t = 134217729.0 * a;  // 2^27 + 1
  *high = t - (t - a);
  *low = a - *high;
}

Double2 TwoProduct(double a, double b) {
  const double p = a * b;
  double ah, al, bh, bl;
  Split(a, &ah, &al);
  Split(b, &bh, &bl);
  return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

Double2 Add(Double2 a, Double2 b) {
  Double2 s = TwoSum(a.hi, b.hi);
  const Double2 t = TwoSum(a.lo, b.lo);
  s = QuickTwoSum(s.hi, s.lo + t.hi);
  return QuickTwoSum(s.hi, s.lo + t.lo);
}

Double2 Multiply(Double2 a, Double2 b) {
  Double2 p = TwoProduct(a.hi, b.hi);
  return QuickTwoSum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

// a / b for a small whole number b.
Double2 DivideSmall(Double2 a, double b) {
  const double q1 = a.hi / b;
  const Double2 p = TwoProduct(q1, b);
  const Double2 r = TwoSum(a.hi, -p.hi);
  const double q2 = (r.hi + (r.lo + (a.lo - p.lo))) / b;
  return QuickTwoSum(q1, q2);
}

Double2 Negate(Double2 a) { return {-a.hi, -a.lo}; }

// sin x and cos x for |x| at most pi/4, by their series: the last term
// taken is below 2^-130 of the first.
void SeriesSinCos(Double2 x, Double2* sine, Double2* cosine) {
  const Double2 x2 = Multiply(x, x);
  Double2 term = x, sum = x;
  for (int n = 2; std::fabs(term.hi) > 1e-40 * std::fabs(x.hi); n += 2) {
    term = Negate(DivideSmall(Multiply(term, x2), double(n) * double(n + 1)));
    sum = Add(sum, term);
  }
  *sine = sum;
  term = {1.0, 0.0};
  sum = term;
  for (int n = 1; std::fabs(term.hi) > 1e-40; n += 2) {
    term = Negate(DivideSmall(Multiply(term, x2), double(n) * double(n + 1)));
    sum = Add(sum, term);
  }
  *cosine = sum;
}

// v rounded to a 64-bit significand, then to a double, each to nearest
// even.  v.hi is a multiple of the 64-bit ulp, so only v.lo is rounded.
// Where v lies just below a power of two that is v.hi, its 64-bit ulp is
// half the one taken here, but either way the double is v.hi: v is at
// least half-way to the double below.
double RoundExtendedThenDouble(Double2 v) {
  if (v.hi == 0.0) return v.hi;
  int exponent;
  std::frexp(v.hi, &exponent);  // |hi| in [2^(exponent-1), 2^exponent)
  const double ulp = std::ldexp(1.0, exponent - 64);
  return v.hi + std::nearbyint(v.lo / ulp) * ulp;
}

// ------------------------------------------------------------ whole numbers

// A whole number below 2^128: high * 2^64 + low.
struct Wide {
  uint64_t high, low;
};

bool AtLeast(Wide a, Wide b) { return a.high != b.high ? a.high > b.high : a.low >= b.low; }

Wide Minus(Wide a, Wide b) { return {a.high - b.high - (a.low < b.low ? 1 : 0), a.low - b.low}; }

Wide Twice(Wide a) { return {(a.high << 1) | (a.low >> 63), a.low << 1}; }

// The whole number a as a double-double (exact: a has at most 106 bits).
Double2 ToDouble2(Wide a) {
  const Double2 high = {std::ldexp(double(a.high), 64), 0.0};
  const Double2 middle = {std::ldexp(double(a.low >> 32), 32), 0.0};
  const Double2 low = {double(a.low & 0xFFFFFFFFu), 0.0};
  return Add(Add(high, middle), low);
}

// m * 2^shift reduced by the nearest multiple q of an odd y > m: the
// remainder's size (at most y / 2), its sign, and q's low two bits.
struct Remainder {
  Wide size;
  bool negative;
  unsigned quotient;
};

Remainder CentredRemainder(uint64_t m, int shift, Wide y) {
  Wide r = {0, m};
  unsigned q = 0;
  for (int i = 0; i < shift; ++i) {
    r = Twice(r);
    q <<= 1;
    if (AtLeast(r, y)) {
      r = Minus(r, y);
      q |= 1;
    }
  }
  if (AtLeast(Twice(r), y)) return {Minus(y, r), true, (q + 1) & 3};  // y odd: never a tie
  return {r, false, q & 3};
}

// pi rounded to 66 bits, as a whole number: pi/2 = kHalfPi66 * 2^-65.
constexpr Wide kHalfPi66 = {0x3, 0x243F6A8885A308D3u};
// fldpi's pi, 64 bits: 2 pi = kTwoPi64 * 2^-61.
constexpr Wide kTwoPi64 = {0, 0xC90FDAA22168C235u};

// fsincos of x = m * 2^exponent (x at least 0, below 2^63, m up to 64
// bits).
void ReducedSinCos(uint64_t m, int exponent, double* sine, double* cosine) {
  Double2 r;
  unsigned quadrant = 0;
  if (exponent < -65) {
    // x below 1/4: no multiple of pi/2 is taken off.
    const uint64_t high = m >> 11 << 11;
    r = QuickTwoSum(std::ldexp(double(high), exponent), std::ldexp(double(m - high), exponent));
  } else {
    // x * 2^65 is a whole number; so is what remains of it.
    const Remainder reduced = CentredRemainder(m, exponent + 65, kHalfPi66);
    const Double2 size = ToDouble2(reduced.size);
    r = {std::ldexp(size.hi, -65), std::ldexp(size.lo, -65)};
    if (reduced.negative) r = Negate(r);
    quadrant = reduced.quotient;
  }
  Double2 s, c;
  SeriesSinCos(r, &s, &c);
  const Double2 sines[4] = {s, c, Negate(s), Negate(c)};
  const Double2 cosines[4] = {c, Negate(s), Negate(c), s};
  *sine = RoundExtendedThenDouble(sines[quadrant]);
  *cosine = RoundExtendedThenDouble(cosines[quadrant]);
}

}  // namespace

void X87SinCos(double t, double* sine, double* cosine) {
  if (std::isnan(t)) {
    *sine = *cosine = t;
    return;
  }
  if (std::isinf(t)) {
    const uint64_t indefinite = 0xFFF8000000000000u;
    std::memcpy(sine, &indefinite, sizeof indefinite);
    std::memcpy(cosine, &indefinite, sizeof indefinite);
    return;
  }
  const double a = std::fabs(t);
  if (a < 0x1p-33) {
    // t - t^3/6 and 1 - t^2/2 round to t and 1 in 64 bits.
    *sine = t;
    *cosine = 1.0;
    return;
  }
  int exponent;
  const double fraction = std::frexp(a, &exponent);  // a = fraction * 2^exponent
  uint64_t m = uint64_t(std::ldexp(fraction, 53));
  exponent -= 53;
  bool flip = false;
  if (a >= 0x1p63) {
    // Beyond fsincos's range mingw takes the exact remainder by 2 pi
    // (fldpi doubled): a * 2^61 is a whole number, and the remainder, of
    // up to 64 bits, times 2^-61 is the new value.
    const Remainder reduced = CentredRemainder(m, exponent + 61, kTwoPi64);
    m = reduced.size.low;
    exponent = -61;
    flip = reduced.negative;
  }
  double s, c;
  ReducedSinCos(m, exponent, &s, &c);
  *sine = (t < 0) != flip ? -s : s;
  *cosine = c;
}
