// Picture files through Windows' codecs, under Wine: files other programs
// wrote (tests/scripts/make_pictures.py), each variant against its known
// pixels; the files to refuse, each with its one-line reason; what pthost
// writes, byte for byte (BMP) and read back (PNG, BMP); and the demo's
// sample file against the built-in sample.
#include "picture_file.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "host_command.h"
#include "host_demo.h"
#include "host_images.h"
#include "pictures.h"

namespace {

const std::string kDir = PT_PICTURE_DIR;

std::string TempPath(const std::string& name) {
  return ::testing::TempDir() + "pt_picture_" + name;
}

bool Exists(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file) std::fclose(file);
  return file != nullptr;
}

// pictures.txt: "name width height pixel..." per file.
std::map<std::string, PixelImage> KnownPictures() {
  std::map<std::string, PixelImage> known;
  std::ifstream list(kDir + "/pictures.txt");
  std::string line;
  while (std::getline(list, line)) {
    std::istringstream fields(line);
    std::string name;
    PixelImage image;
    fields >> name >> image.width >> image.height;
    uint32_t pixel;
    while (fields >> std::hex >> pixel) image.pixels.push_back(pixel);
    known[name] = image;
  }
  return known;
}

// Where two pictures first differ, for a message; empty when they agree.
std::string FirstDifference(const PixelImage& expected, const PixelImage& actual) {
  if (expected.width != actual.width || expected.height != actual.height) {
    return "size " + std::to_string(actual.width) + " x " + std::to_string(actual.height) +
           ", expected " + std::to_string(expected.width) + " x " + std::to_string(expected.height);
  }
  for (int32_t y = 0; y < expected.height; ++y) {
    for (int32_t x = 0; x < expected.width; ++x) {
      if (expected.at(x, y) != actual.at(x, y)) {
        char text[96];
        std::snprintf(text, sizeof text, "pixel (%d, %d) is %06X, expected %06X", int(x), int(y),
                      unsigned(actual.at(x, y)), unsigned(expected.at(x, y)));
        return text;
      }
    }
  }
  return "";
}

// Every variant make_pictures.py writes; one missing from its list fails.
const char* const kKnownFiles[] = {
    "bmp-1bit.bmp",          "bmp-4bit.bmp",
    "bmp-8bit.bmp",          "bmp-8bit-rle.bmp",
    "bmp-24bit.bmp",         "bmp-24bit-v5.bmp",
    "bmp-24bit-topdown.bmp", "bmp-16bit-565.bmp",
    "bmp-32bit.bmp",         "bmp-32bit-bitfields.bmp",
    "bmp-32bit-alpha.bmp",   "png-rgb.png",
    "png-palette.png",       "png-grey.png",
    "png-16bit.png",         "png-interlaced.png",
    "png-alpha.png",         "gif.gif",
    "gif-2frames.gif",       "tiff.tif",
    "tiff-lzw.tif",          "tiff-2pages.tif",
    "jpeg-444.jpg",          "gif-local-table.gif",
};

class KnownFiles : public ::testing::TestWithParam<const char*> {};

TEST_P(KnownFiles, GiveTheirKnownPixels) {
  static const std::map<std::string, PixelImage> known = KnownPictures();
  auto found = known.find(GetParam());
  ASSERT_NE(found, known.end()) << GetParam() << " is not in " << kDir << "/pictures.txt";
  PixelImage image;
  std::string error;
  ASSERT_TRUE(PictureFileRead(kDir + "/" + GetParam(), &image, &error)) << error;
  EXPECT_EQ(FirstDifference(found->second, image), "") << GetParam();
  EXPECT_EQ(image.pixels.size(), size_t(image.width) * size_t(image.height));
}

INSTANTIATE_TEST_SUITE_P(Variants, KnownFiles, ::testing::ValuesIn(kKnownFiles),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

struct BadFile {
  const char* file;    // in bad/
  const char* reason;  // the message after "pthost: PATH: ", or its beginning
};

const char kTooLarge[] = " (pthost holds at most 32767 pixels a side and 67108864 pixels)";

const BadFile kBadFiles[] = {
    {"missing.png", "not found"},
    {"folder.png", "a folder, not a picture"},
    {"empty.png", "empty file, not a picture"},
    {"text.png", "not a picture (no codec knows this format)"},
    {"truncated.png", "damaged or truncated picture (the codec answered 0x"},
    {"truncated.jpg", "damaged or truncated picture (the codec answered 0x"},
    {"huge.bmp", "too large: 100000 x 100000 pixels"},
    {"wide.png", "too large: 40000 x 1 pixels"},
    {"side-32768.bmp", "too large: 32768 x 1 pixels"},
    {"pixels-8193x8192.bmp", "too large: 8193 x 8192 pixels"},
    // A side the host holds, so the codec reads on and finds no pixels.
    {"side-32767.bmp", "damaged or truncated picture (the codec answered 0x"},
    // Told from the file's own flags, before the codec converts anything.
    {"gif-no-colour-table.gif",
     "a GIF with no colour table (neither a global one nor one for its first image)"},
};

class BadFiles : public ::testing::TestWithParam<BadFile> {};

// Through the command line as a user meets it: one line naming the file and
// why, exit status 1, nothing written.
TEST_P(BadFiles, AreRefusedWithOneLineNamingTheFile) {
  const BadFile& bad = GetParam();
  std::string path = kDir + "/bad/" + bad.file;
  std::string out = TempPath("bad_out.png");
  std::remove(out.c_str());
  CommandResult result = RunCommand({"copy", path, out});
  EXPECT_EQ(result.code, 1) << result.err;
  std::string prefix = "pthost: " + path + ": " + bad.reason;
  EXPECT_EQ(result.err.substr(0, prefix.size()), prefix);
  if (std::string(bad.reason).rfind("too large", 0) == 0) {
    EXPECT_EQ(result.err, prefix + kTooLarge + "\n");
  }
  EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "one line: " << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_FALSE(Exists(out));
}

INSTANTIATE_TEST_SUITE_P(Table, BadFiles, ::testing::ValuesIn(kBadFiles),
                         [](const ::testing::TestParamInfo<BadFile>& info) {
                           std::string name = info.param.file;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

// Every beginning of a GIF, cut anywhere: from a file with no colour
// table, each is refused with one line; from one with a local table, each
// is read or refused with one line.  Never a crash.
TEST(PictureRead, GifsCutAnywhereAreReadOrRefusedWithOneLine) {
  for (const char* name : {"bad/gif-no-colour-table.gif", "gif-local-table.gif"}) {
    const std::vector<uint8_t> whole = ReadBytes(kDir + "/" + name);
    ASSERT_GT(whole.size(), 100u) << name;
    const bool hasTable = std::string(name).find("local") != std::string::npos;
    std::string path = TempPath("cut.gif");
    for (size_t length = 1; length < whole.size(); ++length) {
      std::FILE* file = std::fopen(path.c_str(), "wb");
      ASSERT_NE(file, nullptr);
      std::fwrite(whole.data(), 1, length, file);
      std::fclose(file);
      PixelImage image;
      std::string error;
      bool read = PictureFileRead(path, &image, &error);
      EXPECT_TRUE(!read || hasTable) << name << " cut to " << length << " bytes was read";
      if (!read) {
        EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
      }
    }
    std::remove(path.c_str());
  }
}

TEST(PictureRead, LeavesThePictureAloneOnFailure) {
  PixelImage image;
  image.width = 1;
  image.height = 1;
  image.pixels = {0x123456};
  std::string error;
  EXPECT_FALSE(PictureFileRead(kDir + "/bad/huge.bmp", &image, &error));
  EXPECT_EQ(image.width, 1);
  EXPECT_EQ(image.pixels, std::vector<uint32_t>{0x123456});
}

TEST(PictureRead, TheSampleFileHoldsTheBuiltInSample) {
  PixelImage image;
  std::string error;
  ASSERT_TRUE(PictureFileRead(PT_SAMPLE_FILE, &image, &error)) << error;
  EXPECT_EQ(FirstDifference(DemoSamplePicture(), image), "");
}

TEST(PictureWrite, BmpIs24BitBottomUpWithRowsPaddedToWords) {
  std::string path = TempPath("3x2.bmp");
  std::string error;
  ASSERT_TRUE(PictureFileWrite(
      path, ImageOf(3, 2, {0x010203, 0x040506, 0x070809, 0x0A0B0C, 0x0D0E0F, 0x101112}), &error))
      << error;
  const std::vector<uint8_t> expected = {
      'B',  'M',  78,   0,    0,    0,    0,    0,    0,    0, 54, 0, 0, 0,  // file header
      40,   0,    0,    0,    3,    0,    0,    0,    2,    0, 0,  0, 1, 0,
      24,   0,  // size, width, height, planes, bits
      0,    0,    0,    0,    24,   0,    0,    0,    0,    0, 0,  0, 0, 0,
      0,    0,                                      // compression, image size, x/y pels
      0,    0,    0,    0,    0,    0,    0,    0,  // colours used, important
      0x0C, 0x0B, 0x0A, 0x0F, 0x0E, 0x0D, 0x12, 0x11, 0x10, 0, 0,  0,  // bottom row first
      0x03, 0x02, 0x01, 0x06, 0x05, 0x04, 0x09, 0x08, 0x07, 0, 0,  0,
  };
  EXPECT_EQ(ReadBytes(path), expected);
  std::remove(path.c_str());
}

// Odd widths pad the rows; more rows than one strip of the codec calls.
TEST(PictureWrite, WhatItWritesReadsBackInBothFormats) {
  for (const char* extension : {".png", ".bmp", ".PNG"}) {
    for (int32_t width : {1, 2, 3, 301}) {
      PixelImage image = ImageOf(RandomPicture(width, 600, uint32_t(width)));
      std::string path = TempPath("round" + std::string(extension));
      std::string error;
      ASSERT_TRUE(PictureFileWrite(path, image, &error)) << error;
      std::vector<uint8_t> bytes = ReadBytes(path);
      ASSERT_GE(bytes.size(), 2u);
      EXPECT_EQ(bytes[0], extension[1] == 'b' ? 'B' : 0x89) << "the format of " << extension;
      PixelImage back;
      ASSERT_TRUE(PictureFileRead(path, &back, &error)) << error;
      EXPECT_EQ(FirstDifference(image, back), "") << extension << " width " << width;
      std::remove(path.c_str());
    }
  }
}

TEST(PictureWrite, OtherExtensionsAreRefusedWithTheList) {
  for (const char* name : {"out.jpg", "out.tif", "out", "out.png.gz"}) {
    std::string path = TempPath(name);
    std::remove(path.c_str());
    std::string error;
    EXPECT_FALSE(PictureFileWrite(path, ImageOf(1, 1, {0}), &error)) << name;
    EXPECT_EQ(error, path + ": pthost writes .png and .bmp files only");
    EXPECT_FALSE(Exists(path)) << name;
  }
}

TEST(PictureWrite, TheCommandLineRefusesAnOutputItCannotWriteBeforeReading) {
  std::string out = TempPath("copy.jpg");
  std::remove(out.c_str());
  CommandResult result = RunCommand({"copy", kDir + "/bad/missing.png", out});
  EXPECT_EQ(result.code, 2);
  EXPECT_EQ(result.err, "pthost: " + out + ": pthost writes .png and .bmp files only\n");
  EXPECT_FALSE(Exists(out));
}

}  // namespace
