// The user's guide's REALbasic functions, run as the guide prints them (read
// from docs/guide.md) by the guide's evaluator: the one that tells the
// causes of a Nil apart before a call, held to its rows and, in the Win32
// build, to what the real plug-in DLL answers; and the one that reads a
// JPEG's orientation tag, on JPEG files made here with every tag in both
// byte orders and on files it must read as having none.  In the Win32 build
// the same files are read through pthost's own reader, which must give the
// stored picture whatever the tag.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "guide_doc.h"
#include "guide_parts.h"
#include "rb_code.h"
#ifdef _WIN32
#include "host_images.h"
#include "picture_file.h"
#include "plugin_fixture.h"
#endif

namespace {

std::string FunctionCode(const std::string& name) {
  std::vector<const GuidePart*> found = GuideFind(Guide(), "function " + name);
  if (found.size() != 1 || found[0]->code.empty()) {
    ADD_FAILURE() << "no single code block marked \"function " << name << "\"";
    return std::string();
  }
  return found[0]->code;
}

// ---- JPEG files ----------------------------------------------------------

// The stored picture: 3 x 2 blocks of 8 x 8 pixels, each block one grey,
// every grey different, so that each of the eight orientations shows.
constexpr int kBlocksWide = 3, kBlocksHigh = 2;
constexpr int kBlockGrey[kBlocksHigh][kBlocksWide] = {{40, 80, 120}, {160, 200, 240}};

void Put16(std::string* out, int value, bool little) {
  char a = char(value & 0xFF), b = char(value >> 8 & 0xFF);
  *out += little ? std::string{a, b} : std::string{b, a};
}

void Put32(std::string* out, uint32_t value, bool little) {
  Put16(out, int(little ? value & 0xFFFF : value >> 16), little);
  Put16(out, int(little ? value >> 16 : value & 0xFFFF), little);
}

// A segment: FF, the marker, the length (big-endian, counting itself), the data.
std::string Segment(int marker, const std::string& data) {
  std::string out{char(0xFF), char(marker)};
  Put16(&out, int(data.size()) + 2, false);
  return out + data;
}

// Bits written high first, with a 0 stuffed after every FF byte.
struct BitWriter {
  std::string bytes;
  int used = 0;
  uint32_t current = 0;
  void Put(uint32_t bits, int count) {
    for (int i = count - 1; i >= 0; --i) {
      current = current << 1 | (bits >> i & 1);
      if (++used == 8) Flush();
    }
  }
  void Flush() {
    bytes += char(current);
    if (current == 0xFF) bytes += char(0);
    used = 0;
    current = 0;
  }
  void Finish() {
    while (used != 0) Put(1, 1);
  }
};

// A baseline greyscale JPEG of the stored picture, with `app1` (when not
// empty) as an APP1 segment after an optional JFIF APP0.  Each block has
// only its DC coefficient: one Huffman table of the twelve DC categories,
// 4 bits each, and an AC table holding end-of-block only.
std::string Jpeg(const std::string& app1, bool jfif) {
  std::string out{char(0xFF), char(0xD8)};
  if (jfif) out += Segment(0xE0, std::string("JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 14));
  if (!app1.empty()) out += Segment(0xE1, app1);
  std::string quant(65, char(1));
  quant[0] = 0;  // table 0, 8-bit values, all 1
  out += Segment(0xDB, quant);
  std::string frame = {8};  // precision
  Put16(&frame, 8 * kBlocksHigh, false);
  Put16(&frame, 8 * kBlocksWide, false);
  frame += std::string("\x01\x01\x11\x00", 4);  // one component, 1 x 1, table 0
  out += Segment(0xC0, frame);
  std::string dc = {0x00};  // class 0, table 0
  for (int length = 1; length <= 16; ++length) dc += char(length == 4 ? 12 : 0);
  for (int category = 0; category < 12; ++category) dc += char(category);
  out += Segment(0xC4, dc);
  std::string ac = {0x10};  // class 1, table 0: one code of 1 bit, end-of-block
  for (int length = 1; length <= 16; ++length) ac += char(length == 1 ? 1 : 0);
  ac += char(0);
  out += Segment(0xC4, ac);
  out += Segment(0xDA, std::string("\x01\x01\x00\x00\x3F\x00", 6));
  BitWriter bits;
  int previous = 0;
  for (const auto& row : kBlockGrey) {
    for (int grey : row) {
      const int dcValue = (grey - 128) * 8;  // the DC coefficient of a block of that grey
      const int diff = dcValue - previous;
      previous = dcValue;
      int category = 0;
      while ((diff < 0 ? -diff : diff) >> category) ++category;
      bits.Put(uint32_t(category), 4);
      if (category > 0) {
        const int extra = diff < 0 ? diff + (1 << category) - 1 : diff;
        bits.Put(uint32_t(extra), category);
      }
      bits.Put(0, 1);  // end of block
    }
  }
  bits.Finish();
  out += bits.bytes;
  out += std::string{char(0xFF), char(0xD9)};
  return out;
}

// Exif data: "Exif", two zeros, a TIFF header in that byte order and one
// list of tags: the camera's make, then the orientation (when `tag` is
// not 0) with that value and type.
std::string Exif(bool little, int tag, int type = 3) {
  std::string tiff = little ? "II" : "MM";
  Put16(&tiff, 42, little);
  Put32(&tiff, 8, little);
  Put16(&tiff, tag ? 2 : 1, little);
  Put16(&tiff, 0x010F, little);  // Make: ASCII, 4 bytes held in the entry
  Put16(&tiff, 2, little);
  Put32(&tiff, 4, little);
  tiff += std::string("Cam", 4);
  if (tag) {
    Put16(&tiff, 0x0112, little);
    Put16(&tiff, type, little);
    Put32(&tiff, 1, little);
    Put16(&tiff, tag, little);
    Put16(&tiff, 0, little);
  }
  Put32(&tiff, 0, little);  // no next list
  return std::string("Exif\0\0", 6) + tiff;
}

struct JpegCase {
  std::string name;
  std::string bytes;
  int tag;  // what the guide's function must give
};

std::vector<JpegCase> JpegCases() {
  std::vector<JpegCase> cases;
  for (bool little : {true, false}) {
    for (int tag = 1; tag <= 8; ++tag) {
      const std::string order = little ? "II" : "MM";
      cases.push_back({order + " tag " + std::to_string(tag), Jpeg(Exif(little, tag), false), tag});
      cases.push_back({order + " tag " + std::to_string(tag) + " after JFIF",
                       Jpeg(Exif(little, tag), true), tag});
    }
  }
  const std::string six = Jpeg(Exif(false, 6), true);
  cases.push_back({"no APP1", Jpeg("", true), 1});
  cases.push_back(
      {"an APP1 that is not Exif", Jpeg("http://ns.adobe.com/xap/1.0/\0<x/>", true), 1});
  cases.push_back({"Exif without the orientation", Jpeg(Exif(true, 0), true), 1});
  cases.push_back({"an orientation of 9", Jpeg(Exif(true, 9), true), 1});
  cases.push_back({"an orientation as a LONG", Jpeg(Exif(false, 6, 4), true), 1});
  cases.push_back({"not a JPEG", "GIF89a and more", 1});
  cases.push_back({"empty", "", 1});
  // Cut short: inside the APP0, inside the APP1's header, inside its list of
  // tags, and just after it (the tag then still read).
  const size_t app1 = 2 + 18;  // SOI, then APP0's 18 bytes
  for (size_t length : {size_t(3), size_t(11), app1 + 10, app1 + 40, app1 + 4 + 6 + 8 + 26}) {
    cases.push_back({"cut to " + std::to_string(length) + " bytes", six.substr(0, length), 1});
  }
  // 50 entries in a segment that holds 2: the tag read when it lies inside,
  // nothing read past the segment when it does not.
  std::string longList = Jpeg(Exif(true, 6), true);
  longList[app1 + 4 + 6 + 8] = char(50);
  cases.push_back({"a list of tags longer than its segment, the tag inside", longList, 6});
  std::string longNone = Jpeg(Exif(true, 0), true);
  longNone[app1 + 4 + 6 + 8] = char(50);
  cases.push_back({"a list of tags longer than its segment, no tag", longNone, 1});
  std::string farList = Jpeg(Exif(true, 6), true);
  farList[app1 + 4 + 6 + 5] = char(0x10);  // the list 4 KB past the header
  cases.push_back({"a list of tags past its segment", farList, 1});
  cases.push_back({"cut after the APP1", six.substr(0, app1 + 4 + 6 + 8 + 2 + 24 + 4 + 2), 6});
  return cases;
}

TEST(OrientationFunction, ReadsEachFilesTagAndNothingPastItsEnd) {
  const std::string code = FunctionCode("orientation");
  std::vector<const GuidePart*> upright = GuideFind(Guide(), "recipe orientation-upright");
  ASSERT_EQ(upright.size(), 1u);
  for (const JpegCase& c : JpegCases()) {
    for (bool signedBytes : {false, true}) {
      SCOPED_TRACE(c.name + (signedBytes ? ", ReadByte signed" : ", ReadByte unsigned"));
      RbScope scope;
      std::string error;
      ASSERT_TRUE(RbRun(code, &scope, &error)) << error;
      RbSetStream(&scope, "s", c.bytes, signedBytes);
      RbValue tag;
      ASSERT_TRUE(RbEvaluate("JpegOrientation(s)", &scope, &tag, &error)) << error;
      EXPECT_EQ(tag.type, RbType::kInteger);
      EXPECT_EQ(tag.number, c.tag);
      // The guide's next line hands the tag to vor_Orient.
      RbSetPicture(&scope, "pic", 8 * kBlocksWide, 8 * kBlocksHigh);
      RbSetValue(&scope, "tag", tag);
      ASSERT_TRUE(RbRun(upright[0]->code, &scope, &error)) << error;
      ASSERT_EQ(scope.calls.size(), 1u);
      EXPECT_EQ(scope.calls[0].method, "vor_Orient");
      ASSERT_EQ(scope.calls[0].arguments.size(), 1u);
      EXPECT_EQ(scope.calls[0].arguments[0].type, RbType::kInteger);
      EXPECT_EQ(scope.calls[0].arguments[0].number, c.tag);
    }
  }
}

#ifdef _WIN32
// pthost reads a JPEG as it is stored, whatever its tag: the size and
// every block's grey of the stored picture.
TEST(OrientationFunction, PthostReadsTheStoredPictureWhateverTheTag) {
  for (const JpegCase& c : JpegCases()) {
    if (c.name.find("tag") == std::string::npos) continue;
    SCOPED_TRACE(c.name);
    const std::string path = ::testing::TempDir() + "pt_orientation.jpg";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite(c.bytes.data(), 1, c.bytes.size(), file), c.bytes.size());
    std::fclose(file);
    PixelImage image;
    std::string error;
    ASSERT_TRUE(PictureFileRead(path, &image, &error)) << error;
    std::remove(path.c_str());
    ASSERT_EQ(image.width, 8 * kBlocksWide);
    ASSERT_EQ(image.height, 8 * kBlocksHigh);
    int unlike = 0;
    for (int32_t y = 0; y < image.height; ++y) {
      for (int32_t x = 0; x < image.width; ++x) {
        const uint32_t grey = uint32_t(kBlockGrey[y / 8][x / 8]);
        unlike += image.at(x, y) != (grey << 16 | grey << 8 | grey);
      }
    }
    EXPECT_EQ(unlike, 0) << "pixels unlike the stored picture";
  }
}
#endif

// ---- The causes of a Nil ---------------------------------------------------

enum class Plugin { kNotCalled, kPicture, kNilMinus108, kNilMinus50, kNilZero };

struct CauseCase {
  const char* name;
  bool nil;
  int32_t width, height;  // of pic
  int32_t dpW, dpH;
  int32_t screenBits;
  double budget;
  const char* says;  // a piece of TurnProblem's answer; "" for none
  Plugin plugin;     // what vor_Rotate through the DLL gives
};

const CauseCase kCauseCases[] = {
    {"a small turn", false, 12, 8, 20, 16, 32, 1e9, "", Plugin::kPicture},
    {"a Nil picture", true, 0, 0, 20, 16, 32, 1e9, "no picture (Nil)", Plugin::kNilMinus50},
    {"a side of 32768", false, 32768, 1, 4, 4, 32, 1e9, "a picture of 32768 x 1",
     Plugin::kNilMinus108},
    {"a side of 32767", false, 32767, 1, 4, 4, 32, 1e9, "", Plugin::kPicture},
    {"a height of 32768", false, 1, 32768, 4, 4, 32, 1e9, "a picture of 1 x 32768",
     Plugin::kNilMinus108},
    {"a negative dpW", false, 12, 8, -1, 16, 32, 1e9, "a negative size", Plugin::kNilMinus108},
    {"a negative dpH", false, 12, 8, 20, -1, 32, 1e9, "a negative size", Plugin::kNilMinus108},
    {"the largest square", false, 12, 8, 37837, 37837, 32, 1e10, "", Plugin::kNotCalled},
    {"one more on each side", false, 12, 8, 37838, 37838, 32, 1e10,
     "a new picture of 37838 x 37838 is over the size limit", Plugin::kNilMinus108},
    {"the widest row", false, 12, 8, 178956969, 1, 32, 1e10, "", Plugin::kNotCalled},
    {"a row one pixel wider", false, 12, 8, 178956970, 1, 32, 1e10, "is over the size limit",
     Plugin::kNilMinus108},
    {"an Integer product past 32 bits", false, 12, 8, 2000000000, 3, 32, 1e10,
     "is over the size limit", Plugin::kNilMinus108},
    {"more memory than the budget", false, 4096, 4096, 4096, 4096, 32, 184549375,
     "the call needs 185 MB at once", Plugin::kNotCalled},
    {"just the budget", false, 4096, 4096, 4096, 4096, 32, 184549376, "", Plugin::kNotCalled},
    {"an empty picture", false, 12, 8, 0, 16, 32, 1e9, "an empty picture", Plugin::kNilZero},
};

void PrintTo(const CauseCase& c, std::ostream* out) { *out << c.name; }

#ifdef _WIN32
using CausesBase = PluginTest;
#else
using CausesBase = ::testing::Test;
#endif

class NilCauses : public CausesBase, public ::testing::WithParamInterface<CauseCase> {};

TEST_P(NilCauses, AreToldApartBeforeTheCall) {
  const CauseCase& c = GetParam();
  RbScope scope;
  std::string error;
  ASSERT_TRUE(RbRun(FunctionCode("nil-causes"), &scope, &error)) << error;
  if (c.nil) {
    RbSetNilPicture(&scope, "pic");
  } else {
    RbSetPicture(&scope, "pic", c.width, c.height);
  }
  const std::string call = "TurnProblem(pic, " + std::to_string(c.dpW) + ", " +
                           std::to_string(c.dpH) + ", " + std::to_string(c.screenBits) + ", " +
                           std::to_string(int64_t(c.budget)) + ".0)";
  RbValue answer;
  ASSERT_TRUE(RbEvaluate(call, &scope, &answer, &error)) << error;
  ASSERT_EQ(answer.type, RbType::kString);
  if (*c.says == 0) {
    EXPECT_EQ(answer.text, "");
  } else {
    EXPECT_NE(answer.text.find(c.says), std::string::npos) << answer.text;
  }
#ifdef _WIN32
  if (c.plugin == Plugin::kNotCalled) return;
  PixelImage image;
  image.width = c.width;
  image.height = c.height;
  image.pixels.assign(size_t(c.width) * size_t(c.height), 0x336699);
  HostPicture pic = c.nil ? nullptr : HostPictureNew(image);
  HostPicture made =
      CallPicture("vor_Rotate", pic, RotateWords(30, 1, 1, 0, 0, c.dpW, c.dpH, 0xFFFFFF));
  EXPECT_EQ(made != nullptr, c.plugin == Plugin::kPicture);
  EXPECT_EQ(Error(), c.plugin == Plugin::kNilMinus50    ? -50
                     : c.plugin == Plugin::kNilMinus108 ? -108
                                                        : 0);
  if (made) HostPictureFree(made);
  if (pic) HostPictureFree(pic);
#endif
}

INSTANTIATE_TEST_SUITE_P(Guide, NilCauses, ::testing::ValuesIn(kCauseCases));

// The memory the guide's function works out is the Memory section's.
TEST(NilCausesMemory, IsTheMemorySectionsArithmetic) {
  const struct {
    int32_t w, h, dpW, dpH, bits;
    double bytes;
  } kRows[] = {
      {4096, 4096, 4096, 4096, 32, 11.0 * 16777216},  // reading, 32-bit screen
      {4096, 4096, 4096, 4096, 24, 9.0 * 16777216},
      {4096, 4096, 4096, 4096, 16, 7.0 * 16777216},
      {4096, 4096, 5796, 5796, 16, 3.0 * 16777216 + 3.0 * 5796 * 5796},  // making
      {4096, 4096, 5796, 5796, 24, 3.0 * 16777216 + 3.0 * 5796 * 5796},
      {4096, 4096, 5796, 5796, 32, 11.0 * 16777216},
      {32767, 32767, 32767, 32767, 32, 11.0 * 32767 * 32767},  // past 32 bits
  };
  RbScope scope;
  std::string error;
  ASSERT_TRUE(RbRun(FunctionCode("nil-causes"), &scope, &error)) << error;
  for (const auto& r : kRows) {
    RbValue bytes;
    const std::string call = "TurnMemory(" + std::to_string(r.w) + ", " + std::to_string(r.h) +
                             ", " + std::to_string(r.dpW) + ", " + std::to_string(r.dpH) + ", " +
                             std::to_string(r.bits) + ")";
    ASSERT_TRUE(RbEvaluate(call, &scope, &bytes, &error)) << error;
    EXPECT_EQ(bytes.number, r.bytes) << call;
  }
}

}  // namespace
