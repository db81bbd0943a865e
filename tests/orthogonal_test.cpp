// The lossless transforms: literal results on pictures with padding (every
// row of the table must have its own), inverse pairs, the diagonals as two
// steps, the null source, modes outside each owner's rows and failed
// allocation.  Loops over every transform walk the table.
#include "orthogonal.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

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

TEST_P(OrthoLetters, MovesEveryPixelWhereTheModeSays) {
  const LetterCase& c = GetParam();
  Picture24 picture = LetterPicture(c.source);
  DibHandle source = DibFromPicture(picture, 0xA5);
  std::vector<uint8_t> sourceBefore = DibBytes(source);
  MemCheck before = MemCheckRead();
  gImageTransError = 1234;

  DibHandle dest = LosslessDib(source, picture.width, picture.height, c.mode);
  ASSERT_NE(dest, nullptr) << c.what << ": no block for a transform that can be made";
  EXPECT_EQ(gImageTransError, kTransOK) << c.what << ": the error value was not reset";
  const BITMAPINFOHEADER* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(dest));
  EXPECT_EQ(header->biWidth, c.destWidth) << c.what << ": the header's width";
  EXPECT_EQ(header->biHeight, c.destHeight) << c.what << ": the header's height";
  EXPECT_EQ(header->biBitCount, 24) << c.what << ": the header's bit count";
  GlobalUnlock(dest);
  EXPECT_EQ(GlobalSize(dest), 40 + DibStride24(c.destWidth) * uint32_t(c.destHeight))
      << c.what << ": the block's size";
  EXPECT_EQ(LetterRows(PictureFromDib(dest, c.destWidth, c.destHeight)), c.expected)
      << c.what << ": the pixels";
  EXPECT_TRUE(DibPaddingIsZero(dest, c.destWidth, c.destHeight))
      << c.what << ": the source's 0xA5 padding must not reach the destination";
  EXPECT_EQ(DibBytes(source), sourceBefore) << c.what << ": the source is only read";
  MemCheck after = MemCheckRead();
  EXPECT_EQ(after.liveBlocks, before.liveBlocks + 1)
      << c.what << ": one allocation, the destination";
  EXPECT_EQ(after.liveLocks, before.liveLocks) << c.what << ": a lock left taken";
  GlobalFree(dest);
  GlobalFree(source);
}

INSTANTIATE_TEST_SUITE_P(Cases, OrthoLetters, ::testing::ValuesIn(kLetterCases));

// Whether no row of the table but the case's own gives the case's result
// from the case's source: a case every row passes (a 1x1 picture) judges
// none of them.
bool OnlyItsRowGives(const LetterCase& c) {
  const Picture24 source = LetterPicture(c.source);
  for (const LosslessTransform& other : kLosslessTransforms) {
    if (other.mode != c.mode && LetterRows(PixelCoreOrtho(source, other.mode)) == c.expected) {
      return false;
    }
  }
  return true;
}

// A new row of the table needs its literal cases above, worked out by
// hand, and at least one of them that tells it from every other row.
TEST(Ortho, EveryRowHasLiteralCasesOfItsOwn) {
  for (const LosslessTransform& t : kLosslessTransforms) {
    bool anyCase = false, ownCase = false;
    for (const LetterCase& c : kLetterCases) {
      if (c.mode != t.mode) continue;
      anyCase = true;
      ownCase = ownCase || OnlyItsRowGives(c);
    }
    EXPECT_TRUE(anyCase) << "the row " << t.name << " (mode " << t.mode
                         << ") of kLosslessTransforms has no literal cases in kLetterCases";
    EXPECT_TRUE(ownCase || !anyCase)
        << "the row " << t.name << " has no literal case that another row would not pass too";
  }
}

// The transform that undoes each row, worked out by hand: one entry for
// every row of the table.
const struct {
  TransformMode mode, inverse;
} kInverses[] = {
    {kFlipHorizontal, kFlipHorizontal}, {kFlipVertical, kFlipVertical}, {kRotate90, kRotate270},
    {kRotate180, kRotate180},           {kRotate270, kRotate90},        {kTranspose, kTranspose},
    {kTransverse, kTransverse}};

// The row that undoes `t` by kInverses, or null when kInverses has no entry
// for it or its entry names no row.
const LosslessTransform* InverseOf(const LosslessTransform& t) {
  for (auto entry : kInverses) {
    if (entry.mode == t.mode) return LosslessFind(entry.inverse);
  }
  return nullptr;
}

// Round trips on random pictures of every padding length, paired with the
// literal cases above (a copy straight through would pass these alone).
TEST(Ortho, EveryRowAndItsInverseGiveBackTheSource) {
  for (const LosslessTransform& t : kLosslessTransforms) {
    const LosslessTransform* inverse = InverseOf(t);
    if (!inverse) {
      ADD_FAILURE() << "the row " << t.name << " has no inverse in kInverses that names a row";
      continue;
    }
    for (int32_t width = 1; width <= 6; ++width) {
      for (int32_t height = 1; height <= 5; ++height) {
        Picture24 picture = RandomPicture(width, height, uint32_t(width * 31 + height));
        Picture24 back = PixelCoreOrtho(PixelCoreOrtho(picture, t.mode), inverse->mode);
        EXPECT_EQ(back.pixels, picture.pixels)
            << width << "x" << height << ": " << t.name << " then " << inverse->name
            << " does not give back the source";
      }
    }
  }
}

TEST(Ortho, TwoQuarterTurnsAreAHalfTurn) {
  for (int32_t width = 1; width <= 6; ++width) {
    for (int32_t height = 1; height <= 5; ++height) {
      Picture24 picture = RandomPicture(width, height, uint32_t(width * 31 + height));
      EXPECT_EQ(PixelCoreOrtho(PixelCoreOrtho(picture, kRotate90), kRotate90).pixels,
                PixelCoreOrtho(picture, kRotate180).pixels)
          << width << "x" << height << ": two quarter turns are not a half turn";
    }
  }
}

// Each diagonal mirror is a mirror followed by a quarter turn, on pictures
// of every padding length both ways.
TEST(Ortho, DiagonalsAreAMirrorThenAQuarterTurn) {
  const struct {
    TransformMode diagonal, turn;
  } kSteps[] = {{kTranspose, kRotate270}, {kTransverse, kRotate90}};
  for (int32_t width = 1; width <= 9; ++width) {
    for (int32_t height = 1; height <= 6; ++height) {
      Picture24 picture = RandomPicture(width, height, uint32_t(width * 17 + height));
      for (auto steps : kSteps) {
        Picture24 twoSteps = PixelCoreOrtho(PixelCoreOrtho(picture, kFlipHorizontal), steps.turn);
        Picture24 oneStep = PixelCoreOrtho(picture, steps.diagonal);
        const std::string what = std::to_string(width) + "x" + std::to_string(height) + " " +
                                 LosslessFind(steps.diagonal)->name;
        EXPECT_EQ(oneStep.width, height) << what << ": the sides did not swap";
        EXPECT_EQ(oneStep.height, width) << what << ": the sides did not swap";
        EXPECT_EQ(oneStep.pixels, twoSteps.pixels)
            << what << " is not a mirror then " << LosslessFind(steps.turn)->name;
      }
    }
  }
}

TEST(Ortho, NullSourceGivesABlackDestination) {
  for (const LosslessTransform& t : kLosslessTransforms) {
    MemCheck before = MemCheckRead();
    gImageTransError = kTransFailed;
    DibHandle dest = LosslessDib(nullptr, 3, 2, t.mode);
    ASSERT_NE(dest, nullptr) << t.name << " of no source: no block";
    EXPECT_EQ(gImageTransError, kTransOK) << t.name << " of no source: the error value";
    int32_t destWidth, destHeight;
    LosslessResultSize(t, 3, 2, &destWidth, &destHeight);
    EXPECT_EQ(GlobalSize(dest), 40 + DibStride24(destWidth) * uint32_t(destHeight))
        << t.name << " of no source: the block's size";
    std::vector<uint8_t> bytes = DibBytes(dest);
    for (size_t i = 40; i < bytes.size(); ++i) {
      ASSERT_EQ(bytes[i], 0) << t.name << " of no source: byte " << i << " is not black";
    }
    EXPECT_EQ(MemCheckRead().liveLocks, before.liveLocks) << t.name << ": a lock left taken";
    GlobalFree(dest);
  }
}

// Without a source nothing is locked, so only the destination's making
// can refuse a negative side: a side of 0 beside it makes the block's size
// small, never too large.
TEST(Ortho, NegativeSidesGiveNullEvenWithoutASource) {
  const struct {
    int32_t width, height;
  } kSizes[] = {{0, -2}, {-2, 0}, {0, -1}, {-1, 0}, {3, -2}, {0, INT32_MIN}};
  for (auto size : kSizes) {
    for (const LosslessTransform& t : kLosslessTransforms) {
      const std::string what = t.name + (" of no source, " + std::to_string(size.width) + "x" +
                                         std::to_string(size.height));
      MemCheck before = MemCheckRead();
      gImageTransError = kTransOK;
      DibHandle dest = LosslessDib(nullptr, size.width, size.height, t.mode);
      EXPECT_EQ(dest, nullptr) << what << ": a block for a negative side";
      if (dest) GlobalFree(dest);
      EXPECT_EQ(gImageTransError, kTransFailed) << what << ": the error value";
      EXPECT_EQ(MemCheckRead().liveBlocks, before.liveBlocks) << what << ": a block left";
    }
  }
}

// The names of the rows `owner` makes, for messages.
std::string RowsOf(LosslessOwner owner) {
  std::string names;
  for (const LosslessTransform& t : kLosslessTransforms) {
    if (t.owner == owner) names += std::string(names.empty() ? "" : ", ") + t.name;
  }
  return names;
}

// Whether no earlier row of the table has `row`'s owner.
bool FirstRowOfItsOwner(const LosslessTransform& row) {
  for (const LosslessTransform& earlier : kLosslessTransforms) {
    if (&earlier == &row) return true;
    if (earlier.owner == row.owner) return false;
  }
  return false;
}

// The modes an owner function does not make: those the table gives to
// another owner and those that name no row.
std::vector<TransformMode> ModesOutside(LosslessOwner owner) {
  std::vector<TransformMode> modes = {-1, TransformMode(std::size(kLosslessTransforms)), INT16_MIN,
                                      INT16_MAX};
  for (const LosslessTransform& t : kLosslessTransforms) {
    if (t.owner != owner) modes.push_back(t.mode);
  }
  return modes;
}

// Each owner function of the table, given a mode outside its own rows,
// copies nothing and gives a blank block of the source's size, not swapped.
TEST(Ortho, EachOwnerCopiesNothingForAModeOutsideItsRows) {
  Picture24 picture = LetterPicture("ABCDE/FGHIJ");
  DibHandle source = DibFromPicture(picture);
  for (const LosslessTransform& row : kLosslessTransforms) {
    if (!FirstRowOfItsOwner(row)) continue;  // each owner once
    for (TransformMode mode : ModesOutside(row.owner)) {
      const std::string what =
          "the owner of " + RowsOf(row.owner) + " given mode " + std::to_string(mode);
      gImageTransError = kTransFailed;
      DibHandle dest = row.owner(source, 5, 2, mode);
      ASSERT_NE(dest, nullptr) << what << ": no block";
      EXPECT_EQ(gImageTransError, kTransOK) << what << ": the error value was not reset";
      EXPECT_EQ(GlobalSize(dest), 40u + 16 * 2) << what << ": not a 5x2 block";
      std::vector<uint8_t> bytes = DibBytes(dest);
      for (size_t i = 40; i < bytes.size(); ++i) {
        ASSERT_EQ(bytes[i], 0) << what << ": byte " << i << " was written";
      }
      GlobalFree(dest);
    }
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
    MemCheckFailAt(1);
    EXPECT_EQ(LosslessDib(source, 5, 2, t.mode), nullptr)
        << t.name << ": a block although the allocation failed";
    MemCheckFailAt(0);
    EXPECT_EQ(gImageTransError, kTransFailed) << t.name << ": the error value";
    MemCheck after = MemCheckRead();
    EXPECT_EQ(after.liveBlocks, before.liveBlocks) << t.name << ": a block left";
    EXPECT_EQ(after.liveLocks, before.liveLocks) << t.name << ": a lock left taken";
    EXPECT_EQ(GlobalFlags(source) & GMEM_LOCKCOUNT, 0u) << t.name << ": the source left locked";
  }
  EXPECT_EQ(DibBytes(source), sourceBefore) << "the source changed";
  GlobalFree(source);
}

TEST(Ortho, SizesTheBlockCannotHoldAreRefusedUnread) {
  DibHandle source = DibFromPicture(LetterPicture("ABC/DEF"));
  const struct {
    int32_t width, height;
  } kSizes[] = {{3, 3}, {5, 2}, {INT_MAX, 2}, {3, INT_MAX}, {-3, 2}, {3, -2}};
  for (auto size : kSizes) {
    for (const LosslessTransform& t : kLosslessTransforms) {
      MemCheck before = MemCheckRead();
      gImageTransError = kTransOK;
      const std::string what =
          t.name + (" of a 3x2 block said to be " + std::to_string(size.width) + "x" +
                    std::to_string(size.height));
      EXPECT_EQ(LosslessDib(source, size.width, size.height, t.mode), nullptr)
          << what << ": a block";
      EXPECT_EQ(gImageTransError, kTransFailed) << what << ": the error value";
      MemCheck after = MemCheckRead();
      EXPECT_EQ(after.liveBlocks, before.liveBlocks) << what << ": a block left";
      EXPECT_EQ(after.liveLocks, before.liveLocks) << what << ": a lock left taken";
    }
  }
  GlobalFree(source);
}

TEST(Ortho, ZeroSizeGivesAHeaderOnlyBlock) {
  const struct { int32_t width, height; } kSizes[] = {{0, 3}, {3, 0}, {0, 0}};
  for (auto size : kSizes) {
    DibHandle source = DibCreate(size.width, size.height, 24);
    for (const LosslessTransform& t : kLosslessTransforms) {
      const std::string what =
          t.name + (" of " + std::to_string(size.width) + "x" + std::to_string(size.height));
      DibHandle dest = LosslessDib(source, size.width, size.height, t.mode);
      ASSERT_NE(dest, nullptr) << what << ": no block";
      EXPECT_EQ(GlobalSize(dest), 40u) << what << ": not a header alone";
      EXPECT_EQ(gImageTransError, kTransOK) << what << ": the error value";
      GlobalFree(dest);
    }
    GlobalFree(source);
  }
}

}  // namespace
