// Small helpers for tests: 24-bit blocks built from and read back into
// pictures given in screen order (top row first), one 0xRRGGBB value a pixel.
#ifndef PT_TEST_PICTURES_H
#define PT_TEST_PICTURES_H

#include <cstdint>
#include <string>
#include <vector>

#include "dibutil.h"

struct Picture24 {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;  // screen order, 0xRRGGBB
  uint32_t at(int32_t x, int32_t y) const { return pixels[size_t(y) * width + x]; }
};

// A block holding `picture`; its padding bytes are filled with `padding`.
DibHandle DibFromPicture(const Picture24& picture, uint8_t padding = 0xA5);
// The pixels of a width x height 24-bit block, in screen order.
Picture24 PictureFromDib(DibHandle dib, int32_t width, int32_t height);
// Every byte of a block.
std::vector<uint8_t> DibBytes(DibHandle dib);
// True when every padding byte of the block's rows is zero.
bool DibPaddingIsZero(DibHandle dib, int32_t width, int32_t height);
// A picture of random pixels from a fixed seed.
Picture24 RandomPicture(int32_t width, int32_t height, uint32_t seed);

// Pixel values for letter pictures: each letter has three distinct bytes, so
// a swapped channel or a shifted byte shows.
uint32_t LetterPixel(char letter);
// "ABC/DEF" -> a 3 x 2 picture of letter pixels.
Picture24 LetterPicture(const std::string& rows);
// The inverse: unknown pixels read as '?'.
std::string LetterRows(const Picture24& picture);

// Pictures as text, top row first, rows separated by '/': a decimal number
// is a grey pixel (all three bytes that number), "#RRGGBB" a colour, and "."
// the background pixel.
Picture24 PictureFromText(const std::string& text, uint32_t background);
// The inverse, with " / " between rows: grey pixels as numbers, the
// background as ".", any other pixel as "#RRGGBB".
std::string TextFromPicture(const Picture24& picture, uint32_t background);

#endif
