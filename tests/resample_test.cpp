// The nearest and bicubic rotations: literal worked examples through
// RotateDibWith (the fast loop) and through the plain loop, the owner's
// contract (kinds, ownership, the error value), the bilinear kind against
// the rotation's plain loop over the rotation corpus, nearest giving only
// source and background pixels, and MXCSR around both loops.
#include "resample.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "memcheck.h"
#include "pictures.h"
#include "rotate.h"
#include "rotate_corpus.h"
#include "trans_error.h"
#if defined(__i386__) || defined(__x86_64__)
#include "sse_states.h"
#endif

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;

// 180 degrees as near as a double angle comes to it: t = (A x 3.141592654)
// / 180 is the double nearest pi, so cos t is -1 and sin t 1.2e-16.  In the
// row q = cq (rCy = 1 for a destination one row high) every position is
// then exact: u = 2 cp - p - spL + 2 and v = 2 - spT, the products of sin t
// lying below half a unit in the last place of the sums they join.  With
// dpW 2 and rCx 1.25, cp = 0.75: u = 3.5 - p - spL, every fu exactly 0.5
// and every fv exactly 0.
constexpr double kHalfTurn = 179.99999997649687;

// A 90-degree turn of the 3 x 2 picture into 2 x 3 (rCx 1, rCy 1, spL 1,
// spT 1): cos t is -2e-10 rather than 0, so every position lies a few
// 1e-10 above a whole number, the nearest pixel is the whole number's and
// the bicubic sum lies within 1e-7 of that pixel's value.
const char kGrey3x2[] = "10 20 30 / 40 50 60";
const char kGrey3x2Turned[] = "40 10 / 50 20 / 60 30";

struct ResampleCase {
  const char* what;
  int32_t kind;
  const char* source;
  int32_t dpW, dpH;
  double rCx, rCy;
  int32_t spL, spT;
  double Angle;
  uint32_t Bgc;
  const char* expected;
};

// Bicubic weights at fu = 0.5: W(1.5) = -1/16 and W(0.5) = 9/16 for taps
// m - 1 .. m + 2; at fv = 0: 0, 1, 0, 0.  In the 4 x 1 source "a b c d"
// the rotation's column 0 is d.  So for the kHalfTurn rows: pixel p = 0
// (right) has m = 1 - spL, taps d c b a: (9b + 9c - a - d) / 16; pixel
// p = 1 (left) one column further: taps B d c b: (9c + 9d - B - b) / 16.
const ResampleCase kResampleCases[] = {
    // Angle 0: every fraction is 0, each kind gives the source pixel itself.
    {"nearest, angle 0: identity", kResampleNearest, kGrey3x2, 3, 2, 1.5, 1, 0, 0, 0, kWhite,
     kGrey3x2},
    {"bicubic, angle 0: identity (weights 0 1 0 0)", kResampleBicubic, kGrey3x2, 3, 2, 1.5, 1, 0, 0,
     0, kWhite, kGrey3x2},
    {"nearest, angle 0, spL 1: one column left", kResampleNearest, kGrey3x2, 3, 2, 1.5, 1, 1, 0, 0,
     kWhite, "20 30 . / 50 60 ."},
    {"bicubic, angle 0, spL 1: one column left, background weighs 1", kResampleBicubic, kGrey3x2, 3,
     2, 1.5, 1, 1, 0, 0, kWhite, "20 30 . / 50 60 ."},
    {"bicubic, colours keep their channel order", kResampleBicubic,
     "#102030 #405060 / #708090 #A0B0C0", 2, 2, 1, 1, 0, 0, 0, kWhite,
     "#102030 #405060 / #708090 #A0B0C0"},

    // 90 degrees: the positions lie just above whole numbers.  Bicubic sums
    // fall a hair below or above the pixel: rounding gives the pixel, where
    // truncation would give one less for some.
    {"nearest, 90 degrees", kResampleNearest, kGrey3x2, 2, 3, 1, 1, 1, 1, 90, kWhite,
     kGrey3x2Turned},
    {"bicubic, 90 degrees: rounded, not truncated", kResampleBicubic, kGrey3x2, 2, 3, 1, 1, 1, 1,
     90, kWhite, kGrey3x2Turned},

    // The tie rule: fu is exactly 0.5.  Nearest takes m + 1: pixel p = 0 has
    // m = 1, so column 2 (20); p = 1 has m = 0, so column 1 (30).
    {"nearest, fu exactly 0.5 takes m + 1", kResampleNearest, "10 20 30 40", 2, 1, 1.25, 1, 0, 0,
     kHalfTurn, kWhite, "30 20"},
    // Bicubic sums: p = 0: (9 3 + 9 5) / 16 = 4.5 rounds up to 5; p = 1:
    // (9 5 - 3) / 16 = 2.625 gives 3.
    {"bicubic, a sum of exactly 4.5 rounds up", kResampleBicubic, "0 3 5 0", 2, 1, 1.25, 1, 0, 0,
     kHalfTurn, 0, "3 5"},
    // p = 0: 9 (255 + 255) / 16 = 286.875, held to 255; p = 1: (9 255 -
    // 255) / 16 = 127.5, rounded up to 128.
    {"bicubic, a sum above 255 is held to 255", kResampleBicubic, "0 255 255 0", 2, 1, 1.25, 1, 0,
     0, kHalfTurn, 0, "128 255"},
    // p = 0: (-255 - 255) / 16 = -31.875, held to 0; p = 1: (9 255 - 255) /
    // 16 with the background 255: 127.5, then 128.
    {"bicubic, a sum below 0 is held to 0", kResampleBicubic, "255 0 0 255", 2, 1, 1.25, 1, 0, 0,
     kHalfTurn, kWhite, "128 0"},
    // spL 4: u = -0.5 and -1.5.  fu < 0: the background itself, although
    // the window m - 1 .. m + 2 = -3 .. 0 of p = 0 reaches column 0 (0
    // against a background of 100: any weight on it, or weights not summing
    // to 1, would show).
    {"bicubic, fu < 0 gives the background", kResampleBicubic, "0 0 0 0", 2, 1, 1.25, 1, 4, 0,
     kHalfTurn, 0x646464, ". ."},
    {"nearest, u < 0: background", kResampleNearest, "0 0 0 0", 2, 1, 1.25, 1, 4, 0, kHalfTurn,
     0x646464, ". ."},
    // spT 1: v = 1, fv 0, n = -1: bicubic rows -2 .. 1 with weights 0 1 0 0:
    // the background row, weighing 1.
    {"bicubic, the row above the source: background", kResampleBicubic, "0 3 5 0", 2, 1, 1.25, 1, 0,
     1, kHalfTurn, 0x646464, ". ."},
};

void PrintTo(const ResampleCase& c, std::ostream* out) { *out << c.what; }

class ResampleWorked : public ::testing::TestWithParam<ResampleCase> {};

TEST_P(ResampleWorked, OwnerGivesTheWorkedPixels) {
  const ResampleCase& c = GetParam();
  const Picture24 source = PictureFromText(c.source, c.Bgc);
  DibHandle dest = RotateDibWith(DibFromPicture(source), c.spL, c.spT, source.width, source.height,
                                 c.dpW, c.dpH, c.rCx, c.rCy, c.Angle, c.Bgc, c.kind);
  ASSERT_NE(dest, nullptr);
  EXPECT_EQ(gImageTransError, kTransOK);
  EXPECT_EQ(TextFromPicture(PictureFromDib(dest, c.dpW, c.dpH), c.Bgc), c.expected);
  EXPECT_TRUE(DibPaddingIsZero(dest, c.dpW, c.dpH));
  GlobalFree(dest);
}

TEST_P(ResampleWorked, PlainLoopGivesTheWorkedPixels) {
  const ResampleCase& c = GetParam();
  const Picture24 source = PictureFromText(c.source, c.Bgc);
  DibHandle sourceDib = DibFromPicture(source);
  DibHandle dest = DibCreate(c.dpW, c.dpH, 24);
  ASSERT_NE(dest, nullptr);
  const uint8_t background[3] = {uint8_t(c.Bgc), uint8_t(c.Bgc >> 8), uint8_t(c.Bgc >> 16)};
  RotatePixelsWithReference(DibPixels(GlobalLock(sourceDib)), DibPixels(GlobalLock(dest)), c.spL,
                            c.spT, source.width, source.height, c.dpW, c.dpH, c.rCx, c.rCy, c.Angle,
                            background, c.kind);
  GlobalUnlock(sourceDib);
  GlobalUnlock(dest);
  EXPECT_EQ(TextFromPicture(PictureFromDib(dest, c.dpW, c.dpH), c.Bgc), c.expected);
  GlobalFree(sourceDib);
  GlobalFree(dest);
}

INSTANTIATE_TEST_SUITE_P(Cases, ResampleWorked, ::testing::ValuesIn(kResampleCases));

// ---------------------------------------------------------------------------
// The owner: which kinds it takes, what it owns, the error value.

TEST(ResampleKinds, OnlyZeroOneAndTwoAreKinds) {
  const int32_t kinds[] = {INT32_MIN, -1, 0, 1, 2, 3, 255, INT32_MAX};
  for (int32_t kind : kinds) EXPECT_EQ(ResampleKindValid(kind), kind >= 0 && kind <= 2) << kind;
}

struct OwnerCase {
  const char* what;
  int32_t kind;
  bool nullSource;
  int32_t dpW;
  bool made;
};

const OwnerCase kOwnerCases[] = {
    {"nearest", kResampleNearest, false, 5, true},
    {"bicubic", kResampleBicubic, false, 5, true},
    {"kind 3 refused", 3, false, 5, false},
    {"kind -1 refused", -1, false, 5, false},
    {"null source, nearest", kResampleNearest, true, 5, false},
    {"null source, kind 7", 7, true, 5, false},
    {"negative size, bicubic", kResampleBicubic, false, -5, false},
};

void PrintTo(const OwnerCase& c, std::ostream* out) { *out << c.what; }

class ResampleOwner : public ::testing::TestWithParam<OwnerCase> {};

TEST_P(ResampleOwner, FreesTheSourceAndSetsTheError) {
  const OwnerCase& c = GetParam();
  DibHandle source = c.nullSource ? nullptr : DibFromPicture(RandomPicture(4, 3, 9));
  const MemCheck before = MemCheckRead();
  gImageTransError = c.made ? kTransFailed : kTransOK;
  DibHandle dest = RotateDibWith(source, 0, 0, 4, 3, c.dpW, 4, 2.5, 2, 30, kWhite, c.kind);
  EXPECT_EQ(dest != nullptr, c.made);
  EXPECT_EQ(gImageTransError, c.made ? kTransOK : kTransFailed);
  if (source) {
    EXPECT_EQ(GlobalFlags(source), UINT(GMEM_INVALID_HANDLE)) << "the source must be freed";
  }
  const MemCheck after = MemCheckRead();
  EXPECT_EQ(after.liveBlocks, before.liveBlocks - (source ? 1 : 0) + (c.made ? 1 : 0));
  EXPECT_EQ(after.liveLocks, before.liveLocks) << "a block left locked";
  EXPECT_EQ(after.badHandles, before.badHandles);
  EXPECT_EQ(after.lockedFrees, before.lockedFrees);
  if (dest) GlobalFree(dest);
}

INSTANTIATE_TEST_SUITE_P(Cases, ResampleOwner, ::testing::ValuesIn(kOwnerCases));

// The bilinear kind is the rotation of rotate.h, byte for byte, over the
// rotation corpus' cases (tests/rotate_corpus.cpp: random sizes,
// placements, centres and angles): RotateDibWith(..., 1), which RotateDib
// calls, against RotatePixelsReference, the plain loop of the rotation.
TEST(ResampleBilinear, SameBytesAsThePlainRotationOverTheCorpus) {
  size_t compared = 0;
  for (const CorpusRotation& r : CorpusMake()) {
    if (r.kind != kResampleBilinear) continue;
    Picture24 picture;
    picture.width = r.srcW;
    picture.height = r.srcH;
    const size_t stride = DibStride24(r.srcW);
    for (int32_t y = 0; y < r.srcH; ++y) {
      const uint8_t* row = r.source.data() + size_t(r.srcH - 1 - y) * stride;
      for (int32_t x = 0; x < r.srcW; ++x) {
        const uint8_t* pixel = row + 3 * size_t(x);
        picture.pixels.push_back(uint32_t(pixel[0]) | uint32_t(pixel[1]) << 8 |
                                 uint32_t(pixel[2]) << 16);
      }
    }
    const uint32_t bgc = uint32_t(r.background[0]) | uint32_t(r.background[1]) << 8 |
                         uint32_t(r.background[2]) << 16;
    DibHandle sourceDib = DibFromPicture(picture);
    DibHandle expected = DibCreate(r.dpW, r.dpH, 24);
    ASSERT_NE(expected, nullptr);
    RotatePixelsReference(DibPixels(GlobalLock(sourceDib)), DibPixels(GlobalLock(expected)), r.spL,
                          r.spT, r.srcW, r.srcH, r.dpW, r.dpH, r.rCx, r.rCy, r.Angle, r.background);
    GlobalUnlock(sourceDib);
    GlobalUnlock(expected);
    GlobalFree(sourceDib);
    DibHandle actual = RotateDibWith(DibFromPicture(picture), r.spL, r.spT, r.srcW, r.srcH, r.dpW,
                                     r.dpH, r.rCx, r.rCy, r.Angle, bgc, kResampleBilinear);
    ASSERT_NE(expected, nullptr);
    ASSERT_NE(actual, nullptr);
    EXPECT_EQ(DibBytes(actual), DibBytes(expected)) << "corpus case " << compared;
    GlobalFree(expected);
    GlobalFree(actual);
    ++compared;
  }
  EXPECT_GT(compared, 0u);
}

// ---------------------------------------------------------------------------
// Nearest: every result pixel is a pixel of the source or the background,
// over random rotations of pictures whose pixels are all distinct from each
// other and from the background.

TEST(ResampleNearest, OnlySourceAndBackgroundPixels) {
  std::mt19937 random(7);
  for (int i = 0; i < 300; ++i) {
    const int32_t srcW = int32_t(1 + random() % 30), srcH = int32_t(1 + random() % 30);
    const int32_t dpW = int32_t(1 + random() % 40), dpH = int32_t(1 + random() % 40);
    Picture24 picture;
    picture.width = srcW;
    picture.height = srcH;
    std::set<uint32_t> allowed = {0x808080};
    for (int32_t k = 0; k < srcW * srcH; ++k) {
      picture.pixels.push_back(uint32_t(k + 1) * 0x010203u & 0xFFFFFF);
      allowed.insert(picture.pixels.back());
    }
    ASSERT_EQ(allowed.size(), size_t(srcW * srcH + 1));
    const double angle = std::uniform_real_distribution<double>(-360, 360)(random);
    DibHandle dest = RotateDibWith(DibFromPicture(picture), int32_t(random() % 7) - 3,
                                   int32_t(random() % 7) - 3, srcW, srcH, dpW, dpH, dpW / 2.0,
                                   dpH / 2.0, angle, 0x808080, kResampleNearest);
    ASSERT_NE(dest, nullptr);
    const Picture24 result = PictureFromDib(dest, dpW, dpH);
    GlobalFree(dest);
    for (uint32_t pixel : result.pixels) {
      ASSERT_TRUE(allowed.count(pixel)) << "rotation " << i << ": pixel " << std::hex << pixel;
    }
  }
}

// ---------------------------------------------------------------------------
// MXCSR: both loops of both kinds give the same bytes under whatever
// rounding mode, flush-to-zero or flags the caller left, and the caller
// gets its MXCSR back exactly.

#if defined(__i386__) || defined(__x86_64__)

std::vector<uint8_t> ResampleBytesUnder(uint32_t word, std::vector<uint32_t>* after) {
  const Picture24 picture = RandomPicture(23, 19, 5);
  DibHandle sourceDib = DibFromPicture(picture);
  const uint8_t* sourceRows = DibPixels(GlobalLock(sourceDib));
  const uint8_t background[3] = {1, 2, 3};
  const double angles[] = {33.3, -45, 200, 1234.5, 1e308};
  std::vector<uint8_t> all, bytes(DibStride24(27) * 25);
  for (int32_t kind : {kResampleNearest, kResampleBicubic}) {
    for (double angle : angles) {
      for (auto loop : {RotatePixelsWith, RotatePixelsWithReference}) {
        SetMxcsr(word);
        loop(sourceRows, bytes.data(), 1, -2, 23, 19, 27, 25, 12.5, 11.25, angle, background, kind);
        after->push_back(Mxcsr());
        SetMxcsr(kDefaultMxcsr);
        all.insert(all.end(), bytes.begin(), bytes.end());
      }
    }
  }
  GlobalUnlock(sourceDib);
  GlobalFree(sourceDib);
  return all;
}

class ResampleMxcsr : public ::testing::TestWithParam<SseState> {};

TEST_P(ResampleMxcsr, SameBytesAndTheCallersMxcsrBack) {
  const SseState& c = GetParam();
  std::vector<uint32_t> afterDefault, afterWord;
  const std::vector<uint8_t> expected = ResampleBytesUnder(kDefaultMxcsr, &afterDefault);
  const std::vector<uint8_t> bytes = ResampleBytesUnder(c.mxcsr, &afterWord);
  size_t differing = 0;
  for (size_t i = 0; i < bytes.size(); ++i) differing += bytes[i] != expected[i];
  EXPECT_EQ(differing, 0u) << "results changed by the caller's MXCSR";
  for (uint32_t word : afterWord) ASSERT_EQ(word, c.mxcsr) << "MXCSR not given back as it was";
}

INSTANTIATE_TEST_SUITE_P(States, ResampleMxcsr, ::testing::ValuesIn(kSseStates));

#endif  // x86

}  // namespace
