// The methods through the real DLL under the floating-point states a host
// may leave: another rounding mode, flush-to-zero and denormals-are-zero,
// flags already raised, other x87 control words.  The bytes are those of
// the default state, and the host gets its own MXCSR (flags included) and
// x87 control word back: every case of every method, and vor_Rotate on
// turns whose bytes hang on the last bit.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <ostream>
#include <vector>

#include "plugin_fixture.h"
#include "sse_states.h"

namespace {

struct Rotation {
  const char* what;
  int32_t srcW, srcH;
  uint32_t seed;
  double angle, rCx, rCy;
  int32_t spL, spT, dpW, dpH;
  uint32_t bgc;
};

// Rotations whose bytes depend on the rounding of positions and blends
// (random pictures, angles off the quarter turns, fractional centres), and
// an angle whose product with the degree factor overflows: background only.
const Rotation kRotations[] = {
    {"33.3 degrees, into a larger canvas", 13, 11, 7, 33.3, 8.5, 7.25, 1, -2, 17, 15, 0x010203},
    {"30 degrees about the middle", 40, 30, 1, 30, 20, 15, 0, 0, 40, 30, 0xFFFFFF},
    {"-45 degrees, off-centre", 37, 23, 2, -45, 11.75, 9.5, 3, 2, 45, 41, 0x00FF00},
    {"200 degrees", 29, 31, 3, 200, 15.5, 16, -1, 1, 33, 29, 0xABCDEF},
    {"1234.5 degrees", 21, 17, 4, 1234.5, 10.25, 8.75, 0, 0, 25, 25, 0x7F7F7F},
    {"90 degrees, a hair more than a quarter turn", 19, 13, 5, 90, 7, 10, 0, 0, 13, 19, 0},
    {"0.001 degrees", 50, 20, 6, 0.001, 25, 10, 0, 0, 50, 20, 0x808080},
    {"1e308 degrees: background only", 9, 7, 8, 1e308, 5, 4, 0, 0, 9, 7, 0x123456},
};

class SseStates : public PluginTest, public ::testing::WithParamInterface<SseState> {
 protected:
  // The rotation's pixels with the host's MXCSR at `mxcsr` during the call
  // (empty when it gave nil); *after is the MXCSR the host has back.
  std::vector<uint32_t> Rotate(const Rotation& r, uint32_t mxcsr, uint32_t* after) {
    const std::vector<uint32_t> words =
        RotateWords(r.angle, r.rCx, r.rCy, r.spL, r.spT, r.dpW, r.dpH, r.bgc);
    HostPicture self = HostPictureNew(ImageOf(RandomPicture(r.srcW, r.srcH, r.seed)));
    SetMxcsr(mxcsr);
    HostPicture made = CallPicture("vor_Rotate", self, words);
    *after = Mxcsr();
    SetMxcsr(kDefaultMxcsr);
    std::vector<uint32_t> pixels;
    if (made) pixels = HostPictureImage(made)->pixels;
    HostPictureFree(made);
    HostPictureFree(self);
    return pixels;
  }
};

TEST_P(SseStates, GiveTheDefaultBytesAndTheHostItsMxcsrBack) {
  const SseState& s = GetParam();
  for (const Rotation& r : kRotations) {
    uint32_t after = 0;
    const std::vector<uint32_t> expected = Rotate(r, kDefaultMxcsr, &after);
    ASSERT_EQ(expected.size(), size_t(r.dpW) * size_t(r.dpH)) << r.what;
    const std::vector<uint32_t> pixels = Rotate(r, s.mxcsr, &after);
    ASSERT_EQ(pixels.size(), expected.size()) << r.what;
    size_t differing = 0;
    for (size_t i = 0; i < pixels.size(); ++i) differing += pixels[i] != expected[i];
    EXPECT_EQ(differing, 0u) << r.what << ": pixels differ from the default state's";
    EXPECT_EQ(after, s.mxcsr) << r.what << ": MXCSR not given back as it was";
  }
}

TEST_P(SseStates, AnOverflowingAngleStaysAllBackground) {
  const Rotation& r = kRotations[std::size(kRotations) - 1];
  uint32_t after = 0;
  const std::vector<uint32_t> pixels = Rotate(r, GetParam().mxcsr, &after);
  ASSERT_EQ(pixels.size(), size_t(r.dpW) * size_t(r.dpH));
  for (uint32_t pixel : pixels) ASSERT_EQ(pixel, r.bgc) << r.what;
}

INSTANTIATE_TEST_SUITE_P(States, SseStates, ::testing::ValuesIn(kSseStates));

class FpStates : public PluginTest, public ::testing::WithParamInterface<MethodRow> {
 protected:
  // The case's outcome with the host's MXCSR at `mxcsr` and x87 control
  // word at `x87` during the call; *mxcsrAfter and *x87After are what the
  // host has back.
  Outcome Under(const MethodRow& row, const ArgCase& c, HostPicture self, uint32_t mxcsr,
                uint16_t x87, uint32_t* mxcsrAfter, uint16_t* x87After) {
    X87SetControlWord(x87);
    SetMxcsr(mxcsr);
    HostPicture made = CallPicture(row.method, self, ArgWords(c.args));
    *mxcsrAfter = Mxcsr();
    *x87After = X87ControlWord();
    SetMxcsr(kDefaultMxcsr);
    X87SetControlWord(kX87Default);
    Outcome got = made ? Made(PictureOf(*HostPictureImage(made))) : Nil(0);
    got.error = Error();
    HostPictureFree(made);
    return got;
  }
};

// The default state first: no flag may be raised in it, since a host's
// MXCSR comes back exactly as it was.  Then every other state.
TEST_P(FpStates, EveryCaseGivesTheDefaultOutcomeAndTheHostItsStateBack) {
  const MethodRow& row = GetParam();
  const Picture24 picture = RandomPicture(13, 11, 7);
  HostPicture self = HostPictureNew(ImageOf(picture));
  for (const ArgCase& c : row.cases) {
    SCOPED_TRACE(CaseName(row, c));
    uint32_t mxcsr = 0;
    uint16_t x87 = 0;
    const Outcome expected = Under(row, c, self, kDefaultMxcsr, kX87Default, &mxcsr, &x87);
    ExpectOutcome(expected, row.expect(&picture, c.args));
    EXPECT_EQ(mxcsr, kDefaultMxcsr) << "a flag raised outside the pinned arithmetic";
    EXPECT_EQ(x87, kX87Default);
    for (const SseState& s : kSseStates) {
      SCOPED_TRACE(s.what);
      ExpectOutcome(Under(row, c, self, s.mxcsr, kX87Default, &mxcsr, &x87), expected);
      EXPECT_EQ(mxcsr, s.mxcsr) << "MXCSR not given back as it was";
    }
    for (const X87Word& w : kX87Words) {
      SCOPED_TRACE(w.what);
      ExpectOutcome(Under(row, c, self, kDefaultMxcsr, w.word, &mxcsr, &x87), expected);
      EXPECT_EQ(x87, w.word) << "x87 control word not given back";
      EXPECT_EQ(mxcsr, kDefaultMxcsr) << "a flag raised outside the pinned arithmetic";
    }
  }
  HostPictureFree(self);
}

INSTANTIATE_TEST_SUITE_P(Methods, FpStates, ::testing::ValuesIn(kPictureMethods));

}  // namespace
