// The per-pixel steps of the free rotation that the plain loop and the fast
// one share, so that both split positions, pick samples and truncate sums
// with the very same code.  Internal to transform/: not part of the
// rotation's interface.
#ifndef PT_ROTATE_PIXEL_H
#define PT_ROTATE_PIXEL_H

#include <cstdint>
#include <cstring>

// Splits a source position into its integer part, truncated toward zero, and
// the fraction x - whole, which is exact and has the sign of x.  False when x
// is not a number or its integer part does not fit 32 bits: such a position
// lies far outside any source.
inline bool SplitPosition(double x, int32_t* whole, double* fraction) {
  if (!(x > -2147483649.0 && x < 2147483648.0)) return false;
  *whole = static_cast<int32_t>(x);
  *fraction = x - static_cast<double>(*whole);
  return true;
}

// The blend's truncation.  Every sum that the rotation forms lies in
// (-1, 256), where this is exactly truncation toward zero; anything else
// (which cannot arise) is held to the byte range rather than converted.
inline uint8_t SumToByte(double sum) {
  if (!(sum > 0.0)) return 0;
  if (sum >= 255.0) return 255;
  return static_cast<uint8_t>(static_cast<int32_t>(sum));
}

// Copies source pixel (p, q) of the rotation frame into `sample`, or the
// background pixel when (p, q) lies outside the srcW x srcH source.  The
// offset is formed in 64 bits only for pixels inside.
inline void ReadSample(const uint8_t* source, int32_t srcW, int32_t srcH, uint32_t stride,
                       int64_t p, int64_t q, const uint8_t background[3], uint8_t sample[3]) {
  if (p < 0 || p >= srcW || q < 0 || q >= srcH) {
    std::memcpy(sample, background, 3);
    return;
  }
  const uint64_t row = uint64_t(int64_t(srcH) - 1 - q);
  const uint64_t column = uint64_t(int64_t(srcW) - 1 - p);
  std::memcpy(sample, source + row * stride + 3 * column, 3);
}

#endif
