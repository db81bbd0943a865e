// The parts of the fast rotation that its files share: the records every
// row of a call uses, the plain loop's per-pixel step, the lane formulas
// written once for every lane width, and the kernels of each instruction
// set (rotate_sse2.cpp, rotate_avx2.cpp).  Internal to transform/: not
// part of the rotation's interface.
//
// The lane formulas are templates over the lane type (RotateDoubles2 for two
// SSE2 lanes, RotateDoubles4 for four AVX2 lanes: the register types
// __m128d and __m256d without their aliasing attribute, which a template
// argument cannot carry) in the compiler's generic vector arithmetic, always inlined: inside an
// AVX2 function they become AVX2 code, inside any other SSE2 code, and no copy of them is ever
// compiled for AVX2 alone.  The AVX2 kernels carry their instruction set on each function (target
// attributes), never on a whole file, for the same reason: a helper they share with the SSE2 code,
// inlined or not, stays SSE2 code.
#ifndef PT_ROTATE_FAST_H
#define PT_ROTATE_FAST_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fp_model.h"

#if defined(__i386__) || defined(__x86_64__)
#include <immintrin.h>
#define PT_ROTATE_X86 1
#else
#define PT_ROTATE_X86 0
#endif

// What every row of one call shares.
struct RotateGeometry {
  const uint8_t* source;
  int32_t srcW, srcH;
  uint32_t sourceStride;
  double sinT, cosT;
  double cp;
  const uint8_t* background;
  // The background pixel 16 times over, for runs of background pixels.
  uint8_t backgroundRun[48];
  // Offset of the pixel m = -2, n = -2 (outside the source) from the start
  // of the source rows, (srcH + 1) x stride + 3 x (srcW + 1): pixel N00 of a
  // position split into iu, iv begins iv x stride + 3 x iu bytes before it.
  int64_t originOffset;
  // The source offset by which N00 moves, roughly, over kRotatePrefetchPixels
  // pixels of a row (p falling): only ever used as a hint.
  int32_t prefetchStep;
};

// How many pixels ahead of the lanes the source lines are asked for: far
// enough for the memory system to deliver them before they are read.
constexpr double kRotatePrefetchPixels = 48.0;

// The row terms of one destination row.
struct RotateRow {
  double ru, rv;
};

// One pixel by the plain loop's steps: any position, border blends and the
// background included.  Writes the pixel's three bytes at `out`.
void RotateAnyPixel(const RotateGeometry& g, RotateRow row, int32_t p, uint8_t* out);

// The pixels p = first down to first - count + 1 by RotateAnyPixel.
void RotateRunPlain(const RotateGeometry& g, RotateRow row, int32_t first, int32_t count,
                    uint8_t* out);

#if PT_ROTATE_X86

typedef double RotateDoubles2 __attribute__((vector_size(16)));
typedef double RotateDoubles4 __attribute__((vector_size(32)));

#define PT_ROTATE_LANES __attribute__((always_inline)) inline

// Every lane of a register of doubles set to x.
template <typename V>
PT_ROTATE_LANES void RotateBroadcast(double x, V* lanes) {
  *lanes = V{} + x;
}

// The lanes' positions, operation by operation as the plain loop forms
// them: dp = p - cp, u = dp cos - ru, v = dp sin + rv.
template <typename V>
struct RotateLaneTerms {
  V cosT, sinT, ru, rv, cp;
};

template <typename V>
PT_ROTATE_LANES void RotateLaneTermsFor(const RotateGeometry& g, RotateRow row,
                                        RotateLaneTerms<V>* k) {
  RotateBroadcast(g.cosT, &k->cosT);
  RotateBroadcast(g.sinT, &k->sinT);
  RotateBroadcast(row.ru, &k->ru);
  RotateBroadcast(row.rv, &k->rv);
  RotateBroadcast(g.cp, &k->cp);
}

template <typename V>
PT_ROTATE_LANES void RotateLanePositions(const RotateLaneTerms<V>& k, const V& p, V* u, V* v) {
  const V dp = p - k.cp;
  *u = dp * k.cosT - k.ru;
  *v = dp * k.sinT + k.rv;
}

// The bilinear weights of the lanes, operation by operation as the plain
// loop forms them: gu = 1 - fu, gv = 1 - fv, then w00 = gu gv, w10 = fu gv,
// w01 = gu fv, w11 = fu fv.
template <typename V>
struct RotateLaneWeights {
  V w00, w10, w01, w11;
};

template <typename V>
PT_ROTATE_LANES void RotateLaneWeightsFor(const V& fu, const V& fv, RotateLaneWeights<V>* w) {
  const V gu = 1.0 - fu;
  const V gv = 1.0 - fv;
  w->w00 = gu * gv;
  w->w10 = fu * gv;
  w->w01 = gu * fv;
  w->w11 = fu * fv;
}

// One channel's blend of the four neighbours' samples, summed in the plain
// loop's order: N10 w10 + N00 w00 + N01 w01 + N11 w11 (not yet truncated).
// Results go out through pointers, as in every helper here: a vector return
// value would take the ABI of the file, not of the AVX2 caller.
template <typename V>
PT_ROTATE_LANES void RotateLaneBlend(const RotateLaneWeights<V>& w, const V& n00, const V& n10,
                                     const V& n01, const V& n11, V* sum) {
  V total = n10 * w.w10;
  total = total + n00 * w.w00;
  total = total + n01 * w.w01;
  total = total + n11 * w.w11;
  *sum = total;
}

// The edge runs' classification.  With m = trunc(u) - 2 and n = trunc(v) - 2,
// the plain loop blends a pixel whose split succeeds (both parts inside the
// 32-bit range) and for which m is -1 or srcW - 1 (u in [1, 2) or
// [srcW + 1, srcW + 2)), or n is -1 or srcH - 1 (v in [1, 2) or
// [srcH + 1, srcH + 2)), or both m in [-1, srcW - 1] and n in [-1, srcH - 1]
// (u in [1, srcW + 2) and v in [1, srcH + 2)): exact comparisons of the very
// doubles u and v with whole numbers (the limits hold for srcW >= 0 and
// srcH >= 0; other sizes take the plain run).  Every comparison is false
// for a lane that is not a number, as the split is.
template <typename V>
struct RotateEdgeLimits {
  V splitLow, splitHigh, one, two, widthPlus1, widthPlus2, heightPlus1, heightPlus2;
};

template <typename V>
PT_ROTATE_LANES void RotateEdgeLimitsFor(const RotateGeometry& g, RotateEdgeLimits<V>* k) {
  RotateBroadcast(-2147483649.0, &k->splitLow);
  RotateBroadcast(2147483648.0, &k->splitHigh);
  RotateBroadcast(1.0, &k->one);
  RotateBroadcast(2.0, &k->two);
  RotateBroadcast(double(g.srcW) + 1.0, &k->widthPlus1);
  RotateBroadcast(double(g.srcW) + 2.0, &k->widthPlus2);
  RotateBroadcast(double(g.srcH) + 1.0, &k->heightPlus1);
  RotateBroadcast(double(g.srcH) + 2.0, &k->heightPlus2);
}

// All bits set in the lanes the plain loop blends, none in the others.
template <typename V>
PT_ROTATE_LANES void RotateEdgeBlended(const RotateEdgeLimits<V>& k, const V& u, const V& v,
                                       V* blended) {
  const auto splits = (u > k.splitLow) & (u < k.splitHigh) & (v > k.splitLow) & (v < k.splitHigh);
  const auto uNear = (u >= k.one) & (u < k.widthPlus2);
  const auto vNear = (v >= k.one) & (v < k.heightPlus2);
  const auto uLine = uNear & ((u < k.two) | (u >= k.widthPlus1));
  const auto vLine = vNear & ((v < k.two) | (v >= k.heightPlus1));
  *blended = (V)(splits & ((uNear & vNear) | uLine | vLine));
}

#undef PT_ROTATE_LANES

// Asks for the source line at `at` + `step`.  A hint only: nothing is read
// (a prefetch never faults, even outside the source), and the bytes do not
// depend on it; the address is formed as an integer, so no pointer leaves
// the source.  Always inlined: a prefetch has no effect the compiler sees,
// so an out-of-line call to this would count as dead and go.
__attribute__((always_inline)) inline void RotatePrefetch(const uint8_t* at, int32_t step) {
  _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(at) + intptr_t(step)),
               _MM_HINT_T0);
}

// The kernels: `count` pixels from p = first downwards, written from `out`
// on.  A span holds only pixels with 1 <= m < srcW - 1 and 0 <= n < srcH - 1;
// an edge run any pixels, for srcW >= 0 and srcH >= 0.
void RotateSpanSse2(const RotateGeometry& g, RotateRow row, int32_t first, int32_t count,
                    uint8_t* out);
void RotateEdgeRunSse2(const RotateGeometry& g, RotateRow row, int32_t first, int32_t count,
                       uint8_t* out);
// Only where the processor has AVX2.
void RotateSpanAvx2(const RotateGeometry& g, RotateRow row, int32_t first, int32_t count,
                    uint8_t* out);
void RotateEdgeRunAvx2(const RotateGeometry& g, RotateRow row, int32_t first, int32_t count,
                       uint8_t* out);

#endif  // PT_ROTATE_X86

#endif
