// The fast rotation's kernels in AVX2 lanes: four pixels at a time, lane 0
// the first in memory.  Every function here carries target("avx2") itself
// and is called only where the processor has AVX2; the file is compiled
// with the project's flags alone, so the shared helpers it inlines
// (rotate_fast.h) are never compiled for AVX2 outside these functions.
#include "rotate_fast.h"

#if PT_ROTATE_X86

namespace {

// The span in AVX2 lanes: four pixels at a time, lane 0 the first in memory.
// Per pixel two 8-byte reads, one at N10 (N10's 3 bytes, N00's 3 bytes and
// two bytes of the pixel after N00, which the span keeps inside the row) and
// one at N11.  The two unused bytes of each become 0x30 0x43, so that one
// byte shuffle turns a sample byte x into the double 2^52 + x, and taking
// 2^52 off gives x exactly.  No fused multiply-add: only "avx2" is enabled
// on these functions, never "fma".
//
// Three groups of four are in flight: while group i is blended and
// written, group i + 1 is read and the positions of group i + 2 are worked
// out.  A group's reads then never wait on the chain of arithmetic that
// gives their offsets, nor its blend on the reads, which at these sizes
// mostly come from the second-level cache.  Every group but a span's last
// is written as one 16-byte store, whose last 4 bytes the next group writes
// over.

struct RotateQuad {
  __m256d fu, fv;
  __m256i top, bottom;  // per lane: the 8 bytes at N10 and at N11
};

struct RotateQuadTerms {
  RotateLaneTerms<RotateDoubles4> lanes;
  __m256d origin, stride, three, twoTo52;
  __m256i exponentBytes;
  __m256i pick[6];  // byte k of each lane's 8, then 0x30 0x43: k = 0..5
  __m128i pack;
};

#define PT_AVX2 __attribute__((target("avx2"), always_inline)) inline

PT_AVX2 __m128i RotateLoad64Pair(const uint8_t* low, const uint8_t* high) {
  const __m128d lowHalf = _mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(low)));
  return _mm_castpd_si128(_mm_loadh_pd(lowHalf, reinterpret_cast<const double*>(high)));
}

// The positions of one group: the fractions, and the offset of each lane's
// N00 below originOffset, from which its reads start.
struct RotateQuadAddress {
  __m256d fu, fv;
  __m128i offsets;
};

PT_AVX2 void RotateQuadAddressFor(const RotateQuadTerms& k, __m256d p, RotateQuadAddress* a) {
  RotateDoubles4 u, v;
  RotateLanePositions(k.lanes, RotateDoubles4(p), &u, &v);
  // Truncation to a whole double: the same value as converting to int32 and
  // back, for these in-range positions.
  const __m256d iu = _mm256_round_pd(u, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
  const __m256d iv = _mm256_round_pd(v, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
  a->fu = _mm256_sub_pd(u, iu);
  a->fv = _mm256_sub_pd(v, iv);
  a->offsets = _mm256_cvttpd_epi32(_mm256_sub_pd(
      _mm256_sub_pd(k.origin, _mm256_mul_pd(iv, k.stride)), _mm256_mul_pd(iu, k.three)));
}

// The reads of one group, from its positions.
PT_AVX2 void RotateLoadQuad(const RotateGeometry& g, const RotateQuadTerms& k,
                            const RotateQuadAddress& a, RotateQuad* quad) {
  quad->fu = a.fu;
  quad->fv = a.fv;
  const uint8_t* n0 = g.source + uint32_t(_mm_cvtsi128_si32(a.offsets)) - 3;
  const uint8_t* n1 = g.source + uint32_t(_mm_extract_epi32(a.offsets, 1)) - 3;
  const uint8_t* n2 = g.source + uint32_t(_mm_extract_epi32(a.offsets, 2)) - 3;
  const uint8_t* n3 = g.source + uint32_t(_mm_extract_epi32(a.offsets, 3)) - 3;
  const size_t stride = g.sourceStride;
  RotatePrefetch(n0, g.prefetchStep);
  RotatePrefetch(n0 - stride, g.prefetchStep);
  const __m256i top = _mm256_inserti128_si256(_mm256_castsi128_si256(RotateLoad64Pair(n0, n1)),
                                              RotateLoad64Pair(n2, n3), 1);
  const __m256i bottom =
      _mm256_inserti128_si256(_mm256_castsi128_si256(RotateLoad64Pair(n0 - stride, n1 - stride)),
                              RotateLoad64Pair(n2 - stride, n3 - stride), 1);
  quad->top = _mm256_blend_epi16(top, k.exponentBytes, 0x88);
  quad->bottom = _mm256_blend_epi16(bottom, k.exponentBytes, 0x88);
}

// Byte `pick` of each lane of `bytes` as a double.
PT_AVX2 __m256d RotateQuadSample(const RotateQuadTerms& k, __m256i bytes, int pick) {
  return _mm256_sub_pd(_mm256_castsi256_pd(_mm256_shuffle_epi8(bytes, k.pick[pick])), k.twoTo52);
}

// One channel: N10 and N11 are byte `channel`, N00 and N01 byte channel + 3.
PT_AVX2 __m128i RotateBlendQuadChannel(const RotateQuadTerms& k, const RotateQuad& quad,
                                       int channel, const RotateLaneWeights<RotateDoubles4>& w) {
  RotateDoubles4 sum;
  RotateLaneBlend(w, RotateDoubles4(RotateQuadSample(k, quad.top, channel + 3)),
                  RotateDoubles4(RotateQuadSample(k, quad.top, channel)),
                  RotateDoubles4(RotateQuadSample(k, quad.bottom, channel + 3)),
                  RotateDoubles4(RotateQuadSample(k, quad.bottom, channel)), &sum);
  return _mm256_cvttpd_epi32(__m256d(sum));
}

// Blends one group into 16 bytes at `out`: its 12 pixel bytes, then 4
// spare bytes that the caller's next group writes over.
PT_AVX2 void RotateBlendQuad(const RotateQuadTerms& k, const RotateQuad& quad, uint8_t* out) {
  RotateLaneWeights<RotateDoubles4> w;
  RotateLaneWeightsFor(RotateDoubles4(quad.fu), RotateDoubles4(quad.fv), &w);
  const __m128i blue = RotateBlendQuadChannel(k, quad, 0, w);
  const __m128i green = RotateBlendQuadChannel(k, quad, 1, w);
  const __m128i red = RotateBlendQuadChannel(k, quad, 2, w);
  const __m128i pixels =
      _mm_or_si128(_mm_or_si128(blue, _mm_slli_epi32(green, 8)), _mm_slli_epi32(red, 16));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(pixels, k.pack));
}

// The last group of a span: its 12 bytes only.
PT_AVX2 void RotateBlendLastQuad(const RotateQuadTerms& k, const RotateQuad& quad, uint8_t* out) {
  uint8_t pixels[16];
  RotateBlendQuad(k, quad, pixels);
  std::memcpy(out, pixels, 12);
}

}  // namespace

__attribute__((target("avx2"))) void RotateSpanAvx2(const RotateGeometry& g, RotateRow row,
                                                    int32_t first, int32_t count, uint8_t* out) {
  RotateQuadTerms k;
  RotateLaneTermsFor(g, row, &k.lanes);
  k.origin = _mm256_set1_pd(double(g.originOffset));
  k.stride = _mm256_set1_pd(double(g.sourceStride));
  k.three = _mm256_set1_pd(3.0);
  k.twoTo52 = _mm256_set1_pd(4503599627370496.0);
  k.exponentBytes = _mm256_set1_epi64x(int64_t(0x4330000000000000));
  for (int pick = 0; pick < 6; ++pick) {
    const char b = char(pick);
    k.pick[pick] =
        _mm256_setr_epi8(b, -1, -1, -1, -1, -1, 6, 7, char(8 + b), -1, -1, -1, -1, -1, 14, 15, b,
                         -1, -1, -1, -1, -1, 6, 7, char(8 + b), -1, -1, -1, -1, -1, 14, 15);
  }
  k.pack = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  const __m256d step = _mm256_set1_pd(4.0);

  __m256d p = _mm256_set_pd(double(first - 3), double(first - 2), double(first - 1), double(first));
  const int32_t groups = count / 4;
  if (groups > 0) {
    RotateQuadAddress later;  // the positions of the group after `current`
    RotateQuad current;
    RotateQuadAddressFor(k, p, &later);
    p = _mm256_sub_pd(p, step);
    RotateLoadQuad(g, k, later, &current);
    if (groups > 1) {
      RotateQuadAddressFor(k, p, &later);
      p = _mm256_sub_pd(p, step);
    }
    int32_t group = 0;  // the group in `current`
    for (; group + 2 < groups; ++group, out += 12) {
      RotateQuadAddress ahead;
      RotateQuadAddressFor(k, p, &ahead);
      p = _mm256_sub_pd(p, step);
      RotateQuad next;
      RotateLoadQuad(g, k, later, &next);
      RotateBlendQuad(k, current, out);
      current = next;
      later = ahead;
    }
    if (group + 1 < groups) {
      RotateQuad next;
      RotateLoadQuad(g, k, later, &next);
      RotateBlendQuad(k, current, out);
      current = next;
      out += 12;
    }
    RotateBlendLastQuad(k, current, out);
    out += 12;
  }
  const int32_t left = count - 4 * groups;
  if (left) RotateSpanSse2(g, row, first - (count - left), left, out);
}

// Edge runs: the shared classification (rotate_fast.h), four pixels at a
// time; quads of background pixels are written as 12 bytes, any other quad
// goes through RotateAnyPixel.
__attribute__((target("avx2"))) void RotateEdgeRunAvx2(const RotateGeometry& g, RotateRow row,
                                                       int32_t first, int32_t count, uint8_t* out) {
  RotateLaneTerms<RotateDoubles4> k;
  RotateLaneTermsFor(g, row, &k);
  RotateEdgeLimits<RotateDoubles4> limits;
  RotateEdgeLimitsFor(g, &limits);
  const __m256d step = _mm256_set1_pd(4.0);
  uint8_t backgroundQuad[12];
  for (int i = 0; i < 12; i += 3) std::memcpy(backgroundQuad + i, g.background, 3);

  __m256d p = _mm256_set_pd(double(first - 3), double(first - 2), double(first - 1), double(first));
  int32_t left = count;
  for (; left >= 4; left -= 4, out += 12) {
    RotateDoubles4 u, v, blended;
    RotateLanePositions(k, RotateDoubles4(p), &u, &v);
    RotateEdgeBlended(limits, u, v, &blended);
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

#endif  // PT_ROTATE_X86
