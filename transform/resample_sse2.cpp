// The nearest and bicubic kernels in SSE2 lanes.  SSE2 is part of every
// build for x86 (the 32-bit one is built with -msse2), so nothing here
// needs a target of its own.
#include "resample_fast.h"

#if PT_ROTATE_X86

namespace {

inline int32_t ResampleLoad32(const uint8_t* at) {
  int32_t word;
  std::memcpy(&word, at, 4);
  return word;
}

// The positions of two pixels split into whole parts and fractions, by
// truncation toward zero (the span's positions are all in range).
struct ResamplePairSplit {
  __m128d iu, iv, fu, fv;
};

inline ResamplePairSplit ResampleSplitPair(const RotateLaneTerms<RotateDoubles2>& k, __m128d p) {
  RotateDoubles2 u, v;
  RotateLanePositions(k, RotateDoubles2(p), &u, &v);
  ResamplePairSplit s;
  s.iu = _mm_cvtepi32_pd(_mm_cvttpd_epi32(u));
  s.iv = _mm_cvtepi32_pd(_mm_cvttpd_epi32(v));
  s.fu = _mm_sub_pd(u, s.iu);
  s.fv = _mm_sub_pd(v, s.iv);
  return s;
}

// origin - iv x stride - 3 iu for both lanes, as two offsets.
inline void ResamplePairOffsets(__m128d origin, __m128d stride, __m128d iu, __m128d iv,
                                uint32_t offsets[2]) {
  const __m128i whole = _mm_cvttpd_epi32(
      _mm_sub_pd(_mm_sub_pd(origin, _mm_mul_pd(iv, stride)), _mm_mul_pd(iu, _mm_set1_pd(3.0))));
  offsets[0] = uint32_t(_mm_cvtsi128_si32(whole));
  offsets[1] = uint32_t(_mm_cvtsi128_si32(_mm_shuffle_epi32(whole, 1)));
}

}  // namespace

// ---------------------------------------------------------------------------
// Nearest: two pixels at a time; the whole parts move on by one where the
// fraction is at least one half, and the pixel's three bytes are copied.

void ResampleNearestSpanSse2(const RotateGeometry& g, RotateRow row, int32_t first, int32_t count,
                             uint8_t* out) {
  RotateLaneTerms<RotateDoubles2> k;
  RotateLaneTermsFor(g, row, &k);
  const __m128d origin = _mm_set1_pd(double(g.originOffset));
  const __m128d stride = _mm_set1_pd(double(g.sourceStride));
  const __m128d half = _mm_set1_pd(0.5);
  const __m128d one = _mm_set1_pd(1.0);
  const __m128d step = _mm_set1_pd(2.0);
  __m128d p = _mm_set_pd(double(first - 1), double(first));
  int32_t left = count;
  for (; left >= 2; left -= 2, out += 6) {
    const ResamplePairSplit s = ResampleSplitPair(k, p);
    const __m128d iu = _mm_add_pd(s.iu, _mm_and_pd(_mm_cmpge_pd(s.fu, half), one));
    const __m128d iv = _mm_add_pd(s.iv, _mm_and_pd(_mm_cmpge_pd(s.fv, half), one));
    uint32_t offsets[2];
    ResamplePairOffsets(origin, stride, iu, iv, offsets);
    std::memcpy(out, g.source + offsets[0], 3);
    std::memcpy(out + 3, g.source + offsets[1], 3);
    p = _mm_sub_pd(p, step);
  }
  if (left) ResampleNearestPixel(g, row, first - (count - 1), out);
}

// ---------------------------------------------------------------------------
// Bicubic: the weights of two pixels at a time in lanes, then each pixel's
// 16 taps with its blue and green in one register and its red in another,
// each channel summed in the page's order.

namespace {

// The 12 bytes of one window row (taps m + 2, m + 1, m, m - 1 in memory
// order), read as 8 and 4 bytes so that nothing past the last tap is read.
inline __m128i ResampleWindowRow(const uint8_t* at) {
  return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at)),
                            _mm_cvtsi32_si128(ResampleLoad32(at + 8)));
}

// The tap at byte `shift` of a window row as blue-green and red lanes.
template <int shift>
inline void ResampleTap(__m128i row, __m128d* blueGreen, __m128d* red) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i words =
      _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_srli_si128(row, shift), zero), zero);
  *blueGreen = _mm_cvtepi32_pd(words);
  *red = _mm_cvtepi32_pd(_mm_unpackhi_epi64(words, words));
}

// One row's weighted sum: taps m - 1, m, m + 1, m + 2 in that order.
inline void ResampleRowSum(const uint8_t* at, const double wu[4], __m128d* blueGreen,
                           __m128d* red) {
  const __m128i bytes = ResampleWindowRow(at);
  __m128d tapBg, tapR;
  ResampleTap<9>(bytes, &tapBg, &tapR);
  __m128d w = _mm_set1_pd(wu[0]);
  __m128d sumBg = _mm_mul_pd(tapBg, w), sumR = _mm_mul_pd(tapR, w);
  ResampleTap<6>(bytes, &tapBg, &tapR);
  w = _mm_set1_pd(wu[1]);
  sumBg = _mm_add_pd(sumBg, _mm_mul_pd(tapBg, w));
  sumR = _mm_add_pd(sumR, _mm_mul_pd(tapR, w));
  ResampleTap<3>(bytes, &tapBg, &tapR);
  w = _mm_set1_pd(wu[2]);
  sumBg = _mm_add_pd(sumBg, _mm_mul_pd(tapBg, w));
  sumR = _mm_add_pd(sumR, _mm_mul_pd(tapR, w));
  ResampleTap<0>(bytes, &tapBg, &tapR);
  w = _mm_set1_pd(wu[3]);
  *blueGreen = _mm_add_pd(sumBg, _mm_mul_pd(tapBg, w));
  *red = _mm_add_pd(sumR, _mm_mul_pd(tapR, w));
}

// Held to 0..255 and rounded half up: whole + (held - whole >= 0.5).
inline __m128i ResampleCubicBytes(__m128d sum) {
  const __m128d held = _mm_min_pd(_mm_max_pd(sum, _mm_setzero_pd()), _mm_set1_pd(255.0));
  const __m128d whole = _mm_cvtepi32_pd(_mm_cvttpd_epi32(held));
  const __m128d up =
      _mm_and_pd(_mm_cmpge_pd(_mm_sub_pd(held, whole), _mm_set1_pd(0.5)), _mm_set1_pd(1.0));
  return _mm_cvttpd_epi32(_mm_add_pd(whole, up));
}

// One pixel whose window's lowest pixel (m + 2, n + 2) is at `base`.
inline void ResampleBicubicOne(const uint8_t* base, size_t stride, const double wu[4],
                               const double wv[4], uint8_t* out) {
  __m128d totalBg = _mm_setzero_pd(), totalR = _mm_setzero_pd();
  for (int j = 0; j < 4; ++j) {
    __m128d rowBg, rowR;
    ResampleRowSum(base + size_t(3 - j) * stride, wu, &rowBg, &rowR);
    const __m128d w = _mm_set1_pd(wv[j]);
    if (j == 0) {
      totalBg = _mm_mul_pd(rowBg, w);
      totalR = _mm_mul_pd(rowR, w);
    } else {
      totalBg = _mm_add_pd(totalBg, _mm_mul_pd(rowBg, w));
      totalR = _mm_add_pd(totalR, _mm_mul_pd(rowR, w));
    }
  }
  const __m128i blueGreen = ResampleCubicBytes(totalBg);
  const __m128i red = ResampleCubicBytes(totalR);
  out[0] = uint8_t(_mm_cvtsi128_si32(blueGreen));
  out[1] = uint8_t(_mm_cvtsi128_si32(_mm_shuffle_epi32(blueGreen, 1)));
  out[2] = uint8_t(_mm_cvtsi128_si32(red));
}

}  // namespace

void ResampleBicubicSpanSse2(const RotateGeometry& g, int64_t cubicOrigin, RotateRow row,
                             int32_t first, int32_t count, uint8_t* out) {
  RotateLaneTerms<RotateDoubles2> k;
  RotateLaneTermsFor(g, row, &k);
  const __m128d origin = _mm_set1_pd(double(cubicOrigin));
  const __m128d stride = _mm_set1_pd(double(g.sourceStride));
  const __m128d step = _mm_set1_pd(2.0);
  __m128d p = _mm_set_pd(double(first - 1), double(first));
  int32_t left = count;
  for (; left >= 2; left -= 2, out += 6) {
    const ResamplePairSplit s = ResampleSplitPair(k, p);
    RotateDoubles2 wuLanes[4], wvLanes[4];
    ResampleCubicWeights(RotateDoubles2(s.fu), wuLanes);
    ResampleCubicWeights(RotateDoubles2(s.fv), wvLanes);
    double wu[2][4], wv[2][4];
    for (int t = 0; t < 4; ++t) {
      for (int lane = 0; lane < 2; ++lane) {
        wu[lane][t] = wuLanes[t][lane];
        wv[lane][t] = wvLanes[t][lane];
      }
    }
    uint32_t offsets[2];
    ResamplePairOffsets(origin, stride, s.iu, s.iv, offsets);
    ResampleBicubicOne(g.source + offsets[0], g.sourceStride, wu[0], wv[0], out);
    ResampleBicubicOne(g.source + offsets[1], g.sourceStride, wu[1], wv[1], out + 3);
    p = _mm_sub_pd(p, step);
  }
  if (left) ResampleBicubicPixel(g, row, first - (count - 1), out);
}

#endif  // PT_ROTATE_X86
