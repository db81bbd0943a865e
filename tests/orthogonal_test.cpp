// The lossless transforms: literal results on pictures with padding,
// inverse pairs, the diagonals as two steps, the null source, modes out of
// range and failed allocation.  Loops over every transform walk the table.
#include "orthogonal.h"

#include <gtest/gtest.h>

#include <climits>

#include "memcheck.h"
#include "pictures.h"
#include "pixel_core.h"
#include "trans_error.h"

namespace {

// A picture is written as text, one letter for each pixel, with a slash between rows and the top
// row first. The expected size is spelled out too, so the header is checked against literals and
// not against LosslessResultSize.
struct LetterCase {
  const char* what;
  const char* source;
  TransformMode mode;
  int32_t destWidth, destHeight;
  const char* expected;
};

// Top row A B C D E, bottom row F G H I J: 16-byte rows with one padding
// byte, so a wrong stride or a read of the padding shows.
const LetterCase kLetterCases[] = {
    {"5x2 mirror left-right", "ABCDE/FGHIJ", kFlipHorizontal, 5, 2, "EDCBA/JIHGF"},
    {"5x2 mirror top-bottom", "ABCDE/FGHIJ", kFlipVertical, 5, 2, "FGHIJ/ABCDE"},
    {"5x2 quarter turn clockwise", "ABCDE/FGHIJ", kRotate90, 2, 5, "FA/GB/HC/ID/JE"},
    {"5x2 half turn", "ABCDE/FGHIJ", kRotate180, 5, 2, "JIHGF/EDCBA"},
    {"5x2 quarter turn counter-clockwise", "ABCDE/FGHIJ", kRotate270, 2, 5, "EJ/DI/CH/BG/AF"},
    {"4x3 (no source padding) turned: 12-byte rows", "ABCD/EFGH/IJKL", kRotate90, 3, 4,
     "IEA/JFB/KGC/LHD"},
    {"4x3 turned the other way", "ABCD/EFGH/IJKL", kRotate270, 3, 4, "DHL/CGK/BFJ/AEI"},
    {"3x3 half turn", "ABC/DEF/GHI", kRotate180, 3, 3, "IHG/FED/CBA"},
    {"1x1 mirror", "A", kFlipHorizontal, 1, 1, "A"},
    {"1x1 flip", "A", kFlipVertical, 1, 1, "A"},
    {"1x1 turn", "A", kRotate90, 1, 1, "A"},
    {"1x1 half turn", "A", kRotate180, 1, 1, "A"},
    {"1x1 other turn", "A", kRotate270, 1, 1, "A"},
    {"1x3 column turned", "A/B/C", kRotate90, 3, 1, "CBA"},
    {"3x1 row turned back", "ABC", kRotate270, 1, 3, "C/B/A"},
    {"5x2 transpose", "ABCDE/FGHIJ", kTranspose, 2, 5, "AF/BG/CH/DI/EJ"},
    {"5x2 transverse", "ABCDE/FGHIJ", kTransverse, 2, 5, "JE/ID/HC/GB/FA"},
    {"4x3 transpose: 12-byte source rows", "ABCD/EFGH/IJKL", kTranspose, 3, 4, "AEI/BFJ/CGK/DHL"},
    {"4x3 transverse", "ABCD/EFGH/IJKL", kTransverse, 3, 4, "LHD/KGC/JFB/IEA"},
    {"1x1 transpose", "A", kTranspose, 1, 1, "A"},
    {"1x1 transverse", "A", kTransverse, 1, 1, "A"},
    {"1x3 column transposed", "A/B/C", kTranspose, 3, 1, "ABC"},
    {"1x3 column transversed", "A/B/C", kTransverse, 3, 1, "CBA"},
    {"3x1 row transposed", "ABC", kTranspose, 1, 3, "A/B/C"},
    {"3x1 row transversed", "ABC", kTransverse, 1, 3, "C/B/A"},
};

// googletest finds this overload by the argument's type and prints the case's text; without it a
// failure would show the raw bytes of the struct.
void PrintTo(const LetterCase& c, std::ostream* out) { *out << c.what; }

class OrthoLetters : public ::testing::TestWithParam<LetterCase> {};

// One case goes through the whole contract: pixels, header, block size, padding, the untouched
// source and the balance of blocks and locks.
TEST_P(OrthoLetters, MovesEveryPixelWhereTheModeSays) {
  const LetterCase& c = GetParam();
  Picture24 picture = LetterPicture(c.source);
  // A 5-pixel row is 15 bytes of colour and 1 of padding. Filling that byte with 0xA5 makes it
  // visible if a transform copies whole rows, padding included.
  DibHandle source = DibFromPicture(picture, 0xA5);
  std::vector<uint8_t> sourceBefore = DibBytes(source);
  // Read after the source is made, so the only block the later reading may add is the destination.
  MemCheck before = MemCheckRead();
  // Preset to an arbitrary value, so the kTransOK expected below has to be written by this call
  // and cannot be left over from an earlier one.
  gImageTransError = 1234;

  DibHandle dest = LosslessDib(source, picture.width, picture.height, c.mode);
  ASSERT_NE(dest, nullptr);
  EXPECT_EQ(gImageTransError, kTransOK);
  const BITMAPINFOHEADER* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(dest));
  EXPECT_EQ(header->biWidth, c.destWidth);
  EXPECT_EQ(header->biHeight, c.destHeight);
  EXPECT_EQ(header->biBitCount, 24);
  GlobalUnlock(dest);
  // A 5x2 result has two 16-byte rows, 40 + 32 = 72 bytes. Turned to 2x5 it has five rows of 6
  // bytes padded to 8, 40 + 40 = 80 bytes.
  EXPECT_EQ(GlobalSize(dest), 40 + DibStride24(c.destWidth) * uint32_t(c.destHeight));
  EXPECT_EQ(LetterRows(PictureFromDib(dest, c.destWidth, c.destHeight)), c.expected) << c.what;
  EXPECT_TRUE(DibPaddingIsZero(dest, c.destWidth, c.destHeight))
      << c.what << ": the source's 0xA5 padding must not reach the destination";
  EXPECT_EQ(DibBytes(source), sourceBefore) << "the source is only read";
  MemCheck after = MemCheckRead();
  EXPECT_EQ(after.liveBlocks, before.liveBlocks + 1) << "one allocation: the destination";
  EXPECT_EQ(after.liveLocks, before.liveLocks);
  GlobalFree(dest);
  GlobalFree(source);
}

INSTANTIATE_TEST_SUITE_P(Cases, OrthoLetters, ::testing::ValuesIn(kLetterCases));

// Round trips on random pictures of every padding length, paired with the
// literal cases above (a copy straight through would pass these alone).
TEST(Ortho, InversePairsGiveBackTheSource) {
  // The quarter turns undo each other, so they are listed in both orders; the other modes are
  // their own inverse.
  const struct {
    TransformMode first, second;
  } kPairs[] = {{kFlipHorizontal, kFlipHorizontal},
                {kFlipVertical, kFlipVertical},
                {kRotate180, kRotate180},
                {kRotate90, kRotate270},
                {kRotate270, kRotate90},
                {kTranspose, kTranspose},
                {kTransverse, kTransverse}};
  // A 24-bit row needs width mod 4 bytes of padding, so widths 1 to 4 give 1, 2, 3 and 0. The
  // heights reach 4 as well because a quarter turn makes the height the new row length.
  for (int32_t width = 1; width <= 6; ++width) {
    for (int32_t height = 1; height <= 5; ++height) {
      // The seed follows from the size: heights stay below 31, so no two sizes share a seed, and a
      // failure can be repeated.
      Picture24 picture = RandomPicture(width, height, uint32_t(width * 31 + height));
      DibHandle source = DibFromPicture(picture);
      for (auto pair : kPairs) {
        int32_t middleWidth, middleHeight;
        // The second transform must be told the size of the middle picture, not of the source: a
        // 6x5 picture is 5x6 after a quarter turn, but still 6x5 after a mirror.
        LosslessResultSize(*LosslessFind(pair.first), width, height, &middleWidth, &middleHeight);
        DibHandle middle = LosslessDib(source, width, height, pair.first);
        DibHandle back = LosslessDib(middle, middleWidth, middleHeight, pair.second);
        EXPECT_EQ(PictureFromDib(back, width, height).pixels, picture.pixels)
            << width << "x" << height << " modes " << pair.first << "," << pair.second;
        GlobalFree(back);
        GlobalFree(middle);
      }
      DibHandle turned = LosslessDib(source, width, height, kRotate90);
      // The turned picture is height wide and width high, so the arguments change places here.
      DibHandle twice = LosslessDib(turned, height, width, kRotate90);
      DibHandle half = LosslessDib(source, width, height, kRotate180);
      // Whole blocks are compared, so header and padding must agree as well as the pixels.
      EXPECT_EQ(DibBytes(twice), DibBytes(half)) << "two quarter turns are a half turn";
      GlobalFree(half);
      GlobalFree(twice);
      GlobalFree(turned);
      GlobalFree(source);
    }
  }
}

// Each diagonal mirror is a mirror followed by a quarter turn, on pictures
// of every padding length both ways.
TEST(Ortho, DiagonalsAreAMirrorThenAQuarterTurn) {
  // The mirror is left-right and comes first. ABCDE/FGHIJ becomes EDCBA/JIHGF; turned by
  // kRotate270 that is AF/BG/CH/DI/EJ, the transpose, and by kRotate90 it is JE/ID/HC/GB/FA, the
  // transverse.
  const struct {
    TransformMode diagonal, turn;
  } kSteps[] = {{kTranspose, kRotate270}, {kTransverse, kRotate90}};
  for (int32_t width = 1; width <= 9; ++width) {
    for (int32_t height = 1; height <= 6; ++height) {
      Picture24 picture = RandomPicture(width, height, uint32_t(width * 17 + height));
      for (auto steps : kSteps) {
        Picture24 twoSteps = PixelCoreOrtho(PixelCoreOrtho(picture, kFlipHorizontal), steps.turn);
        Picture24 oneStep = PixelCoreOrtho(picture, steps.diagonal);
        // The pixels are one flat vector without row ends, so the swapped width and height have to
        // be checked separately.
        EXPECT_EQ(oneStep.width, height);
        EXPECT_EQ(oneStep.height, width);
        EXPECT_EQ(oneStep.pixels, twoSteps.pixels)
            << width << "x" << height << " " << LosslessFind(steps.diagonal)->name;
      }
    }
  }
}

// With no source to read, each transform still makes a destination of the right size and reports
// success; a null source is not treated as a failure.
TEST(Ortho, NullSourceGivesABlackDestination) {
  for (const LosslessTransform& t : kLosslessTransforms) {
    MemCheck before = MemCheckRead();
    // Starts from the failure code, so success has to be written by the call.
    gImageTransError = kTransFailed;
    DibHandle dest = LosslessDib(nullptr, 3, 2, t.mode);
    ASSERT_NE(dest, nullptr);
    EXPECT_EQ(gImageTransError, kTransOK);
    int32_t destWidth, destHeight;
    LosslessResultSize(t, 3, 2, &destWidth, &destHeight);
    EXPECT_EQ(GlobalSize(dest), 40 + DibStride24(destWidth) * uint32_t(destHeight)) << t.name;
    std::vector<uint8_t> bytes = DibBytes(dest);
    // The pixels begin after the 40-byte header. ASSERT stops at the first byte that is not zero
    // instead of reporting each one.
    for (size_t i = 40; i < bytes.size(); ++i) ASSERT_EQ(bytes[i], 0);
    EXPECT_EQ(MemCheckRead().liveLocks, before.liveLocks);
    GlobalFree(dest);
  }
}

TEST(Ortho, ModeOutsideTheFunctionsRangeCopiesNothing) {
  Picture24 picture = LetterPicture("ABCDE/FGHIJ");
  DibHandle source = DibFromPicture(picture);
  // FlipDib takes modes 0 and 1 and QuarterTurnDib 2 to 4, and neither the
  // diagonals; DiagonalMirrorDib takes only those.
  const struct {
    // The function is called directly and not through LosslessDib, so it can be handed a mode that
    // belongs to another function.
    LosslessOwner owner;
    TransformMode mode;
  } kOutside[] = {{&FlipDib, kRotate90},
                  {&FlipDib, -1},
                  {&FlipDib, 32767},
                  {&FlipDib, kTranspose},
                  {&QuarterTurnDib, kFlipHorizontal},
                  {&QuarterTurnDib, kFlipVertical},
                  {&QuarterTurnDib, 5},
                  {&QuarterTurnDib, kTransverse},
                  {&QuarterTurnDib, -32768},
                  {&DiagonalMirrorDib, kFlipHorizontal},
                  {&DiagonalMirrorDib, kRotate90},
                  {&DiagonalMirrorDib, kRotate270},
                  {&DiagonalMirrorDib, 7},
                  {&DiagonalMirrorDib, -1}};
  for (auto c : kOutside) {
    gImageTransError = kTransFailed;
    DibHandle dest = c.owner(source, 5, 2, c.mode);
    ASSERT_NE(dest, nullptr);
    EXPECT_EQ(gImageTransError, kTransOK);
    // Two rows of 16 bytes give 72 bytes in total. Had QuarterTurnDib swapped the sides for a mode
    // it does not know, 2x5 would give five rows of 8 and 80 bytes.
    EXPECT_EQ(GlobalSize(dest), 40u + 16 * 2) << "width x height, not swapped";
    std::vector<uint8_t> bytes = DibBytes(dest);
    for (size_t i = 40; i < bytes.size(); ++i) ASSERT_EQ(bytes[i], 0) << c.mode;
    GlobalFree(dest);
  }
  GlobalFree(source);
}

TEST(Ortho, FailedAllocationGivesNullAndLeavesTheSource) {
  Picture24 picture = LetterPicture("ABCDE/FGHIJ");
  DibHandle source = DibFromPicture(picture);
  std::vector<uint8_t> sourceBefore = DibBytes(source);
  for (const LosslessTransform& t : kLosslessTransforms) {
    MemCheck before = MemCheckRead();
    gImageTransError = kTransOK;
    // Armed just before the call and disarmed straight after it, so the first allocation made by
    // the transform is the one that fails and the test's own allocations are left alone.
    MemCheckFailAt(1);
    EXPECT_EQ(LosslessDib(source, 5, 2, t.mode), nullptr);
    MemCheckFailAt(0);
    EXPECT_EQ(gImageTransError, kTransFailed) << t.name;
    MemCheck after = MemCheckRead();
    EXPECT_EQ(after.liveBlocks, before.liveBlocks);
    EXPECT_EQ(after.liveLocks, before.liveLocks);
    // The low byte of GlobalFlags is the lock count of a movable block. It must be back at zero on
    // the failure path too, or the source would stay locked for its owner.
    EXPECT_EQ(GlobalFlags(source) & GMEM_LOCKCOUNT, 0u);
  }
  EXPECT_EQ(DibBytes(source), sourceBefore);
  GlobalFree(source);
}

TEST(Ortho, SizesTheBlockCannotHoldAreRefusedUnread) {
  DibHandle source = DibFromPicture(LetterPicture("ABC/DEF"));
  // The source block holds 40 + 2 * 12 = 64 bytes. A 3x3 picture would need 76 and a 5x2 one 72;
  // with INT_MAX the byte count no longer fits in 32 bits, and negative sides must not be turned
  // into large unsigned ones.
  const struct {
    int32_t width, height;
  } kSizes[] = {{3, 3}, {5, 2}, {INT_MAX, 2}, {3, INT_MAX}, {-3, 2}, {3, -2}};
  for (auto size : kSizes) {
    for (const LosslessTransform& t : kLosslessTransforms) {
      MemCheck before = MemCheckRead();
      gImageTransError = kTransOK;
      EXPECT_EQ(LosslessDib(source, size.width, size.height, t.mode), nullptr)
          << size.width << "x" << size.height << " " << t.name;
      EXPECT_EQ(gImageTransError, kTransFailed);
      MemCheck after = MemCheckRead();
      EXPECT_EQ(after.liveBlocks, before.liveBlocks);
      EXPECT_EQ(after.liveLocks, before.liveLocks);
    }
  }
  GlobalFree(source);
}

// An empty picture counts as success, unlike the sizes refused above: either the rows have no
// bytes or there are no rows, so only the 40 header bytes remain.
TEST(Ortho, ZeroSizeGivesAHeaderOnlyBlock) {
  const struct { int32_t width, height; } kSizes[] = {{0, 3}, {3, 0}, {0, 0}};
  for (auto size : kSizes) {
    DibHandle source = DibCreate(size.width, size.height, 24);
    for (const LosslessTransform& t : kLosslessTransforms) {
      DibHandle dest = LosslessDib(source, size.width, size.height, t.mode);
      ASSERT_NE(dest, nullptr);
      EXPECT_EQ(GlobalSize(dest), 40u);
      EXPECT_EQ(gImageTransError, kTransOK);
      GlobalFree(dest);
    }
    GlobalFree(source);
  }
}

}  // namespace
