// StraightenArguments against an exhaustive search of its own (every width,
// every pixel, positions formed here as the plain rotation loop forms
// them), the footprint properties at a sweep of angles, worked examples, a
// check from outside through RotateDib with two backgrounds, the refused
// arguments; RotateFitArgumentsWith's growth for the bicubic kind; both
// under every SSE state a host may leave.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "pictures.h"
#include "rotate.h"
#if defined(__i386__) || defined(__x86_64__)
#include "sse_states.h"
#endif

namespace {

constexpr int32_t kNearest = 0;
constexpr int32_t kBilinear = 1;
constexpr int32_t kBicubic = 2;
constexpr int32_t kKinds[] = {kNearest, kBilinear, kBicubic};
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

const char* KindName(int32_t kind) {
  return kind == kNearest ? "nearest" : kind == kBilinear ? "bilinear" : "bicubic";
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool SameFit(const RotateFit& a, const RotateFit& b) {
  return SameBits(a.rCx, b.rCx) && SameBits(a.rCy, b.rCy) && a.spL == b.spL && a.spT == b.spT &&
         a.dpW == b.dpW && a.dpH == b.dpH;
}

std::string FitText(const RotateFit& a) {
  return std::to_string(a.dpW) + " x " + std::to_string(a.dpH) + " (rCx " + std::to_string(a.rCx) +
         ", rCy " + std::to_string(a.rCy) + ", spL " + std::to_string(a.spL) + ", spT " +
         std::to_string(a.spT) + ")";
}

// ---- The judge: positions, footprints and the search written out plainly ----

struct Turn {
  double sinT, cosT;
};

Turn TurnOf(double angle) {
  Turn t;
  AngleSinCos(angle, &t.sinT, &t.cosT);
  return t;
}

// Destination pixel (p, q) of the rotation frame (p from the right, q from
// the top): its source position, step by step as the plain loop has it.
void PlainPosition(const Turn& t, const RotateFit& a, int32_t p, int32_t q, double* u, double* v) {
  const double cp = double(a.dpW) - a.rCx;
  const double cq = double(a.dpH) - a.rCy;
  const double kp = (cp - double(a.spL)) + 2.0;
  const double kq = (cq - double(a.spT)) + 2.0;
  const double dq = double(q) - cq;
  const double ru = dq * t.sinT - kp;
  const double rv = dq * t.cosT + kq;
  const double dp = double(p) - cp;
  *u = dp * t.cosT - ru;
  *v = dp * t.sinT + rv;
}

// The lines along one axis that `kind` takes at position x: count of them
// from first on; false when the position takes the background itself.
struct Lines {
  int64_t line[4];
  int count;
};

bool TakenLines(int32_t kind, double x, Lines* taken) {
  if (!(x > -2147483649.0 && x < 2147483648.0)) return false;
  const int32_t whole = int32_t(x);
  const double fraction = x - whole;
  const int64_t m = int64_t(whole) - 2;
  if (fraction == 0.0) {
    *taken = {{m}, 1};
  } else if (kind == kNearest) {
    *taken = {{fraction >= 0.5 ? m + 1 : m}, 1};
  } else if (kind == kBilinear) {
    *taken = {{m, m + 1}, 2};
  } else if (fraction < 0.0) {
    return false;
  } else {
    *taken = {{m - 1, m, m + 1, m + 2}, 4};
  }
  return true;
}

bool TakesOnlyInside(int32_t kind, double x, int32_t size) {
  Lines taken;
  if (!TakenLines(kind, x, &taken)) return false;
  for (int i = 0; i < taken.count; ++i) {
    if (taken.line[i] < 0 || taken.line[i] >= size) return false;
  }
  return true;
}

// The height of parity h's nearest to dw h / w, the smaller on a tie,
// found by trying every candidate.
int32_t JudgeHeight(int32_t dw, int32_t w, int32_t h) {
  int32_t best = 2 - (h & 1);
  for (int32_t dh = best; dh <= h; dh += 2) {
    const int64_t miss = std::llabs(int64_t(dh) * w - int64_t(dw) * h);
    const int64_t bestMiss = std::llabs(int64_t(best) * w - int64_t(dw) * h);
    if (miss < bestMiss) best = dh;
  }
  return best;
}

RotateFit JudgeRectangle(int32_t dw, int32_t w, int32_t h) {
  RotateFit a;
  a.dpW = dw;
  a.dpH = JudgeHeight(dw, w, h);
  a.rCx = (dw + 1) / 2.0;
  a.rCy = (a.dpH + 1) / 2.0;
  a.spL = (dw - w) / 2;
  a.spT = (a.dpH - h) / 2;
  return a;
}

// Every pixel of rectangle a takes only source pixels.
bool JudgeClean(const Turn& t, int32_t kind, int32_t w, int32_t h, const RotateFit& a) {
  for (int32_t q = 0; q < a.dpH; ++q) {
    for (int32_t p = 0; p < a.dpW; ++p) {
      double u, v;
      PlainPosition(t, a, p, q, &u, &v);
      if (!TakesOnlyInside(kind, u, w) || !TakesOnlyInside(kind, v, h)) return false;
    }
  }
  return true;
}

// The first width from w down, of w's parity, whose rectangle is clean.
bool JudgeAnswer(double angle, int32_t w, int32_t h, int32_t kind, RotateFit* out) {
  const Turn t = TurnOf(angle);
  for (int32_t dw = w; dw >= 1; dw -= 2) {
    const RotateFit a = JudgeRectangle(dw, w, h);
    if (JudgeClean(t, kind, w, h, a)) {
      *out = a;
      return true;
    }
  }
  return false;
}

// An angle near 30 degrees whose sine, as AngleSinCos gives it, is exactly
// 0.5 (a hair under 30: pi is taken as 3.141592654), found by stepping out
// from the estimate; NaN if none lies near.
double AngleOfSineHalf() {
  const double estimate = 30 * (3.14159265358979323846 / 3.141592654);
  double below = estimate, above = estimate;
  for (int step = 0; step < 4000; ++step) {
    for (double angle : {below, above}) {
      if (TurnOf(angle).sinT == 0.5) return angle;
    }
    below = std::nextafter(below, 0.0);
    above = std::nextafter(above, 90.0);
  }
  return kNaN;
}

// ---- The search against the judge ----

constexpr double kSmallAngles[] = {0,  0.5, -0.5, 1,    2,  3.5, 7.7, 10,  -12,
                                   30, 45,  60,   89.9, 90, 100, 135, 180, 270};

TEST(Straighten, TheSearchEqualsTheExhaustiveAnswerOnSmallPictures) {
  std::vector<double> angles(std::begin(kSmallAngles), std::end(kSmallAngles));
  angles.push_back(AngleOfSineHalf());
  ASSERT_FALSE(std::isnan(angles.back())) << "no angle near 30 has a sine of 0.5";
  for (int32_t w = 1; w <= 14; ++w) {
    for (int32_t h = 1; h <= 16; ++h) {
      for (double angle : angles) {
        for (int32_t kind : kKinds) {
          RotateFit want{}, got{};
          const bool wanted = JudgeAnswer(angle, w, h, kind, &want);
          const bool found = StraightenArguments(angle, w, h, kind, &got);
          ASSERT_EQ(found, wanted) << w << "x" << h << " at " << angle << ", " << KindName(kind);
          if (found) {
            ASSERT_TRUE(SameFit(got, want))
                << w << "x" << h << " at " << angle << ", " << KindName(kind) << ": got "
                << FitText(got) << ", want " << FitText(want);
          }
        }
      }
    }
  }
}

// Proportions where the height's rule ties (dw h / w an odd number for an
// even height), wider pictures, and angles a hair off whole positions.
TEST(Straighten, TheSearchEqualsTheExhaustiveAnswerOnLargerPictures) {
  struct Size {
    int32_t w, h;
  };
  for (Size s : {Size{40, 30}, Size{64, 48}, Size{60, 8}, Size{100, 10}, Size{37, 21}, Size{21, 37},
                 Size{50, 3}}) {
    for (double angle : {0.25, -1.0, 3.5, 5.0, 20.0, 44.0, 89.99, 1e-9}) {
      for (int32_t kind : kKinds) {
        RotateFit want{}, got{};
        const bool wanted = JudgeAnswer(angle, s.w, s.h, kind, &want);
        const bool found = StraightenArguments(angle, s.w, s.h, kind, &got);
        ASSERT_EQ(found, wanted) << s.w << "x" << s.h << " at " << angle << ", " << KindName(kind);
        if (found) {
          EXPECT_TRUE(SameFit(got, want))
              << s.w << "x" << s.h << " at " << angle << ", " << KindName(kind) << ": got "
              << FitText(got) << ", want " << FitText(want);
        }
      }
    }
  }
}

// On larger pictures, where the exhaustive search would be slow, the two
// properties that define the answer: nothing of it takes the background,
// and the next wider rectangle (with its height) would.  Where nothing
// qualifies, the narrowest rectangle does not.
TEST(Straighten, TheAnswerIsCleanAndTheNextWiderIsNot) {
  struct Size {
    int32_t w, h;
  };
  const double angles[] = {0,   0.5, -0.5, 1,   10, 45,  89.9,  90,    135,
                           180, 270, 3.5,  -12, 30, 100, 359.5, -90.25};
  for (Size s : {Size{120, 80}, Size{80, 120}, Size{333, 250}, Size{640, 480}, Size{7, 400},
                 Size{1000, 2}}) {
    for (double angle : angles) {
      const Turn t = TurnOf(angle);
      for (int32_t kind : kKinds) {
        RotateFit a{};
        const bool found = StraightenArguments(angle, s.w, s.h, kind, &a);
        const std::string what = std::to_string(s.w) + "x" + std::to_string(s.h) + " at " +
                                 std::to_string(angle) + ", " + KindName(kind);
        if (!found) {
          EXPECT_FALSE(JudgeClean(t, kind, s.w, s.h, JudgeRectangle(2 - (s.w & 1), s.w, s.h)))
              << what << ": refused, but the narrowest rectangle is clean";
          continue;
        }
        EXPECT_TRUE(JudgeClean(t, kind, s.w, s.h, a)) << what << ": " << FitText(a);
        EXPECT_TRUE(SameFit(a, JudgeRectangle(a.dpW, s.w, s.h))) << what << ": " << FitText(a);
        if (a.dpW + 2 <= s.w) {
          EXPECT_FALSE(JudgeClean(t, kind, s.w, s.h, JudgeRectangle(a.dpW + 2, s.w, s.h)))
              << what << ": " << FitText(a) << " is not the widest";
        }
      }
    }
  }
}

// ---- Worked examples ----

struct StraightCase {
  const char* what;
  int32_t w, h;
  double angle;
  int32_t kind;
  bool found;
  int32_t dw, dh;
};

const StraightCase kStraightCases[] = {
    // The four corners at angle 0 are whole positions 2 and w + 1: the
    // picture itself, for every kind (bicubic takes one line there).
    {"120x80 at 0, nearest", 120, 80, 0, kNearest, true, 120, 80},
    {"120x80 at 0, bilinear", 120, 80, 0, kBilinear, true, 120, 80},
    {"120x80 at 0, bicubic", 120, 80, 0, kBicubic, true, 120, 80},
    {"1x1 at 0, bicubic", 1, 1, 0, kBicubic, true, 1, 1},
    {"1x1 at -0, bicubic", 1, 1, -0.0, kBicubic, true, 1, 1},
    // Two rows: any tilt reaches outside for bilinear and bicubic across
    // 1000 pixels; nearest keeps the rows within half a pixel only over a
    // few pixels.
    {"1000x2 at 10, nearest", 1000, 2, 10, kNearest, true, 6, 2},
    {"1000x2 at 10, bilinear", 1000, 2, 10, kBilinear, false, 0, 0},
    {"1000x2 at 10, bicubic", 1000, 2, 10, kBicubic, false, 0, 0},
    // dw = 90 gives 9, a tie between 8 and 10: the smaller.  Bicubic needs
    // its rows' positions in [3, 10], which 8 rows overrun at 1 degree
    // across the widths that get them (72 to 90): 6 rows, and dw = 70
    // gives 7, a tie between 6 and 8.
    {"100x10 at 1, nearest", 100, 10, 1, kNearest, true, 90, 8},
    {"100x10 at 1, bilinear", 100, 10, 1, kBilinear, true, 90, 8},
    {"100x10 at 1, bicubic", 100, 10, 1, kBicubic, true, 70, 6},
    // Wider than the continuous inner rectangle (9.6 and 41.2 wide): the
    // height's parity takes it below the proportional one.
    {"12x8 at 10, bilinear", 12, 8, 10, kBilinear, true, 10, 6},
    {"60x8 at 3.5, nearest", 60, 8, 3.5, kNearest, true, 50, 6},
    // A 4 : 3 picture: dw = 36 gives 27, a tie between 26 and 28.
    {"40x30 at 3.5, bilinear", 40, 30, 3.5, kBilinear, true, 36, 26},
    {"40x30 at 30, bicubic", 40, 30, 30, kBicubic, true, 24, 18},
};

void PrintTo(const StraightCase& c, std::ostream* out) { *out << c.what; }

class StraightExamples : public ::testing::TestWithParam<StraightCase> {};

TEST_P(StraightExamples, GiveTheWorkedRectangle) {
  const StraightCase& c = GetParam();
  RotateFit a{};
  ASSERT_EQ(StraightenArguments(c.angle, c.w, c.h, c.kind, &a), c.found) << c.what;
  RotateFit judged{};
  ASSERT_EQ(JudgeAnswer(c.angle, c.w, c.h, c.kind, &judged), c.found) << c.what;
  if (!c.found) return;
  EXPECT_EQ(a.dpW, c.dw) << c.what << ": " << FitText(a);
  EXPECT_EQ(a.dpH, c.dh) << c.what << ": " << FitText(a);
  EXPECT_TRUE(SameFit(a, judged)) << c.what << ": " << FitText(a) << ", judged " << FitText(judged);
  EXPECT_EQ(a.spL * 2, c.dw - c.w);
  EXPECT_EQ(a.spT * 2, c.dh - c.h);
  EXPECT_TRUE(SameBits(a.rCx, (c.dw + 1) / 2.0));
  EXPECT_TRUE(SameBits(a.rCy, (c.dh + 1) / 2.0));
}

INSTANTIATE_TEST_SUITE_P(Cases, StraightExamples, ::testing::ValuesIn(kStraightCases));

// Where the sine is exactly 0.5, a 1 x 5 column of a 3 x 15 picture has
// its positions u = 3 - dq / 2 on whole and half pixels: the corners at 2
// and 4 take one column each, the pixels between (2.5 and 3.5) reach past
// both edges for bicubic.  The corners alone would keep it.
TEST(Straighten, BicubicChecksThePixelsBetweenCornersOnWholePositions) {
  const double angle = AngleOfSineHalf();
  ASSERT_FALSE(std::isnan(angle)) << "no angle near 30 has a sine of 0.5";
  RotateFit a{};
  EXPECT_FALSE(StraightenArguments(angle, 3, 15, kBicubic, &a)) << FitText(a);
  EXPECT_FALSE(JudgeAnswer(angle, 3, 15, kBicubic, &a)) << FitText(a);
  // Bilinear takes 2 .. 4 whole and half alike: the column is kept.
  ASSERT_TRUE(StraightenArguments(angle, 3, 15, kBilinear, &a));
  EXPECT_EQ(a.dpW, 1);
  EXPECT_EQ(a.dpH, 5);
}

// ---- Refused arguments ----

struct RefusedCase {
  const char* what;
  double angle;
  int32_t w, h, kind;
};

const RefusedCase kRefusedCases[] = {
    {"NaN", kNaN, 40, 30, kBilinear},
    {"+infinity", kInfinity, 40, 30, kNearest},
    {"-infinity", -kInfinity, 40, 30, kBicubic},
    {"1e308 (angle x pi overflows)", 1e308, 40, 30, kNearest},
    {"kind -1", 0, 40, 30, -1},
    {"kind 3", 0, 40, 30, 3},
    {"width 0", 0, 0, 30, kNearest},
    {"height -1", 0, 40, -1, kNearest},
    {"INT32_MIN wide", 0, INT32_MIN, 30, kNearest},
};

void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.what; }

class StraightRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(StraightRefused, GivesFalseAndLeavesTheArgumentsAlone) {
  const RefusedCase& c = GetParam();
  const RotateFit sentinel = {-7.5, -9.5, 11, 13, 17, 19};
  RotateFit a = sentinel;
  EXPECT_FALSE(StraightenArguments(c.angle, c.w, c.h, c.kind, &a)) << c.what;
  EXPECT_TRUE(SameFit(a, sentinel)) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, StraightRefused, ::testing::ValuesIn(kRefusedCases));

// ---- From outside: the bilinear rotation with two backgrounds ----

// RotateDib of `picture` with arguments a and background Bgc.
Picture24 Turned(const Picture24& picture, const RotateFit& a, double angle, uint32_t Bgc) {
  DibHandle source = DibFromPicture(picture);
  DibHandle dest = RotateDib(source, a.spL, a.spT, picture.width, picture.height, a.dpW, a.dpH,
                             a.rCx, a.rCy, angle, Bgc);
  if (!dest) return Picture24();
  Picture24 out = PictureFromDib(dest, a.dpW, a.dpH);
  GlobalFree(dest);
  return out;
}

TEST(Straighten, TheBilinearTurnIsTheSameOnBlackAndWhiteAndTheNextWiderIsNot) {
  const Picture24 pictures[] = {RandomPicture(40, 30, 1), RandomPicture(33, 47, 2),
                                RandomPicture(12, 8, 3)};
  for (const Picture24& picture : pictures) {
    for (double angle : {3.5, -12.0, 30.0, 100.0}) {
      const std::string what = std::to_string(picture.width) + "x" +
                               std::to_string(picture.height) + " at " + std::to_string(angle);
      RotateFit a{};
      ASSERT_TRUE(StraightenArguments(angle, picture.width, picture.height, kBilinear, &a)) << what;
      const Picture24 black = Turned(picture, a, angle, 0x000000);
      const Picture24 white = Turned(picture, a, angle, 0xFFFFFF);
      ASSERT_EQ(black.width, a.dpW) << what;
      EXPECT_EQ(black.pixels, white.pixels) << what << ": " << FitText(a);

      ASSERT_LT(a.dpW, picture.width) << what;
      const RotateFit wider = JudgeRectangle(a.dpW + 2, picture.width, picture.height);
      EXPECT_NE(Turned(picture, wider, angle, 0x000000).pixels,
                Turned(picture, wider, angle, 0xFFFFFF).pixels)
          << what << ": " << FitText(wider);
    }
  }
}

// At angle 0 the straightening is the picture itself, byte for byte.
TEST(Straighten, AtAngleZeroTheBilinearTurnGivesThePictureItself) {
  for (const Picture24& picture :
       {RandomPicture(1, 1, 4), RandomPicture(5, 2, 5), RandomPicture(4, 7, 6)}) {
    RotateFit a{};
    ASSERT_TRUE(StraightenArguments(0, picture.width, picture.height, kBilinear, &a));
    EXPECT_EQ(Turned(picture, a, 0, 0xFFFFFF).pixels, picture.pixels) << FitText(a);
  }
}

// ---- The fit for each kind ----

struct FitWithCase {
  const char* what;
  int32_t w, h;
  double angle;
  int32_t kind;
  RotateFit expected;
};

// RotateFitArguments' 120 x 80 at 30 is 146 x 132 at (73.5, 66.5), offsets
// 13 and 26; the bicubic box one pixel more each way.
const FitWithCase kFitWithCases[] = {
    {"120x80 at 30, nearest", 120, 80, 30, kNearest, {73.5, 66.5, 13, 26, 146, 132}},
    {"120x80 at 30, bilinear", 120, 80, 30, kBilinear, {73.5, 66.5, 13, 26, 146, 132}},
    {"120x80 at 30, bicubic", 120, 80, 30, kBicubic, {74.5, 67.5, 14, 27, 148, 134}},
    {"1x1 at 45, bicubic", 1, 1, 45, kBicubic, {4, 4, 3, 3, 7, 7}},
    {"120x80 at NaN, bicubic: (w + 4) x (h + 4)",
     120,
     80,
     kNaN,
     kBicubic,
     {62.5, 42.5, 2, 2, 124, 84}},
    {"120x80 at -infinity, bicubic", 120, 80, -kInfinity, kBicubic, {62.5, 42.5, 2, 2, 124, 84}},
    {"120x80 at NaN, nearest", 120, 80, kNaN, kNearest, {61.5, 41.5, 1, 1, 122, 82}},
    // The size limit is exact for the grown box too.
    {"INT32_MAX - 4 x 1 at 0, bicubic: the width at the limit",
     INT32_MAX - 4,
     1,
     0,
     kBicubic,
     {1073741824, 3, 2, 2, INT32_MAX, 5}},
    {"INT32_MAX - 3 x 1 at 0, bicubic: one past",
     INT32_MAX - 3,
     1,
     0,
     kBicubic,
     {0, 3, 0, 2, -1, 5}},
    {"kind 3: refused sizes", 120, 80, 30, 3, {0, 0, 0, 0, -1, -1}},
    {"kind -1: refused sizes", 120, 80, 30, -1, {0, 0, 0, 0, -1, -1}},
};

void PrintTo(const FitWithCase& c, std::ostream* out) { *out << c.what; }

class FitWith : public ::testing::TestWithParam<FitWithCase> {};

TEST_P(FitWith, GivesTheWorkedOutArguments) {
  const FitWithCase& c = GetParam();
  const RotateFit got = RotateFitArgumentsWith(c.angle, c.w, c.h, c.kind);
  EXPECT_TRUE(SameFit(got, c.expected)) << c.what << ": " << FitText(got);
}

INSTANTIATE_TEST_SUITE_P(Cases, FitWith, ::testing::ValuesIn(kFitWithCases));

// Over a sweep: nearest and bilinear are the fit itself; bicubic the fit
// grown by one pixel each way.
TEST(FitWith, IsTheFitForNearestAndBilinearAndTheFitGrownForBicubic) {
  for (int32_t w : {1, 2, 7, 120, 333}) {
    for (int32_t h : {1, 3, 80, 250}) {
      for (double angle = -720; angle <= 720; angle += 7.25) {
        const RotateFit fit = RotateFitArguments(angle, w, h);
        EXPECT_TRUE(SameFit(RotateFitArgumentsWith(angle, w, h, kNearest), fit));
        EXPECT_TRUE(SameFit(RotateFitArgumentsWith(angle, w, h, kBilinear), fit));
        RotateFit grown = fit;
        grown.dpW += 2;
        grown.dpH += 2;
        grown.spL += 1;
        grown.spT += 1;
        grown.rCx += 1;
        grown.rCy += 1;
        EXPECT_TRUE(SameFit(RotateFitArgumentsWith(angle, w, h, kBicubic), grown))
            << w << "x" << h << " at " << angle;
      }
    }
  }
}

// Nothing of the window is cut: no pixel just outside the box (the ring
// round it, positions formed by the same steps) takes anything from the
// source.
bool TakesNothing(int32_t kind, double x, int32_t size) {
  Lines taken;
  if (!TakenLines(kind, x, &taken)) return true;
  for (int i = 0; i < taken.count; ++i) {
    if (taken.line[i] >= 0 && taken.line[i] < size) return false;
  }
  return true;
}

TEST(FitWith, NoPixelJustOutsideTheBoxTakesFromTheSource) {
  for (int32_t kind : kKinds) {
    for (int32_t w : {1, 2, 4, 9, 40}) {
      for (int32_t h : {1, 3, 6, 25}) {
        for (double angle = -360; angle <= 360; angle += 3.25) {
          const RotateFit a = RotateFitArgumentsWith(angle, w, h, kind);
          const Turn t = TurnOf(angle);
          for (int32_t q = -1; q <= a.dpH; ++q) {
            for (int32_t p = -1; p <= a.dpW; ++p) {
              if (p != -1 && q != -1 && p != a.dpW && q != a.dpH) continue;
              double u, v;
              PlainPosition(t, a, p, q, &u, &v);
              EXPECT_TRUE(TakesNothing(kind, u, w) || TakesNothing(kind, v, h))
                  << KindName(kind) << ", " << w << "x" << h << " at " << angle << ": pixel (" << p
                  << ", " << q << ") at " << u << ", " << v;
            }
          }
        }
      }
    }
  }
}

#if defined(__i386__) || defined(__x86_64__)
class StraightMxcsr : public ::testing::TestWithParam<SseState> {};

TEST_P(StraightMxcsr, GivesTheDefaultStatesArgumentsAndTheStateBack) {
  const SseState& state = GetParam();
  for (const StraightCase& c : kStraightCases) {
    RotateFit want{}, got{};
    const bool wanted = StraightenArguments(c.angle, c.w, c.h, c.kind, &want);
    SetMxcsr(state.mxcsr);
    const bool found = StraightenArguments(c.angle, c.w, c.h, c.kind, &got);
    const uint32_t after = Mxcsr();
    SetMxcsr(kDefaultMxcsr);
    EXPECT_EQ(after, state.mxcsr) << c.what;
    ASSERT_EQ(found, wanted) << c.what;
    EXPECT_TRUE(!found || SameFit(got, want)) << c.what << ": " << FitText(got);
  }
  for (const FitWithCase& c : kFitWithCases) {
    SetMxcsr(state.mxcsr);
    const RotateFit got = RotateFitArgumentsWith(c.angle, c.w, c.h, c.kind);
    const uint32_t after = Mxcsr();
    SetMxcsr(kDefaultMxcsr);
    EXPECT_EQ(after, state.mxcsr) << c.what;
    EXPECT_TRUE(SameFit(got, c.expected)) << c.what << ": " << FitText(got);
  }
}

INSTANTIATE_TEST_SUITE_P(States, StraightMxcsr, ::testing::ValuesIn(kSseStates));
#endif

}  // namespace
