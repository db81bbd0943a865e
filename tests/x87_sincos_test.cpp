// The explorer module's sine and cosine (X87SinCos) against the x86
// processor's own fsincos, run as mingw's sincos runs it (the DLL's sine and
// cosine), under the control word the DLL pins: whole degrees and multiples
// of 90 degrees bit for bit, and millions of other angles, near and far,
// with at most 1 in 100,000 a bit apart (measured here: about 6 in a
// million).  Only where the processor is x86.
#include "x87_sincos.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

namespace {

#if defined(__i386__) || defined(__x86_64__)

// mingw's sincos: fsincos, and beyond its range the remainder by fldpi
// doubled (fprem1 until done) and fsincos again; under control word 0x037F.
void ProcessorSinCos(double t, double* sine, double* cosine) {
  uint16_t caller;
  const uint16_t fixed = 0x037F;
  __asm__ __volatile__("fnstcw %0" : "=m"(caller));
  __asm__ __volatile__("fldcw %0" : : "m"(fixed));
  __asm__ __volatile__(
      "fldl %2\n\t"
      "fsincos\n\t"
      "fnstsw %%ax\n\t"
      "testl $0x400, %%eax\n\t"
      "je 2f\n\t"
      "fldpi\n\t"
      "fadd %%st(0), %%st\n\t"
      "fxch %%st(1)\n"
      "1:\n\t"
      "fprem1\n\t"
      "fnstsw %%ax\n\t"
      "testl $0x400, %%eax\n\t"
      "jne 1b\n\t"
      "fstp %%st(1)\n\t"
      "fsincos\n"
      "2:\n\t"
      "fstpl %1\n\t"
      "fstpl %0"
      : "=m"(*sine), "=m"(*cosine)
      : "m"(t)
      : "eax", "st", "st(1)", "st(2)", "memory");
  __asm__ __volatile__("fldcw %0" : : "m"(caller));
}

uint64_t Bits(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// How many of the values differ from the processor's in a bit of the sine
// or the cosine; the first few in `examples`.
template <typename Next>
long Differing(long count, Next next, std::string* examples) {
  long differing = 0;
  for (long i = 0; i < count; ++i) {
    const double t = next();
    double ps, pc, ms, mc;
    ProcessorSinCos(t, &ps, &pc);
    X87SinCos(t, &ms, &mc);
    if (Bits(ps) != Bits(ms) || Bits(pc) != Bits(mc)) {
      if (++differing <= 3) {
        char line[160];
        std::snprintf(line, sizeof line, "  t %a: processor %a %a, model %a %a\n", t, ps, pc, ms,
                      mc);
        *examples += line;
      }
    }
  }
  return differing;
}

double Radians(double degrees) { return (degrees * 3.141592654) / 180.0; }

TEST(X87SinCos, EveryWholeDegreeAndMultipleOf90IsTheProcessors) {
  std::string examples;
  long degree = -360;
  EXPECT_EQ(Differing(
                721, [&] { return Radians(double(degree++)); }, &examples),
            0)
      << examples;
  long quarter = -200000;
  EXPECT_EQ(Differing(
                400001, [&] { return Radians(90.0 * double(quarter++)); }, &examples),
            0)
      << examples;
}

TEST(X87SinCos, SpecialValues) {
  const double values[] = {0.0,
                           -0.0,
                           0x1p-1074,
                           -0x1p-1022,
                           0x1p-34,
                           0x1p-33,
                           0.25,
                           0.7853981633974483,
                           1.5707963267948966,
                           3.141592653589793,
                           0x1p62,
                           0x1.fffffffffffffp62,
                           0x1p63,
                           -0x1p63,
                           0x1p100,
                           1.7976931348623157e308};
  for (double t : values) {
    double ps, pc, ms, mc;
    ProcessorSinCos(t, &ps, &pc);
    X87SinCos(t, &ms, &mc);
    EXPECT_EQ(Bits(ms), Bits(ps)) << "sine of " << t;
    EXPECT_EQ(Bits(mc), Bits(pc)) << "cosine of " << t;
  }
  double s, c;
  X87SinCos(INFINITY, &s, &c);
  EXPECT_TRUE(std::isnan(s) && std::isnan(c));
  X87SinCos(NAN, &s, &c);
  EXPECT_TRUE(std::isnan(s) && std::isnan(c));
}

TEST(X87SinCos, MillionsOfAnglesNearAndFarAgreeButForAFew) {
  std::mt19937_64 random(20261224);
  struct Range {
    const char* name;
    double degrees;  // 0: any finite double as radians
  };
  const Range ranges[] = {{"within 360 degrees", 360.0},
                          {"within 10^7 degrees", 1e7},
                          {"within 10^15 degrees", 1e15},
                          {"any double as radians", 0.0}};
  const long kCount = 500000;
  for (const Range& range : ranges) {
    std::uniform_real_distribution<double> uniform(-range.degrees, range.degrees);
    std::string examples;
    const long differing = Differing(
        kCount,
        [&] {
          if (range.degrees != 0.0) return Radians(uniform(random));
          for (;;) {
            const uint64_t bits = random();
            double t;
            std::memcpy(&t, &bits, sizeof t);
            if (std::isfinite(t)) return t;
          }
        },
        &examples);
    std::printf("%s: %ld of %ld a bit apart\n%s", range.name, differing, kCount, examples.c_str());
    EXPECT_LE(differing * 100000, kCount) << range.name << "\n" << examples;
  }
}

#else

TEST(X87SinCos, NeedsAnX86Processor) { GTEST_SKIP() << "no fsincos on this processor"; }

#endif

}  // namespace
