// The .bmp reader and writer: literal files read to literal pixels, the
// writer's literal bytes, and damaged files of every kind refused with a
// reason and without reading a byte outside the file.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bmp_file.h"

namespace {

// Stores the low 16 bits of the value, low byte first, and drops the rest. Indexing is unchecked,
// so the vector must already reach at + 2.
void PutU16(std::vector<uint8_t>* file, size_t at, uint32_t value) {
  (*file)[at] = uint8_t(value);
  (*file)[at + 1] = uint8_t(value >> 8);
}
// Stores the value low byte first over four existing bytes: 0x11223344 becomes 44 33 22 11.
void PutU32(std::vector<uint8_t>* file, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) (*file)[at + i] = uint8_t(value >> (8 * i));
}

// A file of the given header size, depth and rows (already in file order,
// padded), with an optional table and bit-field masks after a 40-byte
// header.
std::vector<uint8_t> BmpFile(uint32_t headerSize, int32_t width, int32_t height, uint16_t bits,
                             uint32_t compression, const std::vector<uint8_t>& table,
                             const std::vector<uint8_t>& masks, const std::vector<uint8_t>& rows) {
  // Both headers start as zeros, so fields not set below, such as image size and resolution, stay
  // zero. The header size must be at least 36, or the colour count at offset 46 would be written
  // past the end.
  std::vector<uint8_t> file(14 + headerSize, 0);
  file[0] = 'B';
  file[1] = 'M';
  PutU32(&file, 14, headerSize);
  PutU32(&file, 18, uint32_t(width));
  // The cast keeps the bits of a negative height: -2 is stored as 0xFFFFFFFE, which marks rows
  // stored top-down.
  PutU32(&file, 22, uint32_t(height));
  PutU16(&file, 26, 1);
  PutU16(&file, 28, bits);
  PutU32(&file, 30, compression);
  // A table entry takes four bytes, so the 16 bytes of kTable4 count as 4 colours and an empty
  // table as 0.
  PutU32(&file, 46, uint32_t(table.size() / 4));
  // Masks land at offset 54 either way. A header of 52 bytes or more already contains that place,
  // so they are copied into it; after a 40-byte header the file ends at 14 + 40 = 54, so they are
  // appended.
  if (headerSize >= 52 && !masks.empty()) {
    std::memcpy(&file[54], masks.data(), masks.size());
  } else {
    file.insert(file.end(), masks.begin(), masks.end());
  }
  file.insert(file.end(), table.begin(), table.end());
  // Taken after the table and before the rows, when the file's size is exactly where the rows
  // begin: 54 for plain 24-bit, 54 + 12 = 66 with masks, 54 + 16 = 70 with kTable4.
  PutU32(&file, 10, uint32_t(file.size()));
  file.insert(file.end(), rows.begin(), rows.end());
  // The total size can be written only now that the rows are in.
  PutU32(&file, 2, uint32_t(file.size()));
  return file;
}

// Top row 0x112233 0x445566, bottom row 0x778899 0xAABBCC in every file.
const std::vector<uint32_t> kTwoByTwo = {0x112233, 0x445566, 0x778899, 0xAABBCC};
// Each pixel is stored blue, green, red, so 0x778899 is 99 88 77. Two pixels take 6 bytes, and two
// zeros pad the row to 8.
const std::vector<uint8_t> kRows24BottomUp = {0x99, 0x88, 0x77, 0xCC, 0xBB, 0xAA, 0, 0,
                                              0x33, 0x22, 0x11, 0x66, 0x55, 0x44, 0, 0};
const std::vector<uint8_t> kRows24TopDown = {0x33, 0x22, 0x11, 0x66, 0x55, 0x44, 0, 0,
                                             0x99, 0x88, 0x77, 0xCC, 0xBB, 0xAA, 0, 0};
// The fourth byte is 0xFF rather than 0, so a reader that let it through would give 0xFF778899 and
// fail the comparison.
const std::vector<uint8_t> kRows32BottomUp = {0x99, 0x88, 0x77, 0xFF, 0xCC, 0xBB, 0xAA, 0xFF,
                                              0x33, 0x22, 0x11, 0xFF, 0x66, 0x55, 0x44, 0xFF};
// Red 0x00FF0000, green 0x0000FF00 and blue 0x000000FF, each stored low byte first.
const std::vector<uint8_t> kMasks = {0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0};
// 3 x 2 at 8 bits: indices 3 2 1 / 0 1 2 (top row last), 4-byte rows.
const std::vector<uint8_t> kTable4 = {0x33, 0x22, 0x11, 0, 0x66, 0x55, 0x44, 0,
                                      0x99, 0x88, 0x77, 0, 0xCC, 0xBB, 0xAA, 0};
// The second group is the top row: indices 3 2 1 look up 0xAABBCC, 0x778899 and 0x445566, and its
// last byte is padding.
const std::vector<uint8_t> kRows8 = {0, 1, 2, 0, 3, 2, 1, 0};

// This file and the next two are also the undamaged starting points of kBadFiles, whose messages
// depend on their sizes: 70, 82 and 78 bytes.
std::vector<uint8_t> File24() { return BmpFile(40, 2, 2, 24, 0, {}, {}, kRows24BottomUp); }
std::vector<uint8_t> File32BitFields() { return BmpFile(40, 2, 2, 32, 3, {}, kMasks, kRows32BottomUp); }
std::vector<uint8_t> File8() { return BmpFile(40, 3, 2, 8, 0, kTable4, {}, kRows8); }

// The file is made by a function, so each test gets a fresh copy that it may cut or damage. Pixels
// are listed top row first as 0xRRGGBB, whatever the row order in the file.
struct GoodCase {
  const char* what;
  std::vector<uint8_t> (*file)();
  int32_t width, height;
  std::vector<uint32_t> pixels;
};

// These entries copy kTwoByTwo while static objects are being initialised, so it must stay defined
// above them in this same file.
const GoodCase kGoodFiles[] = {
    {"24-bit bottom-up", File24, 2, 2, kTwoByTwo},
    {"24-bit top-down", [] { return BmpFile(40, 2, -2, 24, 0, {}, {}, kRows24TopDown); }, 2, 2,
     kTwoByTwo},
    {"32-bit bottom-up, alpha byte ignored",
     [] { return BmpFile(40, 2, 2, 32, 0, {}, {}, kRows32BottomUp); }, 2, 2, kTwoByTwo},
    {"32-bit bit fields after a 40-byte header", File32BitFields, 2, 2, kTwoByTwo},
    {"32-bit bit fields inside a 124-byte header",
     [] { return BmpFile(124, 2, 2, 32, 3, {}, kMasks, kRows32BottomUp); }, 2, 2, kTwoByTwo},
    {"24-bit with a 108-byte header", [] { return BmpFile(108, 2, 2, 24, 0, {}, {}, kRows24BottomUp); },
     2, 2, kTwoByTwo},
    {"8-bit with a 4-entry table", File8, 3, 2,
     {0xAABBCC, 0x778899, 0x445566, 0x112233, 0x445566, 0x778899}},
    {"8-bit with a full table when none is counted",
     [] {
       std::vector<uint8_t> table(1024, 0);
       // Entry 200 starts at byte 800 and holds blue 1, green 2, red 3, hence the expected
       // 0x030201.
       table[4 * 200] = 0x01;
       table[4 * 200 + 1] = 0x02;
       table[4 * 200 + 2] = 0x03;
       std::vector<uint8_t> file = BmpFile(40, 1, 1, 8, 0, table, {}, {200, 0, 0, 0});
       // BmpFile counted 256 colours from the table. Clearing the count leaves the table in place,
       // and the reader must take zero to mean all 256 entries at 8 bits.
       PutU32(&file, 46, 0);
       return file;
     },
     1, 1, {0x030201}},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// GoodCase. Without it, a failing parameter would be printed as raw bytes.
void PrintTo(const GoodCase& c, std::ostream* out) { *out << c.what; }

class BmpGoodFiles : public ::testing::TestWithParam<GoodCase> {};

// The file is copied into an allocation of exactly its size, so that a
// read past its end is caught by AddressSanitizer.
bool DecodeExact(const std::vector<uint8_t>& file, size_t size, PixelImage* image,
                 std::string* error) {
  // Zero size still gets a one-byte allocation, so the decoder receives a pointer to real storage
  // along with the size 0. The size must not exceed the vector's, which is the source of the copy.
  std::unique_ptr<uint8_t[]> exact(new uint8_t[size ? size : 1]);
  if (size) std::memcpy(exact.get(), file.data(), size);
  return BmpDecode(exact.get(), size, image, error);
}

TEST_P(BmpGoodFiles, GiveTheirPixelsInScreenOrder) {
  const GoodCase& c = GetParam();
  std::vector<uint8_t> file = c.file();
  PixelImage image;
  std::string error;
  ASSERT_TRUE(DecodeExact(file, file.size(), &image, &error)) << c.what << ": " << error;
  EXPECT_EQ(image.width, c.width);
  EXPECT_EQ(image.height, c.height);
  EXPECT_EQ(image.pixels, c.pixels) << c.what;
}

// Each file ends with the last byte of its last row, so every shorter length lacks something
// needed. For the 24-bit file, a cut from 70 to 69 bytes loses only padding, and that too must be
// refused.
TEST_P(BmpGoodFiles, AreRefusedCutShortAtEveryLength) {
  const GoodCase& c = GetParam();
  std::vector<uint8_t> file = c.file();
  for (size_t size = 0; size < file.size(); ++size) {
    PixelImage image;
    std::string error;
    EXPECT_FALSE(DecodeExact(file, size, &image, &error)) << c.what << " cut to " << size;
    // Only the word is checked, because the rest of the reason depends on which part the cut falls
    // in.
    EXPECT_NE(error.find("truncated"), std::string::npos) << c.what << " cut to " << size << ": " << error;
    EXPECT_EQ(image.width, 0) << "the image is left alone";
  }
}

// Every header byte set to each extreme value: the reader may accept or
// refuse, but never reads outside the file.
TEST_P(BmpGoodFiles, SurviveEveryHeaderByteDamaged) {
  const GoodCase& c = GetParam();
  std::vector<uint8_t> file = c.file();
  // The range of 66 bytes spans both headers and the 12 bytes where masks may follow. In files
  // without masks it runs on into the table or the rows.
  size_t headerEnd = std::min<size_t>(file.size(), 14 + 40 + 12);
  for (size_t at = 0; at < headerEnd; ++at) {
    // The values cover zero, one, the largest byte without the sign bit, the sign bit alone and
    // all ones. In the top byte of the width, for example, 0x80 turns 2 into a negative number.
    for (uint8_t value : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
      // Copying afresh keeps the damage to one byte at a time.
      std::vector<uint8_t> damaged = file;
      damaged[at] = value;
      PixelImage image;
      std::string error;
      if (!DecodeExact(damaged, damaged.size(), &image, &error)) {
        EXPECT_FALSE(error.empty()) << "byte " << at << " = " << int(value);
      } else {
        // Acceptance is legitimate here, since some values equal the byte already present. The
        // picture must then hold exactly width times height pixels.
        EXPECT_EQ(image.pixels.size(), size_t(image.width) * size_t(image.height));
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, BmpGoodFiles, ::testing::ValuesIn(kGoodFiles));

// The message is compared whole, so a change to the reader's wording needs the same change in
// kBadFiles.
struct BadCase {
  const char* what;
  std::vector<uint8_t> (*file)();
  const char* message;  // the reason given, in full
};

// Field offsets in the file: 10 pixel offset, 14 header size, 18 width,
// 22 height, 26 planes, 28 bit count, 30 compression, 46 colours used.
template <size_t At, uint32_t Value>
std::vector<uint8_t> File24With32() {
  // Offset and value are template arguments because BadCase holds a plain function pointer without
  // parameters; each pair becomes a function of its own.
  std::vector<uint8_t> file = File24();
  PutU32(&file, At, Value);
  return file;
}
// Planes and bit count are neighbouring 16-bit fields at 26 and 28, so a 32-bit store at 26 would
// overwrite both.
template <size_t At, uint16_t Value>
std::vector<uint8_t> File24With16() {
  std::vector<uint8_t> file = File24();
  PutU16(&file, At, Value);
  return file;
}

// Numbers in the messages follow from the base files. The 24-bit file has its pixel area from 54
// to 70, so an offset of 60 leaves 10 of the 16 bytes needed. A size of 8000 x 8000 needs 24000 x
// 8000 = 192000000 bytes, while 32767 x 32767 passes each side's limit and must fail on the total.
// In the 78-byte indexed file, the third byte from the end is index 1 of the top row, hence pixel
// (1, 0).
const BadCase kBadFiles[] = {
    {"no signature", [] { auto f = File24(); f[1] = 'A'; return f; },
     "not a BMP file (no \"BM\" signature)"},
    {"OS/2 core header", File24With32<14, 12>, "OS/2 core headers (12 bytes) are not supported"},
    {"header size 8", File24With32<14, 8>, "unsupported info header size 8"},
    {"header size near 4 GiB", File24With32<14, 0xFFFFFFF0u>,
     "unsupported info header size 4294967280"},
    {"header larger than the file", File24With32<14, 124>,
     "truncated: the file ends inside its 124-byte info header"},
    {"pixel offset past the end", File24With32<10, 0xFFFFFFFFu>,
     "pixel data offset 4294967295 lies outside the pixel area (54 to 70)"},
    {"pixel offset inside the header", File24With32<10, 20>,
     "pixel data offset 20 lies outside the pixel area (54 to 70)"},
    {"pixel offset leaving too few bytes", File24With32<10, 60>,
     "truncated: the pixel rows need 16 bytes, the file holds 10"},
    {"width near 2^31", File24With32<18, 0x7FFFFFFFu>,
     "width 2147483647 is out of range (1 to 32767)"},
    {"negative width", File24With32<18, uint32_t(-2)>, "width -2 is out of range (1 to 32767)"},
    {"zero width", File24With32<18, 0>, "width 0 is out of range (1 to 32767)"},
    {"zero height", File24With32<22, 0>,
     "height 0 is out of range (1 to 32767, negative for top-down)"},
    {"height INT_MIN", File24With32<22, 0x80000000u>,
     "height -2147483648 is out of range (1 to 32767, negative for top-down)"},
    {"height 40000", File24With32<22, 40000>,
     "height 40000 is out of range (1 to 32767, negative for top-down)"},
    {"32767 x 32767 pixels", [] { auto f = File24(); PutU32(&f, 18, 32767); PutU32(&f, 22, 32767); return f; },
     "a picture of 32767 x 32767 pixels is too large to hold"},
    {"huge size in a small file", [] { auto f = File24(); PutU32(&f, 18, 8000); PutU32(&f, 22, 8000); return f; },
     "truncated: the pixel rows need 192000000 bytes, the file holds 16"},
    {"1-bit", File24With16<28, 1>, "unsupported bit depth 1 (8, 24 and 32 bits are read)"},
    {"4-bit", File24With16<28, 4>, "unsupported bit depth 4 (8, 24 and 32 bits are read)"},
    {"16-bit", File24With16<28, 16>, "unsupported bit depth 16 (8, 24 and 32 bits are read)"},
    {"0-bit", File24With16<28, 0>, "unsupported bit depth 0 (8, 24 and 32 bits are read)"},
    {"64-bit", File24With16<28, 64>, "unsupported bit depth 64 (8, 24 and 32 bits are read)"},
    {"two planes", File24With16<26, 2>, "bad plane count 2 (must be 1)"},
    {"run-length compressed", File24With32<30, 1>, "compressed pixels (compression 1) are not supported"},
    {"bit fields at 24 bits", File24With32<30, 3>, "compressed pixels (compression 3) are not supported"},
    {"JPEG inside", File24With32<30, 4>, "compressed pixels (compression 4) are not supported"},
    {"bit fields of another layout",
     [] { auto f = File32BitFields(); PutU32(&f, 54, 0xF800); return f; },
     "unsupported bit-field masks (only 8 bits each of red, green, blue)"},
    {"bit-field masks cut off", [] { auto f = File32BitFields(); f.resize(60); return f; },
     "truncated: the file ends inside its bit-field masks"},
    {"257 colours", [] { auto f = File8(); PutU32(&f, 46, 257); return f; },
     "colour table of 257 entries (an 8-bit file has at most 256)"},
    {"colour table past the end", [] { auto f = File8(); PutU32(&f, 46, 200); return f; },
     "truncated: the file ends inside its colour table of 200 entries"},
    {"colour index beyond the table", [] { auto f = File8(); f[f.size() - 3] = 7; return f; },
     "pixel (1, 0) uses colour 7 of a 4-entry table"},
};

void PrintTo(const BadCase& c, std::ostream* out) { *out << c.what; }

class BmpBadFiles : public ::testing::TestWithParam<BadCase> {};

TEST_P(BmpBadFiles, AreRefusedWithTheirReason) {
  const BadCase& c = GetParam();
  std::vector<uint8_t> file = c.file();
  PixelImage image;
  std::string error;
  EXPECT_FALSE(DecodeExact(file, file.size(), &image, &error)) << c.what;
  EXPECT_EQ(error, c.message) << c.what;
  // A bad colour index shows up only when the pixels are read, yet even then the caller's image
  // must still be empty, so the decoder may not fill it in before it knows that it will succeed.
  EXPECT_EQ(image.width, 0);
  EXPECT_TRUE(image.pixels.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, BmpBadFiles, ::testing::ValuesIn(kBadFiles));

TEST(BmpWrite, Gives24BitBottomUpRowsPaddedToWords) {
  PixelImage image;
  image.width = 3;
  image.height = 2;
  // Every colour byte is different, so a swapped channel, pixel or row changes the output.
  image.pixels = {0x010203, 0x040506, 0x070809, 0x0A0B0C, 0x0D0E0F, 0x101112};
  // A row is 9 bytes padded to 12, so two rows give the image size 24 and the file size 54 + 24 =
  // 78.
  const std::vector<uint8_t> expected = {
      'B', 'M', 78, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,         // file header
      40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0,       // size, width, height, planes, bits
      0, 0, 0, 0, 24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,        // compression, image size, x/y pels
      0, 0, 0, 0, 0, 0, 0, 0,                                 // colours used, important
      0x0C, 0x0B, 0x0A, 0x0F, 0x0E, 0x0D, 0x12, 0x11, 0x10, 0, 0, 0,  // bottom row first
      0x03, 0x02, 0x01, 0x06, 0x05, 0x04, 0x09, 0x08, 0x07, 0, 0, 0,
  };
  EXPECT_EQ(BmpEncode24(image), expected);
}

TEST(BmpWrite, WhatItWritesReadsBack) {
  // Widths 1 to 5 need 1, 2, 3, 0 and 1 padding bytes, which covers every possible amount.
  for (int32_t width = 1; width <= 5; ++width) {
    PixelImage image;
    image.width = width;
    image.height = 3;
    // The largest value, at i = 14, is 0x8C9AAF. Values must stay within 24 bits, since the file
    // has no room for a fourth byte.
    for (int32_t i = 0; i < width * 3; ++i) image.pixels.push_back(uint32_t(i) * 0x0A0B0C + 7);
    std::vector<uint8_t> file = BmpEncode24(image);
    PixelImage back;
    std::string error;
    ASSERT_TRUE(DecodeExact(file, file.size(), &back, &error)) << error;
    EXPECT_EQ(back.pixels, image.pixels) << width;
  }
}

TEST(BmpFiles, WriteAndReadThroughTheFileSystem) {
  // TempDir ends with a path separator, so the name is appended directly.
  std::string path = ::testing::TempDir() + "pt_bmp_file_test.bmp";
  PixelImage image;
  image.width = 2;
  image.height = 2;
  image.pixels = kTwoByTwo;
  std::string error;
  ASSERT_TRUE(BmpWriteFile(path, image, &error)) << error;
  PixelImage back;
  ASSERT_TRUE(BmpReadFile(path, &back, &error)) << error;
  EXPECT_EQ(back.pixels, kTwoByTwo);
  // Besides cleaning up, this makes the same path a missing file for the check that follows.
  std::remove(path.c_str());

  EXPECT_FALSE(BmpReadFile(path, &back, &error));
  EXPECT_EQ(error, path + ": cannot open the file");
}

TEST(BmpFiles, AReasonNamesTheFile) {
  std::string path = ::testing::TempDir() + "pt_bmp_file_bad.bmp";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  // An assertion rather than an expectation, since the calls below need an open file.
  ASSERT_NE(file, nullptr);
  // Four bytes with the right signature, so the refusal has to come from the length.
  std::fputs("BMxx", file);
  // Closing writes out the buffered bytes; before that, the reader might find an empty file.
  std::fclose(file);
  PixelImage image;
  std::string error;
  EXPECT_FALSE(BmpReadFile(path, &image, &error));
  // The path and a colon come before the reason.
  EXPECT_EQ(error, path + ": truncated: 4 bytes cannot hold the headers");
  std::remove(path.c_str());
}

}  // namespace
