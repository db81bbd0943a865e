// The native build's vor_Rotate on a binary PPM file, for the explorer
// page's browser test: the pixels the page must show.
//   explorer_rotate IN.ppm Angle rCx rCy spL spT dpW dpH Bgc OUT.ppm
// Bgc is 0xRRGGBB.  Exit status 0 done, 1 a file or the rotation failed,
// 2 a command line not understood.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dibutil.h"
#include "rotate.h"

namespace {

// Largest side taken, as the substitute host holds pictures.
constexpr long kMaxSide = 32767;

// A picture as 0xRRGGBB pixels, top row first.
struct PixelImage {
  int32_t width = 0, height = 0;
  std::vector<uint32_t> pixels;
  // No bounds check here: x must be below width and y below height. In a picture 4 pixels wide,
  // at(1, 2) reads entry 2 * 4 + 1 = 9.
  uint32_t at(int32_t x, int32_t y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// Takes whatever strtod takes, so "nan" and "inf" pass and reach the rotation. *value is written
// even when the result is false.
bool ParseDouble(const char* text, double* value) {
  char* end = nullptr;
  *value = std::strtod(text, &end);
  // The end check refuses trailing text such as "30x"; testing *text refuses an empty argument,
  // where end already points at the terminator.
  return *text && end && *end == '\0';
}

bool ParseInt(const char* text, long lowest, long highest, int32_t* value) {
  char* end = nullptr;
  // Base 0 lets the prefix choose: "0x3366CC" is hexadecimal, "10" is ten and "010" is octal,
  // giving 8.
  const long parsed = std::strtol(text, &end, 0);
  if (!*text || !end || *end != '\0' || parsed < lowest || parsed > highest) return false;
  *value = int32_t(parsed);
  return true;
}

// A binary PPM (P6, maxval 255, as ImageMagick writes it with no comment).
bool ReadPpm(const char* path, PixelImage* image) {
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return false;
  long width = 0, height = 0, maxval = 0;
  // The fgetc takes the one whitespace byte after maxval; left unread, it would become the first
  // pixel's red and shift all the rest. The sides are checked before the pixel store is sized from
  // them.
  bool good = std::fscanf(file, "P6 %ld %ld %ld", &width, &height, &maxval) == 3 &&
              std::fgetc(file) != EOF && width >= 1 && width <= kMaxSide && height >= 1 &&
              height <= kMaxSide && maxval == 255;
  if (good) {
    image->width = int32_t(width);
    image->height = int32_t(height);
    image->pixels.assign(size_t(width) * size_t(height), 0);
    for (uint32_t& pixel : image->pixels) {
      uint8_t rgb[3];
      if (std::fread(rgb, 1, 3, file) != 3) {
        // The image keeps its size and the pixels read so far, so a caller must not use it after
        // false.
        good = false;
        break;
      }
      pixel = uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
    }
  }
  std::fclose(file);
  return good;
}

bool WritePpm(const char* path, const PixelImage& image) {
  std::FILE* file = std::fopen(path, "wb");
  if (!file) return false;
  bool good = std::fprintf(file, "P6\n%d %d\n255\n", image.width, image.height) > 0;
  for (uint32_t pixel : image.pixels) {
    const uint8_t rgb[3] = {uint8_t(pixel >> 16), uint8_t(pixel >> 8), uint8_t(pixel)};
    good = good && std::fwrite(rgb, 1, 3, file) == 3;
  }
  // fclose stands first so that the file is closed even after a failed write; its own result
  // counts because buffered bytes may only reach the disk here.
  return std::fclose(file) == 0 && good;
}

// The picture as a 24-bit block, bottom-up rows, as the plug-in's working
// DIB holds it.
DibHandle BlockFromImage(const PixelImage& image) {
  DibHandle block = DibCreate(image.width, image.height, 24);
  uint8_t* rows = block ? DibLockPixels24(block, image.width, image.height) : nullptr;
  // A block that was made but could not be locked is freed here; on success the caller owns the
  // block.
  if (!rows) {
    if (block) GlobalFree(block);
    return nullptr;
  }
  const uint32_t stride = DibStride24(image.width);
  for (int32_t y = 0; y < image.height; ++y) {
    // Row 0 goes last in the block: with height 3 it starts at 2 * stride. Rows are padded to a
    // multiple of four bytes, so 3 pixels take 12 bytes, not 9.
    uint8_t* out = rows + size_t(image.height - 1 - y) * stride;
    for (int32_t x = 0; x < image.width; ++x, out += 3) {
      const uint32_t rgb = image.at(x, y);
      out[0] = uint8_t(rgb);
      out[1] = uint8_t(rgb >> 8);
      out[2] = uint8_t(rgb >> 16);
    }
  }
  GlobalUnlock(block);
  return block;
}

// Undoes BlockFromImage: flips the rows back and reads blue, green, red. The block stays the
// caller's to free, and a failed lock leaves *image untouched.
bool ImageFromBlock(DibHandle block, int32_t width, int32_t height, PixelImage* image) {
  const uint8_t* rows = DibLockPixels24(block, width, height);
  if (!rows) return false;
  image->width = width;
  image->height = height;
  image->pixels.assign(size_t(width) * size_t(height), 0);
  const uint32_t stride = DibStride24(width);
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* in = rows + size_t(height - 1 - y) * stride;
    for (int32_t x = 0; x < width; ++x, in += 3) {
      image->pixels[size_t(y) * size_t(width) + size_t(x)] =
          uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16;
    }
  }
  GlobalUnlock(block);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  double angle, rCx, rCy;
  int32_t spL, spT, dpW, dpH, bgc;
  if (argc != 11 || !ParseDouble(argv[2], &angle) || !ParseDouble(argv[3], &rCx) ||
      !ParseDouble(argv[4], &rCy) || !ParseInt(argv[5], INT32_MIN, INT32_MAX, &spL) ||
      !ParseInt(argv[6], INT32_MIN, INT32_MAX, &spT) || !ParseInt(argv[7], 1, kMaxSide, &dpW) ||
      !ParseInt(argv[8], 1, kMaxSide, &dpH) || !ParseInt(argv[9], 0, 0xFFFFFF, &bgc)) {
    std::fprintf(stderr, "usage: %s IN.ppm Angle rCx rCy spL spT dpW dpH 0xRRGGBB OUT.ppm\n",
                 argv[0]);
    return 2;
  }
  PixelImage image;
  if (!ReadPpm(argv[1], &image)) {
    std::fprintf(stderr, "%s: not a binary PPM picture of 1 to %ld pixels a side\n", argv[1],
                 kMaxSide);
    return 1;
  }
  DibHandle source = BlockFromImage(image);
  // RotateDib takes placement and sizes before centre and angle, unlike the command line. The
  // source size is the whole picture's.
  DibHandle dest = source ? RotateDib(source, spL, spT, image.width, image.height, dpW, dpH, rCx,
                                      rCy, angle, uint32_t(bgc))
                          : nullptr;
  PixelImage result;
  // The pixels are copied into result, so dest can be freed before either outcome is handled.
  const bool made = dest && ImageFromBlock(dest, dpW, dpH, &result);
  if (dest) GlobalFree(dest);
  if (!made) {
    std::fprintf(stderr, "the rotation gave no picture\n");
    return 1;
  }
  if (!WritePpm(argv[10], result)) {
    std::fprintf(stderr, "%s: cannot be written\n", argv[10]);
    return 1;
  }
  return 0;
}
