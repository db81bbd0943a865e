// OrthoPixels: the fast paths of the lossless transforms, each chosen by
// its row's walk in kLosslessTransforms.
//
// They write exactly the bytes that OrthoPixelsReference writes, in another
// order.  Mirrors and the half turn work a whole row at a time (a row copy
// for the vertical mirror, a pixel reversal for the others); the quarter
// turns and the diagonal mirrors, every transform that swaps the sides,
// walk the picture in tiles whose source and destination lines stay in the
// second-level cache, and move each tile in small blocks transposed in
// registers.  A transform that swaps the sides is a transpose in memory
// order with the destination's columns, rows or both reversed: the tiles
// take each of the four from the table's mapping.  Every source pixel is read once and every
// destination pixel written once, except that a quarter turn's block may write 4 spare bytes past
// its run of a destination row where the next block of the same strip writes its own bytes over
// them right after; reads stay inside the pixel bytes of each row and writes never touch the
// destination's padding.  No memory is allocated and nothing is buffered outside registers.
//
// The wider instruction sets are chosen at run time (see cpu_level.h),
// each in functions compiled for that set alone, so the 32-bit build runs
// on any SSE2 processor.
#include "orthogonal.h"

#include <cstddef>
#include <cstring>

#if defined(__i386__) || defined(__x86_64__)
#include <immintrin.h>
#define PT_ORTHO_X86 1
#define PT_TARGET_SSSE3 __attribute__((target("ssse3")))
#define PT_TARGET_AVX2 __attribute__((target("avx2")))
#else
#define PT_ORTHO_X86 0
#endif

namespace {

LevelSetting gOrthoLevel;

// Quarter-turn tiles: kTurnRows source rows by kTurnColumns source
// columns.  Inside a tile the walk goes down each 8-column strip, so every
// destination row gets a run of 512 pixels (1536 bytes) written at rising
// addresses, and the source lines of a strip are still in the second-level
// cache when the next strip reads their remaining bytes: each side of a
// tile is 96 KiB, the pair well inside a 512 KiB cache.  Measured on this
// kind of machine, 64 x 64 tiles (the pair inside the first-level cache)
// were 20-30% slower: short destination runs cost more than second-level
// hits.  Both sizes are multiples of every block size below, so only the
// picture's right and bottom edges take the one-pixel loop.
constexpr int32_t kTurnRows = 512;
constexpr int32_t kTurnColumns = 64;

inline void CopyPixel(uint8_t* to, const uint8_t* from) { std::memcpy(to, from, 3); }

// ---------------------------------------------------------------------
// Row reversal: to's pixel k = from's pixel (count - 1 - k).

typedef void (*ReverseRowFn)(const uint8_t* from, uint8_t* to, int32_t count);

void ReverseRowPortable(const uint8_t* from, uint8_t* to, int32_t count) {
  const uint8_t* read = from + 3 * size_t(count);
  for (int32_t k = 0; k < count; ++k) {
    read -= 3;
    CopyPixel(to + 3 * size_t(k), read);
  }
}

// Byte-shuffle masks that reverse a block of N pixels (3N bytes, a whole
// number of 16-byte pieces).  Output piece p needs 18 consecutive source
// bytes, one more than a 16-byte window holds, so it is the OR of two
// shuffled windows, at `offset[p]` and `offset[p] + 2` in the block; a
// mask byte 0x80 gives zero.  Both windows lie inside the block.
template <int N>
struct ReverseMasks {
  static constexpr int kPieces = 3 * N / 16;
  uint8_t select[2][kPieces][16];  // [window][piece][byte]
  int offset[kPieces];

  constexpr ReverseMasks() : select(), offset() {
    for (int p = 0; p < kPieces; ++p) {
      int low = 3 * N;
      for (int b = 0; b < 16; ++b) {
        const int out = 16 * p + b;
        const int in = 3 * (N - 1 - out / 3) + out % 3;
        if (in < low) low = in;
      }
      offset[p] = low;
      for (int b = 0; b < 16; ++b) {
        const int out = 16 * p + b;
        const int at = 3 * (N - 1 - out / 3) + out % 3 - low;
        select[0][p][b] = at < 16 ? uint8_t(at) : uint8_t(0x80);
        select[1][p][b] = at < 16 ? uint8_t(0x80) : uint8_t(at - 2);
      }
    }
  }
};

constexpr ReverseMasks<16> kReverse16;
constexpr ReverseMasks<32> kReverse32;

#if PT_ORTHO_X86

PT_TARGET_SSSE3 inline __m128i Load16(const uint8_t* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// 16 pixels (48 bytes) a step, from the far end of the source row; the
// last count % 16 pixels by the portable loop.
PT_TARGET_SSSE3 void ReverseRowSsse3(const uint8_t* from, uint8_t* to, int32_t count) {
  const ReverseMasks<16>& m = kReverse16;
  const __m128i a0 = Load16(m.select[0][0]), b0 = Load16(m.select[1][0]);
  const __m128i a1 = Load16(m.select[0][1]), b1 = Load16(m.select[1][1]);
  const __m128i a2 = Load16(m.select[0][2]), b2 = Load16(m.select[1][2]);
  const int32_t blocks = count / 16;
  for (int32_t k = 0; k < blocks; ++k) {
    const uint8_t* block = from + 3 * (size_t(count) - 16 * size_t(k + 1));
    uint8_t* out = to + 48 * size_t(k);
    __m128i v0 = _mm_or_si128(_mm_shuffle_epi8(Load16(block + m.offset[0]), a0),
                              _mm_shuffle_epi8(Load16(block + m.offset[0] + 2), b0));
    __m128i v1 = _mm_or_si128(_mm_shuffle_epi8(Load16(block + m.offset[1]), a1),
                              _mm_shuffle_epi8(Load16(block + m.offset[1] + 2), b1));
    __m128i v2 = _mm_or_si128(_mm_shuffle_epi8(Load16(block + m.offset[2]), a2),
                              _mm_shuffle_epi8(Load16(block + m.offset[2] + 2), b2));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), v1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32), v2);
  }
  // What is left: the first count - 16 * blocks source pixels.
  ReverseRowPortable(from, to + 48 * size_t(blocks), count - 16 * blocks);
}

PT_TARGET_AVX2 inline __m256i Load32(const uint8_t* at) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

// Two 16-byte windows, one for each half of a 32-byte register.
PT_TARGET_AVX2 inline __m256i LoadHalves(const uint8_t* low, const uint8_t* high) {
  return _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(low))),
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(high)), 1);
}

// Destination pixels k .. k + 31 (96 bytes) from source pixels
// count - 32 - k .. count - 1 - k.
PT_TARGET_AVX2 inline void ReverseBlock32(const uint8_t* from, uint8_t* to, int32_t count,
                                          int32_t k, const __m256i* first, const __m256i* second) {
  const ReverseMasks<32>& m = kReverse32;
  const uint8_t* block = from + 3 * (size_t(count) - size_t(k) - 32);
  uint8_t* out = to + 3 * size_t(k);
  for (int q = 0; q < 3; ++q) {
    const uint8_t* low = block + m.offset[2 * q];
    const uint8_t* high = block + m.offset[2 * q + 1];
    __m256i v = _mm256_or_si256(_mm256_shuffle_epi8(LoadHalves(low, high), first[q]),
                                _mm256_shuffle_epi8(LoadHalves(low + 2, high + 2), second[q]));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32 * q), v);
  }
}

// 32 pixels (96 bytes) a step.  The destination row is written from its
// end downwards (so the source row is read upwards), and every step but
// the two at the ends starts on a 32-byte boundary of the destination;
// the end steps overlap their neighbours, writing the same bytes twice.
// Measured at 1920 x 1080, this made the mirror and the half turn 10-25%
// faster than 32-pixel steps from the destination row's start at any
// alignment (each change counted about half).  Rows under 64 pixels take
// one step and the 16-pixel loop.
PT_TARGET_AVX2 void ReverseRowAvx2(const uint8_t* from, uint8_t* to, int32_t count) {
  const ReverseMasks<32>& m = kReverse32;
  __m256i first[3], second[3];
  for (int q = 0; q < 3; ++q) {
    first[q] = Load32(m.select[0][2 * q]);
    second[q] = Load32(m.select[1][2 * q]);
  }
  if (count < 64) {
    if (count < 32) return ReverseRowSsse3(from, to, count);
    ReverseBlock32(from, to, count, 0, first, second);
    return ReverseRowSsse3(from, to + 96, count - 32);
  }
  ReverseBlock32(from, to, count, count - 32, first, second);
  // The highest k below count - 32 whose destination is 32-byte aligned
  // (3 is invertible mod 32, so one of any 32 neighbours is).
  int32_t k = count - 33;
  while ((reinterpret_cast<uintptr_t>(to + 3 * size_t(k)) & 31) != 0) --k;
  for (; k > 0; k -= 32) ReverseBlock32(from, to, count, k, first, second);
  ReverseBlock32(from, to, count, 0, first, second);
}

#endif  // PT_ORTHO_X86

ReverseRowFn RowReverser(int level) {
#if PT_ORTHO_X86
  if (level >= kLevelAvx2) return ReverseRowAvx2;
  if (level >= kLevelSsse3) return ReverseRowSsse3;
#endif
  (void)level;
  return ReverseRowPortable;
}

// kWalkRowReverse: source row i, reversed, becomes destination row i
// (mirror) or row height - 1 - i (half turn).  Both blocks have the same stride.
void ReverseRows(const uint8_t* source, uint8_t* dest, int32_t width, int32_t height, bool halfTurn,
                 ReverseRowFn reverse) {
  const size_t stride = DibStride24(width);
  for (int32_t i = 0; i < height; ++i) {
    const size_t row = halfTurn ? size_t(height - 1 - i) : size_t(i);
    reverse(source + size_t(i) * stride, dest + row * stride, width);
  }
}

// kWalkRowOrder: source row i becomes destination row height - 1 - i, pixel
// bytes only (the padding of both is left alone).
void FlipRowOrder(const uint8_t* source, uint8_t* dest, int32_t width, int32_t height) {
  const size_t stride = DibStride24(width);
  const size_t pixelBytes = 3 * size_t(width);
  for (int32_t i = 0; i < height; ++i) {
    std::memcpy(dest + size_t(height - 1 - i) * stride, source + size_t(i) * stride, pixelBytes);
  }
}

// ---------------------------------------------------------------------
// Transforms that swap the sides.  Source pixel (row i, column j) lands at
// destination row j (or width - 1 - j when the rows are reversed) and
// column i (or height - 1 - i when the columns are reversed), that is at
//   origin + i * perRow + j * perColumn
// kRotate90:   perRow +3, perColumn -stride (origin at row width - 1)
// kRotate270:  perRow -3, perColumn +stride (origin at column height - 1)
// kTranspose:  perRow -3, perColumn -stride
// kTransverse: perRow +3, perColumn +stride
// So the pixels of one source column, rows i .. i + n - 1, fill n
// neighbouring pixels of one destination row: in source-row order when
// perRow is +3, in reverse order when it is -3.

struct TurnMap {
  uint8_t* origin;
  ptrdiff_t perRow;
  ptrdiff_t perColumn;
};

TurnMap TurnMapFor(uint8_t* dest, int32_t width, int32_t height, const LosslessTransform& t) {
  const ptrdiff_t destStride = ptrdiff_t(DibStride24(height));
  TurnMap map{dest, 3, destStride};
  if (t.reverseColumns) {
    map.origin += 3 * (ptrdiff_t(height) - 1);
    map.perRow = -3;
  }
  if (t.reverseRows) {
    map.origin += (ptrdiff_t(width) - 1) * destStride;
    map.perColumn = -destStride;
  }
  return map;
}

// One pixel at a time over rows [i0, i1) and columns [j0, j1): column by
// column, so each destination row segment is written in address order.
void TurnRect(const uint8_t* source, size_t stride, const TurnMap& map, int32_t i0, int32_t i1,
              int32_t j0, int32_t j1) {
  for (int32_t j = j0; j < j1; ++j) {
    const uint8_t* read = source + size_t(i0) * stride + 3 * size_t(j);
    uint8_t* write = map.origin + ptrdiff_t(i0) * map.perRow + ptrdiff_t(j) * map.perColumn;
    for (int32_t i = i0; i < i1; ++i) {
      CopyPixel(write, read);
      read += stride;
      write += map.perRow;
    }
  }
}

// A block kernel moves the block x block pixels whose top-left source
// pixel is `from`; `to` is the destination of source pixel (0, 0) of the
// block, and the block's destination rows lie map.perColumn apart.  The
// kSpill kernels store whole 16-byte pieces and so write 4 spare bytes
// past the block's run in each destination row: they serve every block of
// a strip but the last, whose successor overwrites those bytes; the last
// block stores exactly.  Measured at 1920 x 1080 (AVX2), this made the
// quarter turns about a third faster than exact stores everywhere.
typedef void (*TurnBlockFn)(const uint8_t* from, size_t stride, uint8_t* to, ptrdiff_t perColumn);

#if PT_ORTHO_X86

// 4 x 4 pixels.  Each source row's 12 bytes are loaded exactly (8 + 4) and
// spread to one pixel per 32-bit lane; a 4 x 4 transpose of the lanes gives
// the source columns, which are packed back to 12 bytes (reversed for the
// counter-clockwise turn) and stored exactly (8 + 4).
template <bool kReverse, bool kSpill>
PT_TARGET_SSSE3 void TurnBlock4(const uint8_t* from, size_t stride, uint8_t* to,
                                ptrdiff_t perColumn) {
  const __m128i spread =
      _mm_setr_epi8(0, 1, 2, -128, 3, 4, 5, -128, 6, 7, 8, -128, 9, 10, 11, -128);
  const __m128i pack =
      kReverse ? _mm_setr_epi8(12, 13, 14, 8, 9, 10, 4, 5, 6, 0, 1, 2, -128, -128, -128, -128)
               : _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -128, -128, -128, -128);
  __m128i r[4];
  for (int a = 0; a < 4; ++a) {
    const uint8_t* row = from + size_t(a) * stride;
    int32_t tail;
    std::memcpy(&tail, row + 8, 4);
    __m128i bytes = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row)),
                                       _mm_cvtsi32_si128(tail));
    r[a] = _mm_shuffle_epi8(bytes, spread);
  }
  const __m128i t0 = _mm_unpacklo_epi32(r[0], r[1]), t1 = _mm_unpackhi_epi32(r[0], r[1]);
  const __m128i t2 = _mm_unpacklo_epi32(r[2], r[3]), t3 = _mm_unpackhi_epi32(r[2], r[3]);
  const __m128i c[4] = {_mm_unpacklo_epi64(t0, t2), _mm_unpackhi_epi64(t0, t2),
                        _mm_unpacklo_epi64(t1, t3), _mm_unpackhi_epi64(t1, t3)};
  // The 12 destination bytes start at source row 0's pixel, or at source
  // row 3's when the rows land right to left (perRow -3).
  uint8_t* start = kReverse ? to - 9 : to;
  for (int b = 0; b < 4; ++b) {
    uint8_t* out = start + ptrdiff_t(b) * perColumn;
    const __m128i packed = _mm_shuffle_epi8(c[b], pack);
    if (kSpill) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), packed);
      continue;
    }
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), packed);
    const int32_t tail = _mm_cvtsi128_si32(_mm_srli_si128(packed, 8));
    std::memcpy(out + 8, &tail, 4);
  }
}

// 8 x 8 pixels.  Each source row's 24 bytes come in as two 16-byte loads
// (bytes 0-15 and 8-23, both inside the row's 8 pixels), one per half, and
// are spread to one pixel per 32-bit lane; an 8 x 8 transpose of the lanes
// gives the source columns, packed back to 24 bytes and stored exactly
// (16 + 8).
template <bool kReverse, bool kSpill>
PT_TARGET_AVX2 void TurnBlock8(const uint8_t* from, size_t stride, uint8_t* to,
                               ptrdiff_t perColumn) {
  const __m256i spread =
      _mm256_setr_epi8(0, 1, 2, -128, 3, 4, 5, -128, 6, 7, 8, -128, 9, 10, 11, -128, 4, 5, 6, -128,
                       7, 8, 9, -128, 10, 11, 12, -128, 13, 14, 15, -128);
  // Within each half: four pixels to 12 bytes; then the halves' 12 bytes
  // side by side (reversed rows also swap the halves).
  const __m256i pack =
      kReverse ? _mm256_setr_epi8(12, 13, 14, 8, 9, 10, 4, 5, 6, 0, 1, 2, -128, -128, -128, -128,
                                  12, 13, 14, 8, 9, 10, 4, 5, 6, 0, 1, 2, -128, -128, -128, -128)
               : _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -128, -128, -128, -128, 0,
                                  1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -128, -128, -128, -128);
  const __m256i join = kReverse ? _mm256_setr_epi32(4, 5, 6, 0, 1, 2, 3, 7)
                                : _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
  __m256i r[8];
  for (int a = 0; a < 8; ++a) {
    const uint8_t* row = from + size_t(a) * stride;
    r[a] = _mm256_shuffle_epi8(LoadHalves(row, row + 8), spread);
  }
  __m256i t[8], u[8];
  for (int a = 0; a < 8; a += 2) {
    t[a] = _mm256_unpacklo_epi32(r[a], r[a + 1]);
    t[a + 1] = _mm256_unpackhi_epi32(r[a], r[a + 1]);
  }
  // u[g + 0..3]: columns 0..3 (low half) and 4..7 (high half) of rows g..g+3.
  for (int g = 0; g < 8; g += 4) {
    u[g] = _mm256_unpacklo_epi64(t[g], t[g + 2]);
    u[g + 1] = _mm256_unpackhi_epi64(t[g], t[g + 2]);
    u[g + 2] = _mm256_unpacklo_epi64(t[g + 1], t[g + 3]);
    u[g + 3] = _mm256_unpackhi_epi64(t[g + 1], t[g + 3]);
  }
  uint8_t* start = kReverse ? to - 21 : to;
  if (kSpill) {
    // Each half of u[b] and u[b + 4] packs to 12 bytes of its column;
    // four 16-byte stores put the two columns' 24 bytes in place, the
    // later one over the earlier one's 4 spare bytes, and the last one's
    // 4 spare bytes beyond the column's run.
    for (int b = 0; b < 4; ++b) {
      const __m256i top = _mm256_shuffle_epi8(u[b], pack);
      const __m256i bottom = _mm256_shuffle_epi8(u[b + 4], pack);
      const __m256i first = kReverse ? bottom : top;
      const __m256i second = kReverse ? top : bottom;
      uint8_t* out = start + ptrdiff_t(b) * perColumn;
      uint8_t* out4 = start + ptrdiff_t(b + 4) * perColumn;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(first));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 12), _mm256_castsi256_si128(second));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out4), _mm256_extracti128_si256(first, 1));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out4 + 12), _mm256_extracti128_si256(second, 1));
    }
    return;
  }
  for (int b = 0; b < 4; ++b) {
    const __m256i low = _mm256_permute2x128_si256(u[b], u[b + 4], 0x20);   // column b
    const __m256i high = _mm256_permute2x128_si256(u[b], u[b + 4], 0x31);  // column b + 4
    const __m256i column[2] = {low, high};
    for (int h = 0; h < 2; ++h) {
      uint8_t* out = start + ptrdiff_t(b + 4 * h) * perColumn;
      const __m256i packed =
          _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(column[h], pack), join);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(packed));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 16), _mm256_extracti128_si256(packed, 1));
    }
  }
}

#endif  // PT_ORTHO_X86

// One tile, rows [i0, i1) and columns [j0, j1): whole blocks by the kernel,
// the rest (only at the picture's edges) a pixel at a time.
void TurnTile(const uint8_t* source, size_t stride, const TurnMap& map, int32_t i0, int32_t i1,
              int32_t j0, int32_t j1, TurnBlockFn kernel, TurnBlockFn spill, int32_t block) {
  const int32_t iEnd = kernel ? i0 + (i1 - i0) / block * block : i0;
  const int32_t jEnd = kernel ? j0 + (j1 - j0) / block * block : j0;
  const int32_t blocks = kernel ? (iEnd - i0) / block : 0;
  // Down each strip in the order that fills every destination row at
  // rising addresses: bottom-up through the source when its rows land
  // right to left (perRow -3).  Falling addresses measured up to a third
  // slower.
  const bool upwards = map.perRow < 0;
  for (int32_t j = j0; j < jEnd; j += block) {
    for (int32_t n = 0; n < blocks; ++n) {
      const int32_t i = upwards ? iEnd - block * (n + 1) : i0 + block * n;
      (n + 1 < blocks ? spill : kernel)(
          source + size_t(i) * stride + 3 * size_t(j), stride,
          map.origin + ptrdiff_t(i) * map.perRow + ptrdiff_t(j) * map.perColumn, map.perColumn);
    }
  }
  TurnRect(source, stride, map, i0, iEnd, jEnd, j1);  // right edge of the block rows
  TurnRect(source, stride, map, iEnd, i1, j0, j1);    // bottom edge, every column
}

void SwapSides(const uint8_t* source, uint8_t* dest, int32_t width, int32_t height,
               const LosslessTransform& t, int level) {
  const size_t stride = DibStride24(width);
  const TurnMap map = TurnMapFor(dest, width, height, t);
  TurnBlockFn kernel = nullptr, spill = nullptr;
  int32_t block = 1;
#if PT_ORTHO_X86
  const bool rightToLeft = map.perRow < 0;  // the kernels' kReverse
  if (level >= kLevelAvx2) {
    kernel = rightToLeft ? TurnBlock8<true, false> : TurnBlock8<false, false>;
    spill = rightToLeft ? TurnBlock8<true, true> : TurnBlock8<false, true>;
    block = 8;
  } else if (level >= kLevelSsse3) {
    kernel = rightToLeft ? TurnBlock4<true, false> : TurnBlock4<false, false>;
    spill = rightToLeft ? TurnBlock4<true, true> : TurnBlock4<false, true>;
    block = 4;
  }
#endif
  (void)level;
  for (int32_t i0 = 0; i0 < height; i0 += kTurnRows) {
    const int32_t i1 = height - i0 < kTurnRows ? height : i0 + kTurnRows;
    for (int32_t j0 = 0; j0 < width; j0 += kTurnColumns) {
      const int32_t j1 = width - j0 < kTurnColumns ? width : j0 + kTurnColumns;
      TurnTile(source, stride, map, i0, i1, j0, j1, kernel, spill, block);
    }
  }
}

}  // namespace

int OrthoLevel() { return LevelOf(gOrthoLevel); }

bool OrthoForceLevel(int level) { return LevelForce(&gOrthoLevel, level); }

void OrthoPixels(const uint8_t* source, uint8_t* dest, int32_t width, int32_t height,
                 TransformMode mode) {
  const LosslessTransform* t = LosslessFind(mode);
  if (!t || width <= 0 || height <= 0) return;
  const int level = OrthoLevel();
  switch (t->walk) {
    case kWalkRowOrder: FlipRowOrder(source, dest, width, height); break;
    case kWalkRowReverse:
      ReverseRows(source, dest, width, height, t->reverseRows, RowReverser(level));
      break;
    case kWalkTiles: SwapSides(source, dest, width, height, *t, level); break;
  }
}
