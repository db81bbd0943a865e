// Every method end to end: the real DLL, called by name through the
// substitute host under Wine, against the pixel core run in this program on
// the same picture.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "host_demo.h"
#include "memcheck.h"
#include "method_list.h"
#include "orthogonal.h"
#include "pixel_core.h"
#include "plugin_fixture.h"
#include "rotate.h"

namespace {

// Both lists are filtered by kind from the shared method table, so a method added there under one
// of these kinds is picked up by the tests below with no change here.
const std::vector<MethodCase> kOrthoMethods = PictureMethodsWhere(MethodKind::kLossless);
const std::vector<MethodCase> kRotateMethods = PictureMethodsWhere(MethodKind::kRotate);

class OrthoMethods : public PluginTest, public ::testing::WithParamInterface<MethodCase> {};

// The expected picture comes from PixelCoreOrtho run in this program with the row's mode, so the
// DLL is compared with a direct call of the core and not with stored pixels.
TEST_P(OrthoMethods, GiveThePixelCoresResultAndLeaveTheCallersPicture) {
  const MethodCase& c = GetParam();
  // Rows of 24-bit pixels are padded to 4 bytes, and these widths need 3, 1, 1, 0 and 3 bytes. A
  // quarter turn makes the height the row length, so 3x2 becomes 2 wide, 6 bytes and 2 of padding.
  // No size but 1x1 is square, so unswapped sides show up.
  const struct { int32_t width, height; } kSizes[] = {{3, 2}, {5, 3}, {1, 1}, {4, 7}, {67, 13}};
  for (auto size : kSizes) {
    Picture24 picture =
        RandomPicture(size.width, size.height, uint32_t(size.width * 7 + size.height));
    HostPicture self = HostPictureNew(ImageOf(picture));
    // The baseline is read once the source picture exists and before the call. It is compared
    // while the result is still held, so a block kept alive along with the returned picture would
    // be counted.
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

// The lock count is compared with 0 and not with an earlier reading, so this test relies on the
// count starting at zero. A nil picture has to be turned away before anything is locked.
TEST_P(OrthoMethods, NilPictureGivesNilAndMinus108) {
  HostPicture result = CallPicture(GetParam().method, nullptr);
  EXPECT_EQ(result, nullptr);
  EXPECT_EQ(Error(), -108) << "read as a negative 32-bit Integer";
  EXPECT_EQ(HostLocks().locks, 0);
}

INSTANTIATE_TEST_SUITE_P(Methods, OrthoMethods, ::testing::ValuesIn(kOrthoMethods));

class Methods : public PluginTest {};

// The order of calls is the test: nothing, failure, success, then a different failure. The first
// check has to stay ahead of every other method call, because any of them may set the value.
TEST_F(Methods, ErrorIsZeroBeforeAnyCallNegativeAfterAFailureAndZeroAfterASuccess) {
  EXPECT_EQ(Error(), 0);
  EXPECT_EQ(CallPicture("vor_FlipV", nullptr), nullptr);
  EXPECT_EQ(Error(), -108);
  EXPECT_EQ(Error(), -108) << "reading it changes nothing";
  HostPicture self = HostPictureNew(ImageOf(RandomPicture(3, 2, 1)));
  HostPicture result = CallPicture("vor_FlipV", self);
  EXPECT_NE(result, nullptr);
  EXPECT_EQ(Error(), 0);
  // A nil picture gives -50 from this method but -108 from vor_FlipV above, so the second failure
  // cannot be mistaken for a value left over from the first.
  EXPECT_EQ(CallPicture("vor_Rotate", nullptr, RotateWords(30, 2, 2, 0, 0, 3, 3, 0)), nullptr);
  EXPECT_EQ(Error(), -50);
  // This compares the returned word itself, all 32 bits of it. A value cut to 16 bits would arrive
  // as 0x0000FFCE, which is 65486 and not -50.
  EXPECT_EQ(Call("vor_GetImageTransError", nullptr), uint32_t(-50)) << "0xFFFFFFCE, not 0xFFCE";
}

// The picture made by the first call is the source of the second, so the plug-in's own output is
// also tested as input. The sides go from 7x4 to 4x7 and back, and a turn that forgot to swap them
// would fail at the first size check.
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

// The numbers stand in the order in which RotateWords and PixelCoreRotate take them, and each row
// goes unaltered to both. dpW and dpH are the size the result must have.
struct RotateCase {
  const char* what;
  double angle, rCx, rCy;
  int32_t spL, spT, dpW, dpH;
  uint32_t bgc;
};

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The source is 6x5 for every row. The 90 degree row therefore asks for 5x6, and the 5-wide rows
// are 15 bytes of pixels plus 1 of padding. The row with dpW 0 takes its own branch in the test,
// since it ends without a picture.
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
  // Computed once per row, because every method of the rotate kind must give this same picture for
  // the same arguments.
  Picture24 expected =
      PixelCoreRotate(picture, c.angle, c.rCx, c.rCy, c.spL, c.spT, c.dpW, c.dpH, c.bgc);
  for (const MethodCase& method : kRotateMethods) {
    const char* name = method.method;
    // The baselines are taken afresh for each method, so a leak or an extra build is reported
    // under the name of the method that caused it.
    MemCheck before = MemCheckRead();
    size_t picturesBefore = HostPictureCount();
    long buildsBefore = HostCalls().builds;
    HostPicture result = CallPicture(
        name, self, RotateWords(c.angle, c.rCx, c.rCy, c.spL, c.spT, c.dpW, c.dpH, c.bgc));
    // Nil is the right answer here and must be told apart from a failure: the error stays 0 and
    // the build count rises by exactly one, whereas a failed method leaves a negative error.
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
  // At 3 bytes a pixel, 30000 x 30000 is 2,700,000,000 bytes, which fits 32 unsigned bits but not
  // 31. The last row is 2^30 x 4 x 3 = 12,884,901,888 bytes, exactly three times 2^32, so a size
  // computed in 32 bits would wrap to 0 and look like a tiny request.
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
      // Rows with a real picture may add to the running total, so the nil row is compared with a
      // reading taken just before its call. For the other rows only the balance matters: no lock
      // may remain open.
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

// Once the block is handed over it belongs to the host, even if no picture comes of it. The
// plug-in must then neither free it nor report an error, because its own work succeeded. One build
// per call shows that the method got as far as the handover.
TEST_F(Methods, HostBuildingNoPictureGivesNilWithZero) {
  HostPicture self = HostPictureNew(ImageOf(RandomPicture(3, 2, 2)));
  HostRefuseBuild(true);
  const TurnArguments turn = {30, 2, 1.5, 0, 0, 3, 2, 0};
  for (const MethodCase& c : kPictureMethods) {
    MemCheck before = MemCheckRead();
    long buildsBefore = HostCalls().builds;
    EXPECT_EQ(CallPicture(c.method, self, MethodWords(c, turn)), nullptr) << c.method;
    EXPECT_EQ(Error(), 0) << c.method;
    EXPECT_EQ(HostCalls().builds, buildsBefore + 1) << c.method << " handed its block over";
    EXPECT_EQ(MemCheckRead().liveBlocks, before.liveBlocks) << "the host took the block";
  }
}

// Every method's failures leave its error value, and the next success
// gives 0 again: a nil picture, then no memory at all.
TEST_F(Methods, EachFailureLeavesItsValueUntilTheNextSuccess) {
  HostPicture self = HostPictureNew(ImageOf(RandomPicture(5, 3, 8)));
  const TurnArguments turn = {30, 3, 2, 0, 0, 5, 3, 0xFF102030};
  for (const MethodCase& c : kPictureMethods) {
    const std::vector<uint32_t> words = MethodWords(c, turn);
    // The two failures run in turn with a success after each, so the error is back at 0 before the
    // next failure. A negative value read after a failing call therefore comes from that call.
    const struct {
      const char* what;
      HostPicture self;
      bool noMemory;
      int32_t error;
    } kFailures[] = {
        {"nil picture", nullptr, false, MethodNilError(c)},
        {"no memory", self, true, -108},
    };
    for (const auto& failure : kFailures) {
      SCOPED_TRACE(std::string(c.method) + ", " + failure.what);
      MemCheck before = MemCheckRead();
      // Makes the first counted allocation and all later ones fail, so the method cannot get by on
      // a retry.
      if (failure.noMemory) MemCheckFailAt(1, true);
      EXPECT_EQ(CallPicture(c.method, failure.self, words), nullptr);
      // The fault has to be lifted before the second call below, which must succeed with the same
      // arguments.
      MemCheckFailAt(0);
      EXPECT_EQ(Error(), failure.error);
      EXPECT_EQ(MemCheckRead().liveBlocks, before.liveBlocks);
      HostPicture result = CallPicture(c.method, self, words);
      ASSERT_NE(result, nullptr);
      EXPECT_EQ(Error(), 0) << "after a success";
      HostPictureFree(result);
    }
  }
}

// Pictures of the shapes that trip row loops: the demo's sample (the
// pixels of docs/sample.png), one pixel, single rows and columns, and every
// padding length of a 24-bit row (0 to 3 bytes) on each side, which the
// diagonals and turns swap.
std::vector<Picture24> ShapePictures() {
  std::vector<Picture24> pictures = {PictureOf(DemoSamplePicture())};
  const struct {
    int32_t width, height;
  } kOdd[] = {{1, 1}, {1, 2}, {2, 1}, {1, 9}, {9, 1}, {13, 2}, {67, 5}};
  for (auto size : kOdd) {
    pictures.push_back(
        RandomPicture(size.width, size.height, uint32_t(size.width * 97 + size.height)));
  }
  // Widths 3 to 8 need 3, 0, 1, 2, 3 and 0 bytes of padding, and heights 2 to 5, once turned into
  // widths, need 2, 3, 0 and 1. Narrowing either range could lose one of the four lengths on that
  // side.
  for (int32_t width = 3; width <= 8; ++width) {
    for (int32_t height = 2; height <= 5; ++height) {
      pictures.push_back(RandomPicture(width, height, uint32_t(width * 31 + height)));
    }
  }
  return pictures;
}

std::string SizeText(const Picture24& picture) {
  return std::to_string(picture.width) + "x" + std::to_string(picture.height);
}

// The picture a method gives, or an empty one for nil; the error value must
// be 0.
class Shapes : public PluginTest {
 protected:
  // The pixels are copied out before both host pictures are freed, so the returned picture stands
  // on its own and calls can be nested, as the diagonal test does. After a nil result the caller
  // gets an empty picture, which then fails its size check.
  Picture24 Through(const char* method, const Picture24& picture,
                    const std::vector<uint32_t>& words = {}) {
    HostPicture self = HostPictureNew(ImageOf(picture));
    HostPicture result = CallPicture(method, self, words);
    EXPECT_EQ(Error(), 0) << method;
    Picture24 made;
    if (result) made = PictureOf(*HostPictureImage(result));
    HostPictureFree(result);
    HostPictureFree(self);
    return made;
  }
};

// A diagonal mirror is vor_FlipH followed by a quarter turn, both called
// through the DLL, and moves each pixel across its diagonal.
struct DiagonalCase {
  const char* method;
  const char* turn;  // after vor_FlipH
  // The picture's pixel at column x, row y of the h x w result.
  uint32_t (*from)(const Picture24& picture, int32_t x, int32_t y);
};

// For a picture 3 wide and 2 high the result is 2 wide and 3 high. Under vor_Transpose its pixel
// (1, 2) comes from (2, 1) of the picture, and (0, 0) stays in place.
const DiagonalCase kDiagonals[] = {
    {"vor_Transpose", "vor_Rotate270",
     [](const Picture24& p, int32_t x, int32_t y) { return p.at(y, x); }},
    {"vor_Transverse", "vor_Rotate90",
     [](const Picture24& p, int32_t x, int32_t y) {
       // With the same 3x2 picture, result pixel (0, 0) comes from (2, 1), the bottom right
       // corner, and result pixel (1, 2) comes from (0, 0).
       return p.at(p.width - 1 - y, p.height - 1 - x);
     }},
};

void PrintTo(const DiagonalCase& c, std::ostream* out) { *out << c.method; }

class Diagonals : public Shapes, public ::testing::WithParamInterface<DiagonalCase> {};

// Two separate checks: against the two-step route through the DLL, and against the coordinate
// formula, which calls no plug-in code. A mistake shared by the mirror and the turn would pass the
// first but not the second.
TEST_P(Diagonals, AreTheMirrorThenTheQuarterTurnThroughTheDll) {
  const DiagonalCase& c = GetParam();
  for (const Picture24& picture : ShapePictures()) {
    // The inner brackets build a std::string first. Without them two character pointers would be
    // added, which does not compile.
    SCOPED_TRACE(c.method + (" on " + SizeText(picture)));
    const Picture24 got = Through(c.method, picture);
    const Picture24 twoCalls = Through(c.turn, Through("vor_FlipH", picture));
    // These stop the test on a wrong size, because the loop below uses result coordinates to index
    // the source picture and would otherwise run outside it.
    ASSERT_EQ(got.width, picture.height);
    ASSERT_EQ(got.height, picture.width);
    EXPECT_EQ(twoCalls.width, got.width);
    EXPECT_EQ(twoCalls.height, got.height);
    EXPECT_EQ(got.pixels, twoCalls.pixels) << "vor_FlipH then " << c.turn;
    // Wrong pixels are counted and reported once, so a badly wrong result gives one message and
    // not one for each pixel.
    int32_t misplaced = 0;
    for (int32_t y = 0; y < got.height; ++y) {
      for (int32_t x = 0; x < got.width; ++x) misplaced += got.at(x, y) != c.from(picture, x, y);
    }
    EXPECT_EQ(misplaced, 0) << "pixels not where the diagonal puts them";
  }
}

INSTANTIATE_TEST_SUITE_P(Methods, Diagonals, ::testing::ValuesIn(kDiagonals));

// vor_RotateFit(Angle, Bgc) is vor_Rotate with RotateFitArguments' arguments
// for the picture's size, both through the DLL.  Where the angle is not
// finite (or its product with pi overflows) the result is the picture's
// size plus one pixel each way, all background.
struct FitCase {
  const char* what;
  double angle;
  uint32_t bgc;  // bits 24-31 are not the colour's
  // True when the angle times pi still fits a double, which is more than the angle being finite:
  // 1e308 is finite, but 3.14e308 is past the largest double, about 1.8e308.
  bool finite;
};

const double kInfinity = std::numeric_limits<double>::infinity();

// The top byte of the colour varies from row to row to show that it has no effect: 0x01000000 must
// act as plain black. The angle 1e10 is whole turns plus 280 degrees, so it takes the ordinary
// path despite its size.
const FitCase kFitCases[] = {
    {"0", 0, 0x00336699, true},
    {"30", 30, 0xFF204060, true},
    {"90", 90, 0x00FFFFFF, true},
    {"200", 200, 0x80ABCDEF, true},
    {"330", 330, 0x01000000, true},
    {"-45", -45, 0xFFFFFFFF, true},
    {"1e10", 1e10, 0x7F123456, true},
    {"NaN", kNaN, 0xFF7F7F7F, false},
    {"+inf", kInfinity, 0x00102030, false},
    {"-inf", -kInfinity, 0xC0405060, false},
    {"1e308: times pi overflows", 1e308, 0xAA00FF00, false},
};

void PrintTo(const FitCase& c, std::ostream* out) { *out << c.what; }

class RotateFitMethod : public Shapes, public ::testing::WithParamInterface<FitCase> {};

// RotateFitArguments runs in this program and supplies the size and position for vor_Rotate, while
// vor_RotateFit has to work them out inside the DLL. Equal pixels show that both arrive at the
// same arguments.
TEST_P(RotateFitMethod, IsVorRotateWithTheFitsArguments) {
  const FitCase& c = GetParam();
  for (const Picture24& picture : ShapePictures()) {
    SCOPED_TRACE(std::string("angle ") + c.what + " on " + SizeText(picture));
    const RotateFit a = RotateFitArguments(c.angle, picture.width, picture.height);
    const Picture24 got = Through("vor_RotateFit", picture, RotateFitWords(c.angle, c.bgc));
    const Picture24 rotated =
        Through("vor_Rotate", picture,
                RotateWords(c.angle, a.rCx, a.rCy, a.spL, a.spT, a.dpW, a.dpH, c.bgc));
    ASSERT_EQ(got.width, a.dpW);
    ASSERT_EQ(got.height, a.dpH);
    EXPECT_EQ(got.width, rotated.width);
    EXPECT_EQ(got.height, rotated.height);
    EXPECT_EQ(got.pixels, rotated.pixels);
    if (!c.finite) {
      EXPECT_EQ(got.width, picture.width + 2);
      EXPECT_EQ(got.height, picture.height + 2);
      // The expected list takes its length from the result itself, so this line checks only the
      // colour; the size is settled by the checks before it. 0xFF7F7F7F, for instance, must come
      // out as 0x7F7F7F throughout.
      EXPECT_EQ(got.pixels, std::vector<uint32_t>(got.pixels.size(), c.bgc & 0xFFFFFF))
          << "background only";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Methods, RotateFitMethod, ::testing::ValuesIn(kFitCases));

// The fit's sizes worked out by hand: the box round the turned picture
// plus a margin of at least one pixel, the same each way, each margin a
// whole number of pixels rounded up.
TEST_F(Shapes, RotateFitSizesWorkedOut) {
  // A margin is half the difference between the box and the picture's side, plus 1, rounded up.
  // For 120x80 at 30 degrees the width gives 11.96 + 1, so 13 and 120 + 26 = 146; the height gives
  // 24.64 + 1, so 26 and 80 + 52 = 132. At -45 degrees the box is narrower than the 11-pixel side,
  // and -0.55 + 1 still rounds up to a margin of 1.
  const struct {
    double angle;
    int32_t width, height, dpW, dpH;
  } kSizes[] = {
      {0, 7, 4, 9, 6},          // the picture itself, one pixel each way
      {30, 120, 80, 146, 132},  // the demo's sample: 143.9 x 129.3 round it
      {45, 10, 10, 18, 18},     // 14.14 x 14.14: margins of 3.07 rounded up
      {-45, 11, 3, 13, 13},     // 9.9 x 9.9
      {-330, 2, 6, 8, 10},      // 4.7 x 6.2
  };
  for (const auto& c : kSizes) {
    const Picture24 got =
        Through("vor_RotateFit", RandomPicture(c.width, c.height, 5), RotateFitWords(c.angle, 0));
    EXPECT_EQ(got.width, c.dpW) << c.angle << " degrees, " << c.width << "x" << c.height;
    EXPECT_EQ(got.height, c.dpH) << c.angle << " degrees, " << c.width << "x" << c.height;
  }
}

// Without a turn the fit is the picture itself in a frame of one pixel of
// background.
TEST_F(Shapes, RotateFitByNothingFramesThePicture) {
  Picture24 picture = RandomPicture(7, 4, 74);
  const Picture24 framed = Through("vor_RotateFit", picture, RotateFitWords(0, 0xFF010203));
  ASSERT_EQ(framed.width, 9);
  ASSERT_EQ(framed.height, 6);
  for (int32_t y = 0; y < framed.height; ++y) {
    for (int32_t x = 0; x < framed.width; ++x) {
      // The 7x4 picture sits one pixel in from each edge of the 9x6 result: (1, 1) holds its first
      // pixel and (7, 4) its last, (6, 3). The source is read only where this is true, so x - 1
      // and y - 1 stay within it.
      const bool inside = x >= 1 && x <= 7 && y >= 1 && y <= 4;
      EXPECT_EQ(framed.at(x, y), inside ? picture.at(x - 1, y - 1) : 0x010203u) << x << "," << y;
    }
  }
}

}  // namespace
