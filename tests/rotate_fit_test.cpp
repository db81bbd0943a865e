// RotateFitArguments: the turn about the middle into a picture that holds
// all of it, against arguments worked out by hand, at angles where the
// rounding of the box decides the size, at angles that are not finite, and
// under every SSE state a host may leave.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

#include "rotate.h"
#if defined(__i386__) || defined(__x86_64__)
#include "sse_states.h"
#endif

namespace {

struct FitCase {
  const char* what;
  int32_t width, height;
  double angle;
  RotateFit expected;
};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The box of a w x h picture turned by a is |w cos| + |h sin| by
// |w sin| + |h cos|; the new side is the old one plus twice
// ceil((box - side) / 2 + 1).
const FitCase kFitCases[] = {
    // 30 degrees: box 143.92 x 129.28, margins ceil(12.96) = 13 and
    // ceil(25.64) = 26.
    {"120x80 at 30", 120, 80, 30, {73.5, 66.5, 13, 26, 146, 132}},
    {"120x80 at 330", 120, 80, 330, {73.5, 66.5, 13, 26, 146, 132}},
    // 90 degrees turns a hair too far (pi taken as 3.141592654): the box is
    // 80.0000000246 wide, (80.0000000246 - 120) / 2 + 1 = -18.99999999,
    // whose ceiling is -18, not -19: 120 - 36 = 84.
    {"120x80 at 90: a true ceiling of a negative margin",
     120,
     80,
     90,
     {42.5, 62.5, -18, 22, 84, 124}},
    // 180 degrees: |sin| is 4.1e-10, so the box is a hair larger than the
    // picture and the margin ceil(1.00000002) is 2.
    {"120x80 at 180: the box a hair larger", 120, 80, 180, {62.5, 42.5, 2, 2, 124, 84}},
    {"120x80 at 200", 120, 80, 200, {72.5, 60.5, 12, 20, 144, 120}},
    {"120x80 at 0", 120, 80, 0, {61.5, 41.5, 1, 1, 122, 82}},
    // 1 x 1 at 45: box 1.414, margin ceil(1.207) = 2.
    {"1x1 at 45", 1, 1, 45, {3, 3, 2, 2, 5, 5}},
    {"1x1 at -45", 1, 1, -45, {3, 3, 2, 2, 5, 5}},
    // Not finite, or its product with pi overflows: the unturned size.
    {"120x80 at NaN", 120, 80, kNaN, {61.5, 41.5, 1, 1, 122, 82}},
    {"120x80 at +infinity", 120, 80, kInfinity, {61.5, 41.5, 1, 1, 122, 82}},
    {"120x80 at -infinity", 120, 80, -kInfinity, {61.5, 41.5, 1, 1, 122, 82}},
    {"120x80 at 1e308 (angle x pi overflows)", 120, 80, 1e308, {61.5, 41.5, 1, 1, 122, 82}},
    {"120x80 at -1e308", 120, 80, -1e308, {61.5, 41.5, 1, 1, 122, 82}},
    // The size limit is exact: 32 bits hold INT32_MAX itself, and one more
    // is -1, which RotateDib refuses.
    {"INT32_MAX - 2 x 1 at 0: the width at the limit",
     INT32_MAX - 2,
     1,
     0,
     {1073741824, 2, 1, 1, INT32_MAX, 3}},
    {"INT32_MAX - 1 x 1 at 0: one past the limit", INT32_MAX - 1, 1, 0, {0, 2, 0, 1, -1, 3}},
    {"INT32_MAX x 1 at 0: the width does not fit",
     INT32_MAX,
     1,
     0,
     {(-1 + 1) / 2.0, 2, 0, 1, -1, 3}},
};

void PrintTo(const FitCase& c, std::ostream* out) { *out << c.what; }

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void ExpectFit(const RotateFit& got, const RotateFit& want, const char* what) {
  EXPECT_TRUE(SameBits(got.rCx, want.rCx)) << what << ": rCx " << got.rCx;
  EXPECT_TRUE(SameBits(got.rCy, want.rCy)) << what << ": rCy " << got.rCy;
  EXPECT_EQ(got.spL, want.spL) << what;
  EXPECT_EQ(got.spT, want.spT) << what;
  EXPECT_EQ(got.dpW, want.dpW) << what;
  EXPECT_EQ(got.dpH, want.dpH) << what;
}

class Fit : public ::testing::TestWithParam<FitCase> {};

TEST_P(Fit, GivesTheWorkedOutArguments) {
  const FitCase& c = GetParam();
  ExpectFit(RotateFitArguments(c.angle, c.width, c.height), c.expected, c.what);
}

INSTANTIATE_TEST_SUITE_P(Cases, Fit, ::testing::ValuesIn(kFitCases));

// Over a sweep of angles and sizes: the margins are even and at least one
// pixel, the unturned picture sits in the middle, and the turned one's
// corners land at least half a pixel inside the new picture.
TEST(Fit, EveryCornerLandsInsideAndThePictureSitsInTheMiddle) {
  for (int32_t width : {1, 2, 7, 120, 333}) {
    for (int32_t height : {1, 3, 80, 250}) {
      for (double angle = -720; angle <= 720; angle += 7.25) {
        const RotateFit a = RotateFitArguments(angle, width, height);
        ASSERT_EQ((a.dpW - width) % 2, 0);
        ASSERT_EQ(a.spL * 2, a.dpW - width);
        ASSERT_EQ(a.spT * 2, a.dpH - height);
        ASSERT_EQ(a.rCx, (a.dpW + 1) / 2.0);
        double sine, cosine;
        AngleSinCos(angle, &sine, &cosine);
        // The corners' centres, relative to the middle, turned.
        for (double sx : {-1.0, 1.0}) {
          for (double sy : {-1.0, 1.0}) {
            const double dx = sx * (width - 1) / 2.0, dy = sy * (height - 1) / 2.0;
            const double x = dx * cosine - dy * sine, y = dx * sine + dy * cosine;
            EXPECT_LE(std::fabs(x), (a.dpW - 1) / 2.0 - 0.5)
                << width << "x" << height << " at " << angle;
            EXPECT_LE(std::fabs(y), (a.dpH - 1) / 2.0 - 0.5)
                << width << "x" << height << " at " << angle;
          }
        }
      }
    }
  }
}

#if defined(__i386__) || defined(__x86_64__)
class FitMxcsr : public ::testing::TestWithParam<SseState> {};

TEST_P(FitMxcsr, GivesTheDefaultStatesArgumentsAndTheStateBack) {
  const SseState& state = GetParam();
  for (const FitCase& c : kFitCases) {
    SetMxcsr(state.mxcsr);
    const RotateFit got = RotateFitArguments(c.angle, c.width, c.height);
    const uint32_t after = Mxcsr();
    SetMxcsr(kDefaultMxcsr);
    EXPECT_EQ(after, state.mxcsr) << c.what;
    ExpectFit(got, c.expected, c.what);
  }
}

INSTANTIATE_TEST_SUITE_P(States, FitMxcsr, ::testing::ValuesIn(kSseStates));
#endif

}  // namespace
