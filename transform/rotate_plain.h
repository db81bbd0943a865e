// The plain loops' two steps of a position, shared by the rotation's
// reference loops of every resampling kind (rotate.cpp, resample.cpp) and
// by nothing of the fast loops, whose bytes they judge.
#ifndef PT_ROTATE_PLAIN_H
#define PT_ROTATE_PLAIN_H

#include <cstdint>
#include <cstring>

#include "dibutil.h"

// A position's integer part, truncated toward zero, and its fraction
// x - whole.  False when x is not a number or the integer part does not fit
// 32 bits: the pixel is then the background pixel.
inline bool PlainSplit(double x, int32_t* whole, double* fraction) {
  if (!(x > -2147483649.0 && x < 2147483648.0)) return false;
  *whole = int32_t(x);
  *fraction = x - double(*whole);
  return true;
}

// Source pixel (p, q) of the rotation frame, or the background pixel when it
// lies outside the srcW x srcH source.
inline void PlainSample(const uint8_t* source, int32_t srcW, int32_t srcH, int64_t p, int64_t q,
                        const uint8_t background[3], uint8_t sample[3]) {
  if (p < 0 || p >= srcW || q < 0 || q >= srcH) {
    std::memcpy(sample, background, 3);
    return;
  }
  const uint64_t offset =
      uint64_t(int64_t(srcH) - 1 - q) * DibStride24(srcW) + 3 * uint64_t(int64_t(srcW) - 1 - p);
  std::memcpy(sample, source + offset, 3);
}

#endif
