// The free rotation: literal worked examples through RotateDib and through
// the plain loop, the blend's truncation, block ownership and the error
// value, the x87 control word around the library's sine and cosine, MXCSR
// around all of the rotation's arithmetic, and a seeded sweep of hostile
// arguments over exactly sized buffers.
#include "rotate.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "memcheck.h"
#include "pictures.h"
#include "trans_error.h"
#if defined(__i386__) || defined(__x86_64__)
#include "sse_states.h"
#endif

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr uint32_t kWhite = 0xFFFFFF;

bool IsFreedHandle(DibHandle dib) { return GlobalFlags(dib) == GMEM_INVALID_HANDLE; }

// ---------------------------------------------------------------------------
// Worked examples.  The grey source is 4 x 3: 10 20 30 40 / 50 60 70 80 /
// 90 100 110 120, the background white unless a case says otherwise.

const char kGrey4x3[] = "10 20 30 40 / 50 60 70 80 / 90 100 110 120";
const char kBackground4x3[] = ". . . . / . . . . / . . . .";
const char kGrey6x4[] =
    "11 12 13 14 15 16 / 21 22 23 24 25 26 / 31 32 33 34 35 36 / 41 42 43 44 45 46";

struct RotateCase {
  const char* what;
  const char* source;
  int32_t dpW, dpH;
  double rCx, rCy;
  int32_t spL, spT;
  double Angle;
  uint32_t Bgc;
  // The whole destination, or (when `probe` is set) only the pixel at
  // screen position (probeX, probeY), which must read `expected`.
  const char* expected;
  bool probe = false;
  int32_t probeX = 0, probeY = 0;
};

const RotateCase kRotateCases[] = {
    // At angle 0 the centre cancels: any whole or half centre is the identity.
    {"angle 0, centre (2, 1.5): identity", kGrey4x3, 4, 3, 2, 1.5, 0, 0, 0, kWhite, kGrey4x3},
    {"angle 0, centre (0, 0): identity", kGrey4x3, 4, 3, 0, 0, 0, 0, 0, kWhite, kGrey4x3},
    {"angle 0, centre (2.5, 1): identity", kGrey4x3, 4, 3, 2.5, 1, 0, 0, 0, kWhite, kGrey4x3},
    {"angle 0, centre (-3.5, 7): identity", kGrey4x3, 4, 3, -3.5, 7, 0, 0, 0, kWhite, kGrey4x3},
    {"angle 0, centre (1000.5, -250): identity", kGrey4x3, 4, 3, 1000.5, -250, 0, 0, 0, kWhite,
     kGrey4x3},
    {"angle -0.0 is angle 0", kGrey4x3, 4, 3, 2, 1.5, 0, 0, -0.0, kWhite, kGrey4x3},
    {"angle 0, colours keep their channel order", "#102030 #405060 / #708090 #A0B0C0", 2, 2, 1, 1,
     0, 0, 0, kWhite, "#102030 #405060 / #708090 #A0B0C0"},

    // Placement in a larger destination: the source's top-right pixel on the
    // destination's top-right pixel, moved left by spL and down by spT.
    {"6x5, spL 0 spT 0, centre (3, 2.5)", kGrey4x3, 6, 5, 3, 2.5, 0, 0, 0, kWhite,
     ". . 10 20 30 40 / . . 50 60 70 80 / . . 90 100 110 120 / . . . . . . / . . . . . ."},
    {"6x5, spL 0 spT 0, centre (17.25, -3.5)", kGrey4x3, 6, 5, 17.25, -3.5, 0, 0, 0, kWhite,
     ". . 10 20 30 40 / . . 50 60 70 80 / . . 90 100 110 120 / . . . . . . / . . . . . ."},
    {"6x5, spL 1 moves one column left", kGrey4x3, 6, 5, 3, 2.5, 1, 0, 0, kWhite,
     ". 10 20 30 40 . / . 50 60 70 80 . / . 90 100 110 120 . / . . . . . . / . . . . . ."},
    {"6x5, spT 1 moves one row down", kGrey4x3, 6, 5, 3, 2.5, 0, 1, 0, kWhite,
     ". . . . . . / . . 10 20 30 40 / . . 50 60 70 80 / . . 90 100 110 120 / . . . . . ."},
    {"6x5, spL -1 spT -1: cut at the top and the right", kGrey4x3, 6, 5, 3, 2.5, -1, -1, 0, kWhite,
     ". . . 50 60 70 / . . . 90 100 110 / . . . . . . / . . . . . . / . . . . . ."},
    {"5 wide destination: 16-byte rows, last byte zero", kGrey4x3, 5, 3, 2, 2, 0, 0, 0, kWhite,
     ". 10 20 30 40 / . 50 60 70 80 / . 90 100 110 120"},

    // Turns: 3.141592654 is a little more than pi, so a position next to the
    // centre line falls just short of its pixel and truncation gives one less
    // (109, 69, 79, 59, 49, 99 where exact turns give 110, 70, 80, 60, 50, 100).
    {"90 clockwise about (1.5, 2.5)", kGrey4x3, 3, 4, 1.5, 2.5, 0, 0, 90, kWhite,
     "90 50 10 / 100 60 20 / 109 69 30 / 120 79 40"},
    {"-90 counter-clockwise about (2, 3)", kGrey4x3, 3, 4, 2, 3, 0, 0, -90, kWhite,
     "40 80 120 / 30 70 109 / 20 59 99 / 10 49 90"},
    {"180 about (2.5, 2)", kGrey4x3, 4, 3, 2.5, 2, 0, 0, 180, kWhite,
     "120 109 100 90 / 79 69 60 50 / 40 30 20 10"},

    // The source point on the centre stays put at every angle: destination
    // (3, 4) shows source (3, 3) of a 6x4 source, placed at spL 2, spT 1.
    {"centre stays put at 0", kGrey6x4, 8, 7, 4, 3, 2, 1, 0, kWhite, "44", true, 3, 4},
    {"centre stays put at 30", kGrey6x4, 8, 7, 4, 3, 2, 1, 30, kWhite, "44", true, 3, 4},
    {"centre stays put at 90", kGrey6x4, 8, 7, 4, 3, 2, 1, 90, kWhite, "44", true, 3, 4},
    {"centre stays put at 200", kGrey6x4, 8, 7, 4, 3, 2, 1, 200, kWhite, "44", true, 3, 4},
    {"centre stays put at -45", kGrey6x4, 8, 7, 4, 3, 2, 1, -45, kWhite, "44", true, 3, 4},
    {"centre stays put at 1234.5", kGrey6x4, 8, 7, 4, 3, 2, 1, 1234.5, kWhite, "44", true, 3, 4},

    // The background pixel from Bgc: blue bits 0-7, green 8-15, red 16-23.
    {"1x1 source in a 3x3 destination, Bgc 0x123456", "200", 3, 3, 2, 2, 1, 1, 0, 0x123456,
     "#123456 #123456 #123456 / #123456 200 #123456 / #123456 #123456 #123456"},
    {"Bgc bits 24 to 31 are ignored", "200", 3, 3, 2, 2, 1, 1, 0, 0xFF123456,
     "#123456 #123456 #123456 / #123456 200 #123456 / #123456 #123456 #123456"},

    // One blend, fu just above 0.25 and fv just below 0.5 (the turn by -180
    // is not exact): 200 w10 + 100 w00 + 0 w01 + 40 w11 is a hair above 67.5
    // and truncates to 67; rounding would give 68.
    {"single blend truncates 67.5 to 67", "200 100 / 40 0", 1, 1, 0.875, 0.75, 0, 0, -180, kWhite,
     "67"},

    // Not a number, or not finite: every pixel is the background pixel.
    {"Angle NaN", kGrey4x3, 4, 3, 2, 1.5, 0, 0, kNaN, kWhite, kBackground4x3},
    {"rCx NaN", kGrey4x3, 4, 3, kNaN, 1.5, 0, 0, 0, kWhite, kBackground4x3},
    {"rCy NaN", kGrey4x3, 4, 3, 2, kNaN, 0, 0, 0, kWhite, kBackground4x3},
    {"Angle +inf", kGrey4x3, 4, 3, 2, 1.5, 0, 0, kInf, kWhite, kBackground4x3},
    {"rCx -inf", kGrey4x3, 4, 3, -kInf, 1.5, 0, 0, 30, kWhite, kBackground4x3},
    {"rCy +inf", kGrey4x3, 4, 3, 2, kInf, 0, 0, 90, kWhite, kBackground4x3},

    // Integer parts at and beyond the 32-bit range.
    {"spL INT_MIN: position beyond 32 bits", kGrey4x3, 4, 3, 2, 1.5, INT_MIN, 0, 0, kWhite,
     kBackground4x3},
    {"spT INT_MAX: far above the source", kGrey4x3, 4, 3, 2, 1.5, 0, INT_MAX, 0, kWhite,
     kBackground4x3},
    {"integer part exactly INT_MIN: m = iu - 2 does not wrap", kGrey4x3, 1, 1, 1073741826.0, 1, 0,
     100, 180, kWhite, "."},

    // Empty destinations: a header-only block, nothing written.
    {"dpW 0", kGrey4x3, 0, 3, 2, 1.5, 0, 0, 0, kWhite, ""},
    {"dpH 0", kGrey4x3, 4, 0, 2, 1.5, 0, 0, 0, kWhite, ""},
    {"0 x 0", kGrey4x3, 0, 0, 2, 1.5, 0, 0, 30, kWhite, ""},

    // A source one pixel wide has no interior: every pixel that touches it is
    // a border blend, yet at angle 0 it comes out unchanged.
    {"1-wide source, same size", "10 / 20 / 30", 1, 3, 1, 2, 0, 0, 0, kWhite, "10 / 20 / 30"},
    {"1-wide source, centred in 3 wide", "10 / 20 / 30", 3, 3, 2, 2, 1, 0, 0, kWhite,
     ". 10 . / . 20 . / . 30 ."},
    {"1x1 source at 180", "77", 1, 1, 1, 1, 0, 0, 180, kWhite, "77"},
};

void PrintTo(const RotateCase& c, std::ostream* out) { *out << c.what; }

class RotateExamples : public ::testing::TestWithParam<RotateCase> {};

TEST_P(RotateExamples, GiveTheWorkedPixels) {
  const RotateCase& c = GetParam();
  Picture24 source = PictureFromText(c.source, c.Bgc);
  DibHandle sourceDib = DibFromPicture(source, 0xA5);
  ASSERT_NE(sourceDib, nullptr);
  MemCheck before = MemCheckRead();
  gImageTransError = 1234;

  DibHandle dest = RotateDib(sourceDib, c.spL, c.spT, source.width, source.height, c.dpW, c.dpH,
                             c.rCx, c.rCy, c.Angle, c.Bgc);
  ASSERT_NE(dest, nullptr) << c.what;
  EXPECT_EQ(gImageTransError, kTransOK);
  EXPECT_TRUE(IsFreedHandle(sourceDib)) << "RotateDib releases its source";
  MemCheck after = MemCheckRead();
  EXPECT_EQ(after.liveBlocks, before.liveBlocks) << "the source released, the result made";
  EXPECT_EQ(after.liveLocks, before.liveLocks);
  EXPECT_EQ(after.badHandles, before.badHandles);
  EXPECT_EQ(after.lockedFrees, before.lockedFrees);

  Picture24 actual = PictureFromDib(dest, c.dpW, c.dpH);
  if (c.probe) {
    Picture24 pixel = PictureFromText(c.expected, c.Bgc);
    EXPECT_EQ(actual.at(c.probeX, c.probeY), pixel.at(0, 0))
        << c.what << ": got " << TextFromPicture(actual, c.Bgc);
    EXPECT_TRUE(DibPaddingIsZero(dest, c.dpW, c.dpH));
  } else {
    Picture24 expected;
    expected.width = c.dpW;
    expected.height = c.dpH;
    if (c.dpW > 0 && c.dpH > 0) expected = PictureFromText(c.expected, c.Bgc);
    ASSERT_EQ(expected.width, c.dpW) << "bad case";
    ASSERT_EQ(expected.height, c.dpH) << "bad case";
    DibHandle expectedDib = DibFromPicture(expected, 0x00);
    EXPECT_EQ(DibBytes(dest), DibBytes(expectedDib))
        << c.what << "\n  expected " << c.expected << "\n  actual   "
        << TextFromPicture(actual, c.Bgc);
    GlobalFree(expectedDib);
  }
  GlobalFree(dest);
}

// The plain loop is judged by the same table, not only by the fast one.
TEST_P(RotateExamples, ThePlainLoopGivesThemToo) {
  const RotateCase& c = GetParam();
  Picture24 source = PictureFromText(c.source, c.Bgc);
  DibHandle sourceDib = DibFromPicture(source, 0xA5);
  DibHandle dest = DibCreate(c.dpW, c.dpH, 24);
  ASSERT_NE(sourceDib, nullptr);
  ASSERT_NE(dest, nullptr);
  const uint8_t background[3] = {uint8_t(c.Bgc), uint8_t(c.Bgc >> 8), uint8_t(c.Bgc >> 16)};
  RotatePixelsReference(DibPixels(GlobalLock(sourceDib)), DibPixels(GlobalLock(dest)), c.spL, c.spT,
                        source.width, source.height, c.dpW, c.dpH, c.rCx, c.rCy, c.Angle,
                        background);
  GlobalUnlock(dest);
  GlobalUnlock(sourceDib);
  GlobalFree(sourceDib);

  Picture24 actual = PictureFromDib(dest, c.dpW, c.dpH);
  if (c.probe) {
    EXPECT_EQ(actual.at(c.probeX, c.probeY), PictureFromText(c.expected, c.Bgc).at(0, 0))
        << c.what << ": got " << TextFromPicture(actual, c.Bgc);
  } else {
    Picture24 expected;
    expected.width = c.dpW;
    expected.height = c.dpH;
    if (c.dpW > 0 && c.dpH > 0) expected = PictureFromText(c.expected, c.Bgc);
    DibHandle expectedDib = DibFromPicture(expected, 0x00);
    EXPECT_EQ(DibBytes(dest), DibBytes(expectedDib))
        << c.what << "\n  expected " << c.expected << "\n  actual   "
        << TextFromPicture(actual, c.Bgc);
    GlobalFree(expectedDib);
  }
  GlobalFree(dest);
}

INSTANTIATE_TEST_SUITE_P(Cases, RotateExamples, ::testing::ValuesIn(kRotateCases));

// ---------------------------------------------------------------------------
// The blend on its own, with exact fractions.

struct BlendCase {
  const char* what;
  uint8_t samples[12];  // N00, N10, N01, N11, three bytes each
  double fu, fv;
  uint8_t expected[3];
};

const BlendCase kBlendCases[] = {
    {"67.5 truncates to 67 (weights 0.375 0.125 0.375 0.125)",
     {100, 100, 100, 200, 200, 200, 0, 0, 0, 40, 40, 40},
     0.25,
     0.5,
     {67, 67, 67}},
    {"channels blend separately, N00 and N10 weighted 0.375",
     {100, 0, 255, 200, 10, 255, 0, 20, 255, 40, 30, 255},
     0.5,
     0.25,
     {117, 10, 255}},
    {"no fraction: N00 alone", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 0, 0, {1, 2, 3}},
    {"fu 0.5: halfway to N10, 50.5 truncates",
     {1, 2, 3, 100, 200, 250, 0, 0, 0, 0, 0, 0},
     0.5,
     0,
     {50, 101, 126}},
    {"fv 0.75: mostly N01", {0, 0, 0, 0, 0, 0, 255, 100, 4, 0, 0, 0}, 0, 0.75, {191, 75, 3}},
    {"fu fv 0.5: the mean, 2.5 truncates",
     {1, 0, 0, 2, 0, 0, 3, 0, 0, 4, 0, 0},
     0.5,
     0.5,
     {2, 0, 0}},
    {"four equal bytes can come out one below, never corrected",
     {255, 200, 100, 255, 200, 100, 255, 200, 100, 255, 200, 100},
     0.2,
     0.3,
     {254, 199, 99}},
};

void PrintTo(const BlendCase& c, std::ostream* out) { *out << c.what; }

class RotateBlend : public ::testing::TestWithParam<BlendCase> {};

TEST_P(RotateBlend, SumsInOrderAndTruncates) {
  const BlendCase& c = GetParam();
  uint8_t pixel[3] = {0xA5, 0xA5, 0xA5};
  RotateBlendPixel(c.samples, c.fu, c.fv, pixel);
  EXPECT_EQ(std::vector<int>(pixel, pixel + 3), std::vector<int>(c.expected, c.expected + 3))
      << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, RotateBlend, ::testing::ValuesIn(kBlendCases));

// ---------------------------------------------------------------------------
// Ownership and the error value: the source is released on every path.

struct OwnershipCase {
  const char* what;
  bool nullSource;
  int32_t srcW, srcH;  // the size RotateDib is told; the block is 4 x 3
  int32_t dpW, dpH;
  long failAllocation;  // 0: none; n: allocation call n fails
  bool succeeds;
};

const OwnershipCase kOwnershipCases[] = {
    {"success", false, 4, 3, 5, 2, 0, true},
    {"zero-size destination", false, 4, 3, 0, 0, 0, true},
    {"the source said to be 0 x 0", false, 0, 0, 3, 3, 0, true},
    {"the source said to be smaller", false, 3, 2, 3, 3, 0, true},
    {"destination allocation fails", false, 4, 3, 5, 2, 1, false},
    {"negative dpW", false, 4, 3, -1, 2, 0, false},
    {"negative dpH", false, 4, 3, 2, INT_MIN, 0, false},
    {"destination size overflows 32 bits", false, 4, 3, INT_MAX, INT_MAX, 0, false},
    {"destination rows overflow 32 bits", false, 4, 3, 0x40000000, 2, 0, false},
    {"source block too small for its size", false, 5, 3, 3, 3, 0, false},
    {"source said to be INT_MAX wide", false, INT_MAX, 3, 3, 3, 0, false},
    {"source said to be INT_MAX high", false, 4, INT_MAX, 3, 3, 0, false},
    {"negative source width", false, -4, 3, 3, 3, 0, false},
    {"negative source height", false, 4, -3, 3, 3, 0, false},
    {"null source", true, 4, 3, 3, 3, 0, false},
    {"null source and a failed allocation", true, 4, 3, 3, 3, 1, false},
};

void PrintTo(const OwnershipCase& c, std::ostream* out) { *out << c.what; }

class RotateOwnership : public ::testing::TestWithParam<OwnershipCase> {};

TEST_P(RotateOwnership, ReleasesTheSourceAndSetsTheError) {
  const OwnershipCase& c = GetParam();
  DibHandle source = c.nullSource ? nullptr : DibFromPicture(PictureFromText(kGrey4x3, 0));
  MemCheck before = MemCheckRead();
  gImageTransError = c.succeeds ? kTransFailed : kTransOK;

  MemCheckFailAt(c.failAllocation);
  DibHandle dest = RotateDib(source, 0, 0, c.srcW, c.srcH, c.dpW, c.dpH, 2, 1.5, 30, 0x808080);
  long injected = MemCheckFailedCalls();
  MemCheckFailAt(0);

  EXPECT_EQ(injected, c.failAllocation ? 1 : 0) << "the destination is the one allocation";
  EXPECT_EQ(dest != nullptr, c.succeeds) << c.what;
  EXPECT_EQ(gImageTransError, c.succeeds ? kTransOK : kTransFailed) << c.what;
  if (source) {
    EXPECT_TRUE(IsFreedHandle(source)) << c.what << ": the source must be released";
  }
  MemCheck after = MemCheckRead();
  long sourceBlocks = source ? 1 : 0;
  EXPECT_EQ(after.liveBlocks, before.liveBlocks - sourceBlocks + (c.succeeds ? 1 : 0)) << c.what;
  EXPECT_EQ(after.liveLocks, before.liveLocks) << c.what << ": no block left locked";
  EXPECT_EQ(after.badHandles, before.badHandles) << c.what;
  EXPECT_EQ(after.lockedFrees, before.lockedFrees) << c.what;
  if (dest) {
    EXPECT_EQ(GlobalFlags(dest) & GMEM_LOCKCOUNT, 0u);
    EXPECT_EQ(GlobalSize(dest), 40 + DibStride24(c.dpW) * uint32_t(c.dpH));
    EXPECT_TRUE(DibPaddingIsZero(dest, c.dpW, c.dpH));
    GlobalFree(dest);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, RotateOwnership, ::testing::ValuesIn(kOwnershipCases));

// A source said to be smaller than its block is read as that size: its
// rows are the first rows of the block, with the stride of the given width.
TEST(RotateDibSource, SmallerSizeReadsTheFirstRows) {
  // 4 x 3 block read as 3 x 2: rows of 9 + 3 bytes, taken from the bytes
  // of the block's first two 12-byte rows.
  DibHandle source = DibFromPicture(PictureFromText(kGrey4x3, 0));
  DibHandle dest = RotateDib(source, 0, 0, 3, 2, 3, 2, 1, 1, 0, kWhite);
  ASSERT_NE(dest, nullptr);
  // Memory row 0 is 90 100 110 120 (12 bytes), read as 90 100 110 and 120
  // as padding; memory row 1 is read from byte 12 on: 50 60 70.
  EXPECT_EQ(TextFromPicture(PictureFromDib(dest, 3, 2), kWhite), "50 60 70 / 90 100 110");
  GlobalFree(dest);
}

// ---------------------------------------------------------------------------
// The x87 control word: the library's sine and cosine give the same bits
// whatever control word the caller left, and the caller gets it back.

#if defined(__i386__) || defined(__x86_64__)

uint16_t X87StatusWord() {
  uint16_t word;
  __asm__ __volatile__("fnstsw %0" : "=m"(word) : : "memory");
  return word;
}
void X87ClearExceptions() { __asm__ __volatile__("fnclex" : : : "memory"); }

constexpr uint16_t kX87ExceptionFlags = 0x3F;
constexpr uint32_t kMxcsrFlags = 0x3F;

struct ControlWordCase {
  const char* what;
  uint16_t word;
};

const ControlWordCase kControlWords[] = {
    {"0x037F: 64-bit precision, what a mingw program starts with", 0x037F},
    {"0x027F: 53-bit precision, common in Windows programs", 0x027F},
    {"0x007F: 24-bit precision", 0x007F},
    {"0x0F7F: round toward zero", 0x0F7F},
    {"0x077F: round down", 0x077F},
    {"0x0B7F: round up", 0x0B7F},
    {"0x1372: invalid, zero-divide and overflow unmasked (Delphi's default)", 0x1372},
};

void PrintTo(const ControlWordCase& c, std::ostream* out) { *out << c.what; }

std::vector<double> SinCosAngles() {
  std::vector<double> angles = {0,     30,     45,   90,   -90,    180,    200,
                                270,   1234.5, -45,  360,  1e-300, 5e-324, 1e15,
                                1e300, -1e300, kNaN, kInf, -kInf,  0.001,  -0.0};
  for (int i = 0; i < 2000; ++i) angles.push_back(-720.0 + i * 0.7310000001);
  return angles;
}

uint64_t Bits(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

class RotateControlWord : public ::testing::TestWithParam<ControlWordCase> {};

TEST_P(RotateControlWord, SameBitsAndTheCallersStateBack) {
  const ControlWordCase& c = GetParam();
  const std::vector<double> angles = SinCosAngles();
  std::vector<uint64_t> reference, underWord;
  for (double angle : angles) {
    double sine, cosine;
    AngleSinCos(angle, &sine, &cosine);
    reference.push_back(Bits(sine));
    reference.push_back(Bits(cosine));
  }

  // A rotation whose bytes depend on the last bit of sine and cosine: a
  // random picture turned by an angle that is not a multiple of 90.
  Picture24 picture = RandomPicture(13, 11, 7);
  DibHandle sourceDib = DibFromPicture(picture);
  const uint8_t* sourceRows = DibPixels(GlobalLock(sourceDib));
  const uint8_t background[3] = {1, 2, 3};
  std::vector<uint8_t> referenceBytes(DibStride24(17) * 15), bytesUnderWord(referenceBytes.size());
  RotatePixels(sourceRows, referenceBytes.data(), 1, -2, 13, 11, 17, 15, 8.5, 7.25, 33.3,
               background);

  const uint32_t mxcsrBefore = Mxcsr();
  std::vector<uint16_t> wordsAfter, exceptionsAfter;
  X87ClearExceptions();  // nothing pending when exceptions get unmasked
  X87SetControlWord(c.word);
  for (double angle : angles) {
    double sine, cosine;
    X87ClearExceptions();
    AngleSinCos(angle, &sine, &cosine);
    exceptionsAfter.push_back(X87StatusWord() & kX87ExceptionFlags);
    wordsAfter.push_back(X87ControlWord());
    underWord.push_back(Bits(sine));
    underWord.push_back(Bits(cosine));
  }
  RotatePixels(sourceRows, bytesUnderWord.data(), 1, -2, 13, 11, 17, 15, 8.5, 7.25, 33.3,
               background);
  const uint16_t wordAfterRotation = X87ControlWord();
  X87ClearExceptions();
  X87SetControlWord(kX87Default);
  const uint32_t mxcsrAfter = Mxcsr();
  GlobalUnlock(sourceDib);
  GlobalFree(sourceDib);

  size_t differing = 0;
  for (size_t i = 0; i < reference.size(); ++i) differing += reference[i] != underWord[i];
  EXPECT_EQ(differing, 0u) << "sine/cosine values changed by the caller's control word";
  size_t differingBytes = 0;
  for (size_t i = 0; i < referenceBytes.size(); ++i) {
    differingBytes += referenceBytes[i] != bytesUnderWord[i];
  }
  EXPECT_EQ(differingBytes, 0u) << "rotation bytes changed by the caller's control word";
  for (size_t i = 0; i < angles.size(); ++i) {
    ASSERT_EQ(wordsAfter[i], c.word) << "control word not restored after angle " << angles[i];
    ASSERT_EQ(exceptionsAfter[i], 0) << "x87 exception flag left raised by angle " << angles[i];
  }
  EXPECT_EQ(wordAfterRotation, c.word);
  EXPECT_EQ(mxcsrAfter & ~kMxcsrFlags, mxcsrBefore & ~kMxcsrFlags) << "MXCSR control changed";
}

INSTANTIATE_TEST_SUITE_P(Words, RotateControlWord, ::testing::ValuesIn(kControlWords));

// ---------------------------------------------------------------------------
// MXCSR: the sine and cosine, the fast loop and the plain one give the same
// bits under whatever rounding mode, flush-to-zero or flags the caller left,
// and the caller gets its MXCSR back exactly.

// Every step of the rotation under one MXCSR: the sine and cosine bits of
// SinCosAngles(), then the bytes of both loops for a few rotations (one at
// 1e308 degrees, background only).  *after: the MXCSR after each call.
std::vector<uint64_t> RotationBitsUnder(uint32_t word, std::vector<uint32_t>* after) {
  std::vector<uint64_t> bits;
  for (double angle : SinCosAngles()) {
    double sine, cosine;
    SetMxcsr(word);
    AngleSinCos(angle, &sine, &cosine);
    after->push_back(Mxcsr());
    SetMxcsr(kDefaultMxcsr);
    bits.push_back(Bits(sine));
    bits.push_back(Bits(cosine));
  }
  Picture24 picture = RandomPicture(23, 19, 5);
  DibHandle sourceDib = DibFromPicture(picture);
  const uint8_t* sourceRows = DibPixels(GlobalLock(sourceDib));
  const uint8_t background[3] = {1, 2, 3};
  const double angles[] = {33.3, -45, 200, 1234.5, 1e308};
  std::vector<uint8_t> bytes(DibStride24(27) * 25), allBackground(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    allBackground[i] = i % DibStride24(27) < 81 ? background[i % DibStride24(27) % 3] : 0;
  }
  for (double angle : angles) {
    for (auto loop : {RotatePixels, RotatePixelsReference}) {
      SetMxcsr(word);
      loop(sourceRows, bytes.data(), 1, -2, 23, 19, 27, 25, 12.5, 11.25, angle, background);
      after->push_back(Mxcsr());
      SetMxcsr(kDefaultMxcsr);
      bits.insert(bits.end(), bytes.begin(), bytes.end());
      if (angle == 1e308) {
        EXPECT_TRUE(bytes == allBackground) << "1e308 degrees: background only";
      }
    }
  }
  GlobalUnlock(sourceDib);
  GlobalFree(sourceDib);
  return bits;
}

class RotateMxcsr : public ::testing::TestWithParam<SseState> {};

TEST_P(RotateMxcsr, SameBitsAndTheCallersMxcsrBack) {
  const SseState& c = GetParam();
  std::vector<uint32_t> afterDefault, afterWord;
  const std::vector<uint64_t> expected = RotationBitsUnder(kDefaultMxcsr, &afterDefault);
  const std::vector<uint64_t> bits = RotationBitsUnder(c.mxcsr, &afterWord);
  size_t differing = 0;
  for (size_t i = 0; i < bits.size(); ++i) differing += bits[i] != expected[i];
  EXPECT_EQ(differing, 0u) << "results changed by the caller's MXCSR";
  for (uint32_t word : afterWord) ASSERT_EQ(word, c.mxcsr) << "MXCSR not given back as it was";
}

INSTANTIATE_TEST_SUITE_P(States, RotateMxcsr, ::testing::ValuesIn(kSseStates));

#endif  // x86

// ---------------------------------------------------------------------------
// Seeded sweep: random sizes, angles, centres and placements, extremes
// included, over a source in an exactly sized heap buffer (AddressSanitizer
// reports any read outside it) and a destination followed by guard bytes.
// Each rotation runs twice, with different source padding and destination
// prefill: equal results show that every pixel byte is written and no
// padding byte is read.

struct SweepRotation {
  int32_t srcW, srcH, dpW, dpH, spL, spT;
  double rCx, rCy, Angle;
  uint8_t background[3];
};

std::ostream& operator<<(std::ostream& out, const SweepRotation& r) {
  char text[400];
  std::snprintf(text, sizeof text,
                "src %dx%d dp %dx%d spL %d spT %d rCx %.17g rCy %.17g Angle %.17g bg %d,%d,%d",
                r.srcW, r.srcH, r.dpW, r.dpH, r.spL, r.spT, r.rCx, r.rCy, r.Angle, r.background[0],
                r.background[1], r.background[2]);
  return out << text;
}

constexpr size_t kGuardBytes = 32;

// Runs one rotation; returns the destination rows followed by the guards.
std::vector<uint8_t> SweepRun(const SweepRotation& r, const std::vector<uint8_t>& pixels,
                              uint8_t sourcePadding, uint8_t destFill, uint8_t guard) {
  const size_t sourceStride = DibStride24(r.srcW);
  const size_t sourceSize = sourceStride * size_t(r.srcH);
  std::unique_ptr<uint8_t[]> source(new uint8_t[sourceSize]);
  for (size_t i = 0; i < sourceSize; ++i) {
    bool padding = i % sourceStride >= 3 * size_t(r.srcW);
    source[i] = padding ? sourcePadding : pixels[i];
  }
  const size_t destStride = DibStride24(r.dpW);
  const size_t destSize = destStride * size_t(r.dpH);
  std::vector<uint8_t> dest(destSize + kGuardBytes, guard);
  for (size_t i = 0; i < destSize; ++i)
    dest[i] = i % destStride >= 3 * size_t(r.dpW) ? 0 : destFill;
  RotatePixels(source.get(), dest.data(), r.spL, r.spT, r.srcW, r.srcH, r.dpW, r.dpH, r.rCx, r.rCy,
               r.Angle, r.background);
  return dest;
}

double SweepCentre(std::mt19937& random, int32_t size) {
  static const double kExtremes[] = {kNaN,         kInf,          -kInf,
                                     1e300,        -1e300,        1e-300,
                                     -5e-324,      DBL_MAX,       -DBL_MAX,
                                     2147483647.5, -2147483648.5, 4294967296.0,
                                     1e10,         -1e10,         9007199254740992.0,
                                     0.5};
  switch (random() % 4) {
    case 0: return kExtremes[random() % (sizeof kExtremes / sizeof kExtremes[0])];
    case 1: return double(int32_t(random() % 41) - 20) / 4.0;  // quarters near the picture
    default: return std::uniform_real_distribution<double>(-8.0, size + 8.0)(random);
  }
}

double SweepAngle(std::mt19937& random) {
  static const double kExtremes[] = {0,    -0.0,    90,    -90,   180,    270,    360,
                                     kNaN, kInf,    -kInf, 1e300, -1e300, 1e-300, 5e-324,
                                     1e15, DBL_MAX, 1e20,  45,    -135,   1234.5};
  switch (random() % 3) {
    case 0: return kExtremes[random() % (sizeof kExtremes / sizeof kExtremes[0])];
    default: return std::uniform_real_distribution<double>(-1000.0, 1000.0)(random);
  }
}

int32_t SweepPlacement(std::mt19937& random) {
  static const int32_t kExtremes[] = {INT_MIN,     INT_MAX, INT_MIN + 1,
                                      INT_MAX - 1, 1 << 30, -(1 << 30)};
  if (random() % 5 == 0) return kExtremes[random() % (sizeof kExtremes / sizeof kExtremes[0])];
  return int32_t(random() % 25) - 12;
}

TEST(RotateSweep, HostileArgumentsStayInsideTheirBuffers) {
  std::mt19937 random(20240611);
  for (int iteration = 0; iteration < 3000; ++iteration) {
    SweepRotation r;
    bool large = random() % 10 == 0;
    r.srcW = int32_t(random() % (large ? 40 : 9));
    r.srcH = int32_t(random() % (large ? 40 : 9));
    r.dpW = int32_t(random() % (large ? 40 : 9));
    r.dpH = int32_t(random() % (large ? 40 : 9));
    r.spL = SweepPlacement(random);
    r.spT = SweepPlacement(random);
    r.rCx = SweepCentre(random, r.dpW);
    r.rCy = SweepCentre(random, r.dpH);
    r.Angle = SweepAngle(random);
    for (uint8_t& byte : r.background) byte = uint8_t(random());
    std::vector<uint8_t> pixels(DibStride24(r.srcW) * size_t(r.srcH));
    for (uint8_t& byte : pixels) byte = uint8_t(random());

    std::vector<uint8_t> first = SweepRun(r, pixels, 0x00, 0x00, 0xA5);
    std::vector<uint8_t> second = SweepRun(r, pixels, 0xFF, 0xFF, 0x5A);
    const size_t destStride = DibStride24(r.dpW);
    const size_t destSize = destStride * size_t(r.dpH);
    bool paddingZero = true, guardsKept = true, allBackground = true;
    for (size_t i = 0; i < destSize; ++i) {
      if (i % destStride >= 3 * size_t(r.dpW)) {
        paddingZero = paddingZero && first[i] == 0 && second[i] == 0;
      } else {
        allBackground = allBackground && first[i] == r.background[i % destStride % 3];
      }
    }
    for (size_t i = destSize; i < destSize + kGuardBytes; ++i) {
      guardsKept = guardsKept && first[i] == 0xA5 && second[i] == 0x5A;
    }
    ASSERT_TRUE(paddingZero) << "destination padding written: " << r;
    ASSERT_TRUE(guardsKept) << "written past the destination: " << r;
    first.resize(destSize);
    second.resize(destSize);
    ASSERT_EQ(first, second) << "a pixel byte left unwritten or source padding read: " << r;
    if (!std::isfinite(r.Angle) || !std::isfinite(r.rCx) || !std::isfinite(r.rCy)) {
      ASSERT_TRUE(allBackground) << "non-finite arguments must give only background: " << r;
    }
  }
}

// RotateDib over blocks that are smaller than the size they are said to
// have: refused without a read past the block (AddressSanitizer watches the
// native block), the source released either way.
TEST(RotateSweep, BlocksOfTheWrongSizeAreNeverReadPast) {
  std::mt19937 random(77);
  for (int iteration = 0; iteration < 400; ++iteration) {
    int32_t blockW = int32_t(random() % 7), blockH = int32_t(random() % 7);
    int32_t srcW = int32_t(random() % 9), srcH = int32_t(random() % 9);
    DibHandle source = DibFromPicture(RandomPicture(blockW, blockH, uint32_t(iteration)));
    ASSERT_NE(source, nullptr);
    bool fits = uint64_t(DibStride24(srcW)) * uint32_t(srcH) <=
                uint64_t(DibStride24(blockW)) * uint32_t(blockH);
    MemCheck before = MemCheckRead();
    DibHandle dest = RotateDib(source, SweepPlacement(random), SweepPlacement(random), srcW, srcH,
                               5, 4, SweepCentre(random, 5), SweepCentre(random, 4),
                               SweepAngle(random), uint32_t(random()));
    EXPECT_EQ(dest != nullptr, fits) << blockW << "x" << blockH << " said " << srcW << "x" << srcH;
    EXPECT_EQ(gImageTransError, fits ? kTransOK : kTransFailed);
    EXPECT_TRUE(IsFreedHandle(source));
    EXPECT_EQ(MemCheckRead().liveLocks, before.liveLocks);
    if (dest) GlobalFree(dest);
  }
}

}  // namespace
