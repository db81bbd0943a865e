// The floating-point model the rotation's bytes depend on, checked where
// its arithmetic is compiled: every file that forms rotation positions,
// weights or blends (the plain loop and the fast one alike) includes this.
//
// Doubles must be plain IEEE doubles with no wider intermediate: x87
// extended precision would move positions and sums near a whole number to
// the other side of it, and change those bytes by one.  A fused
// multiply-add rounds once where the plain loop rounds twice, with the same
// effect.  The build adds -ffp-contract=off everywhere (cmake/flags.cmake);
// enabling FMA code at all (-mfma, -march=native) is refused here.
#ifndef PT_FP_MODEL_H
#define PT_FP_MODEL_H

#include <cfloat>

static_assert(FLT_EVAL_METHOD == 0, "double arithmetic must be evaluated in double");
#if defined(__i386__) && !defined(__SSE2_MATH__)
#error "32-bit x86 builds of the rotation need SSE2 doubles (-msse2 -mfpmath=sse)"
#endif
#if defined(__FMA__)
#error "the rotation must be built without fused multiply-add (no -mfma, no -march=native)"
#endif

#endif
