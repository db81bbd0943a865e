// The DIB block: layout of new blocks, the measuring functions, and the
// sizes that must be refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "dibutil.h"
#include "memcheck.h"
#include "pictures.h"

namespace {

struct LayoutCase {
  const char* what;
  int32_t width, height;
  uint16_t askedBits;
  uint16_t bitCount;  // normalised, as stored in the header
  uint32_t tableBytes;
  uint32_t stride;
  uint32_t blockSize;
};

const LayoutCase kLayouts[] = {
    {"1x1: one padding byte", 1, 1, 24, 24, 0, 4, 44},
    {"2x3: two padding bytes", 2, 3, 24, 24, 0, 8, 64},
    {"4x2: no padding", 4, 2, 24, 24, 0, 12, 64},
    {"5x1: padding after 15 bytes", 5, 1, 24, 24, 0, 16, 56},
    {"3 wide: three padding bytes", 3, 2, 24, 24, 0, 12, 64},
    {"8-bit: 256-entry table", 10, 2, 8, 8, 1024, 12, 1088},
    {"32 falls back to 4 bits", 10, 1, 32, 4, 64, 8, 112},
    {"16 becomes 24 bits", 10, 1, 16, 24, 0, 32, 72},
    {"0 becomes 1 bit", 10, 1, 0, 1, 8, 4, 52},
    {"2 becomes 4 bits", 9, 1, 2, 4, 64, 8, 112},
    {"5 becomes 8 bits", 1, 1, 5, 8, 1024, 4, 1068},
    {"65535 falls back to 4 bits", 1, 1, 65535, 4, 64, 4, 108},
    {"zero width: header only", 0, 5, 24, 24, 0, 0, 40},
    {"zero height: header only", 7, 0, 24, 24, 0, 24, 40},
};

void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.what; }

class DibLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(DibLayout, HeaderTableAndRowsAsSpecified) {
  const LayoutCase& c = GetParam();
  MemCheck before = MemCheckRead();
  DibHandle dib = DibCreate(c.width, c.height, c.askedBits);
  ASSERT_NE(dib, nullptr) << c.what;
  EXPECT_EQ(GlobalSize(dib), c.blockSize) << c.what;
  EXPECT_EQ(GlobalFlags(dib) & GMEM_LOCKCOUNT, 0u) << "handed over unlocked";

  std::vector<uint8_t> bytes = DibBytes(dib);
  BITMAPINFOHEADER header;
  std::memcpy(&header, bytes.data(), sizeof header);
  EXPECT_EQ(header.biSize, 40u);
  EXPECT_EQ(header.biWidth, c.width);
  EXPECT_EQ(header.biHeight, c.height);
  EXPECT_EQ(header.biPlanes, 1);
  EXPECT_EQ(header.biBitCount, c.bitCount) << c.what;
  EXPECT_EQ(header.biCompression, 0u);
  EXPECT_EQ(header.biSizeImage, 0u);
  EXPECT_EQ(header.biXPelsPerMeter, 0);
  EXPECT_EQ(header.biYPelsPerMeter, 0);
  EXPECT_EQ(header.biClrUsed, 0u);
  EXPECT_EQ(header.biClrImportant, 0u);
  EXPECT_EQ(DibColorTableSize(bytes.data()), c.tableBytes) << c.what;
  EXPECT_EQ(DibPixels(bytes.data()) - bytes.data(), ptrdiff_t(40 + c.tableBytes));
  EXPECT_EQ(40 + c.tableBytes + c.stride * uint32_t(c.height), c.blockSize);
  for (size_t i = 40; i < bytes.size(); ++i) {
    ASSERT_EQ(bytes[i], 0) << c.what << ": byte " << i << " of a new block";
  }
  GlobalFree(dib);
  MemCheck after = MemCheckRead();
  EXPECT_EQ(after.liveBlocks, before.liveBlocks);
  EXPECT_EQ(after.liveLocks, before.liveLocks);
}

INSTANTIATE_TEST_SUITE_P(Cases, DibLayout, ::testing::ValuesIn(kLayouts));

// Bytes of a row at any depth, padded to whole 32-bit words, worked out by
// hand; the last rows are widths whose rows pass 32 bits.
TEST(DibBlock, RowBytesPadsEachRowToWholeWords) {
  const struct {
    uint32_t bitCount, width;
    uint64_t bytes;
  } kRows[] = {
      {24, 1, 4},
      {24, 2, 8},
      {24, 3, 12},
      {24, 4, 12},
      {24, 5, 16},
      {24, 0, 0},
      {1, 32, 4},
      {1, 33, 8},
      {4, 8, 4},
      {4, 9, 8},
      {8, 5, 8},
      {32, 3, 12},
      {24, 0xFFFFFFFFu, 12884901888u},
      {32, 0xFFFFFFFFu, 17179869180u},
  };
  for (const auto& row : kRows) {
    EXPECT_EQ(DibRowBytes(row.bitCount, row.width), row.bytes)
        << row.width << " pixels of " << row.bitCount << " bits";
  }
}

TEST(DibBlock, Stride24MatchesTheGeneralRule) {
  for (int32_t width = 0; width < 70; ++width) {
    EXPECT_EQ(DibStride24(width), DibRowBytes(24, uint32_t(width))) << width;
  }
}

// Headers held in ordinary memory, as the GDI half measures them.
TEST(DibBlock, MeasuresInfoAndCoreHeaders) {
  alignas(4) uint8_t info[40] = {};
  BITMAPINFOHEADER header{};
  header.biSize = 40;
  header.biBitCount = 24;
  header.biClrUsed = 12;  // counts even at 24 bits
  std::memcpy(info, &header, sizeof header);
  EXPECT_EQ(DibColorCount(info), 12);
  EXPECT_EQ(DibColorTableSize(info), 48);
  EXPECT_EQ(DibPixels(info) - info, 88);

  BITMAPCOREHEADER core{};
  core.bcSize = 12;
  core.bcBitCount = 8;
  EXPECT_EQ(DibColorCount(&core), 256);
  EXPECT_EQ(DibColorTableSize(&core), 768);
  EXPECT_EQ(DibPixels(&core) - reinterpret_cast<uint8_t*>(&core), 780);

  const struct {
    uint16_t bits;
    uint16_t count;
  } kCounts[] = {{0, 0}, {1, 2}, {2, 0}, {4, 16}, {8, 256}, {16, 0}, {24, 0}, {32, 0}};
  for (auto c : kCounts) {
    header.biClrUsed = 0;
    header.biBitCount = c.bits;
    EXPECT_EQ(DibColorCount(&header), c.count) << c.bits << " bits, info header";
    core.bcBitCount = c.bits;
    EXPECT_EQ(DibColorCount(&core), c.count) << c.bits << " bits, core header";
    EXPECT_EQ(DibColorTableSize(&core), c.count * 3);
  }
}

TEST(DibBlock, RefusesSizesThatDoNotFitAndNegativeOnes) {
  const struct {
    const char* what;
    int32_t width, height;
    uint16_t bits;
  } kRefused[] = {
      {"negative width", -1, 5, 24},
      {"negative height", 5, -1, 24},
      // A side of 0 beside a negative one: the size check alone would let
      // these through as a header of 40 bytes.
      {"zero width, negative height", 0, -1, 24},
      {"negative width, zero height", -1, 0, 24},
      {"zero width, INT_MIN height", 0, INT_MIN, 8},
      {"INT_MIN height", 1, INT_MIN, 24},
      {"row bits past 32 bits", INT_MAX, 1, 24},
      {"stride x height past 32 bits", 65536, 65536, 24},
      {"header + rows one word past 32 bits", 1, 1073741823, 24},
      {"1-bit rows past 32 bits", INT_MAX, INT_MAX, 1},
  };
  MemCheck before = MemCheckRead();
  for (auto c : kRefused) {
    DibHandle dib = DibCreate(c.width, c.height, c.bits);
    EXPECT_EQ(dib, nullptr) << c.what << ": a block of " << GlobalSize(dib) << " bytes";
    if (dib) GlobalFree(dib);
  }
  EXPECT_EQ(MemCheckRead().liveBlocks, before.liveBlocks) << "a refused size left a block";
}

TEST(DibBlock, FailedAllocationGivesNullAndNoBlock) {
  MemCheck before = MemCheckRead();
  MemCheckFailAt(1);
  EXPECT_EQ(DibCreate(4, 4, 24), nullptr) << "a block although its allocation failed";
  EXPECT_EQ(MemCheckFailedCalls(), 1) << "the allocation was not the one made to fail";
  MemCheckFailAt(0);
  MemCheck after = MemCheckRead();
  EXPECT_EQ(after.liveBlocks, before.liveBlocks) << "a block left";
  EXPECT_EQ(after.liveLocks, before.liveLocks) << "a lock left taken";
}

TEST(DibBlock, LockPixelsRefusesABlockTooSmallForItsSize) {
  DibHandle dib = DibCreate(5, 2, 24);
  ASSERT_NE(dib, nullptr);
  MemCheck before = MemCheckRead();
  uint8_t* rows = DibLockPixels24(dib, 5, 2);
  ASSERT_NE(rows, nullptr);
  GlobalUnlock(dib);
  EXPECT_EQ(DibLockPixels24(dib, 5, 3), nullptr) << "one row more than the block holds";
  EXPECT_EQ(DibLockPixels24(dib, 6, 2), nullptr) << "one pixel a row more";
  EXPECT_EQ(DibLockPixels24(dib, INT_MAX, INT_MAX), nullptr);
  EXPECT_EQ(DibLockPixels24(dib, -1, 2), nullptr);
  EXPECT_EQ(DibLockPixels24(nullptr, 1, 1), nullptr);
  // A damaged header whose table would lie past the block.
  BITMAPINFOHEADER* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
  header->biClrUsed = 60000;
  GlobalUnlock(dib);
  EXPECT_EQ(DibLockPixels24(dib, 5, 2), nullptr);
  EXPECT_EQ(MemCheckRead().liveLocks, before.liveLocks) << "every refusal unlocks";
  GlobalFree(dib);
}

// The failure modes the fault tests arm: call n from now fails, once or
// from then on (GlobalReAlloc counting as an allocation as GlobalAlloc
// does), until failure is turned off.  Each row makes the same calls, a
// GlobalAlloc then a GlobalReAlloc, three times over: 'F' where the call
// must fail, '.' where it must give its block.
TEST(GlobalMemory, FailureModesFailTheCallsTheySay) {
  const struct {
    const char* what;
    long n;
    bool persistent;
    const char* calls;
  } kModes[] = {
      {"the first call, once", 1, false, "F....."},  {"the fourth call, once", 4, false, "...F.."},
      {"from the first call on", 1, true, "FFFFFF"}, {"from the second call on", 2, true, ".FFFFF"},
      {"from the fifth call on", 5, true, "....FF"}, {"off", 0, true, "......"},
  };
  for (const auto& mode : kModes) {
    HGLOBAL grown = GlobalAlloc(GMEM_MOVEABLE, 8);
    ASSERT_NE(grown, nullptr) << mode.what << ": the block to grow";
    const MemCheck before = MemCheckRead();
    MemCheckFailAt(mode.n, mode.persistent);
    std::string calls;
    std::vector<HGLOBAL> made;
    for (SIZE_T round = 1; round <= 3; ++round) {
      HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 16);
      calls += block ? '.' : 'F';
      if (block) made.push_back(block);
      HGLOBAL moved = GlobalReAlloc(grown, 8 + 8 * round, GMEM_MOVEABLE);
      calls += moved ? '.' : 'F';
      if (moved) grown = moved;
    }
    const long failed = MemCheckFailedCalls();
    MemCheckFailAt(0);
    HGLOBAL after = GlobalAlloc(GMEM_MOVEABLE, 16);
    EXPECT_EQ(calls, mode.calls) << mode.what << ": the calls that failed ('F')";
    EXPECT_EQ(failed, long(std::count(calls.begin(), calls.end(), 'F')))
        << mode.what << ": the failures counted";
    EXPECT_NE(after, nullptr) << mode.what << ": an allocation failed after failure was turned off";
    if (after) GlobalFree(after);
    for (HGLOBAL block : made) GlobalFree(block);
    GlobalFree(grown);
    EXPECT_EQ(MemCheckRead().liveBlocks, before.liveBlocks - 1) << mode.what << ": a block left";
  }
}

// GMEM_ZEROINIT blocks are zero whether their memory is fresh from the
// system or handed back by the allocator after a block that was written:
// each size first makes, fills with 0xFF and frees a block of its own
// size, then asks for a zero-filled one (small sizes come back from the
// heap, the largest from fresh pages).
TEST(GlobalMemory, ZeroFilledBlocksAreZeroWhereverTheirMemoryComesFrom) {
  const SIZE_T kSizes[] = {1, 44, 4099, 6u << 20, 48u << 20};
  for (SIZE_T size : kSizes) {
    HGLOBAL dirty = GlobalAlloc(GMEM_MOVEABLE, size);
    ASSERT_NE(dirty, nullptr) << size;
    std::memset(GlobalLock(dirty), 0xFF, size);
    GlobalUnlock(dirty);
    GlobalFree(dirty);
    HGLOBAL zero = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    ASSERT_NE(zero, nullptr) << size;
    const uint8_t* bytes = static_cast<const uint8_t*>(GlobalLock(zero));
    for (SIZE_T i = 0; i < size; ++i) {
      if (bytes[i] != 0) {
        ADD_FAILURE() << "byte " << i << " of a zero-filled block of " << size << " is "
                      << int(bytes[i]);
        break;
      }
    }
    GlobalUnlock(zero);
    GlobalFree(zero);
  }
}

// The count of blocks freed while still locked, which every ownership test
// reads to catch a transform that frees a locked block: one such free counts
// once however many locks it holds, a block unlocked as often as it was
// locked counts nothing, and the locks it held are no longer live.
TEST(GlobalMemory, FreeingALockedBlockCountsOnceAndReleasesItsLocks) {
  const struct {
    const char* what;
    int locks, unlocks;
    long lockedFrees;
  } kCases[] = {
      {"never locked", 0, 0, 0},
      {"locked and unlocked", 1, 1, 0},
      {"locked twice, unlocked twice", 2, 2, 0},
      {"locked once", 1, 0, 1},
      {"locked twice, unlocked once", 2, 1, 1},
      {"locked three times", 3, 0, 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 16);
    ASSERT_NE(block, nullptr);
    const MemCheck before = MemCheckRead();
    for (int i = 0; i < c.locks; ++i) ASSERT_NE(GlobalLock(block), nullptr);
    for (int i = 0; i < c.unlocks; ++i) GlobalUnlock(block);
    EXPECT_EQ(GlobalFree(block), nullptr);
    const MemCheck after = MemCheckRead();
    EXPECT_EQ(after.lockedFrees - before.lockedFrees, c.lockedFrees);
    EXPECT_EQ(after.liveLocks, before.liveLocks);
    EXPECT_EQ(after.liveBlocks, before.liveBlocks - 1);
    EXPECT_EQ(after.badHandles, before.badHandles);
  }
}

// DibTouchPixels24 stores a zero at each row's first pixel byte and at the
// first byte of each later page the row's pixels reach, and nowhere else: not
// in the padding, not past the last row.  Rows that start at different
// places within their pages, padded and unpadded, one page long and longer.
TEST(DibBlock, TouchPixelsReachesEveryPageOfThePixelsAndNothingElse) {
  struct TouchCase {
    int32_t width, height;
    size_t startInPage;  // where the first row begins within its page
  };
  const TouchCase cases[] = {
      {1, 3, 4095},     // 3 bytes and 1 of padding a row, across a page boundary
      {1365, 3, 0},     // 4095 bytes and 1 of padding: a row a page
      {1366, 3, 4094},  // 4098 bytes a row; the first row's third byte starts a page
      {3000, 4, 100},   // rows of 9000 bytes over three pages each
  };
  const size_t kPage = 4096;
  for (const TouchCase& c : cases) {
    const uint32_t stride = DibStride24(c.width);
    const size_t used = size_t(stride) * size_t(c.height);
    std::vector<uint8_t> memory(used + 3 * kPage, 0xFF);
    const uintptr_t base = reinterpret_cast<uintptr_t>(memory.data());
    const size_t skip = (kPage - base % kPage) % kPage + c.startInPage;
    uint8_t* rows = memory.data() + skip;
    DibTouchPixels24(rows, c.width, c.height);

    for (size_t i = 0; i < memory.size(); ++i) {
      const uintptr_t at = base + i;
      const bool inRows = i >= skip && i < skip + used;
      const size_t column = inRows ? (i - skip) % stride : 0;
      const bool pixel = inRows && column < 3 * size_t(c.width);
      const bool expectZero = pixel && (column == 0 || at % kPage == 0);
      ASSERT_EQ(memory[i], expectZero ? 0 : 0xFF)
          << c.width << " wide, byte " << i - skip << " of the rows";
    }
  }
}

// Rows of no pixels, or of a size no block has, are left as they are; a
// null row pointer (a failed lock) is passed over: a store through it would
// end the test program.
TEST(DibBlock, TouchPixelsWritesNothingWhenThereAreNoPixels) {
  std::vector<uint8_t> memory(64, 0xFF);
  const struct {
    int32_t width, height;
  } kSizes[] = {{0, 3}, {3, 0}, {-1, 3}, {3, -1}, {INT32_MIN, 2}};
  for (auto size : kSizes) {
    DibTouchPixels24(memory.data(), size.width, size.height);
    EXPECT_EQ(memory, std::vector<uint8_t>(64, 0xFF)) << size.width << " x " << size.height;
  }
  DibTouchPixels24(nullptr, 5, 5);
}

}  // namespace
