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
//
// The SSE state is the caller's, and a host may leave it at another rounding
// mode or with flush-to-zero: each entry point of the rotation's arithmetic
// (AngleSinCos, RotatePixels, RotatePixelsReference) runs the arithmetic,
// a function of its own marked PT_FP_WORK, through FpRunPinned: MXCSR set
// to kIeeeMxcsr, then the caller's given back, flags included.  The entry
// point is marked PT_FP_WORK too: the compiler
// does not order SSE arithmetic with respect to ldmxcsr, so the arithmetic
// must sit behind a call that it cannot inline, on both sides of the pin.
#ifndef PT_FP_MODEL_H
#define PT_FP_MODEL_H

#include <cfloat>
#include <cstdint>

static_assert(FLT_EVAL_METHOD == 0, "double arithmetic must be evaluated in double");
#if defined(__i386__) && !defined(__SSE2_MATH__)
#error "32-bit x86 builds of the rotation need SSE2 doubles (-msse2 -mfpmath=sse)"
#endif
#if defined(__FMA__)
#error "the rotation must be built without fused multiply-add (no -mfma, no -march=native)"
#endif

// Never inlined into a caller, and (GCC) never analysed across the call, so
// that no arithmetic moves across a change of MXCSR around it.
#if defined(__GNUC__) && !defined(__clang__)
#define PT_FP_WORK __attribute__((noinline, noipa))
#else
#define PT_FP_WORK __attribute__((noinline))
#endif

#if defined(__i386__) || defined(__x86_64__)
#define PT_FP_PIN_SSE 1

// Round to nearest, no flush to zero, no denormals-are-zero, every exception
// masked, no flag raised: IEEE doubles.
constexpr uint32_t kIeeeMxcsr = 0x1F80;

// Sets MXCSR to kIeeeMxcsr and returns the caller's.
inline uint32_t FpPinSse() {
  uint32_t caller;
  const uint32_t fixed = kIeeeMxcsr;
  __asm__ __volatile__("stmxcsr %0" : "=m"(caller) : : "memory");
  __asm__ __volatile__("ldmxcsr %0" : : "m"(fixed) : "memory");
  return caller;
}

// Gives the caller back its MXCSR as FpPinSse found it: the flags this call
// raised are dropped, the caller's own are kept.
inline void FpRestoreSse(uint32_t caller) {
  __asm__ __volatile__("ldmxcsr %0" : : "m"(caller) : "memory");
}

#else
#define PT_FP_PIN_SSE 0  // no MXCSR (wasm32): its doubles always round to nearest
#endif

// Runs work(args...) under kIeeeMxcsr and gives the caller back its MXCSR;
// a plain call where there is no MXCSR.  work is a PT_FP_WORK function, and
// so is the entry point that calls this, so that no arithmetic on either
// side can move across the pin.
template <typename... Params, typename... Args>
inline void FpRunPinned(void (*work)(Params...), Args... args) {
#if PT_FP_PIN_SSE
  const uint32_t callerSse = FpPinSse();
  work(args...);
  FpRestoreSse(callerSse);
#else
  work(args...);
#endif
}

#endif
