// RotatePixels: the fast loop of the free rotation, giving the very bytes of
// RotatePixelsReference.
//
// Each destination row is cut into three runs, in memory order: the edge run
// before the span, the span, and the edge run after it.  The span holds
// pixels whose four neighbours all lie inside the source (and, so that 8-byte
// reads stay inside the row, one pixel more beside N00: 1 <= m < srcW - 1,
// 0 <= n < srcH - 1).  It runs without any case test in SSE2 or AVX2 double
// lanes, because nothing there can be a border, a background pixel or a
// position out of range (at kLevelPlain it runs one pixel at a time, and the
// edge runs go through the per-pixel step).  The edge runs classify their
// pixels exactly with the one edge classification (rotate_fast.h), two at a
// time in SSE2 or four in AVX2; groups of background pixels are written as
// such and any other pixel goes through the per-pixel step RotateAnyPixel,
// border blends included.  Before that, each row's near runs (RotateRowNear)
// bound the few stretches where a pixel can be blended at all, checked with
// the per-pixel step's own positions; the edge runs' pixels outside them are
// written as background without being classified.
//
// Exactness.  Every lane computes what the per-pixel step computes for its
// pixel, with the same formulas (rotate_fast.h), operation by operation:
// dp = p - cp, then u = dp cos - ru and v = dp sin + rv (products first, no
// fused multiply-add: these files are built with -ffp-contract=off and no
// FMA code, fp_model.h), the truncating split, the four weights from 1 - fu
// and 1 - fv, and the blend summed as N10 w10 + N00 w00 + N01 w01 + N11 w11
// and truncated.  Each lane holds the double of its p (stepped by whole
// numbers, which is exact) and forms u and v from it afresh, never by adding
// cos and sin step by step, which would round differently.  Integer parts,
// offsets and sample bytes pass through doubles only where they are whole
// numbers far below 2^53, which doubles hold exactly.
//
// Why a span can be trusted.  Along a row, dp = p - cp rises with p, and
// each rounded operation after it (a product by the fixed cos or sin, a sum
// with the fixed ru or rv) keeps or reverses that order without breaking
// it: u and v are monotone in p, and NaN either everywhere on the row or
// nowhere.  The pixels with 3 <= u < srcW + 1 and 2 <= v < srcH + 1 (exactly
// those with 1 <= m < srcW - 1 and 0 <= n < srcH - 1) therefore form one
// run.  The span is estimated from the real-number line, then its first and
// last pixel are classified with the per-pixel step's split; when both are
// inside, every pixel between them is.  When the check still fails a few
// pixels in, the whole row is left to the edge run.
//
// Nothing is allocated and no pixel is buffered: each group of lanes is
// read, blended and written before the next but one is read.
//
// The whole call runs under the fixed MXCSR of fp_model.h.  This file holds
// the per-pixel step and the walk; the lanes are in rotate_sse2.cpp and
// rotate_avx2.cpp, the formulas they share with the per-pixel step in
// rotate_fast.h.
#include "rotate.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "rotate_fast.h"

namespace {

LevelSetting gRotateLevel;
RotateWalk gRotateWalk = kRotateWalkAuto;

// [low, high) of the doubles x with trunc(x) = c, for a whole number c (see
// RotateEdgeBlended).
void RotateTruncatesTo(double c, double* low, double* high) {
  *low = c >= 1.0 ? c : std::nextafter(c - 1.0, HUGE_VAL);
  *high = c >= 0.0 ? c + 1.0 : std::nextafter(c, HUGE_VAL);
}

// Pixel p's positions u and v, by the formulas the lanes use.
void RotatePixelPosition(const RotateGeometry& g, RotateRow row, int32_t p, double* u, double* v) {
  RotateLaneTerms<double> k;
  RotateLaneTermsFor(g, row, &k);
  RotateLanePositions(k, double(p), u, v);
}

// One axis of a row's positions, u or v, for the run estimates:
// x(p) = (p - cp) x slope + offset, offset being -ru for u and rv for v.
struct RotateLine {
  bool isV;
  double slope, offset;
};

RotateLine RotateLineOf(const RotateGeometry& g, RotateRow row, bool isV) {
  return isV ? RotateLine{true, g.sinT, row.rv} : RotateLine{false, g.cosT, -row.ru};
}

// Pixel p's position on `line`, exactly as the per-pixel step forms it.
double RotateLinePosition(const RotateGeometry& g, RotateRow row, const RotateLine& line,
                          int32_t p) {
  double u, v;
  RotatePixelPosition(g, row, p, &u, &v);
  return line.isV ? v : u;
}

}  // namespace

void RotateEdgeLimitsSet(int32_t srcW, int32_t srcH, RotateEdgeLimits<double>* k) {
  k->splitLow = -2147483649.0;
  k->splitHigh = 2147483648.0;
  k->uInnerLow = 2.0;  // 0 <= m < srcW - 1
  k->uInnerHigh = double(srcW) + 1.0;
  k->vInnerLow = 2.0;  // 0 <= n < srcH - 1
  k->vInnerHigh = double(srcH) + 1.0;
  RotateTruncatesTo(1.0, &k->uLineLow[0], &k->uLineHigh[0]);                 // m = -1
  RotateTruncatesTo(double(srcW) + 1.0, &k->uLineLow[1], &k->uLineHigh[1]);  // m = srcW - 1
  RotateTruncatesTo(1.0, &k->vLineLow[0], &k->vLineHigh[0]);                 // n = -1
  RotateTruncatesTo(double(srcH) + 1.0, &k->vLineLow[1], &k->vLineHigh[1]);  // n = srcH - 1
}

namespace {

// Splits a position into its integer part, truncated toward zero, and the
// fraction x - whole, which is exact and has the sign of x.  False when x
// is not a number or its integer part does not fit 32 bits.
bool SplitPosition(double x, int32_t* whole, double* fraction) {
  if (!(x > -2147483649.0 && x < 2147483648.0)) return false;
  *whole = static_cast<int32_t>(x);
  *fraction = x - static_cast<double>(*whole);
  return true;
}

// The blend's truncation.  Every sum that the rotation forms lies in
// (-1, 256), where this is exactly truncation toward zero; anything else
// (which cannot arise) is held to the byte range rather than converted.
uint8_t SumToByte(double sum) {
  if (!(sum > 0.0)) return 0;
  if (sum >= 255.0) return 255;
  return static_cast<uint8_t>(static_cast<int32_t>(sum));
}

// Copies source pixel (p, q) of the rotation frame into `sample`, or the
// background pixel when (p, q) lies outside the srcW x srcH source.  The
// offset is formed in 64 bits only for pixels inside.
void ReadSample(const RotateGeometry& g, int64_t p, int64_t q, uint8_t sample[3]) {
  if (p < 0 || p >= g.srcW || q < 0 || q >= g.srcH) {
    std::memcpy(sample, g.background, 3);
    return;
  }
  const uint64_t row = uint64_t(int64_t(g.srcH) - 1 - q);
  const uint64_t column = uint64_t(int64_t(g.srcW) - 1 - p);
  std::memcpy(sample, g.source + row * g.sourceStride + 3 * column, 3);
}

// The blend of a pixel at positions u and v that the edge classification
// blends (or that lies in a span): split, the four samples, the weights and
// the truncated sums.
void RotateBlendAt(const RotateGeometry& g, double u, double v, uint8_t* out) {
  int32_t iu, iv;
  double fu, fv;
  if (!SplitPosition(u, &iu, &fu) || !SplitPosition(v, &iv, &fv)) {
    std::memcpy(out, g.background, 3);  // never for a blended pixel
    return;
  }
  const int64_t m = int64_t(iu) - 2;
  const int64_t n = int64_t(iv) - 2;
  uint8_t n00[3], n10[3], n01[3], n11[3];
  ReadSample(g, m, n, n00);
  ReadSample(g, m + 1, n, n10);
  ReadSample(g, m, n + 1, n01);
  ReadSample(g, m + 1, n + 1, n11);
  RotateLaneWeights<double> w;
  RotateLaneWeightsFor(fu, fv, &w);
  for (int channel = 0; channel < 3; ++channel) {
    double sum;
    RotateLaneBlend(w, double(n00[channel]), double(n10[channel]), double(n01[channel]),
                    double(n11[channel]), &sum);
    out[channel] = SumToByte(sum);
  }
}

}  // namespace

void RotateAnyPixel(const RotateGeometry& g, RotateRow row, int32_t p, uint8_t* out) {
  double u, v;
  RotatePixelPosition(g, row, p, &u, &v);
  bool blended;
  RotateEdgeBlended(g.edge, u, v, &blended);
  if (blended) {
    RotateBlendAt(g, u, v, out);
  } else {
    std::memcpy(out, g.background, 3);
  }
}

namespace {

// The pixels p = first down to first - count + 1 by RotateAnyPixel.
void RotateRunPlain(const RotateGeometry& g, RotateRow row, int32_t first, int32_t count,
                    uint8_t* out) {
  for (int32_t p = first; p > first - count; --p, out += 3) RotateAnyPixel(g, row, p, out);
}

// A span one pixel at a time: every pixel is blended, so none is
// classified, as in the lanes' spans.
void RotateSpanPlain(const RotateGeometry& g, RotateRow row, int32_t first, int32_t count,
                     uint8_t* out) {
  for (int32_t p = first; p > first - count; --p, out += 3) {
    double u, v;
    RotatePixelPosition(g, row, p, &u, &v);
    RotateBlendAt(g, u, v, out);
  }
}

// True when pixel p of the row belongs in a span (1 <= m < srcW - 1 and
// 0 <= n < srcH - 1), decided by the per-pixel step's split.
bool RotateIsSpanPixel(const RotateGeometry& g, RotateRow row, int32_t p) {
  double u, v, fu, fv;
  RotatePixelPosition(g, row, p, &u, &v);
  int32_t iu, iv;
  if (!SplitPosition(u, &iu, &fu) || !SplitPosition(v, &iv, &fv)) return false;
  const int64_t m = int64_t(iu) - 2, n = int64_t(iv) - 2;
  return m >= 1 && m < int64_t(g.srcW) - 1 && n >= 0 && n < int64_t(g.srcH) - 1;
}

// Narrows the real interval [*low, *high] of p to where
// lower <= (p - cp) x slope + offset <= upper, in plain real arithmetic (an
// estimate: the caller checks the result exactly).  Empties it (low above
// high) when that holds nowhere or anything is not a number.
void RotateNarrowSpan(double slope, double offset, double lower, double upper, double cp,
                      double* low, double* high) {
  double from, to;
  if (slope > 0.0) {
    from = (lower - offset) / slope;
    to = (upper - offset) / slope;
  } else if (slope < 0.0) {
    from = (upper - offset) / slope;
    to = (lower - offset) / slope;
  } else if (offset >= lower && offset <= upper) {
    return;  // the same position all along the row, inside
  } else {
    from = 1.0;  // slope 0 and outside, or not a number
    to = 0.0;
  }
  from += cp;
  to += cp;
  if (!(from <= to)) {
    *low = 1.0;
    *high = 0.0;
    return;
  }
  if (from > *low) *low = from;
  if (to < *high) *high = to;
}

// How far in from an estimated end the exact check looks for a span pixel
// before the row is left to the edge run.
constexpr int kSpanTries = 3;

// The span of a row: pixels p = *first down to *last (first >= last), all
// with 1 <= m < srcW - 1 and 0 <= n < srcH - 1.  False when the row has no
// span this function can vouch for.
bool RotateRowSpan(const RotateGeometry& g, RotateRow row, int32_t dpW, int32_t* first,
                   int32_t* last) {
  double low = 0.0, high = double(dpW) - 1.0;
  RotateNarrowSpan(g.cosT, -row.ru, 3.0, double(g.srcW) + 1.0, g.cp, &low, &high);
  RotateNarrowSpan(g.sinT, row.rv, 2.0, double(g.srcH) + 1.0, g.cp, &low, &high);
  if (!(low <= high)) return false;
  // Both ends now lie in [0, dpW - 1]: the conversions cannot overflow.
  int32_t top = int32_t(std::floor(high));
  int32_t bottom = int32_t(std::ceil(low));
  int tries = 0;
  while (top >= bottom && !RotateIsSpanPixel(g, row, top)) {
    if (++tries == kSpanTries) return false;
    --top;
  }
  tries = 0;
  while (top >= bottom && !RotateIsSpanPixel(g, row, bottom)) {
    if (++tries == kSpanTries) return false;
    ++bottom;
  }
  if (top < bottom) return false;
  *first = top;
  *last = bottom;
  return true;
}

// The near runs.  Along a row, u and v are monotone in p (see the top of
// this file), so the pixels where u (or v) lies in [lower, upper) form one
// run, and a pixel on the far side of a limit implies the same of every
// pixel beyond it.  For a source of srcW >= 0 x srcH >= 0 pixels the edge
// classification blends only pixels with u in [1, srcW + 2) and v in
// [1, srcH + 2), or on the four border lines (u in [1, 2) or
// [srcW + 1, srcW + 2), v in [1, 2) or [srcH + 1, srcH + 2)): five runs at
// most, whose limits RotateRowNear takes from the classification's own
// (RotateGeometry::edge).  Every other pixel of the row is the background
// pixel itself, written without being classified.

// True when x(p) lies beyond [lower, upper) on the side that pixels below
// the run in p (`belowRun`) or above it take, given the slope's sign: then
// so does every pixel further from the run.
bool RotateBeyondRun(const RotateGeometry& g, RotateRow row, const RotateLine& line, double lower,
                     double upper, int32_t p, bool belowRun) {
  const double x = RotateLinePosition(g, row, line, p);
  return (line.slope > 0.0) == belowRun ? x < lower : x >= upper;
}

// How many pixels the estimated ends of a run are widened by before they
// are checked.
constexpr int32_t kNearMargin = 2;

// Pixels *from down to *to of [low, high] hold every pixel p of it with
// lower <= x(p) < upper (none when *from < *to).  The ends are estimated in
// real arithmetic, widened, then checked with the per-pixel step's own
// positions; false when the check fails (or anything is not a number).
bool RotateNearRun(const RotateGeometry& g, RotateRow row, const RotateLine& line, double lower,
                   double upper, int32_t low, int32_t high, int32_t* from, int32_t* to) {
  if (line.slope == 0.0) {  // the same x all along the row
    const double x = RotateLinePosition(g, row, line, low);
    if (x >= lower && x < upper) {
      *from = high;
      *to = low;
      return true;
    }
    *from = low - 1;
    *to = low;
    return x < lower || x >= upper;
  }
  double start = g.cp + (lower - line.offset) / line.slope;
  double end = g.cp + (upper - line.offset) / line.slope;
  if (start > end) std::swap(start, end);
  if (!(start > -1e9 && end < 1e9)) return false;
  const double first = std::ceil(end) + kNearMargin;
  const double last = std::floor(start) - kNearMargin;
  // Held to [low - 1, high] and [low, high + 1] before converting.
  const int32_t top = first > double(high)        ? high
                      : first < double(low) - 1.0 ? low - 1
                                                  : int32_t(first);
  const int32_t bottom = last < double(low)          ? low
                         : last > double(high) + 1.0 ? high + 1
                                                     : int32_t(last);
  const int32_t below = bottom - 1 < high ? bottom - 1 : high;
  if (below >= low && !RotateBeyondRun(g, row, line, lower, upper, below, true)) return false;
  const int32_t above = top + 1 > low ? top + 1 : low;
  if (above <= high && !RotateBeyondRun(g, row, line, lower, upper, above, false)) return false;
  *from = top;
  *to = bottom;
  return true;
}

// The span and the edge runs at the chosen level.
void RotateSpan(int level, const RotateGeometry& g, RotateRow row, int32_t first, int32_t count,
                uint8_t* out) {
#if PT_ROTATE_X86
  if (level >= kLevelAvx2) return RotateSpanAvx2(g, row, first, count, out);
  if (level >= kLevelSse2) return RotateSpanSse2(g, row, first, count, out);
#endif
  (void)level;
  RotateSpanPlain(g, row, first, count, out);
}

void RotateEdgeRun(int level, const RotateGeometry& g, RotateRow row, int32_t first, int32_t count,
                   uint8_t* out) {
#if PT_ROTATE_X86
  if (level >= kLevelAvx2) return RotateEdgeRunAvx2(g, row, first, count, out);
  if (level >= kLevelSse2) return RotateEdgeRunSse2(g, row, first, count, out);
#endif
  (void)level;
  RotateRunPlain(g, row, first, count, out);
}

// The destination tiles (see RotatePixels).  Where the source lines that
// one destination row crosses span more than kRotateUntiledBytes, whole
// rows would evict those lines from the caches, and their pages from the
// TLB, before the next row reuses them; there the rows go in bands of
// kRotateBandRows, each band in tiles of kRotateTileColumns pixels.
// Measured at 30 degrees, the walks and tile shapes run in turn: natively
// at 4096 x 4096 (24 MB of source lines a row) tiles of 128 x 512 took
// about half the time of whole rows and 20% less than 64 x 64 tiles (96 x
// 384 to 128 x 512 within a few percent of each other, 32 rows a band or
// fewer 20% slower and more), and at 1920 x 1080 (5.5 MB) whole rows were
// 15-30% faster than any tile.  The 32-bit DLL under Wine, with half the
// vector registers and slower lanes, was 15-20% faster in 64 x 64 tiles
// than in whole rows at 1920 x 1080 and than in 128 x 512 tiles at both
// sizes.  Hence a lower limit and smaller tiles for the 32-bit build.
#if defined(__i386__)
constexpr double kRotateUntiledBytes = 1024.0 * 1024.0;
constexpr int32_t kRotateBandRows = 64;
constexpr int32_t kRotateTileColumns = 64;
#else
constexpr double kRotateUntiledBytes = 8.0 * 1024.0 * 1024.0;
constexpr int32_t kRotateBandRows = 128;
constexpr int32_t kRotateTileColumns = 512;
#endif

// One destination row's terms, its span (when `span`: pixels p = first
// down to last) and, when `nearKnown`, the runs nearFirst[i] down to
// nearLast[i] (disjoint, from the row's end down) outside which every pixel
// is the background pixel.
constexpr int kNearRuns = 5;

struct RotateRowRuns {
  RotateRow row;
  int32_t first = 0, last = 0;
  bool span = false;
  bool nearKnown = false;
  int nearCount = 0;
  int32_t nearFirst[kNearRuns], nearLast[kNearRuns];
};

// The near runs of a row of dpW pixels (see RotateNearRun); `nearKnown`
// stays false when a run cannot be vouched for or the source has a
// negative size.
void RotateRowNear(const RotateGeometry& g, int32_t dpW, RotateRowRuns* r) {
  r->nearKnown = false;
  r->nearCount = 0;
  if (g.srcW < 0 || g.srcH < 0) return;
  const RotateEdgeLimits<double>& e = g.edge;
  const RotateLine uLine = RotateLineOf(g, r->row, false);
  const RotateLine vLine = RotateLineOf(g, r->row, true);
  const int32_t high = dpW - 1;
  int32_t from[kNearRuns + 1], to[kNearRuns + 1];
  struct Limits {
    const RotateLine& line;
    double lower, upper;
  };
  // For sizes >= 0 the far border line lies beyond the first one, and the
  // pixels near the source on one axis run from the first line's lower
  // limit to the far line's upper one.
  const Limits limits[kNearRuns + 1] = {
      {uLine, e.uLineLow[0], e.uLineHigh[1]},  // u near the source
      {uLine, e.uLineLow[0], e.uLineHigh[0]},  // the four border lines
      {uLine, e.uLineLow[1], e.uLineHigh[1]},
      {vLine, e.vLineLow[0], e.vLineHigh[0]},
      {vLine, e.vLineLow[1], e.vLineHigh[1]},
      {vLine, e.vLineLow[0], e.vLineHigh[1]},  // v near the source
  };
  for (int i = 0; i <= kNearRuns; ++i) {
    const Limits& l = limits[i];
    if (!RotateNearRun(g, r->row, l.line, l.lower, l.upper, 0, high, &from[i], &to[i])) return;
  }
  // Near in both: where the two runs overlap.
  if (from[kNearRuns] < from[0]) from[0] = from[kNearRuns];
  if (to[kNearRuns] > to[0]) to[0] = to[kNearRuns];
  // The non-empty runs from the row's end down, merged where they touch.
  int order[kNearRuns];
  int count = 0;
  for (int i = 0; i < kNearRuns; ++i) {
    if (from[i] < to[i]) continue;
    int at = count++;
    while (at > 0 && from[order[at - 1]] < from[i]) {
      order[at] = order[at - 1];
      --at;
    }
    order[at] = i;
  }
  for (int k = 0; k < count; ++k) {
    const int i = order[k];
    if (r->nearCount > 0 && from[i] >= r->nearLast[r->nearCount - 1] - 1) {
      if (to[i] < r->nearLast[r->nearCount - 1]) r->nearLast[r->nearCount - 1] = to[i];
      continue;
    }
    r->nearFirst[r->nearCount] = from[i];
    r->nearLast[r->nearCount] = to[i];
    ++r->nearCount;
  }
  r->nearKnown = true;
}

// `count` background pixels from `out` on.
void RotateFillBackground(const RotateGeometry& g, int32_t count, uint8_t* out) {
  for (; count >= 16; count -= 16, out += 48) std::memcpy(out, g.backgroundRun, 48);
  std::memcpy(out, g.backgroundRun, 3 * size_t(count));
}

// An edge run, pixels p = first down to first - count + 1: outside the
// row's near runs background, inside them classified (RotateEdgeRun).
void RotateEdgePiece(int level, const RotateGeometry& g, const RotateRowRuns& r, int32_t first,
                     int32_t count, uint8_t* out) {
  if (!r.nearKnown || level < kLevelSse2) {
    return RotateEdgeRun(level, g, r.row, first, count, out);
  }
  int32_t p = first;
  const int32_t stop = first - count + 1;
  for (int i = 0; i < r.nearCount && p >= stop; ++i) {
    if (r.nearLast[i] > p) continue;  // passed already
    const int32_t top = r.nearFirst[i] < p ? r.nearFirst[i] : p;
    const int32_t bottom = r.nearLast[i] > stop ? r.nearLast[i] : stop;
    if (top < stop) break;
    if (p > top) {
      RotateFillBackground(g, p - top, out);
      out += 3 * size_t(p - top);
      p = top;
    }
    RotateEdgeRun(level, g, r.row, p, p - bottom + 1, out);
    out += 3 * size_t(p - bottom + 1);
    p = bottom - 1;
  }
  if (p >= stop) RotateFillBackground(g, p - stop + 1, out);
}

// Pixels p = high down to low of one row, written from `out` on: the parts
// of the edge run before the span, the span and the edge run after it that
// fall between them.
void RotateRowPiece(int level, const RotateGeometry& g, const RotateRowRuns& r, int32_t high,
                    int32_t low, uint8_t* out) {
  if (!r.span) return RotateEdgePiece(level, g, r, high, high - low + 1, out);
  int32_t p = high;
  const int32_t beforeEnd = r.first + 1 > low ? r.first + 1 : low;
  if (p >= beforeEnd) {
    const int32_t count = p - beforeEnd + 1;
    RotateEdgePiece(level, g, r, p, count, out);
    out += 3 * size_t(count);
    p -= count;
  }
  const int32_t spanEnd = r.last > low ? r.last : low;
  if (p >= spanEnd) {
    const int32_t count = p - spanEnd + 1;
    RotateSpan(level, g, r.row, p, count, out);
    out += 3 * size_t(count);
    p -= count;
  }
  if (p >= low) RotateEdgePiece(level, g, r, p, p - low + 1, out);
}

}  // namespace

int RotateLevel() { return LevelOf(gRotateLevel); }

bool RotateForceLevel(int level) { return LevelForce(&gRotateLevel, level); }

void RotateForceWalk(RotateWalk walk) { gRotateWalk = walk; }

void RotateTileShape(int32_t* bandRows, int32_t* tileColumns) {
  *bandRows = kRotateBandRows;
  *tileColumns = kRotateTileColumns;
}

bool RotateWalkTiled(double sinT, int32_t dpW, int32_t srcH, uint32_t sourceStride) {
  if (gRotateWalk != kRotateWalkAuto) return gRotateWalk == kRotateWalkTiles;
  const double crossed = std::fabs(sinT) * double(dpW) < double(srcH)
                             ? std::fabs(sinT) * double(dpW)
                             : double(srcH);  // NaN: untiled
  return crossed * double(sourceStride) > kRotateUntiledBytes;
}

namespace {

// The work of RotatePixels, under its pin of MXCSR.
PT_FP_WORK void RotatePixelsWork(const uint8_t* source, uint8_t* dest, int32_t spL, int32_t spT,
                                 int32_t srcW, int32_t srcH, int32_t dpW, int32_t dpH, double rCx,
                                 double rCy, double Angle, const uint8_t background[3]) {
  if (dpW <= 0 || dpH <= 0) return;
  RotateGeometry g;
  AngleSinCos(Angle, &g.sinT, &g.cosT);
  g.source = source;
  g.srcW = srcW;
  g.srcH = srcH;
  g.sourceStride = DibStride24(srcW);
  g.background = background;
  RotateEdgeLimitsSet(srcW, srcH, &g.edge);
  for (int i = 0; i < 48; i += 3) std::memcpy(g.backgroundRun + i, background, 3);

  // As in the plain loop: the centre in the destination's rotation frame
  // and the offsets into the source's, + 2.0 so that truncation acts as the
  // floor wherever the source can be touched.
  g.cp = double(dpW) - rCx;
  const double cq = double(dpH) - rCy;
  const double kp = (g.cp - double(spL)) + 2.0;
  const double kq = (cq - double(spT)) + 2.0;

  // Spans need a source of at least 3 x 2 pixels; their lanes need every
  // offset (all below originOffset) to fit a signed 32-bit lane, or else
  // they run one pixel at a time.
  const bool spans = srcW >= 3 && srcH >= 2;
  int level = RotateLevel();
  g.originOffset = 0;
  g.prefetchStep = 0;
  if (spans) {
    g.originOffset = (int64_t(srcH) + 1) * int64_t(g.sourceStride) + 3 * (int64_t(srcW) + 1);
    if (g.originOffset >= int64_t(INT32_MAX)) level = kLevelPlain;
    const double step = kRotatePrefetchPixels * (3.0 * g.cosT + g.sinT * g.sourceStride);
    if (step > -1e9 && step < 1e9) g.prefetchStep = int32_t(step);  // NaN: none
  }

  // Large turns: the destination in bands of kRotateBandRows rows, each band
  // in tiles of kRotateTileColumns pixels, rows in memory order inside a
  // tile; a tile's source pixels lie in a few hundred source lines at most,
  // which stay in the caches and the page translation while the tile is
  // written.  Otherwise whole rows in memory order.
  const size_t destStride = DibStride24(dpW);
  const bool tiled = RotateWalkTiled(g.sinT, dpW, srcH, g.sourceStride);
  const int32_t bandRows = tiled ? kRotateBandRows : 1;
  const int32_t tileColumns = tiled ? kRotateTileColumns : dpW;
  RotateRowRuns runs[kRotateBandRows];
  for (int32_t top = dpH - 1; top >= 0; top -= bandRows) {
    const int32_t rows = top + 1 < bandRows ? top + 1 : bandRows;
    for (int32_t k = 0; k < rows; ++k) {
      const int32_t q = top - k;
      const double dq = double(q) - cq;
      RotateRowRuns& r = runs[k];
      r.row.ru = dq * g.sinT - kp;
      r.row.rv = dq * g.cosT + kq;
      r.span = spans && RotateRowSpan(g, r.row, dpW, &r.first, &r.last);
      RotateRowNear(g, dpW, &r);
    }
    uint8_t* bandOut = dest + size_t(dpH - 1 - top) * destStride;
    for (int32_t high = dpW - 1; high >= 0; high -= tileColumns) {
      const int32_t low = high + 1 > tileColumns ? high + 1 - tileColumns : 0;
      uint8_t* out = bandOut + 3 * size_t(dpW - 1 - high);
      for (int32_t k = 0; k < rows; ++k, out += destStride) {
        RotateRowPiece(level, g, runs[k], high, low, out);
      }
    }
  }
  // Row padding is left zero, as DibCreate made it.
}

}  // namespace

PT_FP_WORK void RotatePixels(const uint8_t* source, uint8_t* dest, int32_t spL, int32_t spT,
                             int32_t srcW, int32_t srcH, int32_t dpW, int32_t dpH, double rCx,
                             double rCy, double Angle, const uint8_t background[3]) {
  FpRunPinned(RotatePixelsWork, source, dest, spL, spT, srcW, srcH, dpW, dpH, rCx, rCy, Angle,
              background);
}
