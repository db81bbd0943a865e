// The nearest and bicubic kernels in AVX2 lanes.  Every function here
// carries target("avx2") itself and is called only where the processor has
// AVX2; the file is compiled with the project's flags alone, so the shared
// helpers it inlines (rotate_fast.h, resample_fast.h) are never compiled
// for AVX2 outside these functions.  No fused multiply-add: only "avx2" is
// enabled, never "fma".
#include "resample_fast.h"

#if PT_ROTATE_X86

#define PT_AVX2 __attribute__((target("avx2"), always_inline)) inline

namespace {

PT_AVX2 int32_t ResampleLoad32(const uint8_t* at) {
  int32_t word;
  std::memcpy(&word, at, 4);
  return word;
}

// Four pixels' positions split by truncation toward zero.
struct ResampleQuadSplit {
  __m256d iu, iv, fu, fv;
};

PT_AVX2 void ResampleSplitQuad(const RotateLaneTerms<RotateDoubles4>& k, __m256d p,
                               ResampleQuadSplit* s) {
  RotateDoubles4 u, v;
  RotateLanePositions(k, RotateDoubles4(p), &u, &v);
  s->iu = _mm256_round_pd(u, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
  s->iv = _mm256_round_pd(v, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
  s->fu = _mm256_sub_pd(u, s->iu);
  s->fv = _mm256_sub_pd(v, s->iv);
}

// origin - iv x stride - 3 iu in each lane.
PT_AVX2 __m128i ResampleQuadOffsets(__m256d origin, __m256d stride, __m256d iu, __m256d iv) {
  return _mm256_cvttpd_epi32(_mm256_sub_pd(_mm256_sub_pd(origin, _mm256_mul_pd(iv, stride)),
                                           _mm256_mul_pd(iu, _mm256_set1_pd(3.0))));
}

}  // namespace

// ---------------------------------------------------------------------------
// Nearest: four pixels at a time, gathered as four 4-byte reads (the span
// keeps a pixel beside each one inside the row) and packed into 12 bytes.
// A group followed by at least two more pixels of the span is written as
// one 16-byte store, whose last 4 bytes those pixels write over.

__attribute__((target("avx2"))) void ResampleNearestSpanAvx2(const RotateGeometry& g, RotateRow row,
                                                             int32_t first, int32_t count,
                                                             uint8_t* out) {
  RotateLaneTerms<RotateDoubles4> k;
  RotateLaneTermsFor(g, row, &k);
  const __m256d origin = _mm256_set1_pd(double(g.originOffset));
  const __m256d stride = _mm256_set1_pd(double(g.sourceStride));
  const __m256d half = _mm256_set1_pd(0.5);
  const __m256d one = _mm256_set1_pd(1.0);
  const __m256d step = _mm256_set1_pd(4.0);
  const __m128i pack = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  __m256d p = _mm256_set_pd(double(first - 3), double(first - 2), double(first - 1), double(first));
  int32_t left = count;
  for (; left >= 4; left -= 4, out += 12) {
    ResampleQuadSplit s;
    ResampleSplitQuad(k, p, &s);
    const __m256d iu =
        _mm256_add_pd(s.iu, _mm256_and_pd(_mm256_cmp_pd(s.fu, half, _CMP_GE_OQ), one));
    const __m256d iv =
        _mm256_add_pd(s.iv, _mm256_and_pd(_mm256_cmp_pd(s.fv, half, _CMP_GE_OQ), one));
    const __m128i offsets = ResampleQuadOffsets(origin, stride, iu, iv);
    const __m128i words =
        _mm_setr_epi32(ResampleLoad32(g.source + uint32_t(_mm_cvtsi128_si32(offsets))),
                       ResampleLoad32(g.source + uint32_t(_mm_extract_epi32(offsets, 1))),
                       ResampleLoad32(g.source + uint32_t(_mm_extract_epi32(offsets, 2))),
                       ResampleLoad32(g.source + uint32_t(_mm_extract_epi32(offsets, 3))));
    const __m128i pixels = _mm_shuffle_epi8(words, pack);
    if (left >= 6) {  // 4 spare bytes, and at least 6 bytes of pixels after them
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), pixels);
    } else {
      uint8_t bytes[16];
      _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes), pixels);
      std::memcpy(out, bytes, 12);
    }
    p = _mm256_sub_pd(p, step);
  }
  if (left) ResampleNearestSpanSse2(g, row, first - (count - left), left, out);
}

// ---------------------------------------------------------------------------
// Bicubic: the weights and window offsets of four pixels at a time in
// lanes; then each pixel's 16 taps with its three channels in lanes 1 to 3
// of one register, each channel summed in the page's order.  Each tap is
// read as 4 bytes from the byte before it (lane 0 takes that byte, of no
// use), which the span keeps inside the row: it has m <= srcW - 4, so the
// pixel m + 3 lies before the window in memory.

namespace {

// The tap whose first byte is at `at` + 1, as four doubles: the byte before
// it, then blue, green and red.
PT_AVX2 __m256d ResampleTapAvx2(const uint8_t* at) {
  int32_t word;
  std::memcpy(&word, at, 4);
  return _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(word)));
}

// One channel-lanes sum of a window row: taps m - 1, m, m + 1, m + 2 of
// the row whose byte before tap m + 2 is at `row`.
PT_AVX2 __m256d ResampleRowSumAvx2(const uint8_t* row, const double* wu) {
  __m256d sum = _mm256_mul_pd(ResampleTapAvx2(row + 9), _mm256_broadcast_sd(wu + 0));
  sum = _mm256_add_pd(sum, _mm256_mul_pd(ResampleTapAvx2(row + 6), _mm256_broadcast_sd(wu + 4)));
  sum = _mm256_add_pd(sum, _mm256_mul_pd(ResampleTapAvx2(row + 3), _mm256_broadcast_sd(wu + 8)));
  return _mm256_add_pd(sum, _mm256_mul_pd(ResampleTapAvx2(row), _mm256_broadcast_sd(wu + 12)));
}

// A pixel's sum held to 0..255, rounded half up, its three bytes at `out`.
PT_AVX2 void ResampleCubicStoreAvx2(__m256d total, uint8_t* out) {
  const __m256d held =
      _mm256_min_pd(_mm256_max_pd(total, _mm256_setzero_pd()), _mm256_set1_pd(255.0));
  const __m256d whole = _mm256_round_pd(held, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
  const __m256d up =
      _mm256_and_pd(_mm256_cmp_pd(_mm256_sub_pd(held, whole), _mm256_set1_pd(0.5), _CMP_GE_OQ),
                    _mm256_set1_pd(1.0));
  const __m128i words = _mm256_cvttpd_epi32(_mm256_add_pd(whole, up));
  const uint32_t pixel = uint32_t(
      _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(words, words), _mm_setzero_si128())));
  const uint32_t bgr = pixel >> 8;
  std::memcpy(out, &bgr, 3);
}

// Two pixels side by side, their windows' lowest pixels (m + 2, n + 2) at
// `base0` and `base1` and their weights lanes `lane` and `lane` + 1 of
// wu[t] and wv[t]: the two sums' chains are independent, so that each
// one's additions overlap the other's.
PT_AVX2 void ResampleBicubicTwoAvx2(const uint8_t* base0, const uint8_t* base1, size_t stride,
                                    const double* wu, const double* wv, uint8_t* out) {
  __m256d total0 = _mm256_setzero_pd(), total1 = _mm256_setzero_pd();
  for (int j = 0; j < 4; ++j) {
    const size_t row = size_t(3 - j) * stride;  // row n - 1 + j, its byte before the window
    const __m256d w0 = _mm256_broadcast_sd(wv + 4 * j);
    const __m256d w1 = _mm256_broadcast_sd(wv + 4 * j + 1);
    const __m256d weighted0 = _mm256_mul_pd(ResampleRowSumAvx2(base0 + row - 1, wu), w0);
    const __m256d weighted1 = _mm256_mul_pd(ResampleRowSumAvx2(base1 + row - 1, wu + 1), w1);
    total0 = j == 0 ? weighted0 : _mm256_add_pd(total0, weighted0);
    total1 = j == 0 ? weighted1 : _mm256_add_pd(total1, weighted1);
  }
  ResampleCubicStoreAvx2(total0, out);
  ResampleCubicStoreAvx2(total1, out + 3);
}

}  // namespace

__attribute__((target("avx2"))) void ResampleBicubicSpanAvx2(const RotateGeometry& g,
                                                             int64_t cubicOrigin, RotateRow row,
                                                             int32_t first, int32_t count,
                                                             uint8_t* out) {
  RotateLaneTerms<RotateDoubles4> k;
  RotateLaneTermsFor(g, row, &k);
  const __m256d origin = _mm256_set1_pd(double(cubicOrigin));
  const __m256d stride = _mm256_set1_pd(double(g.sourceStride));
  const __m256d step = _mm256_set1_pd(4.0);
  __m256d p = _mm256_set_pd(double(first - 3), double(first - 2), double(first - 1), double(first));
  alignas(32) double wu[4][4], wv[4][4];  // [tap][lane]
  alignas(16) int32_t offsets[4];
  int32_t left = count;
  for (; left >= 4; left -= 4, out += 12) {
    ResampleQuadSplit s;
    ResampleSplitQuad(k, p, &s);
    RotateDoubles4 wuLanes[4], wvLanes[4];
    ResampleCubicWeights(RotateDoubles4(s.fu), wuLanes);
    ResampleCubicWeights(RotateDoubles4(s.fv), wvLanes);
    for (int t = 0; t < 4; ++t) {
      _mm256_store_pd(wu[t], __m256d(wuLanes[t]));
      _mm256_store_pd(wv[t], __m256d(wvLanes[t]));
    }
    _mm_store_si128(reinterpret_cast<__m128i*>(offsets),
                    ResampleQuadOffsets(origin, stride, s.iu, s.iv));
    for (int lane = 0; lane < 4; lane += 2) {
      ResampleBicubicTwoAvx2(g.source + uint32_t(offsets[lane]),
                             g.source + uint32_t(offsets[lane + 1]), g.sourceStride, &wu[0][lane],
                             &wv[0][lane], out + 3 * lane);
    }
    p = _mm256_sub_pd(p, step);
  }
  if (left) ResampleBicubicSpanSse2(g, cubicOrigin, row, first - (count - left), left, out);
}

#undef PT_AVX2

#endif  // PT_ROTATE_X86
