// The parts of the fast nearest and bicubic rotations that their files
// share: the cubic weights written once for every lane width, the
// per-pixel steps, and the kernels of each instruction set
// (resample_sse2.cpp, resample_avx2.cpp).  The positions, the call's
// record and the row terms are the rotation's own (rotate_fast.h).
// Internal to transform/: not part of the interface.
#ifndef PT_RESAMPLE_FAST_H
#define PT_RESAMPLE_FAST_H

#include "rotate_fast.h"

#define PT_RESAMPLE_LANES __attribute__((always_inline)) inline

// The two pieces of the cubic kernel (a = -0.5) at a distance x >= 0,
// operation by operation as docs/resampling.md writes them: x^2 = x x,
// x^3 = x^2 x, then the terms summed left to right.
template <typename V>
PT_RESAMPLE_LANES void ResampleCubicInner(const V& x, V* w) {
  const V x2 = x * x;
  const V x3 = x2 * x;
  *w = ((1.5 * x3) - (2.5 * x2)) + 1.0;
}

template <typename V>
PT_RESAMPLE_LANES void ResampleCubicOuter(const V& x, V* w) {
  const V x2 = x * x;
  const V x3 = x2 * x;
  *w = (((-0.5 * x3) + (2.5 * x2)) - (4.0 * x)) + 2.0;
}

// The four weights of one axis for a fraction 0 <= f < 1: taps m - 1, m,
// m + 1, m + 2 at distances 1 + f, f, 1 - f, 2 - f.  The first and last
// distances lie in [1, 2], the middle two in [0, 1]; where a distance is
// exactly 1 or 2 both pieces give exactly 0, so each tap takes one piece
// without a test.
template <typename V>
PT_RESAMPLE_LANES void ResampleCubicWeights(const V& f, V w[4]) {
  ResampleCubicOuter(V(1.0 + f), &w[0]);
  ResampleCubicInner(f, &w[1]);
  ResampleCubicInner(V(1.0 - f), &w[2]);
  ResampleCubicOuter(V(2.0 - f), &w[3]);
}

// The per-pixel steps: pixel p of a row at any position, background
// included.  Each writes the pixel's three bytes at `out`.
void ResampleNearestPixel(const RotateGeometry& g, RotateRow row, int32_t p, uint8_t* out);
void ResampleBicubicPixel(const RotateGeometry& g, RotateRow row, int32_t p, uint8_t* out);

// The offset of the bicubic window's lowest pixel, (m + 2, n + 2), is
// cubicOrigin - iv x stride - 3 iu with cubicOrigin = (srcH - 1) x stride
// + 3 (srcW - 1), the offset of the top-right pixel; the nearest pixel of
// a position rounded to iu', iv' lies at originOffset - iv' x stride -
// 3 iu' (RotateGeometry::originOffset).

#if PT_ROTATE_X86

// The kernels: `count` pixels from p = first downwards, written from `out`
// on.  A nearest span holds only pixels whose nearest pixel has
// 1 <= column < srcW and 0 <= row < srcH (so that a 4-byte read at it stays
// inside its row); a bicubic span only pixels with 1 <= m <= srcW - 4 and
// 1 <= n <= srcH - 3 (all 16 taps inside, and the pixel m + 3 beside them).
void ResampleNearestSpanSse2(const RotateGeometry& g, RotateRow row, int32_t first, int32_t count,
                             uint8_t* out);
void ResampleBicubicSpanSse2(const RotateGeometry& g, int64_t cubicOrigin, RotateRow row,
                             int32_t first, int32_t count, uint8_t* out);
// Only where the processor has AVX2.
void ResampleNearestSpanAvx2(const RotateGeometry& g, RotateRow row, int32_t first, int32_t count,
                             uint8_t* out);
void ResampleBicubicSpanAvx2(const RotateGeometry& g, int64_t cubicOrigin, RotateRow row,
                             int32_t first, int32_t count, uint8_t* out);

#endif  // PT_ROTATE_X86

#undef PT_RESAMPLE_LANES

#endif
