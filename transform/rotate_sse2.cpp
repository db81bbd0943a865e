// The fast rotation's kernels in SSE2 lanes: two pixels at a time, lane 0
// the first in memory.  SSE2 is part of every build for x86 (the 32-bit one
// is built with -msse2), so nothing here needs a target of its own.
#include "rotate_fast.h"

#if PT_ROTATE_X86

// ---------------------------------------------------------------------------
// Edge runs: the pairs the shared classification (rotate_fast.h) finds with
// neither pixel blended are written as two background pixels; any other
// pair goes through RotateAnyPixel.

void RotateEdgeRunSse2(const RotateGeometry& g, RotateRow row, int32_t first, int32_t count,
                       uint8_t* out) {
  RotateLaneTerms<RotateDoubles2> k;
  RotateLaneTermsFor(g, row, &k);
  RotateEdgeLimits<RotateDoubles2> limits;
  RotateEdgeLimitsFor(g, &limits);
  const __m128d step = _mm_set1_pd(2.0);
  uint8_t backgroundPair[6];
  std::memcpy(backgroundPair, g.background, 3);
  std::memcpy(backgroundPair + 3, g.background, 3);

  __m128d p = _mm_set_pd(double(first - 1), double(first));
  int32_t left = count;
  for (; left >= 2; left -= 2, out += 6) {
    RotateDoubles2 u, v, blended;
    RotateLanePositions(k, RotateDoubles2(p), &u, &v);
    RotateEdgeBlended(limits, u, v, &blended);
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

namespace {

// Four bytes from an address with no alignment.
inline int32_t RotateLoad32(const uint8_t* at) {
  int32_t word;
  std::memcpy(&word, at, 4);
  return word;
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
  RotateLaneTerms<RotateDoubles2> lanes;
  __m128d origin, stride, three;
  __m128i byteMask;
};

inline RotatePair RotateFetchPair(const RotateGeometry& g, const RotatePairTerms& k, __m128d p) {
  RotatePair pair;
  RotateDoubles2 u, v;
  RotateLanePositions(k.lanes, RotateDoubles2(p), &u, &v);
  const __m128d iu = _mm_cvtepi32_pd(_mm_cvttpd_epi32(u));
  const __m128d iv = _mm_cvtepi32_pd(_mm_cvttpd_epi32(v));
  pair.fu = _mm_sub_pd(u, iu);
  pair.fv = _mm_sub_pd(v, iv);
  const __m128i offsets = _mm_cvttpd_epi32(
      _mm_sub_pd(_mm_sub_pd(k.origin, _mm_mul_pd(iv, k.stride)), _mm_mul_pd(iu, k.three)));
  const uint8_t* n0 = g.source + uint32_t(_mm_cvtsi128_si32(offsets));
  const uint8_t* n1 = g.source + uint32_t(_mm_cvtsi128_si32(_mm_shuffle_epi32(offsets, 1)));
  const size_t stride = g.sourceStride;
  RotatePrefetch(n0, g.prefetchStep);
  RotatePrefetch(n0 - stride, g.prefetchStep);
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
// `low` / 8 + 1 of b and d (N00, N01), blended and truncated.
inline __m128i RotateBlendPairChannel(const RotatePair& pair, const RotatePairTerms& k, int low,
                                      const RotateLaneWeights<RotateDoubles2>& w) {
  const int high = low + 8;
  const __m128d n10 = _mm_cvtepi32_pd(_mm_and_si128(_mm_srli_epi32(pair.a, low), k.byteMask));
  const __m128d n00 = _mm_cvtepi32_pd(_mm_and_si128(_mm_srli_epi32(pair.b, high), k.byteMask));
  const __m128d n11 = _mm_cvtepi32_pd(_mm_and_si128(_mm_srli_epi32(pair.c, low), k.byteMask));
  const __m128d n01 = _mm_cvtepi32_pd(_mm_and_si128(_mm_srli_epi32(pair.d, high), k.byteMask));
  RotateDoubles2 sum;
  RotateLaneBlend(w, RotateDoubles2(n00), RotateDoubles2(n10), RotateDoubles2(n01),
                  RotateDoubles2(n11), &sum);
  // Sums inside the source lie in [0, 256): truncation gives the byte.
  return _mm_cvttpd_epi32(__m128d(sum));
}

inline void RotateBlendPair(const RotatePair& pair, const RotatePairTerms& k, uint8_t* out) {
  RotateLaneWeights<RotateDoubles2> w;
  RotateLaneWeightsFor(RotateDoubles2(pair.fu), RotateDoubles2(pair.fv), &w);
  const __m128i blue = RotateBlendPairChannel(pair, k, 0, w);
  const __m128i green = RotateBlendPairChannel(pair, k, 8, w);
  const __m128i red = RotateBlendPairChannel(pair, k, 16, w);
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

}  // namespace

void RotateSpanSse2(const RotateGeometry& g, RotateRow row, int32_t first, int32_t count,
                    uint8_t* out) {
  RotatePairTerms k;
  RotateLaneTermsFor(g, row, &k.lanes);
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
  if (left) RotateAnyPixel(g, row, first - (count - 1), out);
}

#endif  // PT_ROTATE_X86
