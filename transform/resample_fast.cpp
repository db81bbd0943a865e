// RotatePixelsWith: the fast loops of the nearest and bicubic rotations,
// giving the very bytes of RotatePixelsWithReference (kind 1 is
// RotatePixels itself).
//
// Each destination row is cut by position into three kinds of run.  Along
// a row u and v are monotone in p (rotate_fast.cpp says why), so for any
// limits the pixels with lower <= u < upper form one run, and likewise for
// v.  With the kind's limits this gives, per row:
//  - the near run: outside it every pixel is the background pixel itself
//    (nearest: the nearest pixel's column or row lies outside the source;
//    bicubic: fu < 0 or fv < 0, or all 16 taps outside), written as such;
//  - inside it the span, where every pixel is a plain source pixel (nearest)
//    or takes all 16 taps from the source (bicubic), run in SSE2 or AVX2
//    lanes without any case test;
//  - the rest of the near run, the pixels along the source's edges, each
//    through the kind's per-pixel step.
// The runs' ends are not estimated and trusted: each is found by bisection
// on the per-pixel step's own positions, from an estimate in real
// arithmetic that narrows the search to a few pixels.
//
// Exactness.  Every lane computes what the per-pixel step computes for its
// pixel, with the same formulas (rotate_fast.h for the positions,
// resample_fast.h for the cubic weights), operation by operation; the
// bicubic lanes hold one pixel's three channels, each summed in the page's
// order.  The destination is walked in whole rows or in the rotation's
// tiles (RotateWalkTiled), with the same bytes either way.
//
// The whole call runs under the fixed MXCSR of fp_model.h.  This file holds
// the per-pixel steps and the walk; the lanes are in resample_sse2.cpp and
// resample_avx2.cpp.
#include "resample.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "resample_fast.h"
#include "rotate.h"

namespace {

// Splits a position into its integer part, truncated toward zero, and the
// fraction x - whole.  False when x is not a number or its integer part does
// not fit 32 bits.
bool ResampleSplit(double x, int32_t* whole, double* fraction) {
  if (!(x > -2147483649.0 && x < 2147483648.0)) return false;
  *whole = static_cast<int32_t>(x);
  *fraction = x - static_cast<double>(*whole);
  return true;
}

void ResamplePosition(const RotateGeometry& g, RotateRow row, int32_t p, double* u, double* v) {
  RotateLaneTerms<double> k;
  RotateLaneTermsFor(g, row, &k);
  RotateLanePositions(k, double(p), u, v);
}

const uint8_t* ResampleSourcePixel(const RotateGeometry& g, int64_t column, int64_t row) {
  return g.source + uint64_t(int64_t(g.srcH) - 1 - row) * g.sourceStride +
         3 * uint64_t(int64_t(g.srcW) - 1 - column);
}

// A bicubic sum held to 0..255, then rounded to the nearest whole number,
// halves up.
uint8_t ResampleCubicByte(double sum) {
  const double held = sum > 0.0 ? (sum < 255.0 ? sum : 255.0) : 0.0;
  const int32_t whole = int32_t(held);
  return uint8_t(whole + (held - double(whole) >= 0.5 ? 1 : 0));
}

}  // namespace

void ResampleNearestPixel(const RotateGeometry& g, RotateRow row, int32_t p, uint8_t* out) {
  double u, v, fu, fv;
  int32_t iu, iv;
  ResamplePosition(g, row, p, &u, &v);
  if (ResampleSplit(u, &iu, &fu) && ResampleSplit(v, &iv, &fv)) {
    const int64_t column = int64_t(iu) - 2 + (fu >= 0.5 ? 1 : 0);
    const int64_t line = int64_t(iv) - 2 + (fv >= 0.5 ? 1 : 0);
    if (column >= 0 && column < g.srcW && line >= 0 && line < g.srcH) {
      std::memcpy(out, ResampleSourcePixel(g, column, line), 3);
      return;
    }
  }
  std::memcpy(out, g.background, 3);
}

void ResampleBicubicPixel(const RotateGeometry& g, RotateRow row, int32_t p, uint8_t* out) {
  double u, v, fu, fv;
  int32_t iu, iv;
  ResamplePosition(g, row, p, &u, &v);
  if (!ResampleSplit(u, &iu, &fu) || !ResampleSplit(v, &iv, &fv) || fu < 0.0 || fv < 0.0) {
    std::memcpy(out, g.background, 3);
    return;
  }
  const int64_t m = int64_t(iu) - 2, n = int64_t(iv) - 2;
  if (g.srcW < 1 || g.srcH < 1 || m + 2 < 0 || m - 1 >= g.srcW || n + 2 < 0 || n - 1 >= g.srcH) {
    std::memcpy(out, g.background, 3);
    return;
  }
  double wu[4], wv[4];
  ResampleCubicWeights(fu, wu);
  ResampleCubicWeights(fv, wv);
  double rowSums[4][3];
  for (int j = 0; j < 4; ++j) {
    const int64_t line = n - 1 + j;
    const bool lineInside = line >= 0 && line < g.srcH;
    for (int i = 0; i < 4; ++i) {
      const int64_t column = m - 1 + i;
      const uint8_t* tap = lineInside && column >= 0 && column < g.srcW
                               ? ResampleSourcePixel(g, column, line)
                               : g.background;
      for (int c = 0; c < 3; ++c) {
        const double product = double(tap[c]) * wu[i];
        rowSums[j][c] = i == 0 ? product : rowSums[j][c] + product;
      }
    }
  }
  for (int c = 0; c < 3; ++c) {
    double total = rowSums[0][c] * wv[0];
    total = total + rowSums[1][c] * wv[1];
    total = total + rowSums[2][c] * wv[2];
    total = total + rowSums[3][c] * wv[3];
    out[c] = ResampleCubicByte(total);
  }
}

namespace {

// The limits of a kind's runs on one axis: the near run [nearLow,
// nearHigh), the span [spanLow, spanHigh), as positions u (or v).
struct ResampleAxisLimits {
  double nearLow, nearHigh, spanLow, spanHigh;
};

// Nearest: the nearest pixel's column trunc(u) - 2 + (fu >= 0.5) lies in
// [0, srcW) exactly for u in [1.5, srcW + 1.5), and in [1, srcW) for u in
// [2.5, srcW + 1.5).  Bicubic: fu >= 0 and some tap of m - 1 .. m + 2 in
// [0, srcW) exactly for u in [0, srcW + 3); all four taps inside, and the
// pixel m + 3 beside them (so that the lanes' 4-byte reads of the taps from
// the byte before each stay inside the row), for u in [3, srcW - 1).  The
// same for v with srcH, but that the spans need no margin in rows.
ResampleAxisLimits ResampleLimits(int32_t kind, int32_t size, bool isV) {
  const double s = double(size);
  if (kind == kResampleNearest) return {1.5, s + 1.5, isV ? 1.5 : 2.5, s + 1.5};
  return {0.0, s + 3.0, 3.0, isV ? s : s - 1.0};
}

// The smallest p in [low, high] for which `holds` is true, or high + 1;
// `holds` is false up to some p and true from there on.  `guess`, where it
// is finite, is where the change is expected: it only narrows the search.
template <typename Holds>
int32_t ResampleFirstHolding(const Holds& holds, int32_t low, int32_t high, double guess) {
  int32_t below = low - 1, above = high + 1;  // false at below, true at above
  if (guess > double(low) - 8.0 && guess < double(high) + 8.0) {
    const int32_t around = int32_t(guess);
    for (int32_t probe : {around - 2, around + 3}) {
      if (probe <= below || probe >= above) continue;
      if (holds(probe)) {
        above = probe;
      } else {
        below = probe;
      }
    }
  }
  while (above - below > 1) {
    const int32_t middle = below + (above - below) / 2;
    if (holds(middle)) {
      above = middle;
    } else {
      below = middle;
    }
  }
  return above;
}

// The pixels p of [0, high] whose position on one axis lies in [lower,
// upper): *from down to *to, none when *from < *to.
void ResampleAxisRun(const RotateGeometry& g, RotateRow row, bool isV, double lower, double upper,
                     int32_t high, int32_t* from, int32_t* to) {
  const auto at = [&](int32_t p) {
    double u, v;
    ResamplePosition(g, row, p, &u, &v);
    return isV ? v : u;
  };
  const double slope = isV ? g.sinT : g.cosT;
  const double offset = isV ? row.rv : -row.ru;
  const auto guess = [&](double x) { return g.cp + (x - offset) / slope; };
  if (slope > 0.0) {
    *to = ResampleFirstHolding([&](int32_t p) { return at(p) >= lower; }, 0, high, guess(lower));
    *from =
        ResampleFirstHolding([&](int32_t p) { return at(p) >= upper; }, 0, high, guess(upper)) - 1;
  } else if (slope < 0.0) {
    *to = ResampleFirstHolding([&](int32_t p) { return at(p) < upper; }, 0, high, guess(upper));
    *from =
        ResampleFirstHolding([&](int32_t p) { return at(p) < lower; }, 0, high, guess(lower)) - 1;
  } else {  // the same position all along the row, or none that is a number
    const double x = at(0);
    const bool inside = x >= lower && x < upper;
    *from = inside ? high : -1;
    *to = 0;
  }
}

// One row's terms and runs, as p from `first` down to `last` (empty when
// first < last).
struct ResampleRowRuns {
  RotateRow row;
  int32_t nearFirst, nearLast, spanFirst, spanLast;
};

void ResampleRowRunsFor(const RotateGeometry& g, const ResampleAxisLimits& uLimits,
                        const ResampleAxisLimits& vLimits, bool spans, int32_t dpW,
                        ResampleRowRuns* r) {
  r->nearFirst = -1;
  r->nearLast = 0;
  r->spanFirst = -1;
  r->spanLast = 0;
  if (g.srcW < 1 || g.srcH < 1) return;
  const int32_t high = dpW - 1;
  int32_t uFrom, uTo, vFrom, vTo;
  ResampleAxisRun(g, r->row, false, uLimits.nearLow, uLimits.nearHigh, high, &uFrom, &uTo);
  ResampleAxisRun(g, r->row, true, vLimits.nearLow, vLimits.nearHigh, high, &vFrom, &vTo);
  r->nearFirst = uFrom < vFrom ? uFrom : vFrom;
  r->nearLast = uTo > vTo ? uTo : vTo;
  if (!spans || r->nearFirst < r->nearLast) return;
  ResampleAxisRun(g, r->row, false, uLimits.spanLow, uLimits.spanHigh, high, &uFrom, &uTo);
  ResampleAxisRun(g, r->row, true, vLimits.spanLow, vLimits.spanHigh, high, &vFrom, &vTo);
  r->spanFirst = uFrom < vFrom ? uFrom : vFrom;
  r->spanLast = uTo > vTo ? uTo : vTo;
}

// What one call shares beyond the rotation's record.
struct ResampleCall {
  RotateGeometry g;
  int32_t kind;
  int level;
  int64_t cubicOrigin;
  int32_t dpW;
};

void ResampleFillBackground(const RotateGeometry& g, int32_t count, uint8_t* out) {
  for (; count >= 16; count -= 16, out += 48) std::memcpy(out, g.backgroundRun, 48);
  std::memcpy(out, g.backgroundRun, 3 * size_t(count));
}

void ResampleEdgePixels(const ResampleCall& c, RotateRow row, int32_t first, int32_t count,
                        uint8_t* out) {
  const auto step = c.kind == kResampleNearest ? ResampleNearestPixel : ResampleBicubicPixel;
  for (int32_t i = 0; i < count; ++i, out += 3) step(c.g, row, first - i, out);
}

void ResampleSpan(const ResampleCall& c, RotateRow row, int32_t first, int32_t count,
                  uint8_t* out) {
#if PT_ROTATE_X86
  if (c.level >= kLevelAvx2) {
    if (c.kind == kResampleNearest) return ResampleNearestSpanAvx2(c.g, row, first, count, out);
    return ResampleBicubicSpanAvx2(c.g, c.cubicOrigin, row, first, count, out);
  }
  if (c.level >= kLevelSse2) {
    if (c.kind == kResampleNearest) return ResampleNearestSpanSse2(c.g, row, first, count, out);
    return ResampleBicubicSpanSse2(c.g, c.cubicOrigin, row, first, count, out);
  }
#endif
  ResampleEdgePixels(c, row, first, count, out);
}

// Pixels p = high down to low of one row, from `rowOut` (the row's first
// byte) on: background outside the near run, the span in lanes, the rest
// of the near run pixel by pixel.
void ResampleRowPiece(const ResampleCall& c, const ResampleRowRuns& r, int32_t high, int32_t low,
                      uint8_t* rowOut) {
  int32_t p = high;
  const auto out = [&](int32_t at) { return rowOut + 3 * size_t(c.dpW - 1 - at); };
  // Writes pixels p down to the larger of `end` and low, by `write`.
  const auto through = [&](int32_t end, auto write) {
    const int32_t stop = end > low ? end : low;
    if (p < stop) return;
    write(p, p - stop + 1, out(p));
    p = stop - 1;
  };
  const auto background = [&](int32_t, int32_t count, uint8_t* at) {
    ResampleFillBackground(c.g, count, at);
  };
  const auto edge = [&](int32_t first, int32_t count, uint8_t* at) {
    ResampleEdgePixels(c, r.row, first, count, at);
  };
  const auto span = [&](int32_t first, int32_t count, uint8_t* at) {
    ResampleSpan(c, r.row, first, count, at);
  };
  if (r.nearFirst < r.nearLast) return through(low, background);
  through(r.nearFirst + 1, background);
  if (r.spanFirst >= r.spanLast) {
    through(r.spanFirst + 1, edge);
    through(r.spanLast, span);
  }
  through(r.nearLast, edge);
  through(low, background);
}

constexpr int32_t kResampleMostBandRows = 128;

// The work of RotatePixelsWith for kinds 0 and 2, under its pin of MXCSR.
PT_FP_WORK void ResampleWork(const uint8_t* source, uint8_t* dest, int32_t spL, int32_t spT,
                             int32_t srcW, int32_t srcH, int32_t dpW, int32_t dpH, double rCx,
                             double rCy, double Angle, const uint8_t background[3], int32_t kind) {
  if (dpW <= 0 || dpH <= 0) return;
  ResampleCall c;
  RotateGeometry& g = c.g;
  AngleSinCos(Angle, &g.sinT, &g.cosT);
  g.source = source;
  g.srcW = srcW;
  g.srcH = srcH;
  g.sourceStride = DibStride24(srcW);
  g.background = background;
  for (int i = 0; i < 48; i += 3) std::memcpy(g.backgroundRun + i, background, 3);
  g.prefetchStep = 0;
  c.kind = kind;
  c.dpW = dpW;
  c.level = RotateLevel();

  // As in the plain loop: the centre in the destination's rotation frame
  // and the offsets into the source's.
  g.cp = double(dpW) - rCx;
  const double cq = double(dpH) - rCy;
  const double kp = (g.cp - double(spL)) + 2.0;
  const double kq = (cq - double(spT)) + 2.0;

  // The lanes need every offset (all below originOffset) to fit a signed
  // 32-bit lane, or else the spans run one pixel at a time.
  g.originOffset = 0;
  c.cubicOrigin = 0;
  if (srcW >= 1 && srcH >= 1) {
    g.originOffset = (int64_t(srcH) + 1) * int64_t(g.sourceStride) + 3 * (int64_t(srcW) + 1);
    c.cubicOrigin = (int64_t(srcH) - 1) * int64_t(g.sourceStride) + 3 * (int64_t(srcW) - 1);
    if (g.originOffset >= int64_t(INT32_MAX)) c.level = kLevelPlain;
  }
  const bool spans = c.level >= kLevelSse2;
  const ResampleAxisLimits uLimits = ResampleLimits(kind, srcW, false);
  const ResampleAxisLimits vLimits = ResampleLimits(kind, srcH, true);

  const size_t destStride = DibStride24(dpW);
  int32_t bandRows = 1, tileColumns = dpW;
  if (RotateWalkTiled(g.sinT, dpW, srcH, g.sourceStride)) {
    RotateTileShape(&bandRows, &tileColumns);
    if (bandRows > kResampleMostBandRows) bandRows = kResampleMostBandRows;
  }
  ResampleRowRuns runs[kResampleMostBandRows];
  for (int32_t top = dpH - 1; top >= 0; top -= bandRows) {
    const int32_t rows = top + 1 < bandRows ? top + 1 : bandRows;
    for (int32_t k = 0; k < rows; ++k) {
      const double dq = double(top - k) - cq;
      runs[k].row.ru = dq * g.sinT - kp;
      runs[k].row.rv = dq * g.cosT + kq;
      ResampleRowRunsFor(g, uLimits, vLimits, spans, dpW, &runs[k]);
    }
    uint8_t* bandOut = dest + size_t(dpH - 1 - top) * destStride;
    for (int32_t high = dpW - 1; high >= 0; high -= tileColumns) {
      const int32_t low = high + 1 > tileColumns ? high + 1 - tileColumns : 0;
      uint8_t* rowOut = bandOut;
      for (int32_t k = 0; k < rows; ++k, rowOut += destStride) {
        ResampleRowPiece(c, runs[k], high, low, rowOut);
      }
    }
  }
  // Row padding is left zero, as DibCreate made it.
}

}  // namespace

PT_FP_WORK void RotatePixelsWith(const uint8_t* source, uint8_t* dest, int32_t spL, int32_t spT,
                                 int32_t srcW, int32_t srcH, int32_t dpW, int32_t dpH, double rCx,
                                 double rCy, double Angle, const uint8_t background[3],
                                 int32_t kind) {
  if (kind == kResampleBilinear) {
    return RotatePixels(source, dest, spL, spT, srcW, srcH, dpW, dpH, rCx, rCy, Angle, background);
  }
  if (!ResampleKindValid(kind)) return;
  FpRunPinned(ResampleWork, source, dest, spL, spT, srcW, srcH, dpW, dpH, rCx, rCy, Angle,
              background, kind);
}
