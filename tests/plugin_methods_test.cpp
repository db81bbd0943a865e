// Every method end to end: the real DLL, called by name through the
// substitute host under Wine, against the pixel core run in this program on
// the same picture.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "memcheck.h"
#include "method_list.h"
#include "orthogonal.h"
#include "pixel_core.h"
#include "plugin_fixture.h"
#include "rotate.h"

namespace {

const std::vector<MethodCase> kOrthoMethods = PictureMethodsWhere(false);
const std::vector<MethodCase> kRotateMethods = PictureMethodsWhere(true);

class OrthoMethods : public PluginTest, public ::testing::WithParamInterface<MethodCase> {};

TEST_P(OrthoMethods, GiveThePixelCoresResultAndLeaveTheCallersPicture) {
  const MethodCase& c = GetParam();
  const struct { int32_t width, height; } kSizes[] = {{3, 2}, {5, 3}, {1, 1}, {4, 7}, {67, 13}};
  for (auto size : kSizes) {
    Picture24 picture =
        RandomPicture(size.width, size.height, uint32_t(size.width * 7 + size.height));
    HostPicture self = HostPictureNew(ImageOf(picture));
    MemCheck before = MemCheckRead();
    HostPicture result = CallPicture(c.method, self);
    ASSERT_NE(result, nullptr) << c.method;
    EXPECT_EQ(Error(), 0);
    Picture24 expected = PixelCoreOrtho(picture, c.mode);
    Picture24 got = PictureOf(*HostPictureImage(result));
    EXPECT_EQ(got.width, expected.width) << size.width << "x" << size.height;
    EXPECT_EQ(got.height, expected.height);
    EXPECT_EQ(got.pixels, expected.pixels) << c.method << " " << size.width << "x" << size.height;
    EXPECT_EQ(HostPictureImage(self)->pixels, picture.pixels) << "the caller's picture";
    EXPECT_EQ(HostLocks().open, 0);
    EXPECT_EQ(MemCheckRead().liveBlocks, before.liveBlocks) << "the host freed the block it took";
    HostPictureFree(result);
    HostPictureFree(self);
  }
}

TEST_P(OrthoMethods, NilPictureGivesNilAndMinus108) {
  HostPicture result = CallPicture(GetParam().method, nullptr);
  EXPECT_EQ(result, nullptr);
  EXPECT_EQ(Error(), -108) << "read as a negative 32-bit Integer";
  EXPECT_EQ(HostLocks().locks, 0);
}

INSTANTIATE_TEST_SUITE_P(Methods, OrthoMethods, ::testing::ValuesIn(kOrthoMethods));

class Methods : public PluginTest {};

TEST_F(Methods, ErrorIsZeroBeforeAnyCallNegativeAfterAFailureAndZeroAfterASuccess) {
  EXPECT_EQ(Error(), 0);
  EXPECT_EQ(CallPicture("vor_FlipV", nullptr), nullptr);
  EXPECT_EQ(Error(), -108);
  EXPECT_EQ(Error(), -108) << "reading it changes nothing";
  HostPicture self = HostPictureNew(ImageOf(RandomPicture(3, 2, 1)));
  HostPicture result = CallPicture("vor_FlipV", self);
  EXPECT_NE(result, nullptr);
  EXPECT_EQ(Error(), 0);
  EXPECT_EQ(CallPicture("vor_Rotate", nullptr, RotateWords(30, 2, 2, 0, 0, 3, 3, 0)), nullptr);
  EXPECT_EQ(Error(), -50);
  EXPECT_EQ(Call("vor_GetImageTransError", nullptr), uint32_t(-50)) << "0xFFFFFFCE, not 0xFFCE";
}

TEST_F(Methods, QuarterTurnThenItsInverseGivesBackThePicture) {
  Picture24 picture = RandomPicture(7, 4, 9);
  HostPicture self = HostPictureNew(ImageOf(picture));
  HostPicture turned = CallPicture("vor_Rotate90", self);
  ASSERT_NE(turned, nullptr);
  EXPECT_EQ(HostPictureImage(turned)->width, 4);
  EXPECT_EQ(HostPictureImage(turned)->height, 7);
  HostPicture back = CallPicture("vor_Rotate270", turned);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(HostPictureImage(back)->pixels, picture.pixels);
}

struct RotateCase {
  const char* what;
  double angle, rCx, rCy;
  int32_t spL, spT, dpW, dpH;
  uint32_t bgc;
};

const double kNaN = std::numeric_limits<double>::quiet_NaN();

const RotateCase kRotateCases[] = {
    {"30 degrees about the middle", 30, 3, 2.5, 0, 0, 6, 5, 0xFFFFFF},
    {"identity", 0, 2, 1.5, 0, 0, 6, 5, 0x123456},
    {"into a larger canvas", -45, 6, 5, 2, 3, 11, 9, 0x00FF00},
    {"turned by 90", 90, 1.5, 3, 0, 0, 5, 6, 0},
    {"wholly outside: background", 10, 1, 1, 1000, -1000, 4, 4, 0xABCDEF},
    {"NaN angle: background", kNaN, 3, 2.5, 0, 0, 6, 5, 0x7F7F7F},
    {"zero-size destination", 30, 1, 1, 0, 0, 0, 0, 0},
    {"5-wide destination with padding", 200, 2.5, 2, 1, 1, 5, 4, 0xFF00FF},
};

void PrintTo(const RotateCase& c, std::ostream* out) { *out << c.what; }

class RotateMethods : public PluginTest, public ::testing::WithParamInterface<RotateCase> {};

TEST_P(RotateMethods, EveryNameGivesThePixelCoresRotation) {
  const RotateCase& c = GetParam();
  Picture24 picture = RandomPicture(6, 5, 77);
  HostPicture self = HostPictureNew(ImageOf(picture));
  Picture24 expected =
      PixelCoreRotate(picture, c.angle, c.rCx, c.rCy, c.spL, c.spT, c.dpW, c.dpH, c.bgc);
  for (const MethodCase& method : kRotateMethods) {
    const char* name = method.method;
    MemCheck before = MemCheckRead();
    size_t picturesBefore = HostPictureCount();
    long buildsBefore = HostCalls().builds;
    HostPicture result = CallPicture(
        name, self, RotateWords(c.angle, c.rCx, c.rCy, c.spL, c.spT, c.dpW, c.dpH, c.bgc));
    if (c.dpW == 0) {
      // A 0 x 0 block is made and handed over, but the host builds no
      // picture of no pixels.
      EXPECT_EQ(result, nullptr) << name;
      EXPECT_EQ(HostPictureCount(), picturesBefore) << name << ": no picture was built";
      EXPECT_EQ(HostCalls().builds, buildsBefore + 1) << name << ": the block was handed over";
      EXPECT_EQ(Error(), 0) << name;
    } else {
      ASSERT_NE(result, nullptr) << name << ": " << c.what;
      EXPECT_EQ(Error(), 0);
      Picture24 got = PictureOf(*HostPictureImage(result));
      EXPECT_EQ(got.width, c.dpW);
      EXPECT_EQ(got.height, c.dpH);
      EXPECT_EQ(got.pixels, expected.pixels) << name << ": " << c.what;
      HostPictureFree(result);
    }
    EXPECT_EQ(HostPictureImage(self)->pixels, picture.pixels) << "the caller's picture";
    EXPECT_EQ(MemCheckRead().liveBlocks, before.liveBlocks);
    EXPECT_EQ(HostLocks().open, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Methods, RotateMethods, ::testing::ValuesIn(kRotateCases));

TEST_F(Methods, RotationFailuresGiveNilWithTheirErrorValues) {
  Picture24 picture = RandomPicture(4, 3, 5);
  HostPicture self = HostPictureNew(ImageOf(picture));
  const struct {
    const char* what;
    HostPicture self;
    int32_t dpW, dpH;
    int32_t error;
  } kCases[] = {
      {"nil picture", nullptr, 4, 3, -50},
      {"negative width", self, -1, 3, -108},
      {"destination too large to allocate", self, 30000, 30000, -108},
      {"size past 32 bits", self, 1 << 30, 4, -108},
  };
  for (const auto& c : kCases) {
    for (const MethodCase& method : kRotateMethods) {
      const char* name = method.method;
      MemCheck before = MemCheckRead();
      long locksBefore = HostLocks().locks;
      EXPECT_EQ(CallPicture(name, c.self, RotateWords(15, 1, 1, 0, 0, c.dpW, c.dpH, 0)), nullptr)
          << name << ": " << c.what;
      EXPECT_EQ(Error(), c.error) << name << ": " << c.what;
      EXPECT_EQ(MemCheckRead().liveBlocks, before.liveBlocks) << "the working block was freed";
      EXPECT_EQ(HostLocks().open, 0);
      if (!c.self) {
        EXPECT_EQ(HostLocks().locks, locksBefore) << "nothing was converted";
      }
    }
  }
  EXPECT_EQ(HostPictureImage(self)->pixels, picture.pixels);
}

TEST_F(Methods, HostBuildingNoPictureGivesNilWithZero) {
  HostPicture self = HostPictureNew(ImageOf(RandomPicture(3, 2, 2)));
  HostRefuseBuild(true);
  for (const MethodCase& c : kPictureMethods) {
    MemCheck before = MemCheckRead();
    long buildsBefore = HostCalls().builds;
    std::vector<uint32_t> arguments =
        c.rotation ? RotateWords(30, 2, 1.5, 0, 0, 3, 2, 0) : std::vector<uint32_t>{};
    EXPECT_EQ(CallPicture(c.method, self, arguments), nullptr) << c.method;
    EXPECT_EQ(Error(), 0) << c.method;
    EXPECT_EQ(HostCalls().builds, buildsBefore + 1) << c.method << " handed its block over";
    EXPECT_EQ(MemCheckRead().liveBlocks, before.liveBlocks) << "the host took the block";
  }
}

}  // namespace
