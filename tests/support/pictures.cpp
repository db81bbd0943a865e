/*
 * Converts test pictures between pixel values in screen order, 24-bit blocks with padded rows, and
 * short text that a test can spell out. The block functions lock the handle, step through rows by
 * DibStride24 and unlock before they return; a block from DibFromPicture belongs to the caller.
 * Letters suit tests of where a pixel went, numbers and hex suit tests of its colour.
 */
#include "pictures.h"

#include <cstdio>
#include <cstring>
#include <random>
#include <sstream>

DibHandle DibFromPicture(const Picture24& picture, uint8_t padding) {
  DibHandle dib = DibCreate(picture.width, picture.height, 24);
  if (!dib) return nullptr;
  uint8_t* rows = DibPixels(GlobalLock(dib));
  const uint32_t stride = DibStride24(picture.width);
  for (int32_t y = 0; y < picture.height; ++y) {
    // Blocks hold the bottom row first: in a picture 3 rows high, screen row 0 goes to block row
    // 2. PictureFromDib undoes the same flip.
    uint8_t* row = rows + size_t(picture.height - 1 - y) * stride;
    for (int32_t x = 0; x < picture.width; ++x) {
      uint32_t value = picture.at(x, y);
      // Blue is stored first, so 0x112233 becomes the bytes 33 22 11.
      row[3 * x] = uint8_t(value);
      row[3 * x + 1] = uint8_t(value >> 8);
      row[3 * x + 2] = uint8_t(value >> 16);
    }
    // A row of 5 pixels takes 15 bytes of a 16-byte stride and leaves one to fill. A non-zero
    // filling shows in the result if padding is ever taken for pixels.
    std::memset(row + 3 * picture.width, padding, stride - 3 * picture.width);
  }
  GlobalUnlock(dib);
  return dib;
}

// The size comes from the caller, not from the block's header, so it must be the block's own:
// another width changes the stride and shifts the rows.
Picture24 PictureFromDib(DibHandle dib, int32_t width, int32_t height) {
  Picture24 picture;
  picture.width = width;
  picture.height = height;
  picture.pixels.resize(size_t(width) * height);
  const uint8_t* rows = DibPixels(GlobalLock(dib));
  const uint32_t stride = DibStride24(width);
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = rows + size_t(height - 1 - y) * stride;
    for (int32_t x = 0; x < width; ++x) {
      picture.pixels[size_t(y) * width + x] =
          uint32_t(row[3 * x]) | uint32_t(row[3 * x + 1]) << 8 | uint32_t(row[3 * x + 2]) << 16;
    }
  }
  GlobalUnlock(dib);
  return picture;
}

std::vector<uint8_t> DibBytes(DibHandle dib) {
  // GlobalSize may exceed the size asked for at allocation, so the copy can run past the last row.
  std::vector<uint8_t> bytes(GlobalSize(dib));
  const void* start = GlobalLock(dib);
  std::memcpy(bytes.data(), start, bytes.size());
  GlobalUnlock(dib);
  return bytes;
}

bool DibPaddingIsZero(DibHandle dib, int32_t width, int32_t height) {
  const uint8_t* rows = DibPixels(GlobalLock(dib));
  const uint32_t stride = DibStride24(width);
  bool zero = true;
  for (int32_t r = 0; r < height; ++r) {
    // When the stride equals three times the width, as at width 4, this loop has no turns and the
    // answer stays true.
    for (uint32_t b = 3 * uint32_t(width); b < stride; ++b)
      zero = zero && rows[size_t(r) * stride + b] == 0;
  }
  GlobalUnlock(dib);
  return zero;
}

Picture24 RandomPicture(int32_t width, int32_t height, uint32_t seed) {
  // The standard fixes this generator's sequence, so a seed gives the same picture with every
  // library.
  std::mt19937 random(seed);
  Picture24 picture;
  picture.width = width;
  picture.height = height;
  picture.pixels.resize(size_t(width) * height);
  for (uint32_t& value : picture.pixels) value = random() & 0xFFFFFF;
  return picture;
}

uint32_t LetterPixel(char letter) {
  // 'A' is 0x804010 and 'B' 0x814111. Over A to Z the three byte ranges don't overlap, so swapped
  // channels can't read as another letter.
  uint32_t k = uint32_t(letter - 'A');
  return (0x10 + k) | (0x40 + k) << 8 | (0x80 + k) << 16;
}

Picture24 LetterPicture(const std::string& rows) {
  Picture24 picture;
  size_t start = 0;
  while (start <= rows.size()) {
    size_t end = rows.find('/', start);
    if (end == std::string::npos) end = rows.size();
    // The last row sets the width, so rows must be equally long. Empty text still gives one row,
    // of width 0.
    picture.width = int32_t(end - start);
    for (size_t i = start; i < end; ++i) picture.pixels.push_back(LetterPixel(rows[i]));
    ++picture.height;
    start = end + 1;
  }
  return picture;
}

std::string LetterRows(const Picture24& picture) {
  std::string rows;
  for (int32_t y = 0; y < picture.height; ++y) {
    if (y) rows += '/';
    for (int32_t x = 0; x < picture.width; ++x) {
      char letter = '?';
      for (char c = 'A'; c <= 'Z'; ++c) {
        if (LetterPixel(c) == picture.at(x, y)) letter = c;
      }
      rows += letter;
    }
  }
  return rows;
}

Picture24 PictureFromText(const std::string& text, uint32_t background) {
  Picture24 picture;
  std::stringstream rows(text);
  std::string row;
  // Unlike LetterPicture, empty text gives no row here, and neither does a '/' that ends the text.
  while (std::getline(rows, row, '/')) {
    std::stringstream tokens(row);
    std::string token;
    int32_t width = 0;
    while (tokens >> token) {
      uint32_t value;
      if (token == ".") {
        value = background & 0xFFFFFF;
      } else if (token[0] == '#') {
        value = uint32_t(std::stoul(token.substr(1), nullptr, 16));
      } else {
        uint32_t grey = uint32_t(std::stoul(token));
        // 128 becomes 0x808080. The number must be at most 255, or its bits spill into the next
        // channel.
        value = grey | grey << 8 | grey << 16;
      }
      picture.pixels.push_back(value);
      ++width;
    }
    picture.width = width;
    ++picture.height;
  }
  return picture;
}

std::string TextFromPicture(const Picture24& picture, uint32_t background) {
  std::ostringstream text;
  for (int32_t y = 0; y < picture.height; ++y) {
    if (y) text << " / ";
    for (int32_t x = 0; x < picture.width; ++x) {
      if (x) text << ' ';
      uint32_t value = picture.at(x, y);
      uint32_t grey = value & 0xFF;
      // The background is tested before grey, so on 0xFFFFFF a white pixel prints as "." and not
      // 255.
      if (value == (background & 0xFFFFFF)) {
        text << '.';
      } else if (value == (grey | grey << 8 | grey << 16)) {
        text << grey;
      } else {
        char hex[8];
        std::snprintf(hex, sizeof hex, "#%06X", unsigned(value));
        text << hex;
      }
    }
  }
  return text.str();
}
