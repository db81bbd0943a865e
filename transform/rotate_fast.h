// The parts of the fast rotation that its files share: the records every
// row of a call uses, the one per-pixel step (RotateAnyPixel), the formulas
// of a pixel written once for every lane width, the one edge
// classification, and the kernels of each instruction set (rotate_sse2.cpp,
// rotate_avx2.cpp).  Internal to transform/: not part of the rotation's
// interface.
//
// The formulas are templates over the lane type: double for the one pixel
// of RotateAnyPixel, RotateDoubles2 for two SSE2 lanes, RotateDoubles4 for
// four AVX2 lanes (the register types __m128d and __m256d without their
// aliasing attribute, which a template argument cannot carry), in the
// compiler's generic vector arithmetic and always inlined: inside an AVX2
// function they become AVX2 code, inside any other SSE2 code, and no copy
// of them is ever compiled for AVX2 alone.  The AVX2 kernels carry their
// instruction set on each function (target attributes), never on a whole
// file, for the same reason: a helper they share with the SSE2 code,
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

#define PT_ROTATE_LANES __attribute__((always_inline)) inline

// The limits of the edge classification for one source size (see
// RotateEdgeBlended), as doubles or in every lane.
template <typename V>
struct RotateEdgeLimits {
  V splitLow, splitHigh;  // the split's range, open on both sides
  V uInnerLow, uInnerHigh, vInnerLow, vInnerHigh;
  V uLineLow[2], uLineHigh[2], vLineLow[2], vLineHigh[2];
};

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
  // The edge classification's limits for srcW x srcH (RotateEdgeLimitsSet).
  RotateEdgeLimits<double> edge;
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

// Every lane of a register of doubles set to x (for one double, x itself).
template <typename V>
PT_ROTATE_LANES void RotateBroadcast(double x, V* lanes) {
  *lanes = V{} + x;
}
PT_ROTATE_LANES void RotateBroadcast(double x, double* lane) { *lane = x; }

// The positions, operation by operation: dp = p - cp, u = dp cos - ru,
// v = dp sin + rv (products first, then the sums).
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

// The bilinear weights: gu = 1 - fu, gv = 1 - fv, then w00 = gu gv,
// w10 = fu gv, w01 = gu fv, w11 = fu fv.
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

// One channel's blend of the four neighbours' samples, summed in this
// order: N10 w10 + N00 w00 + N01 w01 + N11 w11 (not yet truncated).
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

// The edge classification, the one test of which pixels are blended, for
// one pixel (RotateAnyPixel) and for the lanes of the edge runs alike.  With
// m = trunc(u) - 2 and n = trunc(v) - 2, a pixel is blended when its split
// succeeds (u and v inside the 32-bit range) and m is -1 or srcW - 1, or n
// is -1 or srcH - 1, or 0 <= m < srcW - 1 and 0 <= n < srcH - 1.  Each of
// these is an exact comparison of the very doubles u and v with limits:
// trunc(x) = c holds for x in [c, c + 1) when c >= 1, in (-1, 1) when
// c = 0 and in (c - 1, c] when c < 0, written as [low, high) with the
// double just above an open lower end or a closed upper one; 2 <= trunc(x)
// < size + 1 holds for x in [2, size + 1).  So the limits hold for every
// size, negative ones included.  Every comparison is false for a position
// that is not a number, as the split is.
void RotateEdgeLimitsSet(int32_t srcW, int32_t srcH, RotateEdgeLimits<double>* k);

template <typename V>
PT_ROTATE_LANES void RotateEdgeLimitsFor(const RotateGeometry& g, RotateEdgeLimits<V>* k) {
  const RotateEdgeLimits<double>& e = g.edge;
  RotateBroadcast(e.splitLow, &k->splitLow);
  RotateBroadcast(e.splitHigh, &k->splitHigh);
  RotateBroadcast(e.uInnerLow, &k->uInnerLow);
  RotateBroadcast(e.uInnerHigh, &k->uInnerHigh);
  RotateBroadcast(e.vInnerLow, &k->vInnerLow);
  RotateBroadcast(e.vInnerHigh, &k->vInnerHigh);
  for (int i = 0; i < 2; ++i) {
    RotateBroadcast(e.uLineLow[i], &k->uLineLow[i]);
    RotateBroadcast(e.uLineHigh[i], &k->uLineHigh[i]);
    RotateBroadcast(e.vLineLow[i], &k->vLineLow[i]);
    RotateBroadcast(e.vLineHigh[i], &k->vLineHigh[i]);
  }
}

// True (for one double) or all bits set (in lanes) where the pixel is
// blended; false or no bit set elsewhere.
template <typename V, typename Mask>
PT_ROTATE_LANES void RotateEdgeBlended(const RotateEdgeLimits<V>& k, const V& u, const V& v,
                                       Mask* blended) {
  const auto splits = (u > k.splitLow) & (u < k.splitHigh) & (v > k.splitLow) & (v < k.splitHigh);
  const auto inner =
      (u >= k.uInnerLow) & (u < k.uInnerHigh) & (v >= k.vInnerLow) & (v < k.vInnerHigh);
  const auto uLine =
      ((u >= k.uLineLow[0]) & (u < k.uLineHigh[0])) | ((u >= k.uLineLow[1]) & (u < k.uLineHigh[1]));
  const auto vLine =
      ((v >= k.vLineLow[0]) & (v < k.vLineHigh[0])) | ((v >= k.vLineLow[1]) & (v < k.vLineHigh[1]));
  *blended = (Mask)(splits & (inner | uLine | vLine));
}

// Whether a call walks its destination in the tiles of RotateTileShape
// rather than in whole rows: the walk RotateForceWalk forced, else tiles
// where the source lines one destination row crosses (|sin| x dpW of them,
// at most srcH) hold more bytes than the caches keep between rows.
bool RotateWalkTiled(double sinT, int32_t dpW, int32_t srcH, uint32_t sourceStride);

// The per-pixel step: pixel p of a row at any position, border blends and
// the background included.  Writes the pixel's three bytes at `out`.
void RotateAnyPixel(const RotateGeometry& g, RotateRow row, int32_t p, uint8_t* out);

#if PT_ROTATE_X86

typedef double RotateDoubles2 __attribute__((vector_size(16)));
typedef double RotateDoubles4 __attribute__((vector_size(32)));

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
// an edge run any pixels.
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

#undef PT_ROTATE_LANES

#endif
