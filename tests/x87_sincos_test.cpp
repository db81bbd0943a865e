// The explorer module's model of the DLL's sine and cosine
// (tools/explorer/x87_sincos.h) against the real thing: natively against
// the x87 unit itself, running the instructions of the DLL's runtime
// sincos; in the Win32 build, under Wine, against AngleSinCos, which is
// that runtime.  Whole degrees within ±10 turns agree bit for bit; over
// random angles of every range at most 1 in 10,000 may differ, by one unit
// in the last place (the processor's own last bit is not correctly rounded
// where the exact value lies within a hair of a rounding boundary).
#include "x87_sincos.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "rotate.h"

namespace {

uint64_t Bits(double v) {
  uint64_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

// The sine and cosine of the angle as the DLL gives them.
void DllSinCos(double angle, double* sine, double* cosine) {
#ifdef _WIN32
  AngleSinCos(angle, sine, cosine);
#else
  // mingw-w64's sincos, instruction for instruction, under the control word
  // that AngleSinCos fixes: FSINCOS, and for an argument out of its range
  // FPREM1 by FLDPI doubled until the reduction is complete.
  double t = (angle * 3.141592654) / 180.0;
  const uint16_t fixedControlWord = 0x037F;
  uint16_t callerControlWord = 0;
  __asm__ __volatile__("fnstcw %0\n\tfldcw %1" : "=m"(callerControlWord) : "m"(fixedControlWord));
  __asm__ __volatile__(
      "fldl %2\n\t"
      "fsincos\n\t"
      "fnstsw %%ax\n\t"
      "testl $0x400, %%eax\n\t"
      "je 1f\n\t"
      "fldpi\n\t"
      "fadd %%st(0), %%st\n\t"
      "fxch %%st(1)\n"
      "2:\n\t"
      "fprem1\n\t"
      "fnstsw %%ax\n\t"
      "testl $0x400, %%eax\n\t"
      "jne 2b\n\t"
      "fstp %%st(1)\n\t"
      "fsincos\n"
      "1:\n\t"
      "fxch %%st(1)\n\t"
      "fstpl %0\n\t"
      "fstpl %1\n\t"
      : "=m"(*sine), "=m"(*cosine)
      : "m"(t)
      : "eax", "st", "st(1)", "cc", "memory");
  __asm__ __volatile__("fldcw %0" : : "m"(callerControlWord));
#endif
}

void ModelSinCos(double angle, double* sine, double* cosine) {
  X87SinCos((angle * 3.141592654) / 180.0, sine, cosine);
}

// 0 for the same bits (any NaN equals any NaN), 1 for one unit in the last
// place, 2 for more.
int Distance(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b) ? 0 : 2;
  if (Bits(a) == Bits(b)) return 0;
  if ((a < 0) != (b < 0)) return 2;
  const uint64_t x = Bits(a), y = Bits(b);
  return (x > y ? x - y : y - x) == 1 ? 1 : 2;
}

struct Tally {
  long angles = 0, differing = 0, farApart = 0;
  double firstDiffering = 0.0;
};

void Compare(double angle, Tally* tally) {
  double dllSine = 0, dllCosine = 0, modelSine = 0, modelCosine = 0;
  DllSinCos(angle, &dllSine, &dllCosine);
  ModelSinCos(angle, &modelSine, &modelCosine);
  const int distance = std::max(Distance(dllSine, modelSine), Distance(dllCosine, modelCosine));
  ++tally->angles;
  if (distance > 0 && tally->differing++ == 0) tally->firstDiffering = angle;
  if (distance > 1) ++tally->farApart;
}

TEST(X87SinCos, WholeDegreesAgreeBitForBit) {
  Tally tally;
  for (int degrees = -3600; degrees <= 3600; ++degrees) Compare(degrees, &tally);
  for (int quarter = -1440; quarter <= 1440; ++quarter) Compare(quarter / 4.0, &tally);
  EXPECT_EQ(tally.differing, 0) << "first at " << tally.firstDiffering << " degrees";
}

// Single angles, each bit for bit: both zeros, a tiny and the smallest
// subnormal angle, a few ordinary ones, the angles whose t lies at 2^63 and
// one step either side (the largest operand FSINCOS takes, beyond which the
// reduction runs), huge angles up to nearly the largest double, both
// infinities and NaN.
TEST(X87SinCos, ZerosTinyAnglesTheFsincosLimitHugeAndNonFiniteAgreeBitForBit) {
  const double kLimit = 9223372036854775808.0 * 180.0 / 3.141592654;  // t = 2^63
  const double angles[] = {0.0,
                           -0.0,
                           1e-300,
                           std::numeric_limits<double>::denorm_min(),
                           28.6,  // t just below 1/2
                           45.0,
                           -45.0,
                           kLimit,
                           std::nextafter(kLimit, 0.0),
                           std::nextafter(kLimit, 2 * kLimit),
                           -kLimit,
                           1e300,
                           -1.7e308,
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()};
  for (double angle : angles) {
    Tally tally;
    Compare(angle, &tally);
    EXPECT_EQ(tally.differing, 0) << angle << " degrees";
  }
}

struct Range {
  const char* name;
  double low, high;  // uniform in [low, high); a power of ten when log
  bool log;
};

void PrintTo(const Range& range, std::ostream* out) { *out << range.name; }

class X87SinCosRange : public testing::TestWithParam<Range> {};

TEST_P(X87SinCosRange, AtMostOneIn10000DiffersByOneUnit) {
  const Range& range = GetParam();
  std::mt19937_64 random(20261224);
  std::uniform_real_distribution<double> pick(range.low, range.high);
#ifdef _WIN32
  const long kAngles = 100000;
#else
  const long kAngles = 400000;
#endif
  Tally tally;
  for (long i = 0; i < kAngles; ++i) {
    double angle = pick(random);
    if (range.log) angle = std::pow(10.0, angle) * ((random() & 1) ? -1.0 : 1.0);
    Compare(angle, &tally);
  }
  std::printf("%s: %ld of %ld angles differ (first at %.17g)\n", range.name, tally.differing,
              tally.angles, tally.firstDiffering);
  EXPECT_EQ(tally.farApart, 0);
  EXPECT_LE(tally.differing * 10000, tally.angles);
}

const Range kRanges[] = {
    {"within ±360 degrees", -360.0, 360.0, false},
    {"within ±10^7 degrees", -1e7, 1e7, false},
    {"within ±10^15 degrees", -1e15, 1e15, false},
    {"10^15 to 10^308 degrees", 15.0, 308.0, true},
};

INSTANTIATE_TEST_SUITE_P(Ranges, X87SinCosRange, testing::ValuesIn(kRanges),
                         [](const testing::TestParamInfo<Range>& info) {
                           return std::to_string(info.index);
                         });

}  // namespace
