// RotatePixels: the fast loop of the free rotation, giving the very bytes of
// RotatePixelsReference.
//
// Each destination row is cut into three runs, in memory order: the edge run
// before the span, the span, and the edge run after it.  The span holds
// pixels whose four neighbours all lie inside the source (and, so that 8-byte
// reads stay inside the row, one pixel more beside N00: 1 <= m < srcW - 1,
// 0 <= n < srcH - 1).  It runs without any case test, in SSE2 or AVX2 double
// lanes or one pixel at a time, because nothing there can be a border, a
// background pixel or a position out of range.  The edge runs classify
// their pixels exactly, two at a time in SSE2 or four in AVX2; groups of
// background pixels are written as such and any other pixel goes through
// the plain loop's per-pixel steps, border blends included.
//
// Exactness.  Every lane computes what the plain loop computes for its
// pixel, operation by operation: dp = p - cp, then u = dp cos - ru and
// v = dp sin + rv (products first, no fused multiply-add: this file is built
// with -ffp-contract=off and no FMA code), the truncating split, the four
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
#include <cfloat>
#include <cmath>
#include <cstring>

#include "rotate.h"
#include "rotate_pixel.h"

static_assert(FLT_EVAL_METHOD == 0, "double arithmetic must be evaluated in double");
#if defined(__i386__) && !defined(__SSE2_MATH__)
#error "32-bit x86 builds of the rotation need SSE2 doubles (-msse2 -mfpmath=sse)"
#endif
#if defined(__FMA__)
#error "the rotation must be built without fused multiply-add (no -mfma, no -march=native)"
#endif

#if defined(__i386__) || defined(__x86_64__)
#include <immintrin.h>
#define PT_ROTATE_X86 1
#else
#define PT_ROTATE_X86 0
#endif

namespace {

// The level RotateForceLevel asked for; kRotateLevelAuto lets the processor
// choose.
int gRotateForcedLevel = kRotateLevelAuto;

// How many pixels ahead of the lanes the source lines are asked for: far
// enough for the memory system to deliver them before they are read.
constexpr double kPrefetchPixels = 48.0;

// What every row of one call shares.
struct RotateGeometry {
  const uint8_t* source;
  int32_t srcW, srcH;
  uint32_t sourceStride;
  size_t sourceBytes;  // srcH rows of sourceStride bytes
  double sinT, cosT;
  double cp;
  const uint8_t* background;
  // Offset of the pixel m = -2, n = -2 (outside the source) from the start
  // of the source rows, (srcH + 1) x stride + 3 x (srcW + 1): pixel N00 of a
  // position split into iu, iv begins iv x stride + 3 x iu bytes before it.
  int64_t originOffset;
  // The source offset by which N00 moves, roughly, over kPrefetchPixels
  // pixels of a row (p falling): only ever used as a hint.
  int32_t prefetchStep;
};

// The row terms of one destination row.
struct RotateRow {
  double ru, rv;
};

// One pixel by the plain loop's steps: any position, border blends and the
// background included.  Writes the pixel's three bytes at `out`.
void RotateAnyPixel(const RotateGeometry& g, RotateRow row, int32_t p, uint8_t* out) {
  const double dp = double(p) - g.cp;
  const double u = dp * g.cosT - row.ru;
  const double v = dp * g.sinT + row.rv;
  int32_t iu, iv;
  double fu, fv;
  if (SplitPosition(u, &iu, &fu) && SplitPosition(v, &iv, &fv)) {
    const int64_t m = int64_t(iu) - 2;
    const int64_t n = int64_t(iv) - 2;
    const int64_t lastColumn = int64_t(g.srcW) - 1;
    const int64_t lastRow = int64_t(g.srcH) - 1;
    const bool interior = m >= 0 && m < lastColumn && n >= 0 && n < lastRow;
    const bool border = m == -1 || m == lastColumn || n == -1 || n == lastRow;
    if (interior || border) {
      uint8_t samples[12];
      ReadSample(g.source, g.srcW, g.srcH, g.sourceStride, m, n, g.background, samples);
      ReadSample(g.source, g.srcW, g.srcH, g.sourceStride, m + 1, n, g.background, samples + 3);
      ReadSample(g.source, g.srcW, g.srcH, g.sourceStride, m, n + 1, g.background, samples + 6);
      ReadSample(g.source, g.srcW, g.srcH, g.sourceStride, m + 1, n + 1, g.background,
                 samples + 9);
      RotateBlendPixel(samples, fu, fv, out);
      return;
    }
  }
  std::memcpy(out, g.background, 3);
}

// The pixels p = first down to first - count + 1, one at a time.
void RotateEdgeRunPlain(const RotateGeometry& g, RotateRow row, int32_t first, int32_t count,
                        uint8_t* out) {
  for (int32_t p = first; p > first - count; --p, out += 3) RotateAnyPixel(g, row, p, out);
}

// True when pixel p of the row belongs in a span (1 <= m < srcW - 1 and
// 0 <= n < srcH - 1), decided by the plain loop's steps.
bool RotateIsSpanPixel(const RotateGeometry& g, RotateRow row, int32_t p) {
  const double dp = double(p) - g.cp;
  const double u = dp * g.cosT - row.ru;
  const double v = dp * g.sinT + row.rv;
  int32_t iu, iv;
  double fu, fv;
  if (!SplitPosition(u, &iu, &fu) || !SplitPosition(v, &iv, &fv)) return false;
  const int64_t m = int64_t(iu) - 2;
  const int64_t n = int64_t(iv) - 2;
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

// ---------------------------------------------------------------------------
// The span, one pixel at a time: `count` pixels from p = first downwards,
// written from `out` on.

void RotateSpanPlain(const RotateGeometry& g, RotateRow row, int32_t first, int32_t count,
                     uint8_t* out) {
  uint8_t samples[12];
  for (int32_t p = first; p > first - count; --p, out += 3) {
    const double dp = double(p) - g.cp;
    const double u = dp * g.cosT - row.ru;
    const double v = dp * g.sinT + row.rv;
    // Inside the span 3 <= u < srcW + 1 and 2 <= v < srcH + 1: the
    // conversion truncates toward zero, which is the floor there.
    const int32_t iu = int32_t(u);
    const int32_t iv = int32_t(v);
    const double fu = u - double(iu);
    const double fv = v - double(iv);
    const uint8_t* n00 = g.source + (g.originOffset - int64_t(iv) * g.sourceStride - 3 * iu);
    std::memcpy(samples, n00, 3);
    std::memcpy(samples + 3, n00 - 3, 3);
    std::memcpy(samples + 6, n00 - g.sourceStride, 3);
    std::memcpy(samples + 9, n00 - g.sourceStride - 3, 3);
    RotateBlendPixel(samples, fu, fv, out);
  }
}

#if PT_ROTATE_X86

// Asks for the source line at `at` + `step`, held to the source's bytes.  A
// hint only: nothing is read, and the bytes do not depend on it.  Always
// inlined: a prefetch has no effect the compiler sees, so an out-of-line
// call to this would count as dead and go.
__attribute__((always_inline)) inline void RotatePrefetch(const RotateGeometry& g, const uint8_t* at, int32_t step) {
  int64_t offset = int64_t(at - g.source) + step;
  if (offset < 0) offset = 0;
  if (offset >= int64_t(g.sourceBytes)) offset = int64_t(g.sourceBytes) - 1;
  _mm_prefetch(reinterpret_cast<const char*>(g.source + offset), _MM_HINT_T0);
}

// Four bytes from an address with no alignment.
inline int32_t RotateLoad32(const uint8_t* at) {
  int32_t word;
  std::memcpy(&word, at, 4);
  return word;
}

// ---------------------------------------------------------------------------
// Edge runs in SSE2 lanes: two pixels at a time, lane 0 the first in memory.
// With m = trunc(u) - 2 and n = trunc(v) - 2, the plain loop blends a pixel
// whose split succeeds (both parts inside the 32-bit range) and for which
// m is -1 or srcW - 1 (u in [1, 2) or [srcW + 1, srcW + 2)), or n is -1 or
// srcH - 1 (v in [1, 2) or [srcH + 1, srcH + 2)), or both m in [-1, srcW - 1]
// and n in [-1, srcH - 1] (u in [1, srcW + 2) and v in [1, srcH + 2)): exact
// comparisons of the very doubles u and v with whole numbers (the limits
// hold for srcW >= 0 and srcH >= 0; other sizes take the plain edge run).
// A pair with neither pixel blended is written as two background pixels;
// any other pair goes through RotateAnyPixel.

void RotateEdgeRunSse2(const RotateGeometry& g, RotateRow row, int32_t first, int32_t count,
                       uint8_t* out) {
  const __m128d cosT = _mm_set1_pd(g.cosT);
  const __m128d sinT = _mm_set1_pd(g.sinT);
  const __m128d ru = _mm_set1_pd(row.ru);
  const __m128d rv = _mm_set1_pd(row.rv);
  const __m128d cp = _mm_set1_pd(g.cp);
  const __m128d step = _mm_set1_pd(2.0);
  const __m128d splitLow = _mm_set1_pd(-2147483649.0);
  const __m128d splitHigh = _mm_set1_pd(2147483648.0);
  const __m128d one = _mm_set1_pd(1.0);
  const __m128d two = _mm_set1_pd(2.0);
  const __m128d widthPlus1 = _mm_set1_pd(double(g.srcW) + 1.0);
  const __m128d widthPlus2 = _mm_set1_pd(double(g.srcW) + 2.0);
  const __m128d heightPlus1 = _mm_set1_pd(double(g.srcH) + 1.0);
  const __m128d heightPlus2 = _mm_set1_pd(double(g.srcH) + 2.0);
  uint8_t backgroundPair[6];
  std::memcpy(backgroundPair, g.background, 3);
  std::memcpy(backgroundPair + 3, g.background, 3);

  __m128d p = _mm_set_pd(double(first - 1), double(first));
  int32_t left = count;
  for (; left >= 2; left -= 2, out += 6) {
    const __m128d dp = _mm_sub_pd(p, cp);
    const __m128d u = _mm_sub_pd(_mm_mul_pd(dp, cosT), ru);
    const __m128d v = _mm_add_pd(_mm_mul_pd(dp, sinT), rv);
    const __m128d splits = _mm_and_pd(
        _mm_and_pd(_mm_cmpgt_pd(u, splitLow), _mm_cmplt_pd(u, splitHigh)),
        _mm_and_pd(_mm_cmpgt_pd(v, splitLow), _mm_cmplt_pd(v, splitHigh)));
    const __m128d uFromOne = _mm_cmpge_pd(u, one);
    const __m128d vFromOne = _mm_cmpge_pd(v, one);
    const __m128d uNear = _mm_and_pd(uFromOne, _mm_cmplt_pd(u, widthPlus2));
    const __m128d vNear = _mm_and_pd(vFromOne, _mm_cmplt_pd(v, heightPlus2));
    const __m128d uLine = _mm_and_pd(uNear, _mm_or_pd(_mm_cmplt_pd(u, two),
                                                      _mm_cmpge_pd(u, widthPlus1)));
    const __m128d vLine = _mm_and_pd(vNear, _mm_or_pd(_mm_cmplt_pd(v, two),
                                                      _mm_cmpge_pd(v, heightPlus1)));
    const __m128d blended =
        _mm_and_pd(splits, _mm_or_pd(_mm_and_pd(uNear, vNear), _mm_or_pd(uLine, vLine)));
    if (_mm_movemask_pd(blended) == 0) {
      std::memcpy(out, backgroundPair, 6);
    } else {
      const int32_t p0 = first - (count - left);
      RotateAnyPixel(g, row, p0, out);
      RotateAnyPixel(g, row, p0 - 1, out + 3);
    }
    p = _mm_sub_pd(p, step);
  }
  if (left) RotateAnyPixel(g, row, first - (count - 1), out);
}

// ---------------------------------------------------------------------------
// The span in SSE2 lanes: two pixels at a time, lane 0 the first in memory.
// Per pixel the four neighbours come from four 32-bit reads that stay inside
// their 6-byte pairs: N10's 3 bytes and N00's blue (read at N10), and N10's
// red and N00's 3 bytes (one byte before N00); the same one row further on
// for N11 and N01.  Each pair's position and reads are issued before the
// previous pair is blended, so that the reads of one overlap the arithmetic
// of the other.

struct RotatePair {
  __m128d fu, fv;
  __m128i a, b, c, d;  // per lane: N10 bgr + N00 b, N10 r + N00 bgr, N11/N01 likewise
};

struct RotatePairTerms {
  __m128d cosT, sinT, ru, rv, cp, one, origin, stride, three;
  __m128i byteMask;
};

inline RotatePair RotateFetchPair(const RotateGeometry& g, const RotatePairTerms& k, __m128d p) {
  RotatePair pair;
  const __m128d dp = _mm_sub_pd(p, k.cp);
  const __m128d u = _mm_sub_pd(_mm_mul_pd(dp, k.cosT), k.ru);
  const __m128d v = _mm_add_pd(_mm_mul_pd(dp, k.sinT), k.rv);
  const __m128d iu = _mm_cvtepi32_pd(_mm_cvttpd_epi32(u));
  const __m128d iv = _mm_cvtepi32_pd(_mm_cvttpd_epi32(v));
  pair.fu = _mm_sub_pd(u, iu);
  pair.fv = _mm_sub_pd(v, iv);
  const __m128i offsets = _mm_cvttpd_epi32(
      _mm_sub_pd(_mm_sub_pd(k.origin, _mm_mul_pd(iv, k.stride)), _mm_mul_pd(iu, k.three)));
  const uint8_t* n0 = g.source + uint32_t(_mm_cvtsi128_si32(offsets));
  const uint8_t* n1 = g.source + uint32_t(_mm_cvtsi128_si32(_mm_shuffle_epi32(offsets, 1)));
  const size_t stride = g.sourceStride;
  RotatePrefetch(g, n0, g.prefetchStep);
  RotatePrefetch(g, n0 - stride, g.prefetchStep);
  pair.a = _mm_unpacklo_epi32(_mm_cvtsi32_si128(RotateLoad32(n0 - 3)),
                              _mm_cvtsi32_si128(RotateLoad32(n1 - 3)));
  pair.b = _mm_unpacklo_epi32(_mm_cvtsi32_si128(RotateLoad32(n0 - 1)),
                              _mm_cvtsi32_si128(RotateLoad32(n1 - 1)));
  pair.c = _mm_unpacklo_epi32(_mm_cvtsi32_si128(RotateLoad32(n0 - stride - 3)),
                              _mm_cvtsi32_si128(RotateLoad32(n1 - stride - 3)));
  pair.d = _mm_unpacklo_epi32(_mm_cvtsi32_si128(RotateLoad32(n0 - stride - 1)),
                              _mm_cvtsi32_si128(RotateLoad32(n1 - stride - 1)));
  return pair;
}

// One channel of a pair: byte `low` / 8 of a and c (N10, N11) and byte
// `low` / 8 + 1 of b and d (N00, N01), summed in order and truncated.
inline __m128i RotateBlendPairChannel(const RotatePair& pair, const RotatePairTerms& k, int low,
                                      __m128d w00, __m128d w10, __m128d w01, __m128d w11) {
  const int high = low + 8;
  const __m128d n10 = _mm_cvtepi32_pd(_mm_and_si128(_mm_srli_epi32(pair.a, low), k.byteMask));
  const __m128d n00 = _mm_cvtepi32_pd(_mm_and_si128(_mm_srli_epi32(pair.b, high), k.byteMask));
  const __m128d n11 = _mm_cvtepi32_pd(_mm_and_si128(_mm_srli_epi32(pair.c, low), k.byteMask));
  const __m128d n01 = _mm_cvtepi32_pd(_mm_and_si128(_mm_srli_epi32(pair.d, high), k.byteMask));
  __m128d sum = _mm_mul_pd(n10, w10);
  sum = _mm_add_pd(sum, _mm_mul_pd(n00, w00));
  sum = _mm_add_pd(sum, _mm_mul_pd(n01, w01));
  sum = _mm_add_pd(sum, _mm_mul_pd(n11, w11));
  // Sums inside the source lie in [0, 256): truncation gives the byte.
  return _mm_cvttpd_epi32(sum);
}

inline void RotateBlendPair(const RotatePair& pair, const RotatePairTerms& k, uint8_t* out) {
  const __m128d gu = _mm_sub_pd(k.one, pair.fu);
  const __m128d gv = _mm_sub_pd(k.one, pair.fv);
  const __m128d w00 = _mm_mul_pd(gu, gv);
  const __m128d w10 = _mm_mul_pd(pair.fu, gv);
  const __m128d w01 = _mm_mul_pd(gu, pair.fv);
  const __m128d w11 = _mm_mul_pd(pair.fu, pair.fv);
  const __m128i blue = RotateBlendPairChannel(pair, k, 0, w00, w10, w01, w11);
  const __m128i green = RotateBlendPairChannel(pair, k, 8, w00, w10, w01, w11);
  const __m128i red = RotateBlendPairChannel(pair, k, 16, w00, w10, w01, w11);
  // 0x00RRGGBB in each of the two low lanes, then 6 bytes in pixel order.
  const __m128i pixels =
      _mm_or_si128(_mm_or_si128(blue, _mm_slli_epi32(green, 8)), _mm_slli_epi32(red, 16));
  const uint32_t pixel0 = uint32_t(_mm_cvtsi128_si32(pixels));
  const uint32_t pixel1 = uint32_t(_mm_cvtsi128_si32(_mm_shuffle_epi32(pixels, 1)));
  const uint32_t head = pixel0 | pixel1 << 24;
  const uint16_t tail = uint16_t(pixel1 >> 8);
  std::memcpy(out, &head, 4);
  std::memcpy(out + 4, &tail, 2);
}

void RotateSpanSse2(const RotateGeometry& g, RotateRow row, int32_t first, int32_t count,
                    uint8_t* out) {
  RotatePairTerms k;
  k.cosT = _mm_set1_pd(g.cosT);
  k.sinT = _mm_set1_pd(g.sinT);
  k.ru = _mm_set1_pd(row.ru);
  k.rv = _mm_set1_pd(row.rv);
  k.cp = _mm_set1_pd(g.cp);
  k.one = _mm_set1_pd(1.0);
  k.origin = _mm_set1_pd(double(g.originOffset));
  k.stride = _mm_set1_pd(double(g.sourceStride));
  k.three = _mm_set1_pd(3.0);
  k.byteMask = _mm_set1_epi32(0xFF);
  const __m128d step = _mm_set1_pd(2.0);

  __m128d p = _mm_set_pd(double(first - 1), double(first));
  int32_t left = count;
  if (left >= 2) {
    RotatePair current = RotateFetchPair(g, k, p);
    p = _mm_sub_pd(p, step);
    for (; left >= 4; left -= 2, out += 6) {
      const RotatePair next = RotateFetchPair(g, k, p);
      p = _mm_sub_pd(p, step);
      RotateBlendPair(current, k, out);
      current = next;
    }
    RotateBlendPair(current, k, out);
    out += 6;
    left -= 2;
  }
  if (left) RotateSpanPlain(g, row, first - (count - 1), 1, out);
}

// ---------------------------------------------------------------------------
// The span in AVX2 lanes: four pixels at a time, lane 0 the first in memory.
// Per pixel two 8-byte reads, one at N10 (N10's 3 bytes, N00's 3 bytes and
// two bytes of the pixel after N00, which the span keeps inside the row) and
// one at N11.  The two unused bytes of each become 0x30 0x43, so that one
// byte shuffle turns a sample byte x into the double 2^52 + x, and taking
// 2^52 off gives x exactly.  As in the SSE2 lanes, each group's reads are
// issued before the previous group is blended.  No fused multiply-add: only
// "avx2" is enabled here, never "fma".

struct RotateQuad {
  __m256d fu, fv;
  __m256i top, bottom;  // per lane: the 8 bytes at N10 and at N11
};

struct RotateQuadTerms {
  __m256d cosT, sinT, ru, rv, cp, one, origin, stride, three, twoTo52;
  __m256i exponentBytes;
  __m256i pick[6];  // byte k of each lane's 8, then 0x30 0x43: k = 0..5
  __m128i pack;
};

#define PT_AVX2 __attribute__((target("avx2"), always_inline)) inline

PT_AVX2 __m128i RotateLoad64Pair(const uint8_t* low, const uint8_t* high) {
  const __m128d lowHalf = _mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(low)));
  return _mm_castpd_si128(_mm_loadh_pd(lowHalf, reinterpret_cast<const double*>(high)));
}

PT_AVX2 RotateQuad RotateFetchQuad(const RotateGeometry& g, const RotateQuadTerms& k,
                                   __m256d p) {
  RotateQuad quad;
  const __m256d dp = _mm256_sub_pd(p, k.cp);
  const __m256d u = _mm256_sub_pd(_mm256_mul_pd(dp, k.cosT), k.ru);
  const __m256d v = _mm256_add_pd(_mm256_mul_pd(dp, k.sinT), k.rv);
  // Truncation to a whole double: the same value as converting to int32 and
  // back, for these in-range positions.
  const __m256d iu = _mm256_round_pd(u, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
  const __m256d iv = _mm256_round_pd(v, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
  quad.fu = _mm256_sub_pd(u, iu);
  quad.fv = _mm256_sub_pd(v, iv);
  const __m128i offsets = _mm256_cvttpd_epi32(
      _mm256_sub_pd(_mm256_sub_pd(k.origin, _mm256_mul_pd(iv, k.stride)),
                    _mm256_mul_pd(iu, k.three)));
  const uint8_t* n0 = g.source + uint32_t(_mm_cvtsi128_si32(offsets)) - 3;
  const uint8_t* n1 = g.source + uint32_t(_mm_extract_epi32(offsets, 1)) - 3;
  const uint8_t* n2 = g.source + uint32_t(_mm_extract_epi32(offsets, 2)) - 3;
  const uint8_t* n3 = g.source + uint32_t(_mm_extract_epi32(offsets, 3)) - 3;
  const size_t stride = g.sourceStride;
  RotatePrefetch(g, n0, g.prefetchStep);
  RotatePrefetch(g, n0 - stride, g.prefetchStep);
  RotatePrefetch(g, n2, g.prefetchStep);
  RotatePrefetch(g, n2 - stride, g.prefetchStep);
  const __m256i top = _mm256_inserti128_si256(
      _mm256_castsi128_si256(RotateLoad64Pair(n0, n1)), RotateLoad64Pair(n2, n3), 1);
  const __m256i bottom = _mm256_inserti128_si256(
      _mm256_castsi128_si256(RotateLoad64Pair(n0 - stride, n1 - stride)),
      RotateLoad64Pair(n2 - stride, n3 - stride), 1);
  quad.top = _mm256_blend_epi16(top, k.exponentBytes, 0x88);
  quad.bottom = _mm256_blend_epi16(bottom, k.exponentBytes, 0x88);
  return quad;
}

// Byte `pick` of each lane of `bytes` as a double.
PT_AVX2 __m256d RotateQuadSample(const RotateQuadTerms& k, __m256i bytes, int pick) {
  return _mm256_sub_pd(_mm256_castsi256_pd(_mm256_shuffle_epi8(bytes, k.pick[pick])), k.twoTo52);
}

// One channel: N10 and N11 are byte `channel`, N00 and N01 byte channel + 3.
PT_AVX2 __m128i RotateBlendQuadChannel(const RotateQuadTerms& k, const RotateQuad& quad,
                                       int channel, __m256d w00, __m256d w10, __m256d w01,
                                       __m256d w11) {
  __m256d sum = _mm256_mul_pd(RotateQuadSample(k, quad.top, channel), w10);
  sum = _mm256_add_pd(sum, _mm256_mul_pd(RotateQuadSample(k, quad.top, channel + 3), w00));
  sum = _mm256_add_pd(sum, _mm256_mul_pd(RotateQuadSample(k, quad.bottom, channel + 3), w01));
  sum = _mm256_add_pd(sum, _mm256_mul_pd(RotateQuadSample(k, quad.bottom, channel), w11));
  return _mm256_cvttpd_epi32(sum);
}

PT_AVX2 void RotateBlendQuad(const RotateQuadTerms& k, const RotateQuad& quad, uint8_t* out) {
  const __m256d gu = _mm256_sub_pd(k.one, quad.fu);
  const __m256d gv = _mm256_sub_pd(k.one, quad.fv);
  const __m256d w00 = _mm256_mul_pd(gu, gv);
  const __m256d w10 = _mm256_mul_pd(quad.fu, gv);
  const __m256d w01 = _mm256_mul_pd(gu, quad.fv);
  const __m256d w11 = _mm256_mul_pd(quad.fu, quad.fv);
  const __m128i blue = RotateBlendQuadChannel(k, quad, 0, w00, w10, w01, w11);
  const __m128i green = RotateBlendQuadChannel(k, quad, 1, w00, w10, w01, w11);
  const __m128i red = RotateBlendQuadChannel(k, quad, 2, w00, w10, w01, w11);
  const __m128i pixels =
      _mm_or_si128(_mm_or_si128(blue, _mm_slli_epi32(green, 8)), _mm_slli_epi32(red, 16));
  const __m128i packed = _mm_shuffle_epi8(pixels, k.pack);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), packed);
  const int32_t tail = _mm_extract_epi32(packed, 2);
  std::memcpy(out + 8, &tail, 4);
}

__attribute__((target("avx2"))) void RotateSpanAvx2(const RotateGeometry& g, RotateRow row,
                                                     int32_t first, int32_t count,
                                                     uint8_t* out) {
  RotateQuadTerms k;
  k.cosT = _mm256_set1_pd(g.cosT);
  k.sinT = _mm256_set1_pd(g.sinT);
  k.ru = _mm256_set1_pd(row.ru);
  k.rv = _mm256_set1_pd(row.rv);
  k.cp = _mm256_set1_pd(g.cp);
  k.one = _mm256_set1_pd(1.0);
  k.origin = _mm256_set1_pd(double(g.originOffset));
  k.stride = _mm256_set1_pd(double(g.sourceStride));
  k.three = _mm256_set1_pd(3.0);
  k.twoTo52 = _mm256_set1_pd(4503599627370496.0);
  k.exponentBytes = _mm256_set1_epi64x(int64_t(0x4330000000000000));
  for (int pick = 0; pick < 6; ++pick) {
    const char b = char(pick);
    k.pick[pick] = _mm256_setr_epi8(b, -1, -1, -1, -1, -1, 6, 7, char(8 + b), -1, -1, -1, -1, -1,
                                    14, 15, b, -1, -1, -1, -1, -1, 6, 7, char(8 + b), -1, -1, -1,
                                    -1, -1, 14, 15);
  }
  k.pack = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  const __m256d step = _mm256_set1_pd(4.0);

  __m256d p = _mm256_set_pd(double(first - 3), double(first - 2), double(first - 1),
                            double(first));
  int32_t left = count;
  if (left >= 4) {
    RotateQuad current = RotateFetchQuad(g, k, p);
    p = _mm256_sub_pd(p, step);
    for (; left >= 8; left -= 4, out += 12) {
      const RotateQuad next = RotateFetchQuad(g, k, p);
      p = _mm256_sub_pd(p, step);
      RotateBlendQuad(k, current, out);
      current = next;
    }
    RotateBlendQuad(k, current, out);
    out += 12;
    left -= 4;
  }
  if (left) RotateSpanSse2(g, row, first - (count - left), left, out);
}

// Edge runs in AVX2 lanes: the SSE2 edge run's exact classification, four
// pixels at a time; quads of background pixels are written as 12 bytes.
// The ordered, quiet comparisons are false for NaN, as in SSE2.
__attribute__((target("avx2"))) void RotateEdgeRunAvx2(const RotateGeometry& g, RotateRow row,
                                                        int32_t first, int32_t count,
                                                        uint8_t* out) {
  const __m256d cosT = _mm256_set1_pd(g.cosT);
  const __m256d sinT = _mm256_set1_pd(g.sinT);
  const __m256d ru = _mm256_set1_pd(row.ru);
  const __m256d rv = _mm256_set1_pd(row.rv);
  const __m256d cp = _mm256_set1_pd(g.cp);
  const __m256d step = _mm256_set1_pd(4.0);
  const __m256d splitLow = _mm256_set1_pd(-2147483649.0);
  const __m256d splitHigh = _mm256_set1_pd(2147483648.0);
  const __m256d one = _mm256_set1_pd(1.0);
  const __m256d two = _mm256_set1_pd(2.0);
  const __m256d widthPlus1 = _mm256_set1_pd(double(g.srcW) + 1.0);
  const __m256d widthPlus2 = _mm256_set1_pd(double(g.srcW) + 2.0);
  const __m256d heightPlus1 = _mm256_set1_pd(double(g.srcH) + 1.0);
  const __m256d heightPlus2 = _mm256_set1_pd(double(g.srcH) + 2.0);
  uint8_t backgroundQuad[12];
  for (int i = 0; i < 12; i += 3) std::memcpy(backgroundQuad + i, g.background, 3);

  __m256d p = _mm256_set_pd(double(first - 3), double(first - 2), double(first - 1),
                            double(first));
  int32_t left = count;
  for (; left >= 4; left -= 4, out += 12) {
    const __m256d dp = _mm256_sub_pd(p, cp);
    const __m256d u = _mm256_sub_pd(_mm256_mul_pd(dp, cosT), ru);
    const __m256d v = _mm256_add_pd(_mm256_mul_pd(dp, sinT), rv);
    const __m256d splits =
        _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(u, splitLow, _CMP_GT_OQ),
                                    _mm256_cmp_pd(u, splitHigh, _CMP_LT_OQ)),
                      _mm256_and_pd(_mm256_cmp_pd(v, splitLow, _CMP_GT_OQ),
                                    _mm256_cmp_pd(v, splitHigh, _CMP_LT_OQ)));
    const __m256d uNear = _mm256_and_pd(_mm256_cmp_pd(u, one, _CMP_GE_OQ),
                                        _mm256_cmp_pd(u, widthPlus2, _CMP_LT_OQ));
    const __m256d vNear = _mm256_and_pd(_mm256_cmp_pd(v, one, _CMP_GE_OQ),
                                        _mm256_cmp_pd(v, heightPlus2, _CMP_LT_OQ));
    const __m256d uLine =
        _mm256_and_pd(uNear, _mm256_or_pd(_mm256_cmp_pd(u, two, _CMP_LT_OQ),
                                          _mm256_cmp_pd(u, widthPlus1, _CMP_GE_OQ)));
    const __m256d vLine =
        _mm256_and_pd(vNear, _mm256_or_pd(_mm256_cmp_pd(v, two, _CMP_LT_OQ),
                                          _mm256_cmp_pd(v, heightPlus1, _CMP_GE_OQ)));
    const __m256d blended = _mm256_and_pd(
        splits, _mm256_or_pd(_mm256_and_pd(uNear, vNear), _mm256_or_pd(uLine, vLine)));
    if (_mm256_movemask_pd(blended) == 0) {
      std::memcpy(out, backgroundQuad, 12);
    } else {
      const int32_t p0 = first - (count - left);
      for (int i = 0; i < 4; ++i) RotateAnyPixel(g, row, p0 - i, out + 3 * i);
    }
    p = _mm256_sub_pd(p, step);
  }
  if (left) RotateEdgeRunSse2(g, row, first - (count - left), left, out);
}

#undef PT_AVX2

// The widest level this processor runs.
int RotateBestLevel() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") ? kRotateLevelAvx2 : kRotateLevelSse2;
}

#else

int RotateBestLevel() { return kRotateLevelPlain; }

#endif  // PT_ROTATE_X86

// The span and the edge runs at the chosen level.
void RotateSpan(int level, const RotateGeometry& g, RotateRow row, int32_t first, int32_t count,
                uint8_t* out) {
#if PT_ROTATE_X86
  if (level == kRotateLevelAvx2) return RotateSpanAvx2(g, row, first, count, out);
  if (level == kRotateLevelSse2) return RotateSpanSse2(g, row, first, count, out);
#endif
  (void)level;
  RotateSpanPlain(g, row, first, count, out);
}

void RotateEdgeRun(int level, const RotateGeometry& g, RotateRow row, int32_t first,
                   int32_t count, uint8_t* out) {
#if PT_ROTATE_X86
  if (level == kRotateLevelAvx2 && g.srcW >= 0 && g.srcH >= 0) {
    return RotateEdgeRunAvx2(g, row, first, count, out);
  }
  if (level != kRotateLevelPlain && g.srcW >= 0 && g.srcH >= 0) {
    return RotateEdgeRunSse2(g, row, first, count, out);
  }
#endif
  (void)level;
  RotateEdgeRunPlain(g, row, first, count, out);
}

// The level a call runs at: the forced one where the processor has it.
int RotateLevelForCall() {
  const int best = RotateBestLevel();
  if (gRotateForcedLevel == kRotateLevelAuto || gRotateForcedLevel > best) return best;
  return gRotateForcedLevel;
}

}  // namespace

int RotateForceLevel(int level) {
  gRotateForcedLevel = level < kRotateLevelAuto || level > kRotateLevelAvx2 ? kRotateLevelAuto
                                                                             : level;
  return RotateLevelForCall();
}

int RotateLevel() { return RotateLevelForCall(); }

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
  int level = RotateLevelForCall();
  g.sourceBytes = 0;
  g.originOffset = 0;
  g.prefetchStep = 0;
  if (spans) {
    g.sourceBytes = size_t(g.sourceStride) * size_t(srcH);
    g.originOffset = (int64_t(srcH) + 1) * int64_t(g.sourceStride) + 3 * (int64_t(srcW) + 1);
    if (g.originOffset >= int64_t(INT32_MAX)) level = kRotateLevelPlain;
    const double step = kPrefetchPixels * (3.0 * g.cosT + g.sinT * g.sourceStride);
    if (step > -1e9 && step < 1e9) g.prefetchStep = int32_t(step);  // NaN: none
  }

  const uint32_t destPadding = uint32_t(dpW) & 3u;
  uint8_t* out = dest;
  // Memory order: the bottom row first, each row from its left-most pixel.
  for (int32_t q = dpH - 1; q >= 0; --q) {
    const double dq = double(q) - cq;
    RotateRow row;
    row.ru = dq * g.sinT - kp;
    row.rv = dq * g.cosT + kq;
    int32_t first = 0, last = 0;
    if (spans && RotateRowSpan(g, row, dpW, &first, &last)) {
      const int32_t before = dpW - 1 - first;
      const int32_t inside = first - last + 1;
      RotateEdgeRun(level, g, row, dpW - 1, before, out);
      RotateSpan(level, g, row, first, inside, out + 3 * size_t(before));
      RotateEdgeRun(level, g, row, last - 1, last, out + 3 * size_t(before + inside));
    } else {
      RotateEdgeRun(level, g, row, dpW - 1, dpW, out);
    }
    out += 3 * size_t(dpW) + destPadding;  // padding left zero, as DibCreate made it
  }
}
