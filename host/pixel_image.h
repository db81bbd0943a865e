// The substitute host's picture in memory, the largest it holds, and the
// size of its 24-bit rows.
// Portable: no Windows calls.
#ifndef PT_PIXEL_IMAGE_H
#define PT_PIXEL_IMAGE_H

#include <cstddef>
#include <cstdint>
#include <vector>

// width x height pixels in screen order (top row first), each 0xRRGGBB.
// As little-endian words the pixels are exactly 32-bit BGRX rows.
struct PixelImage {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;
  uint32_t at(int32_t x, int32_t y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// Each side fits the host's 16-bit rectangles, and the pixels (256 MiB at
// most) stay well inside a 32-bit address space.
constexpr int32_t kHostMaxSide = 32767;
constexpr uint64_t kHostMaxPixels = uint64_t{1} << 26;

// Bytes in one row of a 24-bit picture as the host stores it, in a DIB
// block or in a codec's buffer: 3 bytes a pixel, rounded up to whole 32-bit
// words.  In 64 bits, so that a width read from outside cannot wrap it.
// The host's own rule, for every 24-bit row it reads or writes.
constexpr uint64_t HostRowBytes24(uint32_t width) { return (uint64_t{width} * 3 + 3) / 4 * 4; }

#endif  // PT_PIXEL_IMAGE_H
