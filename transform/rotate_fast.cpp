// RotatePixels: the fast loop of the free rotation, giving the very bytes of
// RotatePixelsReference.
//
// Each destination row is cut into three runs, in memory order: the edge run
// before the span, the span, and the edge run after it.  The span holds
// pixels whose four neighbours all lie inside the source (and, so that 8-byte
// reads stay inside the row, one pixel more beside N00: 1 <= m < srcW - 1,
// 0 <= n < srcH - 1).  It runs without any case test in SSE2 or AVX2 double
// lanes, because nothing there can be a border, a background pixel or a
// position out of range (at kLevelPlain every run takes the per-pixel
// steps).  The edge runs classify
// their pixels exactly, two at a time in SSE2 or four in AVX2; groups of
// background pixels are written as such and any other pixel goes through
// the plain loop's per-pixel steps, border blends included.  Before that,
// each row's near runs (RotateRowNear) bound the few stretches where the
// plain loop can blend at all, checked with its own steps; the edge runs'
// pixels outside them are written as background without being classified.
//
// Exactness.  Every lane computes what the plain loop computes for its
// pixel, operation by operation: dp = p - cp, then u = dp cos - ru and
// v = dp sin + rv (products first, no fused multiply-add: these files are
// built with -ffp-contract=off and no FMA code, fp_model.h), the truncating split, the four
// weights from 1 - fu and 1 - fv, and the blend summed as
// N10 w10 + N00 w00 + N01 w01 + N11 w11 and truncated.  Each lane holds the
// double of its p (stepped by whole numbers, which is exact) and forms u
// and v from it afresh, never by adding cos and sin step by step, which
// would round differently.  Integer parts, offsets and sample bytes pass
// through doubles only where they are whole numbers far below 2^53, which
// doubles hold exactly.
//
// Why a span can be trusted.  Along a row, dp = p - cp rises with p, and
// each rounded operation after it (a product by the fixed cos or sin, a sum
// with the fixed ru or rv) keeps or reverses that order without breaking
// it: u and v are monotone in p, and NaN either everywhere on the row or
// nowhere.  The pixels with 3 <= u < srcW + 1 and 2 <= v < srcH + 1 (exactly
// those with 1 <= m < srcW - 1 and 0 <= n < srcH - 1) therefore form one
// run.  The span is estimated from the real-number line, then its first and
// last pixel are classified with the plain loop's own steps; when both are
// inside, every pixel between them is.  When the check still fails a few
// pixels in, the whole row is left to the edge run.
//
// Nothing is allocated and no pixel is buffered: each group of lanes is
// read, blended and written before the next but one is read.
//
// This file holds the plain steps and the walk; the lanes are in
// rotate_sse2.cpp and rotate_avx2.cpp, their shared formulas in
// rotate_fast.h.
#include "rotate.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "rotate_fast.h"
#include "rotate_pixel.h"

namespace {

LevelSetting gRotateLevel;
RotateWalk gRotateWalk = kRotateWalkAuto;

// A position of pixel p as the plain loop forms it, u = dp cos - ru or
// v = dp sin + rv with dp = p - cp: (p - cp) x slope + offset, where offset
// is -ru for u (a - b is a + (-b) exactly) and rv for v.
double RotateLinePosition(double slope, double offset, double cp, int32_t p) {
  return (double(p) - cp) * slope + offset;
}

// The plain loop's split of pixel p of a row: m = trunc(u) - 2,
// n = trunc(v) - 2 and the fractions.  False when u or v is not a number
// or its integer part does not fit 32 bits.
struct RotateSplit {
  int64_t m, n;
  double fu, fv;
};

bool RotateSplitPixel(const RotateGeometry& g, RotateRow row, int32_t p, RotateSplit* split) {
  const double u = RotateLinePosition(g.cosT, -row.ru, g.cp, p);
  const double v = RotateLinePosition(g.sinT, row.rv, g.cp, p);
  int32_t iu, iv;
  if (!SplitPosition(u, &iu, &split->fu) || !SplitPosition(v, &iv, &split->fv)) return false;
  split->m = int64_t(iu) - 2;
  split->n = int64_t(iv) - 2;
  return true;
}

}  // namespace

void RotateAnyPixel(const RotateGeometry& g, RotateRow row, int32_t p, uint8_t* out) {
  RotateSplit s;
  if (RotateSplitPixel(g, row, p, &s)) {
    const int64_t lastColumn = int64_t(g.srcW) - 1;
    const int64_t lastRow = int64_t(g.srcH) - 1;
    const bool interior = s.m >= 0 && s.m < lastColumn && s.n >= 0 && s.n < lastRow;
    const bool border = s.m == -1 || s.m == lastColumn || s.n == -1 || s.n == lastRow;
    if (interior || border) {
      uint8_t samples[12];
      ReadSample(g.source, g.srcW, g.srcH, g.sourceStride, s.m, s.n, g.background, samples);
      ReadSample(g.source, g.srcW, g.srcH, g.sourceStride, s.m + 1, s.n, g.background, samples + 3);
      ReadSample(g.source, g.srcW, g.srcH, g.sourceStride, s.m, s.n + 1, g.background, samples + 6);
      ReadSample(g.source, g.srcW, g.srcH, g.sourceStride, s.m + 1, s.n + 1, g.background,
                 samples + 9);
      RotateBlendPixel(samples, s.fu, s.fv, out);
      return;
    }
  }
  std::memcpy(out, g.background, 3);
}

void RotateRunPlain(const RotateGeometry& g, RotateRow row, int32_t first, int32_t count,
                    uint8_t* out) {
  for (int32_t p = first; p > first - count; --p, out += 3) RotateAnyPixel(g, row, p, out);
}

namespace {

// True when pixel p of the row belongs in a span (1 <= m < srcW - 1 and
// 0 <= n < srcH - 1), decided by the plain loop's steps.
bool RotateIsSpanPixel(const RotateGeometry& g, RotateRow row, int32_t p) {
  RotateSplit s;
  return RotateSplitPixel(g, row, p, &s) && s.m >= 1 && s.m < int64_t(g.srcW) - 1 && s.n >= 0 &&
         s.n < int64_t(g.srcH) - 1;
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

// The near runs.  Along a row, u and v are monotone in p (see the
// top of this file), so the pixels where u (or v) lies in [lower, upper)
// form one run, and a pixel on the far side of a limit implies the same of
// every pixel beyond it.  The plain loop blends only pixels with u in
// [1, srcW + 2) and v in [1, srcH + 2), or on the four border lines (u in
// [1, 2) or [srcW + 1, srcW + 2), v in [1, 2) or [srcH + 1, srcH + 2)):
// five runs at most.  Every other pixel of the row is the background pixel
// itself, written without being classified.

// True when x(p) lies beyond [lower, upper) on the side that pixels below
// the run in p (`belowRun`) or above it take, given the slope's sign: then
// so does every pixel further from the run.
bool RotateBeyondRun(double slope, double offset, double lower, double upper, double cp, int32_t p,
                     bool belowRun) {
  const double x = RotateLinePosition(slope, offset, cp, p);
  return (slope > 0.0) == belowRun ? x < lower : x >= upper;
}

// How many pixels the estimated ends of a run are widened by before they
// are checked.
constexpr int32_t kNearMargin = 2;

// Pixels *from down to *to of [low, high] hold every pixel p of it with
// lower <= x(p) < upper (none when *from < *to).  The ends are estimated in
// real arithmetic, widened, then checked with the plain loop's own steps;
// false when the check fails (or anything is not a number).
bool RotateNearRun(double slope, double offset, double lower, double upper, double cp, int32_t low,
                   int32_t high, int32_t* from, int32_t* to) {
  if (slope == 0.0) {  // the same x all along the row
    const double x = RotateLinePosition(slope, offset, cp, low);
    if (x >= lower && x < upper) {
      *from = high;
      *to = low;
      return true;
    }
    *from = low - 1;
    *to = low;
    return x < lower || x >= upper;
  }
  double start = cp + (lower - offset) / slope;
  double end = cp + (upper - offset) / slope;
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
  if (below >= low && !RotateBeyondRun(slope, offset, lower, upper, cp, below, true)) return false;
  const int32_t above = top + 1 > low ? top + 1 : low;
  if (above <= high && !RotateBeyondRun(slope, offset, lower, upper, cp, above, false)) {
    return false;
  }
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
  RotateRunPlain(g, row, first, count, out);
}

void RotateEdgeRun(int level, const RotateGeometry& g, RotateRow row, int32_t first, int32_t count,
                   uint8_t* out) {
#if PT_ROTATE_X86
  if (g.srcW >= 0 && g.srcH >= 0) {
    if (level >= kLevelAvx2) return RotateEdgeRunAvx2(g, row, first, count, out);
    if (level >= kLevelSse2) return RotateEdgeRunSse2(g, row, first, count, out);
  }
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
  const double width = double(g.srcW), height = double(g.srcH);
  const double uOffset = -r->row.ru, vOffset = r->row.rv;
  const int32_t high = dpW - 1;
  int32_t from[kNearRuns + 1], to[kNearRuns + 1];
  struct Limits {
    double slope, offset, lower, upper;
  };
  const Limits limits[kNearRuns + 1] = {
      {g.cosT, uOffset, 1.0, width + 2.0},  // u near the source
      {g.cosT, uOffset, 1.0, 2.0},          // the four border lines
      {g.cosT, uOffset, width + 1.0, width + 2.0},
      {g.sinT, vOffset, 1.0, 2.0},
      {g.sinT, vOffset, height + 1.0, height + 2.0},
      {g.sinT, vOffset, 1.0, height + 2.0},  // v near the source
  };
  for (int i = 0; i <= kNearRuns; ++i) {
    const Limits& l = limits[i];
    if (!RotateNearRun(l.slope, l.offset, l.lower, l.upper, g.cp, 0, high, &from[i], &to[i])) {
      return;
    }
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

void RotatePixels(const uint8_t* source, uint8_t* dest, int32_t spL, int32_t spT, int32_t srcW,
                  int32_t srcH, int32_t dpW, int32_t dpH, double rCx, double rCy, double Angle,
                  const uint8_t background[3]) {
  if (dpW <= 0 || dpH <= 0) return;
  RotateGeometry g;
  AngleSinCos(Angle, &g.sinT, &g.cosT);
  g.source = source;
  g.srcW = srcW;
  g.srcH = srcH;
  g.sourceStride = DibStride24(srcW);
  g.background = background;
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
  const double crossed = std::fabs(g.sinT) * double(dpW) < double(srcH)
                             ? std::fabs(g.sinT) * double(dpW)
                             : double(srcH);  // NaN: untiled
  const bool tiled = gRotateWalk == kRotateWalkAuto
                         ? crossed * double(g.sourceStride) > kRotateUntiledBytes
                         : gRotateWalk == kRotateWalkTiles;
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
