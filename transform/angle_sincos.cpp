// AngleSinCos: the sine and cosine that every rotation call works with, in a
// file of its own so that the plain loop (rotate.cpp) and the fast one
// (rotate_fast.cpp) both call it and neither calls the other.
#include <cmath>

#include "fp_model.h"
#include "rotate.h"

namespace {

// Ten significant digits, slightly more than pi: a turn by 90 degrees is a
// hair more than a quarter turn, and the truncating blend shows it (a 110
// next to the turn's centre line comes out as 109).  Not M_PI.
constexpr double kRotationPi = 3.141592654;

// The x87 control word the library's sine and cosine run under.
constexpr uint16_t kSinCosControlWord = 0x037F;

PT_FP_WORK void AngleSinCosWork(double angle, double* sine, double* cosine) {
  double t = (angle * kRotationPi) / 180.0;
#if defined(__i386__)
  // The library's sine and cosine are x87 code here: the rounding control
  // of the caller's control word changes their last bit, and for very large
  // angles the precision control does too (the range reduction adds 2 pi in
  // x87 arithmetic).  Run them under a fixed word and give the caller back
  // its whole x87 environment, status flags included, so that a flag raised
  // here never surfaces as a pending exception under the caller's masks.
  struct X87Environment {
    uint32_t words[7];
  } callerEnvironment;
  const uint16_t fixedControlWord = kSinCosControlWord;
  __asm__ __volatile__("fnstenv %0" : "=m"(callerEnvironment) : : "memory");
  __asm__ __volatile__("fldcw %0" : : "m"(fixedControlWord) : "memory");
  // t is declared changed here, so neither call is started before the
  // fixed control word is in place.
  __asm__ __volatile__("" : "+m"(t) : : "memory");
  *sine = std::sin(t);
  *cosine = std::cos(t);
  __asm__ __volatile__("fldenv %0"
                       :
                       : "m"(callerEnvironment)
                       : "memory", "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)",
                         "st(7)");
#else
  (void)kSinCosControlWord;
  *sine = std::sin(t);
  *cosine = std::cos(t);
#endif
}

}  // namespace

PT_FP_WORK void AngleSinCos(double angle, double* sine, double* cosine) {
  FpRunPinned(AngleSinCosWork, angle, sine, cosine);
}
