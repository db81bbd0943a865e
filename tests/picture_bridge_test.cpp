// The picture bridge against the substitute host and the real GDI: the
// host's records byte for byte, exact round trips, the host's lock balanced
// and every GDI object and block given back on every path, the sizes that
// cannot give a 24-bit block, the surface each screen depth draws on, and
// the block handed to the host.
#include "picture_bridge.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "gdicheck.h"
#include "host_core.h"
#include "host_images.h"
#include "memcheck.h"
#include "pictures.h"

namespace {

// Counts the log entries equal to the whole name, each comparison adding 0 or 1, so a name the
// host was not called by gives 0.
long HostSaw(const char* name) {
  long seen = 0;
  for (const std::string& call : HostCallLog()) seen += call == name;
  return seen;
}

// Counters of both checkers at one moment. Tests compare two such readings rather than absolute
// values, so whatever was alive before the first reading does not disturb them.
struct Balance {
  MemCheck memory;
  GdiCheck gdi;
};
Balance BalanceRead() { return Balance{MemCheckRead(), GdiCheckRead()}; }

void ExpectBalanced(const Balance& before, const std::string& what, long blocksKept) {
  MemCheck memory = MemCheckRead();
  GdiCheck gdi = GdiCheckRead();
  EXPECT_EQ(memory.liveBlocks - before.memory.liveBlocks, blocksKept) << what << ": blocks";
  EXPECT_EQ(memory.liveLocks, before.memory.liveLocks) << what << ": a block left locked";
  EXPECT_EQ(memory.badHandles, before.memory.badHandles) << what << ": a bad or double free";
  EXPECT_EQ(gdi.screenDCs, before.gdi.screenDCs) << what << ": a screen DC not released";
  EXPECT_EQ(gdi.memoryDCs, before.gdi.memoryDCs) << what << ": a memory DC not deleted";
  EXPECT_EQ(gdi.bitmaps, before.gdi.bitmaps) << what << ": a bitmap not deleted";
  EXPECT_EQ(gdi.palettesNotRestored, before.gdi.palettesNotRestored) << what << ": palette";
  // GetDIBits requires that the bitmap is not selected into a device context, and a bitmap still
  // selected cannot be deleted. These counters catch a wrong order of calls even where the pixels
  // happen to come out right.
  EXPECT_EQ(gdi.readsWhileSelected, before.gdi.readsWhileSelected) << what;
  EXPECT_EQ(gdi.deletesWhileSelected, before.gdi.deletesWhileSelected) << what;
  EXPECT_EQ(gdi.dcsDeletedHoldingBitmap, before.gdi.dcsDeletedHoldingBitmap) << what;
}

// Unlike ExpectBalanced this checks absolute counts, so it holds for exactly one PictureToDib call
// since the host was last reset. A test that calls the bridge in a loop has to reset the host for
// each run.
void ExpectOneLockClosed(const std::string& what) {
  HostLockStats locks = HostLocks();
  EXPECT_EQ(locks.locks, 1) << what;
  EXPECT_EQ(locks.unlocks, 1) << what << ": every lock is closed";
  EXPECT_EQ(locks.open, 0) << what;
  EXPECT_EQ(locks.badUnlocks, 0) << what;
}

class BridgeTest : public ::testing::Test {
 protected:
  // The GDI check is installed on the module of the test program itself. The resolver is set last,
  // after the reset, so the bridge finds the substitute host's calls from a fresh state.
  void SetUp() override {
    GdiCheckInstall(GetModuleHandleA(nullptr));
    HostReset();
    HostCallsSetResolver(&HostResolve);
  }
  // Runs even when a test stopped at a failed ASSERT, so an armed fault or a substituted screen is
  // taken away here before the next test can meet it.
  void TearDown() override {
    GdiCheckClearFaults();
    GdiCheckSubstituteScreen(nullptr);
    MemCheckFailAt(0);
    HostCallsSetResolver(nullptr);
    HostReset();
  }
};

// ---- HostSetRect -------------------------------------------------------------

struct RectCase {
  const char* what;
  // Wider than the 16-bit fields they are stored in, so that a case can pass values that do not
  // fit.
  int32_t left, top, right, bottom;
  // The expected memory, two bytes a field with the low byte first, in the order top, left,
  // bottom, right.
  uint8_t bytes[8];
};

// The last case shows the cut to 16 bits: 70000 is 0x11170, of which 0x1170 stays and is stored as
// 70 11; -1 is stored as FF FF; 32768 is 0x8000, stored as 00 80, which reads back as -32768.
const RectCase kRects[] = {
    {"left 1, top 2, right 3, bottom 4: stored top, left, bottom, right",
     1,
     2,
     3,
     4,
     {0x02, 0x00, 0x01, 0x00, 0x04, 0x00, 0x03, 0x00}},
    {"300 x 200 picture", 0, 0, 300, 200, {0x00, 0x00, 0x00, 0x00, 0xC8, 0x00, 0x2C, 0x01}},
    {"low 16 bits only, read as signed",
     -1,
     70000,
     32767,
     32768,
     {0x70, 0x11, 0xFF, 0xFF, 0x00, 0x80, 0xFF, 0x7F}},
};

// GoogleTest finds this overload through the type's namespace and prints the case's own words when
// a test fails, in place of a dump of the struct's bytes. The other case types below have one for
// the same reason.
void PrintTo(const RectCase& c, std::ostream* out) { *out << c.what; }

class HostRectBytes : public ::testing::TestWithParam<RectCase> {};

TEST_P(HostRectBytes, AreTheLow16BitsInTheHostsOrder) {
  const RectCase& c = GetParam();
  // Eight bytes for the rectangle with two guard bytes on each side. The fill value 0xA5 shows any
  // byte written outside the eight.
  uint8_t storage[12];
  std::memset(storage, 0xA5, sizeof storage);
  HostSetRect(reinterpret_cast<HostRect*>(storage + 2), c.left, c.top, c.right, c.bottom);
  EXPECT_EQ(std::vector<uint8_t>(storage + 2, storage + 10),
            std::vector<uint8_t>(c.bytes, c.bytes + 8))
      << c.what;
  EXPECT_EQ(storage[0], 0xA5);
  EXPECT_EQ(storage[1], 0xA5);
  EXPECT_EQ(storage[10], 0xA5) << "nothing written past the 8 bytes";
  EXPECT_EQ(storage[11], 0xA5);
}

INSTANTIATE_TEST_SUITE_P(Cases, HostRectBytes, ::testing::ValuesIn(kRects));

// ---- PictureToDib: round trips ---------------------------------------------

struct RoundTripCase {
  const char* what;
  int32_t width, height;
  // Bytes in a row: width times 3, rounded up to a multiple of 4. A width of 5 gives 15 pixel
  // bytes and a stride of 16.
  uint32_t stride;
  uint8_t rectBytes[8];
};

// The widths 1 to 5 run through every amount of row padding: 1, 2, 3, 0 and then 1 byte again. The
// two longest cases sit on 32767, the largest value a signed 16-bit field holds.
const RoundTripCase kRoundTrips[] = {
    {"300 x 200: 900-byte rows", 300, 200, 900, {0, 0, 0, 0, 0xC8, 0, 0x2C, 0x01}},
    {"301 x 200: 903 pixel bytes and 1 padding byte",
     301,
     200,
     904,
     {0, 0, 0, 0, 0xC8, 0, 0x2D, 0x01}},
    {"1 x 3", 1, 3, 4, {0, 0, 0, 0, 3, 0, 1, 0}},
    {"2 x 3", 2, 3, 8, {0, 0, 0, 0, 3, 0, 2, 0}},
    {"3 x 3", 3, 3, 12, {0, 0, 0, 0, 3, 0, 3, 0}},
    {"4 x 3", 4, 3, 12, {0, 0, 0, 0, 3, 0, 4, 0}},
    {"5 x 3", 5, 3, 16, {0, 0, 0, 0, 3, 0, 5, 0}},
    {"32767 x 1: the widest a HostRect carries", 32767, 1, 98304, {0, 0, 0, 0, 1, 0, 0xFF, 0x7F}},
    {"1 x 32767: the highest", 1, 32767, 4, {0, 0, 0, 0, 0xFF, 0x7F, 1, 0}},
};

void PrintTo(const RoundTripCase& c, std::ostream* out) { *out << c.what; }

// BridgeTest already derives from testing::Test, so the parameter comes in through
// WithParamInterface. TestWithParam would bring in a second Test base.
class PictureRoundTrip : public BridgeTest, public ::testing::WithParamInterface<RoundTripCase> {};

// Checks one successful conversion from every side: what the host was asked to do, the header, the
// size of the block, each pixel, the padding, and that the source picture is unchanged.
TEST_P(PictureRoundTrip, GivesEveryPixelExactlyInA24BitBlock) {
  const RoundTripCase& c = GetParam();
  Picture24 picture = RandomPicture(c.width, c.height, uint32_t(c.width * 7 + c.height));
  HostPicture source = HostPictureNew(ImageOf(picture));
  PictureDescription description;
  std::memset(&description, 0, sizeof description);
  Balance before = BalanceRead();

  DibHandle dib = PictureToDib(source, &description);
  ASSERT_NE(dib, nullptr) << c.what;
  // The one block more is the result, which now belongs to the test and is freed at its end.
  ExpectBalanced(before, c.what, 1);
  ExpectOneLockClosed(c.what);
  EXPECT_EQ(description.width, c.width);
  EXPECT_EQ(description.height, c.height);

  const HostDrawCall& draw = HostCalls().lastDraw;
  EXPECT_EQ(HostCalls().draws, 1);
  EXPECT_EQ(draw.picture, source);
  EXPECT_EQ(draw.flags, 0);
  EXPECT_EQ(std::vector<uint8_t>(draw.rectBytes, draw.rectBytes + 8),
            std::vector<uint8_t>(c.rectBytes, c.rectBytes + 8))
      << c.what << ": top 0, left 0, bottom = height, right = width";
  // The order matters as much as the names: the host draws while the description is still locked,
  // and the unlock comes last.
  const std::vector<std::string> calls = {"lockPictureDescription", "drawPicturePrimitive",
                                          "unlockPictureDescription"};
  EXPECT_EQ(HostCallLog(), calls);

  BITMAPINFOHEADER header;
  // The handle is not a pointer; GlobalLock gives the address. The header is copied out so that
  // the block can be unlocked at once, before GlobalSize and the helpers use the handle.
  std::memcpy(&header, GlobalLock(dib), sizeof header);
  GlobalUnlock(dib);
  EXPECT_EQ(header.biSize, 40u);
  EXPECT_EQ(header.biWidth, c.width);
  // A positive height means that the rows are stored from the bottom up, so a block with a negated
  // height would fail here.
  EXPECT_EQ(header.biHeight, c.height);
  EXPECT_EQ(header.biBitCount, 24);
  EXPECT_EQ(header.biCompression, 0u);
  // Header and rows with nothing between or after them, since a 24-bit block needs no colour
  // table. For 301 x 200 that is 40 + 904 * 200 = 180840 bytes.
  EXPECT_EQ(GlobalSize(dib), 40 + c.stride * uint32_t(c.height)) << c.what;
  EXPECT_EQ(PictureFromDib(dib, c.width, c.height).pixels, picture.pixels) << c.what;
  EXPECT_TRUE(DibPaddingIsZero(dib, c.width, c.height)) << c.what;
  EXPECT_EQ(HostPictureImage(source)->pixels, picture.pixels) << "the picture is only drawn";
  GlobalFree(dib);
}

INSTANTIATE_TEST_SUITE_P(Cases, PictureRoundTrip, ::testing::ValuesIn(kRoundTrips));

// The host accepts the draw call but paints nothing, so the result shows what the surface held
// beforehand. It has to be black and not whatever the memory contained.
TEST_F(BridgeTest, PixelsTheHostDoesNotDrawAreBlack) {
  HostPicture source = HostPictureNew(ImageOf(RandomPicture(5, 4, 3)));
  HostSkipDrawing(true);
  PictureDescription description = {};
  DibHandle dib = PictureToDib(source, &description);
  ASSERT_NE(dib, nullptr);
  EXPECT_EQ(HostCalls().draws, 1) << "the host was asked to draw";
  std::vector<uint8_t> bytes = DibBytes(dib);
  // Five pixels take 15 bytes, padded to 16, and there are 4 rows: 64 bytes after the 40-byte
  // header.
  ASSERT_EQ(bytes.size(), 40u + 16 * 4);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 40, bytes.end()), std::vector<uint8_t>(64, 0))
      << "every pixel and padding byte black";
  GlobalFree(dib);
}

// A null picture has to be turned away before anything else happens: no name looked up, no host
// call, no screen context, no allocation and no write to the description.
TEST_F(BridgeTest, NilPictureMakesNoCallAndLeavesTheDescriptionAlone) {
  PictureDescription description;
  // A pattern rather than zeros, because a bridge that cleared the description would go unnoticed
  // if it were zero already.
  std::memset(&description, 0xAA, sizeof description);
  Balance before = BalanceRead();
  EXPECT_EQ(PictureToDib(nullptr, &description), nullptr);
  EXPECT_TRUE(HostAskedNames().empty()) << "not even the resolver is asked";
  EXPECT_TRUE(HostCallLog().empty());
  EXPECT_EQ(GdiCheckRead().calls[kGdiGetDC], before.gdi.calls[kGdiGetDC]);
  EXPECT_EQ(MemCheckRead().liveBlocks, before.memory.liveBlocks);
  const std::vector<uint8_t> untouched(24, 0xAA);
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&description);
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 24), untouched);
}

// ---- PictureToDib: what cannot give a working block --------------------------

struct SizeCase {
  const char* what;
  int32_t width, height;
};

// Sizes the host may describe but a HostRect cannot carry (or no picture has).
const SizeCase kRefusedSizes[] = {
    {"32768 wide: would wrap to -32768 in the HostRect", 32768, 2},
    {"32768 high", 2, 32768},
    {"65537 wide: would wrap to 1", 65537, 1},
    {"zero width", 0, 5},
    {"zero height", 5, 0},
    {"negative width", -3, 5},
    {"negative height", 5, -3},
    {"INT_MIN height", 1, INT_MIN},
};

void PrintTo(const SizeCase& c, std::ostream* out) { *out << c.what; }

class PictureSizesRefused : public BridgeTest, public ::testing::WithParamInterface<SizeCase> {};

// The size is known only once the host has filled in the description, so the lock is opened and
// closed even for a refused size. The refusal has to come before the screen context is fetched.
// INT_MIN is among the cases because it has no positive counterpart: negating it cannot yield a
// usable height.
TEST_P(PictureSizesRefused, GiveNullWithTheLockClosedAndNothingMade) {
  const SizeCase& c = GetParam();
  HostPicture source = HostPictureNew(ImageOf(RandomPicture(2, 2, 1)));
  // The real picture is 2 x 2; only its description claims the other size. No picture of 32768
  // columns or of negative height has to be built.
  HostDescribeAs(true, c.width, c.height);
  PictureDescription description = {};
  Balance before = BalanceRead();
  EXPECT_EQ(PictureToDib(source, &description), nullptr) << c.what;
  EXPECT_EQ(description.width, c.width) << "the description holds what the host said";
  EXPECT_EQ(description.height, c.height);
  ExpectOneLockClosed(c.what);
  ExpectBalanced(before, c.what, 0);
  EXPECT_EQ(GdiCheckRead().calls[kGdiGetDC], before.gdi.calls[kGdiGetDC]) << "nothing drawn";
  EXPECT_EQ(HostCalls().draws, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, PictureSizesRefused, ::testing::ValuesIn(kRefusedSizes));

// The description starts as zeros and no host call fills it in, so there is no size to make a
// block from. The empty log also shows that the unlock depends on a lock having been made.
TEST_F(BridgeTest, WithoutALockCallThereIsNoSizeAndNoBlock) {
  HostPicture source = HostPictureNew(ImageOf(RandomPicture(3, 2, 1)));
  HostWithhold("lockPictureDescription", true);
  PictureDescription description;
  std::memset(&description, 0, sizeof description);
  Balance before = BalanceRead();
  EXPECT_EQ(PictureToDib(source, &description), nullptr);
  EXPECT_TRUE(HostCallLog().empty()) << "no draw, and no unlock of a lock never opened";
  EXPECT_EQ(GdiCheckRead().calls[kGdiGetDC], before.gdi.calls[kGdiGetDC]);
  ExpectBalanced(before, "no lock call", 0);
}

// A missing draw call is treated differently from a missing lock call: the size is known, so a
// block of that size still comes back, with all 6 pixels black, and the lock is closed as usual.
TEST_F(BridgeTest, WithoutADrawCallTheBlockIsBlack) {
  HostPicture source = HostPictureNew(ImageOf(RandomPicture(3, 2, 1)));
  HostWithhold("drawPicturePrimitive", true);
  PictureDescription description = {};
  DibHandle dib = PictureToDib(source, &description);
  ASSERT_NE(dib, nullptr);
  ExpectOneLockClosed("no draw call");
  EXPECT_EQ(PictureFromDib(dib, 3, 2).pixels, std::vector<uint32_t>(6, 0));
  GlobalFree(dib);
}

// A memory DC holding a DIB section of `bits` bits a pixel stands in for
// the screen (GdiCheckSubstituteScreen): GetDC(NULL) gives it and
// GetDeviceCaps reports its depth.  Its colour table is a grey ramp with
// white at index 1, within reach of 1 bit.
struct StandInScreen {
  HDC dc = nullptr;
  HBITMAP section = nullptr;
  // The bitmap the new context held at first. It has to be selected back before the context is
  // deleted. Null means the set-up did not succeed, which is what the callers assert on.
  HGDIOBJ replaced = nullptr;
};

StandInScreen StandInScreenCreate(uint16_t bits) {
  // BITMAPINFO declares room for one colour only, so this struct sets the full table of 256
  // entries directly behind the header and is cast to BITMAPINFO for the call.
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD table[256];
  } info;
  std::memset(&info, 0, sizeof info);
  info.header.biSize = sizeof info.header;
  info.header.biWidth = 16;
  info.header.biHeight = 16;
  info.header.biPlanes = 1;
  info.header.biBitCount = bits;
  for (int i = 0; i < 256; ++i) {
    info.table[i].rgbRed = info.table[i].rgbGreen = info.table[i].rgbBlue = uint8_t(i);
  }
  // A 1-bit section can reach only entries 0 and 1. With the plain ramp these would be black and
  // the almost black 1, 1, 1.
  info.table[1] = RGBQUAD{0xFF, 0xFF, 0xFF, 0};
  StandInScreen screen;
  void* rows = nullptr;
  screen.section = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS,
                                    &rows, nullptr, 0);
  screen.dc = CreateCompatibleDC(nullptr);
  if (screen.section && screen.dc) screen.replaced = SelectObject(screen.dc, screen.section);
  GdiCheckSubstituteScreen(screen.dc);
  return screen;
}

// The order is needed: first GetDC stops handing out this context, then the first bitmap is
// selected back, and only then can the context and the section be deleted. Null members are
// skipped, so a StandInScreen that was never set up may be passed too.
void StandInScreenDelete(StandInScreen* screen) {
  GdiCheckSubstituteScreen(nullptr);
  if (screen->replaced) SelectObject(screen->dc, screen->replaced);
  if (screen->dc) DeleteDC(screen->dc);
  if (screen->section) DeleteObject(screen->section);
  *screen = StandInScreen();
}

// Says which checker has to inject the failure: the one for memory blocks or the one for GDI
// calls.
enum FaultSource { kFromMemory, kFromGdi };

struct BridgeFault {
  const char* what;
  FaultSource source;
  // Memory cases put kGdiFunctionCount here merely to fill the field; ExpectNullAndNothingLeft
  // does not read it for them.
  GdiFunction function;  // for kFromGdi
  // Counted from 1 from the moment the fault is armed, so the number depends on the path taken. On
  // the screen's own format the third GetDC is the one that reads the copy; with the 24-bit
  // section it is the second, because that surface needs no screen context of its own.
  long call;
  // When true the failure does not end with that one call, so a bridge that tried again or took
  // another way would meet it too.
  bool persistent;
};

// In the order the calls come: the screen context, the memory context, the
// blank block and its bitmap, the copy's context and bitmap, then the two
// reads of the copy into a block.
const BridgeFault kBridgeFaults[] = {
    {"no screen context", kFromGdi, kGdiGetDC, 1, false},
    {"no memory context", kFromGdi, kGdiCreateCompatibleDC, 1, false},
    {"blank block not allocated (DibCreate)", kFromMemory, kGdiFunctionCount, 1, false},
    {"no screen context for the surface", kFromGdi, kGdiGetDC, 2, false},
    {"surface not made (CreateDIBitmap)", kFromGdi, kGdiCreateDIBitmap, 1, false},
    {"surface not selected", kFromGdi, kGdiSelectObject, 1, false},
    {"no memory context for the copy", kFromGdi, kGdiCreateCompatibleDC, 2, false},
    {"copy bitmap not made (CreateCompatibleBitmap)", kFromGdi, kGdiCreateCompatibleBitmap, 1,
     false},
    {"copy bitmap not selected", kFromGdi, kGdiSelectObject, 2, false},
    {"copy not measured (GetObjectA)", kFromGdi, kGdiGetObjectA, 1, false},
    {"no screen context to read the copy", kFromGdi, kGdiGetDC, 3, false},
    {"copy block not allocated", kFromMemory, kGdiFunctionCount, 2, false},
    {"copy block not grown (GlobalReAlloc)", kFromMemory, kGdiFunctionCount, 3, false},
    {"copy rows not read (second GetDIBits)", kFromGdi, kGdiGetDIBits, 2, false},
    {"no allocation at all", kFromMemory, kGdiFunctionCount, 1, true},
    {"no device context at all", kFromGdi, kGdiCreateCompatibleDC, 1, true},
};

void PrintTo(const BridgeFault& c, std::ostream* out) { *out << c.what; }

// The shared body of both fault tests. It arms one fault, makes one conversion, and then expects
// null, a closed lock and nothing left behind. The caller's fixture decides which screen is in
// use.
void ExpectNullAndNothingLeft(const BridgeFault& c) {
  HostPicture source = HostPictureNew(ImageOf(RandomPicture(5, 3, 9)));
  PictureDescription description = {};
  Balance before = BalanceRead();
  if (c.source == kFromMemory) {
    MemCheckFailAt(c.call, c.persistent);
  } else {
    GdiCheckFailAt(c.function, c.call, c.persistent);
  }
  DibHandle dib = PictureToDib(source, &description);
  // Read while the fault is still armed. The fault is then cleared at once, so that none of the
  // checks below can run into it.
  long injected = c.source == kFromMemory ? MemCheckFailedCalls() : GdiCheckFailedCalls();
  MemCheckFailAt(0);
  GdiCheckClearFaults();
  // At least 1, because a persistent fault may strike more than once. Zero would mean that the
  // table no longer matches the calls the bridge makes, and the case would prove nothing.
  EXPECT_GE(injected, 1) << c.what << ": the fault was reached";
  EXPECT_EQ(dib, nullptr) << c.what;
  // The host fills in the size before the first call that can be made to fail here, so the caller
  // learns it even when there is no block.
  EXPECT_EQ(description.width, 5) << c.what << ": the description is filled all the same";
  EXPECT_EQ(description.height, 3);
  ExpectOneLockClosed(c.what);
  ExpectBalanced(before, c.what, 0);
}

class PictureToDibFaults : public BridgeTest, public ::testing::WithParamInterface<BridgeFault> {};

TEST_P(PictureToDibFaults, GiveNullReleaseEverythingAndCloseTheLock) {
  ExpectNullAndNothingLeft(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Cases, PictureToDibFaults, ::testing::ValuesIn(kBridgeFaults));

// The same on a screen of 256 colours, where the host draws on a 24-bit DIB
// section and no blank block or bitmap of the screen's format is made.
const BridgeFault kBridgeFaultsOn8Bits[] = {
    {"no screen context", kFromGdi, kGdiGetDC, 1, false},
    {"no memory context", kFromGdi, kGdiCreateCompatibleDC, 1, false},
    {"24-bit surface not made (CreateDIBSection)", kFromGdi, kGdiCreateDIBSection, 1, false},
    {"surface not selected", kFromGdi, kGdiSelectObject, 1, false},
    {"no memory context for the copy", kFromGdi, kGdiCreateCompatibleDC, 2, false},
    {"copy bitmap not made (CreateCompatibleBitmap)", kFromGdi, kGdiCreateCompatibleBitmap, 1,
     false},
    {"copy bitmap not selected", kFromGdi, kGdiSelectObject, 2, false},
    {"copy not measured (GetObjectA)", kFromGdi, kGdiGetObjectA, 1, false},
    {"no screen context to read the copy", kFromGdi, kGdiGetDC, 2, false},
    {"copy block not allocated: the first allocation", kFromMemory, kGdiFunctionCount, 1, false},
    {"copy block not grown (GlobalReAlloc)", kFromMemory, kGdiFunctionCount, 2, false},
    {"copy rows not read (second GetDIBits)", kFromGdi, kGdiGetDIBits, 2, false},
    {"no allocation at all", kFromMemory, kGdiFunctionCount, 1, true},
    {"no DIB section at all", kFromGdi, kGdiCreateDIBSection, 1, true},
};

class PictureToDibFaultsOn8Bits : public BridgeTest,
                                  public ::testing::WithParamInterface<BridgeFault> {
 protected:
  void SetUp() override {
    BridgeTest::SetUp();
    screen_ = StandInScreenCreate(8);
    ASSERT_NE(screen_.replaced, nullptr);
  }
  void TearDown() override {
    StandInScreenDelete(&screen_);
    BridgeTest::TearDown();
  }
  StandInScreen screen_;
};

TEST_P(PictureToDibFaultsOn8Bits, GiveNullReleaseEverythingAndCloseTheLock) {
  ExpectNullAndNothingLeft(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Cases, PictureToDibFaultsOn8Bits,
                         ::testing::ValuesIn(kBridgeFaultsOn8Bits));

// Every acquiring call failed in turn, call 1, 2, ... until a run reaches
// no fault, on the real screen and on a screen of 256 colours: the result
// is either null or the exact picture, and the books balance after each
// run.  A failed GetDeviceCaps reads as 0 bits: the 24-bit surface, whose
// picture is exact on any screen.
TEST_F(BridgeTest, EveryFailurePointGivesNullOrThePictureAndLeavesNothing) {
  // SelectObject is not in this list; its two calls are failed by the fault tables above. The
  // first GetDIBits is the other way round: it has no row in the tables and is failed only here.
  const struct {
    FaultSource source;
    GdiFunction function;
  } kSweeps[] = {{kFromMemory, kGdiFunctionCount},
                 {kFromGdi, kGdiGetDC},
                 {kFromGdi, kGdiCreateCompatibleDC},
                 {kFromGdi, kGdiGetDeviceCaps},
                 {kFromGdi, kGdiCreateDIBitmap},
                 {kFromGdi, kGdiCreateDIBSection},
                 {kFromGdi, kGdiCreateCompatibleBitmap},
                 {kFromGdi, kGdiGetObjectA},
                 {kFromGdi, kGdiGetDIBits}};
  Picture24 picture = RandomPicture(6, 2, 5);
  for (uint16_t screenBits : {0, 8}) {
    StandInScreen screen;
    if (screenBits) screen = StandInScreenCreate(screenBits);
    for (auto sweep : kSweeps) {
      // Has no end condition of its own. If a path makes three GetDC calls, runs 1 to 3 each lose
      // one of them, and run 4 meets no fault and leaves the loop.
      for (long n = 1;; ++n) {
        // Every run needs a new count of locks, because ExpectOneLockClosed expects exactly one.
        // The reset is followed by setting the resolver again, as in SetUp.
        HostReset();
        HostCallsSetResolver(&HostResolve);
        HostPicture source = HostPictureNew(ImageOf(picture));
        PictureDescription description = {};
        std::string what =
            std::string(screenBits ? "8-bit screen, " : "real screen, ") +
            (sweep.source == kFromMemory ? "allocation" : GdiFunctionName(sweep.function)) +
            " call " + std::to_string(n);
        Balance before = BalanceRead();
        if (sweep.source == kFromMemory) {
          MemCheckFailAt(n);
        } else {
          GdiCheckFailAt(sweep.function, n);
        }
        DibHandle dib = PictureToDib(source, &description);
        long injected = sweep.source == kFromMemory ? MemCheckFailedCalls() : GdiCheckFailedCalls();
        MemCheckFailAt(0);
        GdiCheckClearFaults();
        ExpectOneLockClosed(what);
        // Either outcome is allowed, but the count has to agree with it: one more block if one was
        // returned, none if the result is null.
        ExpectBalanced(before, what, dib ? 1 : 0);
        if (dib) {
          EXPECT_EQ(PictureFromDib(dib, 6, 2).pixels, picture.pixels) << what;
          GlobalFree(dib);
        }
        // Tested after the checks, so the run without any fault has been verified as well.
        if (injected == 0) break;
        // Stops the test if faults keep being reached, as would happen with a bridge that repeats
        // a failed call without limit.
        ASSERT_LT(n, 20) << what << ": more calls than any path makes";
      }
    }
    StandInScreenDelete(&screen);
  }
}

// Screens stood in for by a memory DC (StandInScreen): the depth, read
// before anything is drawn, chooses the surface, and the host draws once.
// Above 8 bits the surface is a bitmap of the screen's format, made from a
// blank block; at 8 bits or fewer it is a 24-bit DIB section, which keeps
// every colour whatever the screen shows.  Black and white survive every
// depth exactly; other colours need 24 bits or more.
struct ScreenCase {
  const char* what;
  uint16_t bits;
  // Also sets the expected counts: one CreateDIBSection and no CreateDIBitmap when true, the
  // opposite when false.
  bool drawnOn24BitSection;
  // False for 16 bits, where a channel has too few bits to tell 256 levels apart.
  bool everyColour;  // a picture of random colours comes back exactly
};

const ScreenCase kScreens[] = {
    {"8 bits per pixel: drawn on a 24-bit DIB section", 8, true, true},
    {"4 bits per pixel: drawn on a 24-bit DIB section", 4, true, true},
    {"1 bit per pixel: drawn on a 24-bit DIB section", 1, true, true},
    {"16 bits per pixel: drawn on the screen's format", 16, false, false},
    {"32 bits per pixel: drawn on the screen's format", 32, false, true},
};

void PrintTo(const ScreenCase& c, std::ostream* out) { *out << c.what; }

class PictureOnScreens : public BridgeTest, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(PictureOnScreens, GiveA24BitBlockOnTheSurfaceTheirDepthChooses) {
  const ScreenCase& c = GetParam();
  StandInScreen screen = StandInScreenCreate(c.bits);
  ASSERT_NE(screen.replaced, nullptr);

  Picture24 picture;
  if (c.everyColour) {
    picture = RandomPicture(3, 2, 77);
  } else {
    picture.width = 3;
    picture.height = 2;
    // Only black and white, the two colours that a 16-bit surface gives back unchanged.
    picture.pixels = {0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF, 0xFFFFFF, 0x000000};
  }
  HostPicture source = HostPictureNew(ImageOf(picture));
  PictureDescription description = {};
  Balance before = BalanceRead();
  DibHandle dib = PictureToDib(source, &description);
  GdiCheck after = GdiCheckRead();
  ExpectBalanced(before, c.what, 1);
  StandInScreenDelete(&screen);
  ExpectOneLockClosed(c.what);
  EXPECT_EQ(HostCalls().draws, 1) << "the host draws once";
  EXPECT_EQ(after.calls[kGdiCreateDIBSection] - before.gdi.calls[kGdiCreateDIBSection],
            c.drawnOn24BitSection ? 1 : 0)
      << c.what;
  EXPECT_EQ(after.calls[kGdiCreateDIBitmap] - before.gdi.calls[kGdiCreateDIBitmap],
            c.drawnOn24BitSection ? 0 : 1)
      << c.what << ": the surface of the screen's format";
  ASSERT_NE(dib, nullptr) << c.what;
  // Three pixels take 9 bytes, padded to 12, in 2 rows: 64 bytes with the header.
  EXPECT_EQ(GlobalSize(dib), 40u + 12 * 2);
  EXPECT_EQ(PictureFromDib(dib, 3, 2).pixels, picture.pixels) << c.what;
  EXPECT_TRUE(DibPaddingIsZero(dib, 3, 2)) << c.what;
  GlobalFree(dib);
}

INSTANTIATE_TEST_SUITE_P(Cases, PictureOnScreens, ::testing::ValuesIn(kScreens));

// ---- DibToPicture ------------------------------------------------------------

struct HandOverCase {
  const char* what;
  bool offered;
  // The host accepts the call, and the block with it, but gives back no picture.
  bool refused;
  bool givesPicture;
  long hostBuilds;  // REALBuildPictureFromDIB calls the host saw
};

const HandOverCase kHandOvers[] = {
    {"the host builds a picture and keeps the block", true, false, true, 1},
    {"the host takes the block and builds none", true, true, false, 1},
    {"no REALBuildPictureFromDIB: the bridge frees the block", false, false, false, 0},
};

void PrintTo(const HandOverCase& c, std::ostream* out) { *out << c.what; }

class DibHandOver : public BridgeTest, public ::testing::WithParamInterface<HandOverCase> {};

// DibToPicture uses up the block whatever the outcome, so its caller must not free it or use it
// again. The bridge may free it only if the host was not called; doing so after a refusal as well
// would be a double free.
TEST_P(DibHandOver, FreesTheBlockExactlyOnceWhoeverHoldsIt) {
  const HandOverCase& c = GetParam();
  HostWithhold("REALBuildPictureFromDIB", !c.offered);
  HostRefuseBuild(c.refused);
  Picture24 picture = LetterPicture("ABC/DEF");
  // Made before the balance is read, so a block freed exactly once shows as one live block fewer.
  DibHandle dib = DibFromPicture(picture);
  Balance before = BalanceRead();

  HostPicture made = DibToPicture(dib, 1);
  EXPECT_EQ(HostSaw("REALBuildPictureFromDIB"), c.hostBuilds) << c.what;
  EXPECT_EQ(MemCheckRead().liveBlocks, before.memory.liveBlocks - 1)
      << c.what << ": the block is freed once, by the host or by the bridge";
  EXPECT_EQ(MemCheckRead().badHandles, before.memory.badHandles) << c.what << ": no double free";
  EXPECT_EQ(MemCheckRead().liveLocks, before.memory.liveLocks);
  if (c.hostBuilds) {
    // Only the handle's value is compared. The block behind it is gone by now and must not be
    // locked.
    EXPECT_EQ(HostCalls().lastBuild.dib, dib);
    EXPECT_EQ(HostCalls().lastBuild.flag, 1u);
  }
  if (c.givesPicture) {
    ASSERT_NE(made, nullptr);
    const PixelImage* image = HostPictureImage(made);
    ASSERT_NE(image, nullptr) << "a picture the host made";
    // The slash in "ABC/DEF" starts a new row: three letters across, two rows down.
    EXPECT_EQ(image->width, 3);
    EXPECT_EQ(image->height, 2);
    EXPECT_EQ(image->pixels, picture.pixels);
  } else {
    EXPECT_EQ(made, nullptr) << c.what;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DibHandOver, ::testing::ValuesIn(kHandOvers));

TEST_F(BridgeTest, DibToPictureOfNoBlockGivesNilWithoutAHostCall) {
  EXPECT_EQ(DibToPicture(nullptr, 1), nullptr);
  EXPECT_TRUE(HostCallLog().empty());
  EXPECT_TRUE(HostAskedNames().empty());
}

// A call that was not found is looked up again each time, so a host that offers it later is still
// served. Once found it is kept, and the name is not asked for again.
TEST_F(BridgeTest, DibToPictureAsksAgainWhileTheHostOffersNoBuild) {
  HostWithhold("REALBuildPictureFromDIB", true);
  // The block can be made inside the call with no handle kept, because the bridge frees it when
  // there is no host call to take it.
  EXPECT_EQ(DibToPicture(DibFromPicture(LetterPicture("A")), 1), nullptr);
  EXPECT_EQ(DibToPicture(DibFromPicture(LetterPicture("B")), 1), nullptr);
  EXPECT_EQ(HostAskedCount("REALBuildPictureFromDIB"), 2);
  HostWithhold("REALBuildPictureFromDIB", false);
  EXPECT_NE(DibToPicture(DibFromPicture(LetterPicture("C")), 1), nullptr);
  EXPECT_NE(DibToPicture(DibFromPicture(LetterPicture("D")), 1), nullptr);
  // Two lookups without success for A and B, one that succeeds for C, and none for D.
  EXPECT_EQ(HostAskedCount("REALBuildPictureFromDIB"), 3) << "kept once found";
}

}  // namespace
