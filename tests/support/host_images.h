// Test pictures and the substitute host's pictures hold the same pixels
// (screen order, 0xRRGGBB); these convert between the two records.
#ifndef PT_TEST_HOST_IMAGES_H
#define PT_TEST_HOST_IMAGES_H

#include <cstdint>
#include <utility>
#include <vector>

#include "pictures.h"
#include "pixel_image.h"

inline PixelImage ImageOf(int32_t width, int32_t height, std::vector<uint32_t> pixels) {
  PixelImage image;
  image.width = width;
  image.height = height;
  image.pixels = std::move(pixels);
  return image;
}

inline PixelImage ImageOf(const Picture24& picture) {
  PixelImage image;
  image.width = picture.width;
  image.height = picture.height;
  image.pixels = picture.pixels;
  return image;
}

inline Picture24 PictureOf(const PixelImage& image) {
  Picture24 picture;
  picture.width = image.width;
  picture.height = image.height;
  picture.pixels = image.pixels;
  return picture;
}

#endif
