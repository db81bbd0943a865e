// Blocks to and from GDI bitmaps, and the capture of a rectangle, through
// the real GDI of the platform: pixels, block layout, palette steps, and
// every context, bitmap, block and lock given back on every path.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "dibutil.h"
#include "gdicheck.h"
#include "memcheck.h"
#include "pictures.h"

namespace {

// ---- Helpers: an independent route to a bitmap's pixels -----------------

BITMAPINFO Info32(int32_t width, int32_t height) {
  // Memset leaves biCompression at 0, which is BI_RGB, and the colour counts at 0. At 32 bits a
  // pixel a row is width * 4 bytes and needs no padding, so the pixel vector of a Picture24 can be
  // handed to GDI as it is.
  BITMAPINFO info;
  std::memset(&info, 0, sizeof info);
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down, in screen order
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  return info;
}

// Writes screen-order 0xRRGGBB pixels into a bitmap of any format.
void BitmapWrite(HBITMAP bitmap, const Picture24& picture) {
  BITMAPINFO info = Info32(picture.width, picture.height);
  HDC screen = GetDC(nullptr);
  // SetDIBits returns the number of rows it copied, so anything but the full height counts as a
  // failure. The bitmap must not be selected into a context during the call.
  ASSERT_EQ(SetDIBits(screen, bitmap, 0, UINT(picture.height), picture.pixels.data(), &info,
                      DIB_RGB_COLORS),
            picture.height);
  ReleaseDC(nullptr, screen);
}

Picture24 BitmapRead(HBITMAP bitmap, int32_t width, int32_t height) {
  Picture24 picture;
  picture.width = width;
  picture.height = height;
  // The filler makes a pixel that GDI did not write stand out: after the mask below it reads
  // 0xADBEEF, where a zero fill would pass for black.
  picture.pixels.assign(size_t(width) * height, 0xDEADBEEF);
  BITMAPINFO info = Info32(width, height);
  HDC screen = GetDC(nullptr);
  // EXPECT rather than ASSERT, because a failed ASSERT returns without a value and so compiles
  // only in a void function.
  EXPECT_EQ(
      GetDIBits(screen, bitmap, 0, UINT(height), picture.pixels.data(), &info, DIB_RGB_COLORS),
      height);
  ReleaseDC(nullptr, screen);
  // The fourth byte of a 32-bit BI_RGB pixel carries no colour and its value is not defined, so it
  // is cleared before pixels are compared as 0xRRGGBB.
  for (uint32_t& value : picture.pixels) value &= 0xFFFFFF;
  return picture;
}

HBITMAP ScreenBitmap(const Picture24& picture) {
  HDC screen = GetDC(nullptr);
  // Made from the screen's context: a freshly created memory context holds a monochrome bitmap,
  // and a bitmap compatible with that would be monochrome too.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, picture.width, picture.height);
  ReleaseDC(nullptr, screen);
  BitmapWrite(bitmap, picture);
  return bitmap;
}

// A two-colour logical palette, distinct from the default one.
HPALETTE TwoColourPalette() {
  // Lays out the fields of LOGPALETTE with room for two entries, since the Windows type declares
  // its entry array with one element. The count must agree with the array, because CreatePalette
  // reads that many entries.
  struct {
    WORD version;
    WORD count;
    PALETTEENTRY entries[2];
  } logical = {0x300, 2, {{0x12, 0x34, 0x56, 0}, {0xFE, 0xDC, 0xBA, 0}}};
  return CreatePalette(reinterpret_cast<LOGPALETTE*>(&logical));
}

// Returns a copy, so the lock is given back before the caller sees the header and the lock count
// is the same after the call as before it.
BITMAPINFOHEADER BlockHeader(DibHandle dib) {
  BITMAPINFOHEADER header;
  std::memcpy(&header, GlobalLock(dib), sizeof header);
  GlobalUnlock(dib);
  return header;
}

// The difference of two readings of the books.
struct Balance {
  // Tests compare two snapshots rather than expect zeros, so objects that exist before the first
  // reading do not matter. Whatever a test makes for its own use has to be made before that
  // reading, or it is counted as kept by the call under test.
  MemCheck memory;
  GdiCheck gdi;
};
Balance BalanceRead() { return Balance{MemCheckRead(), GdiCheckRead()}; }
// Reads the counter at the moment it is called, so the result covers everything since `before`,
// not just one function under test.
long Calls(const Balance& before, GdiFunction function) {
  return GdiCheckRead().calls[function] - before.gdi.calls[function];
}

// Everything the call made is given back: no block beyond `blocksKept`, no
// lock, no context, no bitmap beyond `bitmapsKept`, the palette back.
void ExpectBalanced(const Balance& before, const char* what, long blocksKept = 0,
                    long bitmapsKept = 0) {
  MemCheck memory = MemCheckRead();
  GdiCheck gdi = GdiCheckRead();
  // Blocks and bitmaps are compared as differences because a successful call hands one of them to
  // the caller. The other counters must stand exactly where they stood.
  EXPECT_EQ(memory.liveBlocks - before.memory.liveBlocks, blocksKept) << what << ": blocks";
  EXPECT_EQ(memory.liveLocks, before.memory.liveLocks) << what << ": a block left locked";
  EXPECT_EQ(memory.badHandles, before.memory.badHandles) << what << ": a bad or double free";
  EXPECT_EQ(gdi.screenDCs, before.gdi.screenDCs) << what << ": a screen DC not released";
  EXPECT_EQ(gdi.memoryDCs, before.gdi.memoryDCs) << what << ": a memory DC not deleted";
  EXPECT_EQ(gdi.bitmaps - before.gdi.bitmaps, bitmapsKept) << what << ": bitmaps";
  EXPECT_EQ(gdi.palettesNotRestored, before.gdi.palettesNotRestored)
      << what << ": a screen DC given back with another palette";
  EXPECT_EQ(gdi.readsWhileSelected, before.gdi.readsWhileSelected) << what;
  EXPECT_EQ(gdi.deletesWhileSelected, before.gdi.deletesWhileSelected) << what;
  EXPECT_EQ(gdi.dcsDeletedHoldingBitmap, before.gdi.dcsDeletedHoldingBitmap) << what;
}

class GdiTest : public ::testing::Test {
 protected:
  void SetUp() override { GdiCheckInstall(GetModuleHandleA(nullptr)); }
  // Runs even when an ASSERT has ended the test early, so a fault still armed at that point cannot
  // fire in the next test.
  void TearDown() override {
    GdiCheckClearFaults();
    MemCheckFailAt(0);
  }
};

// ---- DibToBitmap -----------------------------------------------------------

TEST_F(GdiTest, DibToBitmapMakesAScreenBitmapOfTheBlocksPixels) {
  // Seven 24-bit pixels take 21 bytes and a row is padded to 24, so a reader that ignores the
  // padding gets every row after the first wrong.
  Picture24 picture = RandomPicture(7, 5, 11);
  DibHandle dib = DibFromPicture(picture, 0xA5);
  std::vector<uint8_t> bytes = DibBytes(dib);
  // Taken once the block exists, which is why the balance below expects no new block and one new
  // bitmap.
  Balance before = BalanceRead();

  HBITMAP bitmap = DibToBitmap(dib, nullptr);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(Calls(before, kGdiSelectPalette), 0) << "no palette given: none selected";
  EXPECT_EQ(Calls(before, kGdiRealizePalette), 1) << "but the screen's is realised";
  ExpectBalanced(before, "DibToBitmap", 0, 1);
  EXPECT_EQ(DibBytes(dib), bytes) << "the block is only read";

  BITMAP info;
  ASSERT_NE(GetObjectA(bitmap, sizeof info, &info), 0);
  EXPECT_EQ(info.bmWidth, 7);
  EXPECT_EQ(info.bmHeight, 5);
  // The product of planes and bits is compared, since a device may divide its depth between the
  // two. The test needs a display running at 32 bits a pixel.
  EXPECT_EQ(info.bmPlanes * info.bmBitsPixel, 32) << "the screen's format";
  Picture24 drawn = BitmapRead(bitmap, 7, 5);
  EXPECT_EQ(drawn.pixels, picture.pixels);
  DeleteObject(bitmap);
  GlobalFree(dib);
}

TEST_F(GdiTest, DibToBitmapSelectsAGivenPaletteAndPutsTheOldOneBack) {
  DibHandle dib = DibFromPicture(LetterPicture("AB/CD"));
  HPALETTE palette = TwoColourPalette();
  Balance before = BalanceRead();
  HBITMAP bitmap = DibToBitmap(dib, palette);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(Calls(before, kGdiSelectPalette), 2) << "selected, then the old one back";
  EXPECT_EQ(GdiCheckRead().forcedPaletteSelections, before.gdi.forcedPaletteSelections)
      << "neither selection is forced into the background";
  EXPECT_EQ(Calls(before, kGdiRealizePalette), 1) << "realised once, not again on restoring";
  ExpectBalanced(before, "DibToBitmap with a palette", 0, 1);
  DeleteObject(bitmap);
  DeleteObject(palette);
  GlobalFree(dib);
}

TEST_F(GdiTest, DibToBitmapOfNoBlockTakesNoScreenContext) {
  // A null result alone would not show that the block is checked first; the count of GetDC calls
  // does.
  Balance before = BalanceRead();
  EXPECT_EQ(DibToBitmap(nullptr, nullptr), nullptr);
  EXPECT_EQ(Calls(before, kGdiGetDC), 0);
}

// Blocks whose header describes more than the block holds are refused
// before GDI reads past their end.
TEST_F(GdiTest, DibToBitmapRefusesABlockSmallerThanItsHeaderSays) {
  // The 40 is the header. One row short: 2 pixels of 24 bits take 6 bytes, padded to 8, so 3 rows
  // need 24 bytes and 16 are there. Colour table: 8 bits with a zero count means 256 entries, 1024
  // bytes. Huge count: 0x10000 entries need 262144 bytes. Width: 0x7FFFFFFF * 24 + 31 is 12 * 2^32
  // + 7, which 32-bit arithmetic would cut to 7, giving a stride of 0 and a block that seems large
  // enough.
  const struct {
    const char* what;
    SIZE_T size;
    int32_t width, height;
    uint16_t bits;
    uint32_t colorsUsed;
  } kCases[] = {
      {"smaller than a header", 20, 0, 0, 24, 0},
      {"one row short", 40 + 8 * 2, 2, 3, 24, 0},
      {"colour table past the end", 40 + 8, 1, 1, 8, 0},
      {"huge colours-used count", 40 + 4, 1, 1, 24, 0x10000},
      {"width past 32 bits", 40 + 4, 0x7FFFFFFF, 1, 24, 0},
  };
  for (auto c : kCases) {
    // The zero fill gives the header fields not set below a defined value, among them
    // biCompression as BI_RGB.
    DibHandle dib = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, c.size);
    ASSERT_NE(dib, nullptr);
    // The 20-byte block has no room for a header, so writing one would run past its end. It stays
    // all zero, and the width, height and bits of that case go unused.
    if (c.size >= sizeof(BITMAPINFOHEADER)) {
      BITMAPINFOHEADER* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
      header->biSize = 40;
      header->biWidth = c.width;
      header->biHeight = c.height;
      header->biPlanes = 1;
      header->biBitCount = c.bits;
      header->biClrUsed = c.colorsUsed;
      GlobalUnlock(dib);
    }
    // Read inside the loop, after the case's own block is allocated, so that each case is balanced
    // on its own.
    Balance before = BalanceRead();
    EXPECT_EQ(DibToBitmap(dib, nullptr), nullptr) << c.what;
    EXPECT_EQ(Calls(before, kGdiCreateDIBitmap), 0) << c.what;
    ExpectBalanced(before, c.what);
    GlobalFree(dib);
  }
}

struct DibToBitmapFault {
  const char* what;
  GdiFunction function;
  bool withPalette;
  long selections;  // SelectPalette calls expected
};

// With a palette, the two faults differ in what has to be undone. Without a context nothing can
// have been selected, so 0 calls are expected; when CreateDIBitmap fails the palette is already
// in, so the old one must still go back, which makes 2.
const DibToBitmapFault kDibToBitmapFaults[] = {
    {"no screen context", kGdiGetDC, false, 0},
    {"no screen context, palette given", kGdiGetDC, true, 0},
    {"CreateDIBitmap fails", kGdiCreateDIBitmap, false, 0},
    {"CreateDIBitmap fails, palette given", kGdiCreateDIBitmap, true, 2},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type. Without it a failing case would be shown as raw bytes instead of by its description.
void PrintTo(const DibToBitmapFault& c, std::ostream* out) { *out << c.what; }

class DibToBitmapFaults : public GdiTest, public ::testing::WithParamInterface<DibToBitmapFault> {};

TEST_P(DibToBitmapFaults, GiveNullAndReleaseEverything) {
  const DibToBitmapFault& c = GetParam();
  DibHandle dib = DibFromPicture(LetterPicture("ABC"));
  HPALETTE palette = c.withPalette ? TwoColourPalette() : nullptr;
  Balance before = BalanceRead();
  GdiCheckFailAt(c.function, 1);
  EXPECT_EQ(DibToBitmap(dib, palette), nullptr);
  // Shows that the null came from the injected failure and not from an earlier refusal of the
  // block.
  EXPECT_EQ(GdiCheckFailedCalls(), 1);
  EXPECT_EQ(Calls(before, kGdiSelectPalette), c.selections);
  ExpectBalanced(before, c.what);
  if (palette) DeleteObject(palette);
  GlobalFree(dib);
}

INSTANTIATE_TEST_SUITE_P(Cases, DibToBitmapFaults, ::testing::ValuesIn(kDibToBitmapFaults));

// ---- BitmapToDib -------------------------------------------------------------

struct FormatCase {
  const char* what;
  // Passed to CreateBitmap as they are; the block always has one plane, so 4 planes of 1 bit are
  // expected as 4 bits a pixel.
  int planes, bitsPerPixel;
  uint16_t blockBits;
  // Four bytes an entry: 2 entries take 8 bytes, 16 take 64 and 256 take 1024. A 24-bit block has
  // no table.
  uint32_t tableBytes;
  // Rows are rounded up to 4 bytes: 5 pixels take 15 bytes at 24 bits, so 16; 5 bytes at 8 bits,
  // so 8; and under 4 bytes at 4 bits or 1 bit, so 4.
  uint32_t stride;    // of the 5 x 2 block
  uint32_t drawn[5];  // the top row; the bottom row is drawn reversed
  // Differs from `drawn` only at 16 bits, where a channel keeps its top 5 bits and is widened
  // again by repeating them: 0x7F becomes 15, and 15 * 8 + 3 is 0x7B.
  uint32_t read[5];   // what the block gives back for it
  // Checked apart from BlockPixel, so the packing itself is pinned down. At 1 bit, the pixels 0,
  // 1, 0, 1, 1 fill a byte from its high end: 01011000, or 0x58.
  uint8_t topRow[4];  // literal first bytes of the top row (the last in memory)
};

// 5 x 2 bitmaps; the 5-pixel rows pad differently at every depth.
const FormatCase kFormats[] = {
    {"1 plane x 32 bits -> 24-bit, no table",
     1,
     32,
     24,
     0,
     16,
     {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF},
     {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF},
     {0x00, 0x00, 0x00, 0xFF}},
    {"1 plane x 16 bits -> 24-bit, no table (5 bits a channel)",
     1,
     16,
     24,
     0,
     16,
     {0x7F7F7F, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF},
     {0x7B7B7B, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF},
     {0x7B, 0x7B, 0x7B, 0xFF}},
    {"1 plane x 8 bits -> 8-bit, 256-entry table",
     1,
     8,
     8,
     1024,
     8,
     {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF},
     {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF},
     {0x00, 0xFF, 0xF9, 0xFA}},
    {"1 plane x 1 bit -> 1-bit, 2-entry table",
     1,
     1,
     1,
     8,
     4,
     {0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF, 0xFFFFFF},
     {0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF, 0xFFFFFF},
     {0x58, 0x00, 0x00, 0x00}},
    {"4 planes x 1 bit -> 4-bit, 16-entry table",
     4,
     1,
     4,
     64,
     4,
     {0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF, 0xFFFFFF},
     {0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF, 0xFFFFFF},
     {0, 0, 0, 0}},
};

void PrintTo(const FormatCase& c, std::ostream* out) { *out << c.what; }

class BitmapToDibFormats : public GdiTest, public ::testing::WithParamInterface<FormatCase> {};

// The colour of pixel x of memory row r, through the colour table at 8
// bits or fewer.
uint32_t BlockPixel(const uint8_t* start, const BITMAPINFOHEADER& header, int32_t r, int32_t x) {
  // Widths are in bits here: 5 pixels of 24 bits give (120 + 31) >> 5 = 4 words, 16 bytes. The
  // function handles 1, 4, 8 and 24 bits; other depths have neither a table nor the 3-byte layout
  // it reads.
  uint32_t stride = ((uint32_t(header.biBitCount) * uint32_t(header.biWidth) + 31) >> 5) * 4;
  const uint8_t* row = DibPixels(start) + size_t(r) * stride;
  if (header.biBitCount == 24) {
    // Memory order is blue, green, red, so the third byte is moved to the top to give 0xRRGGBB.
    return uint32_t(row[3 * x]) | uint32_t(row[3 * x + 1]) << 8 | uint32_t(row[3 * x + 2]) << 16;
  }
  uint32_t bit = uint32_t(x) * header.biBitCount;
  // The leftmost pixel sits in the highest bits of its byte. Pixel 1 of 0x58 at 1 bit is shifted
  // by 8 - 1 - 1 = 6, leaving binary 01, and the mask keeps 1. At 4 bits pixel 1 has bit offset 4
  // and shift 0, the low half of byte 0.
  uint32_t index =
      (row[bit / 8] >> (8 - header.biBitCount - bit % 8)) & ((1u << header.biBitCount) - 1);
  // The table begins right after the header, at biSize bytes. An entry is blue, green, red and an
  // unused byte, the same order as a 24-bit pixel plus one.
  const uint8_t* entry = start + header.biSize + 4 * index;
  return uint32_t(entry[0]) | uint32_t(entry[1]) << 8 | uint32_t(entry[2]) << 16;
}

TEST_P(BitmapToDibFormats, GiveTheBitCountTableAndPixelsOfTheFormat) {
  const FormatCase& c = GetParam();
  // CreateBitmap takes planes and depth directly, so the formats do not depend on the display. It
  // leaves the pixels undefined with a null pointer; BitmapWrite fills them.
  HBITMAP bitmap = CreateBitmap(5, 2, UINT(c.planes), UINT(c.bitsPerPixel), nullptr);
  if (!bitmap) GTEST_SKIP() << "the platform makes no " << c.planes << "-plane bitmap";
  Picture24 picture;
  picture.width = 5;
  picture.height = 2;
  for (int x = 0; x < 5; ++x) picture.pixels.push_back(c.drawn[x]);
  // The bottom row mirrors the top one, and none of the rows reads the same both ways, so rows
  // stored in the wrong order or pixels reversed within a row give a mismatch.
  for (int x = 0; x < 5; ++x) picture.pixels.push_back(c.drawn[4 - x]);
  BitmapWrite(bitmap, picture);
  Balance before = BalanceRead();

  DibHandle dib = BitmapToDib(bitmap, nullptr);
  ASSERT_NE(dib, nullptr) << c.what;
  ExpectBalanced(before, c.what, 1);
  EXPECT_EQ(Calls(before, kGdiSelectPalette), 2) << "the default palette, then the old one";
  EXPECT_EQ(GdiCheckRead().forcedPaletteSelections - before.gdi.forcedPaletteSelections, 1)
      << "the old palette goes back forced into the background";
  EXPECT_EQ(Calls(before, kGdiRealizePalette), 2) << "realised on selecting and on restoring";

  const uint8_t* start = static_cast<const uint8_t*>(GlobalLock(dib));
  BITMAPINFOHEADER header;
  std::memcpy(&header, start, sizeof header);
  EXPECT_EQ(header.biSize, 40u);
  EXPECT_EQ(header.biWidth, 5);
  EXPECT_EQ(header.biHeight, 2) << "bottom-up";
  EXPECT_EQ(header.biPlanes, 1);
  EXPECT_EQ(header.biBitCount, c.blockBits) << c.what;
  EXPECT_EQ(header.biCompression, 0u);
  EXPECT_EQ(DibColorTableSize(start), c.tableBytes) << c.what;
  // The exact size shows that the block was neither left at a first estimate nor made too large:
  // 40 + 0 + 32 = 72 bytes at 24 bits, 40 + 1024 + 16 = 1080 at 8 bits, 40 + 8 + 8 = 56 at 1 bit.
  EXPECT_EQ(GlobalSize(dib), 40 + c.tableBytes + c.stride * 2) << c.what;
  const uint8_t* topRow = DibPixels(start) + c.stride;
  EXPECT_EQ(std::vector<uint8_t>(topRow, topRow + 4), std::vector<uint8_t>(c.topRow, c.topRow + 4))
      << c.what << ": the top row is the last in memory";
  for (int32_t x = 0; x < 5; ++x) {
    EXPECT_EQ(BlockPixel(start, header, 1, x), c.read[x]) << c.what << ", top row, x " << x;
    EXPECT_EQ(BlockPixel(start, header, 0, x), c.read[4 - x]) << c.what << ", bottom row, x " << x;
  }
  GlobalUnlock(dib);
  GlobalFree(dib);
  DeleteObject(bitmap);
}

INSTANTIATE_TEST_SUITE_P(Cases, BitmapToDibFormats, ::testing::ValuesIn(kFormats));

TEST_F(GdiTest, BitmapToDibRoundTripsAScreenBitmapWithItsPaddingZero) {
  // Row lengths of 3, 6, 9, 12 and 15 bytes need 1, 2, 3, 0 and 1 bytes of padding, so these five
  // widths cover every amount there can be.
  for (int32_t width = 1; width <= 5; ++width) {
    Picture24 picture = RandomPicture(width, 3, 40 + uint32_t(width));
    HBITMAP bitmap = ScreenBitmap(picture);
    DibHandle dib = BitmapToDib(bitmap, nullptr);
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(GlobalSize(dib), 40 + DibStride24(width) * 3) << width;
    EXPECT_EQ(PictureFromDib(dib, width, 3).pixels, picture.pixels) << width;
    EXPECT_TRUE(DibPaddingIsZero(dib, width, 3)) << width;
    GlobalFree(dib);
    DeleteObject(bitmap);
  }
}

TEST_F(GdiTest, BitmapToDibWithAPaletteSelectsItAndRestoresTheOld) {
  HBITMAP bitmap = ScreenBitmap(LetterPicture("AB"));
  HPALETTE palette = TwoColourPalette();
  Balance before = BalanceRead();
  DibHandle dib = BitmapToDib(bitmap, palette);
  ASSERT_NE(dib, nullptr);
  EXPECT_EQ(Calls(before, kGdiSelectPalette), 2);
  EXPECT_EQ(Calls(before, kGdiRealizePalette), 2);
  ExpectBalanced(before, "BitmapToDib with a palette", 1);
  GlobalFree(dib);
  DeleteObject(palette);
  DeleteObject(bitmap);
}

TEST_F(GdiTest, BitmapToDibOfNoBitmapTakesNoScreenContext) {
  // A handle that is not null but no longer names a bitmap gets past a plain null test. It is made
  // and deleted before the reading, so it leaves no trace in the balance.
  HBITMAP deleted = ScreenBitmap(LetterPicture("A"));
  DeleteObject(deleted);
  Balance before = BalanceRead();
  EXPECT_EQ(BitmapToDib(nullptr, nullptr), nullptr) << "null bitmap";
  EXPECT_EQ(BitmapToDib(deleted, nullptr), nullptr) << "GetObjectA fails on a deleted one";
  EXPECT_EQ(Calls(before, kGdiGetDC), 0);
  ExpectBalanced(before, "no bitmap");
}

// Chooses which checker is armed and which one is asked how many calls it failed.
enum FaultSource { kFromMemory, kFromGdi };

struct BitmapToDibFault {
  const char* what;
  FaultSource source;
  // Memory cases fill this with kGdiFunctionCount, which is never used: only the branch for GDI
  // faults passes it on.
  GdiFunction function;  // for kFromGdi
  long call;             // which call fails
  // False fails the one call named above; true also fails the calls after it, so a retry gets no
  // further.
  bool persistent;
  bool givesBlock;
};

const BitmapToDibFault kBitmapToDibFaults[] = {
    {"first block not allocated", kFromMemory, kGdiFunctionCount, 1, false, false},
    {"block not grown (GlobalReAlloc)", kFromMemory, kGdiFunctionCount, 2, false, false},
    {"no allocation at all", kFromMemory, kGdiFunctionCount, 1, true, false},
    {"second GetDIBits fails", kFromGdi, kGdiGetDIBits, 2, false, false},
    {"every GetDIBits fails", kFromGdi, kGdiGetDIBits, 1, true, false},
    {"no screen context", kFromGdi, kGdiGetDC, 1, false, false},
    {"GetObjectA fails", kFromGdi, kGdiGetObjectA, 1, false, false},
    // The first read's answer is not looked at: sized from the stride, the
    // second read still fills the block.
    {"first GetDIBits fails: sized from the stride", kFromGdi, kGdiGetDIBits, 1, false, true},
};

void PrintTo(const BitmapToDibFault& c, std::ostream* out) { *out << c.what; }

class BitmapToDibFaults : public GdiTest, public ::testing::WithParamInterface<BitmapToDibFault> {};

TEST_P(BitmapToDibFaults, ReleaseEverythingTheyMade) {
  const BitmapToDibFault& c = GetParam();
  Picture24 picture = LetterPicture("ABCDE/FGHIJ");
  HBITMAP bitmap = ScreenBitmap(picture);
  // The bitmap comes first, since ScreenBitmap makes a GetDC call of its own that would otherwise
  // use up a fault meant for BitmapToDib.
  Balance before = BalanceRead();
  if (c.source == kFromMemory) {
    MemCheckFailAt(c.call, c.persistent);
  } else {
    GdiCheckFailAt(c.function, c.call, c.persistent);
  }
  DibHandle dib = BitmapToDib(bitmap, nullptr);
  // The count is taken first, then both checkers are disarmed, so that a persistent fault cannot
  // reach the code that inspects the result below.
  long injected = c.source == kFromMemory ? MemCheckFailedCalls() : GdiCheckFailedCalls();
  MemCheckFailAt(0);
  GdiCheckClearFaults();
  // At least one rather than exactly one, because a persistent fault may fail several calls.
  EXPECT_GE(injected, 1) << c.what << ": the fault was reached";
  ExpectBalanced(before, c.what, c.givesBlock ? 1 : 0);
  if (c.givesBlock) {
    ASSERT_NE(dib, nullptr) << c.what;
    // The second read fills in the header again; the block's size is the
    // stride's.
    EXPECT_EQ(GlobalSize(dib), 40 + DibStride24(5) * 2);
    EXPECT_EQ(LetterRows(PictureFromDib(dib, 5, 2)), "ABCDE/FGHIJ");
    GlobalFree(dib);
  } else {
    EXPECT_EQ(dib, nullptr) << c.what;
  }
  DeleteObject(bitmap);
}

INSTANTIATE_TEST_SUITE_P(Cases, BitmapToDibFaults, ::testing::ValuesIn(kBitmapToDibFaults));

// ---- CopyRectToBitmap, CopyRectToDib ---------------------------------------

// A memory DC holding a 32-bit DIB section of 200 x 100 pixels, pixel (x, y)
// being 0x5A0000 | y << 8 | x: every position has its own value.
struct PatternDC {
  HDC dc = nullptr;
  HBITMAP section = nullptr;
  // The bitmap the context held when it was created. It has to be selected back before the section
  // can be deleted.
  HGDIOBJ replaced = nullptr;
};

// The coordinates do not overlap only while x and y are below 256, which 200 x 100 keeps to. A
// larger pattern would need wider fields, or two positions could share a value.
uint32_t PatternPixel(int32_t x, int32_t y) { return 0x5A0000u | uint32_t(y) << 8 | uint32_t(x); }

PatternDC PatternDCCreate() {
  PatternDC pattern;
  BITMAPINFO info = Info32(200, 100);
  void* bits = nullptr;
  // DIB_RGB_COLORS needs no palette, so no context is required here. The memory at `bits` belongs
  // to the section and goes with it in DeleteObject.
  pattern.section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  uint32_t* pixels = static_cast<uint32_t*>(bits);
  for (int32_t y = 0; y < 100; ++y) {
    // Indexing by y * 200 relies on 32-bit rows having no padding and on the negative height from
    // Info32, which puts screen row 0 first in memory.
    for (int32_t x = 0; x < 200; ++x) pixels[y * 200 + x] = PatternPixel(x, y);
  }
  pattern.dc = CreateCompatibleDC(nullptr);
  pattern.replaced = SelectObject(pattern.dc, pattern.section);
  return pattern;
}

// The order matters: DeleteObject fails on a bitmap that is still selected into a context, so the
// old bitmap goes back first and the section is deleted last.
void PatternDCDelete(PatternDC* pattern) {
  SelectObject(pattern->dc, pattern->replaced);
  DeleteDC(pattern->dc);
  DeleteObject(pattern->section);
}

class CopyRectTest : public GdiTest {
 protected:
  void SetUp() override {
    // The base goes first so that the GDI checks are installed before the pattern's context and
    // bitmap are made; TearDown undoes the two in reverse.
    GdiTest::SetUp();
    pattern_ = PatternDCCreate();
  }
  void TearDown() override {
    PatternDCDelete(&pattern_);
    GdiTest::TearDown();
  }
  PatternDC pattern_;
  // Right and bottom are exclusive, so this is 100 x 50 pixels, the last being (109, 69). Offsets
  // and sides all differ, so exchanging x with y or width with height changes the result.
  const RECT rect_ = {10, 20, 110, 70};  // left, top, right, bottom
};

TEST_F(CopyRectTest, BitmapHoldsTheRectangleWithItsCornerAtTheOrigin) {
  Balance before = BalanceRead();
  HBITMAP bitmap = CopyRectToBitmap(pattern_.dc, &rect_);
  ASSERT_NE(bitmap, nullptr);
  ExpectBalanced(before, "CopyRectToBitmap", 0, 1);
  BITMAP info;
  ASSERT_NE(GetObjectA(bitmap, sizeof info, &info), 0);
  EXPECT_EQ(info.bmWidth, 100);
  EXPECT_EQ(info.bmHeight, 50);
  EXPECT_EQ(info.bmBitsPixel, 32) << "the format of the bitmap selected into the context";

  // This read is what puts the next check to the test: the counter could only move here if the new
  // bitmap were still selected into a context.
  Picture24 copy = BitmapRead(bitmap, 100, 50);
  EXPECT_EQ(GdiCheckRead().readsWhileSelected, before.gdi.readsWhileSelected)
      << "the copy is selected into no context";
  // Worked from the pattern: y 20 is 0x14 and x 10 is 0x0A; at the far corner y 69 is 0x45 and x
  // 109 is 0x6D.
  EXPECT_EQ(copy.at(0, 0), 0x5A140Au) << "pixel (0, 0) is the context's (10, 20)";
  EXPECT_EQ(copy.at(99, 49), 0x5A456Du) << "pixel (99, 49) is the context's (109, 69)";
  for (int32_t y = 0; y < 50; ++y) {
    for (int32_t x = 0; x < 100; ++x) {
      // ASSERT stops at the first wrong pixel; with EXPECT a shifted copy could print 5000
      // failures.
      ASSERT_EQ(copy.at(x, y), PatternPixel(x + 10, y + 20)) << x << ", " << y;
    }
  }
  DeleteObject(bitmap);
}

TEST_F(CopyRectTest, DibHoldsTheRectangleBottomUp) {
  Balance before = BalanceRead();
  DibHandle dib = CopyRectToDib(pattern_.dc, &rect_, nullptr);
  ASSERT_NE(dib, nullptr);
  // One block and no bitmap: a bitmap used on the way to the block must be gone by the time the
  // call returns.
  ExpectBalanced(before, "CopyRectToDib", 1, 0);
  EXPECT_EQ(BlockHeader(dib).biWidth, 100);
  EXPECT_EQ(BlockHeader(dib).biHeight, 50);
  EXPECT_EQ(BlockHeader(dib).biBitCount, 24);
  const uint8_t* start = static_cast<const uint8_t*>(GlobalLock(dib));
  // 100 pixels of 3 bytes make 300, already a multiple of 4, so rows have no padding and the last
  // of the 50 starts at 49 * 300 = 14700.
  const uint8_t* lastRow = DibPixels(start) + 49 * 300;
  // The extra parentheses around the expected vector keep the commas inside its braces from being
  // taken as separators of macro arguments.
  EXPECT_EQ(std::vector<uint8_t>(lastRow, lastRow + 6),
            (std::vector<uint8_t>{0x0A, 0x14, 0x5A, 0x0B, 0x14, 0x5A}))
      << "the top row, last in memory: (10, 20) then (11, 20), blue first";
  GlobalUnlock(dib);
  Picture24 copy = PictureFromDib(dib, 100, 50);
  for (int32_t y = 0; y < 50; ++y) {
    for (int32_t x = 0; x < 100; ++x) {
      ASSERT_EQ(copy.at(x, y), PatternPixel(x + 10, y + 20)) << x << ", " << y;
    }
  }
  GlobalFree(dib);
}

struct CopyFault {
  const char* what;
  bool toDib;
  FaultSource source;
  GdiFunction function;
  long call;
};

// For GetDIBits it is the second call that fails, since BitmapToDib still delivers a block when
// only the first does. The SelectObject case strikes when the new bitmap already exists and has to
// be deleted.
const CopyFault kCopyFaults[] = {
    {"bitmap: no memory context", false, kFromGdi, kGdiCreateCompatibleDC, 1},
    {"bitmap: no compatible bitmap", false, kFromGdi, kGdiCreateCompatibleBitmap, 1},
    {"bitmap: not selected", false, kFromGdi, kGdiSelectObject, 1},
    {"block: no memory context", true, kFromGdi, kGdiCreateCompatibleDC, 1},
    {"block: no compatible bitmap", true, kFromGdi, kGdiCreateCompatibleBitmap, 1},
    {"block: no screen context to read with", true, kFromGdi, kGdiGetDC, 1},
    {"block: rows not read", true, kFromGdi, kGdiGetDIBits, 2},
    {"block: not allocated", true, kFromMemory, kGdiFunctionCount, 1},
};

void PrintTo(const CopyFault& c, std::ostream* out) { *out << c.what; }

class CopyRectFaults : public CopyRectTest, public ::testing::WithParamInterface<CopyFault> {};

TEST_P(CopyRectFaults, GiveNullAndDeleteTheIntermediates) {
  const CopyFault& c = GetParam();
  // SetUp has already made the pattern, so its context and section are part of this reading.
  Balance before = BalanceRead();
  if (c.source == kFromMemory) {
    MemCheckFailAt(c.call);
  } else {
    GdiCheckFailAt(c.function, c.call);
  }
  if (c.toDib) {
    EXPECT_EQ(CopyRectToDib(pattern_.dc, &rect_, nullptr), nullptr) << c.what;
  } else {
    EXPECT_EQ(CopyRectToBitmap(pattern_.dc, &rect_), nullptr) << c.what;
  }
  long injected = c.source == kFromMemory ? MemCheckFailedCalls() : GdiCheckFailedCalls();
  // Exactly one, as no fault in this table is persistent. TearDown disarms the checkers.
  EXPECT_EQ(injected, 1) << c.what;
  // Called with nothing kept, so an intermediate bitmap or block that outlives the failed call is
  // reported.
  ExpectBalanced(before, c.what);
}

INSTANTIATE_TEST_SUITE_P(Cases, CopyRectFaults, ::testing::ValuesIn(kCopyFaults));

}  // namespace
