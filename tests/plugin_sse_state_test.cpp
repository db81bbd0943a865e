// vor_Rotate through the real DLL under the SSE states a host may leave:
// another rounding mode, flush-to-zero and denormals-are-zero, flags already
// raised.  The bytes are those of the default state, and the host gets its
// own MXCSR back, flags included.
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

}  // namespace
