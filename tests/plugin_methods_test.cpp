// Every method end to end: the real DLL, called by name through the
// substitute host under Wine, against the pixel core run in this program on
// the same picture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>

#include "host_demo.h"
#include "memcheck.h"
#include "method_list.h"
#include "orthogonal.h"
#include "pixel_core.h"
#include "plugin_fixture.h"
#include "rotate.h"

namespace {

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

class EveryRow : public PluginTest, public ::testing::WithParamInterface<MethodRow> {};

TEST(MethodList, EveryRowIsWhole) { EXPECT_EQ(MethodListProblem(), ""); }

// Every case of the row on every shape, and on a nil picture: the pixel
// core's outcome; the caller's picture untouched; no block or lock left;
// a block of no pixels handed over and no picture built of it.
TEST_P(EveryRow, EachCaseGivesThePixelCoresOutcomeOnEveryShapeAndOnNil) {
  const MethodRow& row = GetParam();
  for (const ArgCase& c : row.cases) {
    SCOPED_TRACE(CaseName(row, c));
    const long locksBefore = HostLocks().locks;
    ExpectOutcome(CallCase(row, c, nullptr), row.expect(nullptr, c.args));
    EXPECT_EQ(HostLocks().locks, locksBefore) << "a nil picture is never converted";
    for (const Picture24& picture : ShapePictures()) {
      SCOPED_TRACE("on " + SizeText(picture));
      const Outcome expected = row.expect(&picture, c.args);
      HostPicture self = HostPictureNew(ImageOf(picture));
      MemCheck before = MemCheckRead();
      const long buildsBefore = HostCalls().builds;
      const size_t picturesBefore = HostPictureCount();
      ExpectOutcome(CallCase(row, c, self), expected);
      if (expected.nil && expected.error == 0) {
        EXPECT_EQ(HostCalls().builds, buildsBefore + 1) << "the block was handed over";
        EXPECT_EQ(HostPictureCount(), picturesBefore) << "no picture was built";
      }
      EXPECT_EQ(HostPictureImage(self)->pixels, picture.pixels) << "the caller's picture";
      EXPECT_EQ(HostLocks().open, 0);
      EXPECT_EQ(MemCheckRead().liveBlocks, before.liveBlocks) << "a block left behind";
      HostPictureFree(self);
      if (HasFatalFailure() || HasFailure()) return;  // one shape's report is enough
    }
  }
}

// With the host refusing to build, every case that makes a picture hands
// its block over and gives nil with 0.
TEST_P(EveryRow, HostBuildingNoPictureGivesNilWithZero) {
  const MethodRow& row = GetParam();
  const Picture24 picture = RandomPicture(3, 2, 2);
  HostPicture self = HostPictureNew(ImageOf(picture));
  HostRefuseBuild(true);
  for (const ArgCase& c : row.cases) {
    if (row.expect(&picture, c.args).nil) continue;
    SCOPED_TRACE(CaseName(row, c));
    MemCheck before = MemCheckRead();
    long buildsBefore = HostCalls().builds;
    ExpectOutcome(CallCase(row, c, self), Nil(0));
    EXPECT_EQ(HostCalls().builds, buildsBefore + 1) << "handed its block over";
    EXPECT_EQ(MemCheckRead().liveBlocks, before.liveBlocks) << "the host took the block";
  }
}

// Each case's failures leave their error value, and the case's own outcome
// on a picture follows: 0 again after a success.  A nil picture, then no
// memory at all.
TEST_P(EveryRow, EachFailureLeavesItsValueUntilTheCaseSucceeds) {
  const MethodRow& row = GetParam();
  const Picture24 picture = RandomPicture(5, 3, 8);
  HostPicture self = HostPictureNew(ImageOf(picture));
  for (const ArgCase& c : row.cases) {
    const Outcome onPicture = row.expect(&picture, c.args);
    const struct {
      const char* what;
      HostPicture self;
      bool noMemory;
      Outcome expected;
    } kFailures[] = {
        {"nil picture", nullptr, false, row.expect(nullptr, c.args)},
        // Without memory, only a case refused for its arguments (decided
        // before the picture is read) still gives its own outcome.
        {"no memory", self, true, onPicture.refusedFirst ? onPicture : Nil(method_list::kNoMemory)},
    };
    for (const auto& failure : kFailures) {
      SCOPED_TRACE(CaseName(row, c) + ", " + failure.what);
      MemCheck before = MemCheckRead();
      if (failure.noMemory) MemCheckFailAt(1, true);
      const Outcome got = CallCase(row, c, failure.self);
      MemCheckFailAt(0);
      ExpectOutcome(got, failure.expected);
      EXPECT_EQ(MemCheckRead().liveBlocks, before.liveBlocks);
      ExpectOutcome(CallCase(row, c, self), onPicture);
    }
  }
  HostPictureFree(self);
}

INSTANTIATE_TEST_SUITE_P(Methods, EveryRow, ::testing::ValuesIn(kPictureMethods));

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

// A case's call as the demo prints it: the method, and its arguments in
// brackets when it has any.
std::string DemoCall(const MethodRow& row, const ArgCase& c) {
  std::string call = row.method;
  for (size_t i = 0; i < c.args.size(); ++i) {
    char text[32];
    const Arg& a = c.args[i];
    if (a.type == ArgType::kDouble) {
      std::snprintf(text, sizeof text, "%.10g", a.value);
    } else if (a.type == ArgType::kInteger) {
      std::snprintf(text, sizeof text, "%d", int(WholeOf(a)));
    } else {
      std::snprintf(text, sizeof text, "0x%06X", unsigned(ColourOf(a)));
    }
    call += (i ? ", " : "(") + std::string(text);
  }
  return c.args.empty() ? call : call + ")";
}

// The demo chooses its arguments and words itself; it must show each row's
// first case and say of it what the row says, with the centre of a turn
// exactly where the row has one.
TEST_F(Methods, TheDemoShowsEachRowsFirstCaseInTheRowsWords) {
  std::ostringstream out, err;
  const std::string directory = "demo_words";
  const Picture24 sample = PictureOf(DemoSamplePicture());
  ASSERT_EQ(DemoRun(DemoSamplePicture(), directory, out, err), 0) << out.str() << err.str();
  std::map<std::string, std::string> centres;  // by method, from overview.txt
  std::ifstream overview(directory + "/overview.txt");
  for (std::string line; std::getline(overview, line);) {
    std::vector<std::string> fields;
    std::stringstream split(line);
    for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
    if (fields.size() >= 3) centres[fields[1]] = fields.size() > 3 ? fields[3] : "";
  }
  for (const MethodRow& row : kPictureMethods) {
    SCOPED_TRACE(row.method);
    const Outcome expected = row.expect(&sample, row.cases[0].args);
    ASSERT_FALSE(expected.nil) << "the row of " << row.method
                               << " has a first case that gives no picture to show";
    const std::string line = DemoCall(row, row.cases[0]) + "\n    -> " +
                             std::to_string(expected.picture.width) + " x " +
                             std::to_string(expected.picture.height) + ", " + row.demoWords +
                             "; vor_GetImageTransError 0\n";
    EXPECT_NE(out.str().find(line), std::string::npos) << "the demo does not say\n"
                                                       << line << "it said:\n"
                                                       << out.str();
    ASSERT_EQ(centres.count(row.method), 1u) << "overview.txt has no line for it";
    EXPECT_EQ(!centres[row.method].empty(), row.turnCentre) << "the turn centre";
  }
}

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
const double kNaN = std::numeric_limits<double>::quiet_NaN();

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
