// Windows bitmap files (.bmp) for the substitute host: a BITMAPFILEHEADER
// followed by a packed DIB.
//
// Reads uncompressed 24- and 32-bit files (32-bit also with the usual
// red/green/blue bit fields), bottom-up and top-down, and 8-bit files with a
// colour table; writes 24-bit bottom-up files.  Every field and size is
// checked against the file's length before anything is read, so a damaged
// file gives a message, never a crash.  Portable: no Windows calls.
#ifndef PT_BMP_FILE_H
#define PT_BMP_FILE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A picture in memory: width x height pixels in screen order (top row
// first), each 0xRRGGBB.
struct PixelImage {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;
  uint32_t at(int32_t x, int32_t y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// The largest pictures the host holds: each side fits the host's 16-bit
// rectangles, and the pixels stay well inside a 32-bit address space.
constexpr int32_t kBmpMaxSide = 32767;
constexpr uint64_t kBmpMaxPixels = uint64_t{1} << 26;

// Decodes a whole file held in memory.  On failure returns false with a
// one-line reason in `error` and leaves `image` alone.
bool BmpDecode(const uint8_t* bytes, size_t size, PixelImage* image, std::string* error);

// The 24-bit bottom-up file of `image`: 14-byte file header, 40-byte info
// header, rows padded to whole 32-bit words.
std::vector<uint8_t> BmpEncode24(const PixelImage& image);

// The same through files.  Errors name the file.
bool BmpReadFile(const std::string& path, PixelImage* image, std::string* error);
bool BmpWriteFile(const std::string& path, const PixelImage& image, std::string* error);

#endif  // PT_BMP_FILE_H
