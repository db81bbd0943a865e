// The substitute host itself: the names it serves, the records it reads by
// their bytes, drawing that honours the rectangle, blocks it takes and
// frees, loading a plug-in DLL, arguments read from text, and the pthost
// command line.
#include "host_core.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <vector>

#include "host_command.h"
#include "host_images.h"
#include "host_memory.h"
#include "host_methods.h"
#include "memcheck.h"

namespace {

// The host functions as a plug-in sees them.
typedef void(__cdecl* LockFn)(HostPicture, void*);
typedef void(__cdecl* UnlockFn)(HostPicture);
typedef void(__cdecl* DrawFn)(HDC, HostPicture, const void*, int32_t);
typedef HostPicture(__cdecl* BuildFn)(HGLOBAL, uint32_t);

// Goes through the same lookup a plug-in uses, so a call made through this helper also adds to the
// host's record of names asked for. The cast is unchecked: Fn has to match the served function's
// parameters and __cdecl convention, and a name the host does not serve comes back as a null
// pointer that must not be called.
template <typename Fn>
Fn Resolve(const char* name) {
  return reinterpret_cast<Fn>(HostResolve(name));
}

// Keeps the trailing separator, so a file name can be appended directly: "C:\t\host.exe" has its
// last backslash at index 4 and gives the first five characters, "C:\t\". With no separator, npos
// + 1 wraps to 0 and the result is empty.
std::string ExeDirectory() {
  char path[MAX_PATH];
  DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string full(path, length);
  return full.substr(0, full.find_last_of("\\/") + 1);
}

// The host's records and counters are shared by the whole process, so they are reset on both sides
// of a test. The exact counts expected below depend on starting from zero, and the reset
// afterwards leaves nothing behind for tests that do not use this fixture.
class HostTest : public ::testing::Test {
 protected:
  void SetUp() override { HostReset(); }
  void TearDown() override { HostReset(); }
};

TEST_F(HostTest, ServesTheSevenCallsByNameAndRecordsEveryQuestion) {
  const char* const kServed[] = {"RegisterPluginVersion",    "PluginRegisterClassExtension",
                                 "PluginRegisterMethod",     "lockPictureDescription",
                                 "unlockPictureDescription", "drawPicturePrimitive",
                                 "REALBuildPictureFromDIB"};
  for (const char* name : kServed) EXPECT_NE(HostResolve(name), nullptr) << name;
  EXPECT_EQ(HostResolve("lockpicturedescription"), nullptr) << "names are case-sensitive";
  EXPECT_EQ(HostResolve("REALGetPictureGraphics"), nullptr) << "not served";
  EXPECT_EQ(HostResolve(""), nullptr);
  EXPECT_EQ(HostResolve(nullptr), nullptr);
  // Seven served names plus the three refused ones, the empty string included. They are kept in
  // the order asked, so indexes 0 to 6 are the served names, 7 is the lower-case spelling and 8
  // the unserved call.
  EXPECT_EQ(HostAskedNames().size(), 10u) << "every named question, the null one aside";
  EXPECT_EQ(HostAskedNames()[8], "REALGetPictureGraphics");
  EXPECT_EQ(HostAskedCount("RegisterPluginVersion"), 1);

  // Withholding makes a served name look absent, but the question is still recorded: one count
  // from the loop above and one from the next line make 2.
  HostWithhold("drawPicturePrimitive", true);
  EXPECT_EQ(HostResolve("drawPicturePrimitive"), nullptr);
  EXPECT_EQ(HostAskedCount("drawPicturePrimitive"), 2);
}

TEST_F(HostTest, LockWritesOnlyWidthAtByte8AndHeightAtByte12) {
  // The sides are 258 and 772, chosen so that the four low bytes 02 01 04 03 all differ. Swapped
  // sides or swapped byte order would therefore show in the comparison.
  HostPicture picture =
      HostPictureNew(ImageOf(0x0102, 0x0304, std::vector<uint32_t>(0x0102 * 0x0304)));
  uint8_t description[24];
  // The filler reveals the extent of the write: bytes that keep 0xAA were left alone, while the
  // zeros expected at bytes 10, 11, 14 and 15 prove that each side is written as a full 32-bit
  // value.
  std::memset(description, 0xAA, sizeof description);
  Resolve<LockFn>("lockPictureDescription")(picture, description);
  const std::vector<uint8_t> expected = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA,
                                         0x02, 0x01, 0x00, 0x00, 0x04, 0x03, 0x00, 0x00,
                                         0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
  EXPECT_EQ(std::vector<uint8_t>(description, description + 24), expected);
  EXPECT_EQ(HostLocks().open, 1);
  Resolve<UnlockFn>("unlockPictureDescription")(picture);
  EXPECT_EQ(HostLocks().open, 0);
  EXPECT_EQ(HostLocks().unlocks, 1);
}

TEST_F(HostTest, CountsUnbalancedUnlocksAndReferencesToNoPicture) {
  HostPicture picture = HostPictureNew(ImageOf(1, 1, {0}));
  Resolve<UnlockFn>("unlockPictureDescription")(picture);
  EXPECT_EQ(HostLocks().badUnlocks, 1) << "an unlock with no lock open";

  uint8_t description[24];
  std::memset(description, 0xAA, sizeof description);
  // A non-null pointer that the host never handed out, so a null check alone would not catch it.
  // The same buffer serves as handle and as output, and the comparison below shows a write through
  // either.
  HostPicture stranger = reinterpret_cast<HostPicture>(description);
  Resolve<LockFn>("lockPictureDescription")(stranger, description);
  Resolve<LockFn>("lockPictureDescription")(nullptr, description);
  // One for the stranger and one for null. Neither counts as a lock, so a plug-in's lock and
  // unlock totals are not disturbed by bad handles.
  EXPECT_EQ(HostLocks().badReferences, 2);
  EXPECT_EQ(HostLocks().locks, 0);
  EXPECT_EQ(std::vector<uint8_t>(description, description + 24), std::vector<uint8_t>(24, 0xAA))
      << "nothing written for a picture the host does not hold";
}

// A 4 x 4 32-bit DIB section filled with 0x010101, drawn into.
struct Canvas {
  HDC dc;
  HBITMAP section;
  // The bitmap the device context held at first; it has to be selected back before the section can
  // be deleted.
  HGDIOBJ replaced;
  // Points into the section's own memory, so it is valid only until the section is deleted and is
  // not freed separately.
  uint32_t* pixels;
};

Canvas CanvasCreate() {
  BITMAPINFO info;
  // Zeroing also sets biCompression to BI_RGB, the uncompressed form.
  std::memset(&info, 0, sizeof info);
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = 4;
  // A negative height makes the section top-down, so the pixel at column x, row y is pixels[y * 4
  // + x] and the expected arrays can be written in reading order.
  info.bmiHeader.biHeight = -4;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  Canvas canvas;
  void* bits = nullptr;
  canvas.section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  canvas.pixels = static_cast<uint32_t*>(bits);
  // The background is not zero, so a pixel wrongly painted black is told apart from an untouched
  // one. It must stay equal to the constant o used in the table below.
  for (int i = 0; i < 16; ++i) canvas.pixels[i] = 0x010101;
  canvas.dc = CreateCompatibleDC(nullptr);
  canvas.replaced = SelectObject(canvas.dc, canvas.section);
  return canvas;
}

// The order matters: GDI does not delete a bitmap while it is selected into a device context, so
// the first bitmap goes back before the context and then the section are released.
void CanvasDelete(const Canvas& canvas) {
  SelectObject(canvas.dc, canvas.replaced);
  DeleteDC(canvas.dc);
  DeleteObject(canvas.section);
}

struct DrawCase {
  const char* what;
  // In the order the host reads them: top, left, bottom, right. Bottom and right are exclusive, so
  // 1, 1, 3, 3 covers two rows and two columns.
  int16_t top, left, bottom, right;
  uint32_t expected[16];  // the canvas afterwards, top row first
};

const uint32_t A = 0x112233, B = 0x445566, C = 0x778899, D = 0xAABBCC, o = 0x010101;
// Each case draws the 2 x 2 picture A B over C D. Starting at row 1, column 1, A lands at index 1
// * 4 + 1 = 5 and D at 2 * 4 + 2 = 10. Scaling to 4 x 4 turns each source pixel into a 2 x 2
// square. A reversed rectangle must leave the canvas as it was, not draw a mirrored picture.
const DrawCase kDraws[] = {
    {"at its own size, one pixel in", 1, 1, 3, 3, {o, o, o, o, o, A, B, o, o, C, D, o, o, o, o, o}},
    {"at the origin", 0, 0, 2, 2, {A, B, o, o, C, D, o, o, o, o, o, o, o, o, o, o}},
    {"scaled to twice its size", 0, 0, 4, 4, {A, A, B, B, A, A, B, B, C, C, D, D, C, C, D, D}},
    {"an empty rectangle draws nothing",
     2,
     2,
     2,
     4,
     {o, o, o, o, o, o, o, o, o, o, o, o, o, o, o, o}},
    {"a reversed rectangle draws nothing",
     3,
     3,
     1,
     1,
     {o, o, o, o, o, o, o, o, o, o, o, o, o, o, o, o}},
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the same
// namespace as the type. Without it a failing case would be shown as raw bytes.
void PrintTo(const DrawCase& c, std::ostream* out) { *out << c.what; }

class HostDraws : public HostTest, public ::testing::WithParamInterface<DrawCase> {};

TEST_P(HostDraws, IntoTheRectangleOfTheSelectedBitmap) {
  const DrawCase& c = GetParam();
  HostPicture picture = HostPictureNew(ImageOf(2, 2, {A, B, C, D}));
  Canvas canvas = CanvasCreate();
  int16_t rect[4] = {c.top, c.left, c.bottom, c.right};
  Resolve<DrawFn>("drawPicturePrimitive")(canvas.dc, picture, rect, 0);
  // GDI may batch drawing calls. The section's memory is read directly below, so pending drawing
  // has to be finished first.
  GdiFlush();
  EXPECT_EQ(std::vector<uint32_t>(canvas.pixels, canvas.pixels + 16),
            std::vector<uint32_t>(c.expected, c.expected + 16))
      << c.what;
  // The call is counted even for the empty and reversed rectangles, where nothing reaches the
  // canvas.
  EXPECT_EQ(HostCalls().draws, 1);
  CanvasDelete(canvas);
}

INSTANTIATE_TEST_SUITE_P(Cases, HostDraws, ::testing::ValuesIn(kDraws));

// A 24-bit block of 2 x 2 pixels (top row A B), bottom-up unless told.
HGLOBAL Block24(int32_t height) {
  // A 40-byte header followed by two rows. Two pixels of 3 bytes make 6, padded to the next
  // multiple of 4, so a row takes 8 bytes and both take 16.
  HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 40 + 16);
  uint8_t* start = static_cast<uint8_t*>(GlobalLock(dib));
  BITMAPINFOHEADER header = {};
  header.biSize = 40;
  header.biWidth = 2;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = 24;
  std::memcpy(start, &header, sizeof header);
  // Pixels are stored blue, green, red: 0x99 0x88 0x77 is C, 0x778899. Bottom-up storage begins
  // with the lower row C D, top-down with A B, and the sign of the height selects which one is
  // copied. Both blocks therefore describe the same picture.
  const uint8_t bottomUp[16] = {0x99, 0x88, 0x77, 0xCC, 0xBB, 0xAA, 0, 0,
                                0x33, 0x22, 0x11, 0x66, 0x55, 0x44, 0, 0};
  const uint8_t topDown[16] = {0x33, 0x22, 0x11, 0x66, 0x55, 0x44, 0, 0,
                               0x99, 0x88, 0x77, 0xCC, 0xBB, 0xAA, 0, 0};
  std::memcpy(start + 40, height < 0 ? topDown : bottomUp, 16);
  GlobalUnlock(dib);
  return dib;
}

TEST_F(HostTest, BuildsPicturesFromBlocksAndFreesEachBlock) {
  for (int32_t height : {2, -2}) {
    // Read before the block is allocated, so an equal count afterwards means the block has gone
    // again.
    MemCheck before = MemCheckRead();
    HGLOBAL dib = Block24(height);
    HostPicture picture = Resolve<BuildFn>("REALBuildPictureFromDIB")(dib, 1);
    ASSERT_NE(picture, nullptr) << height;
    const PixelImage* image = HostPictureImage(picture);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 2);
    EXPECT_EQ(image->height, 2);
    // Both storage orders must end as the same top-row-first pixels; a host that ignored the sign
    // of the height would give C D A B for one of them.
    EXPECT_EQ(image->pixels, (std::vector<uint32_t>{A, B, C, D})) << height;
    EXPECT_EQ(MemCheckRead().liveBlocks, before.liveBlocks) << "the host freed the block";
    EXPECT_EQ(MemCheckRead().badHandles, before.badHandles);
  }
  // Building does not replace earlier pictures: the host still holds one from each pass of the
  // loop.
  EXPECT_EQ(HostPictureCount(), 2u);
}

struct BadBlockCase {
  const char* what;
  // Changes the header of an otherwise valid 2 x 2 block, so one field at a time is wrong. The
  // lambdas in the table capture nothing, which lets them convert to this plain function pointer.
  void (*damage)(BITMAPINFOHEADER* header);
  const char* line;  // what could not be made, and why
};

const char kNotABlock[] =
    "could not make a result picture: the block handed over is not a packed 24-bit picture";

// The block holds 56 bytes. A height of 3 would need 40 + 3 * 8 = 64, and 200 colour entries of 4
// bytes would need 800 before the pixels. The extreme sides test the size arithmetic: 0x7FFFFFFF *
// 3 does not fit in 32 bits, and INT32_MIN has no positive 32-bit counterpart. A zero side gets
// its own message naming the size; the other cases share one.
const BadBlockCase kBadBlocks[] = {
    {"8-bit", [](BITMAPINFOHEADER* h) { h->biBitCount = 8; }, kNotABlock},
    {"core header size", [](BITMAPINFOHEADER* h) { h->biSize = 12; }, kNotABlock},
    {"zero width", [](BITMAPINFOHEADER* h) { h->biWidth = 0; },
     "could not make a 0 x 2 result picture: a picture has at least 1 pixel a side"},
    {"zero height", [](BITMAPINFOHEADER* h) { h->biHeight = 0; },
     "could not make a 2 x 0 result picture: a picture has at least 1 pixel a side"},
    {"negative width", [](BITMAPINFOHEADER* h) { h->biWidth = -2; }, kNotABlock},
    {"rows beyond the block", [](BITMAPINFOHEADER* h) { h->biHeight = 3; }, kNotABlock},
    {"wider than the block", [](BITMAPINFOHEADER* h) { h->biWidth = 0x7FFFFFFF; }, kNotABlock},
    {"higher than the block", [](BITMAPINFOHEADER* h) { h->biHeight = INT32_MIN; }, kNotABlock},
    {"colour table beyond the block", [](BITMAPINFOHEADER* h) { h->biClrUsed = 200; }, kNotABlock},
    {"compressed", [](BITMAPINFOHEADER* h) { h->biCompression = 1; }, kNotABlock},
};

void PrintTo(const BadBlockCase& c, std::ostream* out) { *out << c.what; }

class HostRejectsBlocks : public HostTest, public ::testing::WithParamInterface<BadBlockCase> {};

TEST_P(HostRejectsBlocks, GivingNilAndStillFreeingThem) {
  const BadBlockCase& c = GetParam();
  MemCheck before = MemCheckRead();
  HGLOBAL dib = Block24(2);
  c.damage(static_cast<BITMAPINFOHEADER*>(GlobalLock(dib)));
  GlobalUnlock(dib);
  EXPECT_EQ(Resolve<BuildFn>("REALBuildPictureFromDIB")(dib, 1), nullptr) << c.what;
  // Damaged headers count as rejected blocks, zero sides included, unlike the pictures further
  // down that are sound but cannot be held.
  EXPECT_EQ(HostCalls().blocksRejected, 1);
  EXPECT_EQ(HostUnmadePictures(), std::vector<std::string>{c.line});
  EXPECT_EQ(MemCheckRead().liveBlocks, before.liveBlocks) << c.what << ": taken and freed";
  EXPECT_EQ(HostPictureCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, HostRejectsBlocks, ::testing::ValuesIn(kBadBlocks));

// A zeroed 24-bit block of any size (bottom-up for a positive height).
HGLOBAL BlockOfSize(int32_t width, int32_t height) {
  // Widened to 64 bits before the sign is changed, so that negating cannot overflow even for the
  // lowest int32_t. A height of -32768 gives 32768 rows.
  uint64_t rows = uint64_t(height < 0 ? -int64_t{height} : height);
  HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT,
                            SIZE_T(40 + HostRowBytes24(uint32_t(width)) * rows));
  BITMAPINFOHEADER header = {};
  header.biSize = 40;
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = 24;
  std::memcpy(GlobalLock(dib), &header, sizeof header);
  GlobalUnlock(dib);
  return dib;
}

// A block whose picture the host cannot hold: nil, as REALbasic gives
// where it builds no picture, the block still freed, and one line saying
// what could not be made.  Sides of 32767 are held.
struct UnheldBlockCase {
  const char* what;
  int32_t width, height;
  // Passed to HostMemoryFailAt just before the build call; 1 makes the allocation for the pixels
  // fail.
  long failAllocation;  // 0: none fails
  const char* line;     // none: a picture is built
};

// The limit is tested from both sides: 32767 is built and 32768 is refused, for width and for
// height. A top-down height of -32768 is reported as 32768, so the message gives the number of
// rows and not the signed field.
const UnheldBlockCase kUnheldBlocks[] = {
    {"no memory for the pixels", 3, 2, 1, "could not make a 3 x 2 result picture: out of memory"},
    {"wider than the host holds", 32768, 1, 0,
     "could not make a 32768 x 1 result picture: pthost holds at most 32767 pixels a side"},
    {"higher than the host holds", 1, 32768, 0,
     "could not make a 1 x 32768 result picture: pthost holds at most 32767 pixels a side"},
    {"higher, top-down", 1, -32768, 0,
     "could not make a 1 x 32768 result picture: pthost holds at most 32767 pixels a side"},
    {"as wide as the host holds", 32767, 1, 0, nullptr},
    {"as high as the host holds, top-down", 1, -32767, 0, nullptr},
};

void PrintTo(const UnheldBlockCase& c, std::ostream* out) { *out << c.what; }

class HostUnheldBlocks : public HostTest, public ::testing::WithParamInterface<UnheldBlockCase> {};

TEST_P(HostUnheldBlocks, GiveNilAndOneLine) {
  const UnheldBlockCase& c = GetParam();
  MemCheck before = MemCheckRead();
  // The failure count is compared as a difference, so failures from earlier tests do not matter.
  long failuresBefore = HostMemoryFailures();
  HGLOBAL dib = BlockOfSize(c.width, c.height);
  ASSERT_NE(dib, nullptr);
  // Armed only after the block exists, so that the failure falls in the host's build and not in
  // the preparation. It is disarmed straight after the call, before the checks do work of their
  // own.
  HostMemoryFailAt(c.failAllocation);
  HostPicture picture = Resolve<BuildFn>("REALBuildPictureFromDIB")(dib, 1);
  HostMemoryFailAt(0);
  EXPECT_EQ(MemCheckRead().liveBlocks, before.liveBlocks) << "taken and freed";
  EXPECT_EQ(HostCalls().blocksRejected, 0) << "a 24-bit picture, only too large";
  if (!c.line) {
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(HostPictureImage(picture)->pixels.size(),
              size_t(c.width) * size_t(c.height < 0 ? -c.height : c.height));
    EXPECT_TRUE(HostUnmadePictures().empty());
    return;
  }
  EXPECT_EQ(picture, nullptr);
  EXPECT_EQ(HostPictureCount(), 0u);
  EXPECT_EQ(HostUnmadePictures(), std::vector<std::string>{c.line});
  EXPECT_EQ(HostMemoryFailures() - failuresBefore, c.failAllocation ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, HostUnheldBlocks, ::testing::ValuesIn(kUnheldBlocks));

TEST_F(HostTest, RefusingToBuildStillTakesTheBlock) {
  HostRefuseBuild(true);
  MemCheck before = MemCheckRead();
  // The block is made inside the call and no handle is kept, so only the live-block count can show
  // that the host freed it although it refused to build.
  EXPECT_EQ(Resolve<BuildFn>("REALBuildPictureFromDIB")(Block24(2), 1), nullptr);
  EXPECT_EQ(MemCheckRead().liveBlocks, before.liveBlocks);
  // Ten bytes cannot hold the 40-byte header. The host still owns the block once it is handed
  // over, and has to free it.
  EXPECT_EQ(Resolve<BuildFn>("REALBuildPictureFromDIB")(GlobalAlloc(GMEM_MOVEABLE, 10), 1), nullptr)
      << "a block too small for a header";
  EXPECT_EQ(MemCheckRead().liveBlocks, before.liveBlocks);
  EXPECT_EQ(Resolve<BuildFn>("REALBuildPictureFromDIB")(nullptr, 1), nullptr);
}

// ---- Plug-in DLLs ------------------------------------------------------------

TEST_F(HostTest, LoadsAPluginAndReadsItsRegistrationRecords) {
  HostPlugin plugin;
  std::string error;
  ASSERT_TRUE(HostPluginLoad(ExeDirectory() + "probe_plugin.dll", &plugin, &error)) << error;
  const std::vector<std::string> asked = {"RegisterPluginVersion", "PluginRegisterClassExtension",
                                          "PluginRegisterMethod"};
  // Whole lists are compared, so one extra question or a changed order fails the test as well as a
  // missing one.
  EXPECT_EQ(HostAskedNames(), asked);
  EXPECT_EQ(HostCallLog(), asked) << "each called once, in the order asked";
  const HostRegistry& registry = HostRegistered();
  EXPECT_EQ(registry.pluginVersions, std::vector<int32_t>{5});
  ASSERT_EQ(registry.classExtensions.size(), 1u);
  ASSERT_EQ(registry.methods.size(), 1u);

  HostClassInfo info = HostDecodeClassExtension(registry.classExtensions[0]);
  EXPECT_EQ(info.version, 5u);
  EXPECT_STREQ(info.className, "Picture");
  // Words are numbered from 1 here while the array starts at 0, so words 3 to 9 are words[2] to
  // words[8].
  for (int word = 3; word <= 9; ++word) EXPECT_EQ(info.words[word - 1], 0u) << "word " << word;
  ASSERT_EQ(info.methods.size(), 2u);
  EXPECT_STREQ(info.methods[0].declaration, "probe_Same as Picture");
  EXPECT_STREQ(info.methods[1].declaration, "probe_Nil as Picture");
  EXPECT_EQ(info.methods[0].second, 0u);

  // The records' functions are the plug-in's own, callable as declared.
  HostPicture picture = HostPictureNew(ImageOf(1, 1, {A}));
  typedef HostPicture(__cdecl * PictureMethodFn)(HostPicture);
  // These calls run code inside the DLL, so they must come before the unload below. The first
  // method hands back its argument and the second gives null, which shows that each declaration is
  // paired with its own function.
  EXPECT_EQ(reinterpret_cast<PictureMethodFn>(info.methods[0].function)(picture), picture);
  EXPECT_EQ(reinterpret_cast<PictureMethodFn>(info.methods[1].function)(picture), nullptr);
  HostMethodInfo global = HostDecodeMethod(registry.methods[0]);
  EXPECT_STREQ(global.declaration, "probe_Answer as Integer");
  typedef int32_t(__cdecl * IntegerMethodFn)();
  EXPECT_EQ(reinterpret_cast<IntegerMethodFn>(global.function)(), 42);

  // After this the function pointers in info and global no longer lead to loaded code and must not
  // be called.
  HostPluginUnload(&plugin);
  EXPECT_EQ(plugin.module, nullptr);
  EXPECT_TRUE(HostRegistered().classExtensions.empty())
      << "records pointing into the DLL are dropped";
}

TEST_F(HostTest, RefusesWhatIsNoPlugin) {
  // The two cases stop at different stages: the first file cannot be loaded at all, while
  // kernel32.dll loads and is turned down for lacking the export.
  const struct {
    const char* what;
    std::string path;
    std::string message;
  } kCases[] = {
      {"no such file", ExeDirectory() + "no_such_plugin.dll", "cannot load the DLL"},
      {"a DLL without the export", "kernel32.dll",
       "kernel32.dll: the DLL has no REALPluginMain export"},
  };
  for (const auto& c : kCases) {
    HostPlugin plugin;
    std::string error;
    EXPECT_FALSE(HostPluginLoad(c.path, &plugin, &error)) << c.what;
    // Only part of the message is looked for, since the first case gives just the fixed words and
    // not the text around them.
    EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    EXPECT_EQ(plugin.module, nullptr);
    EXPECT_TRUE(HostRegistered().classExtensions.empty());
  }
}

// ---- Arguments from the command line ------------------------------------------

struct ArgumentCase {
  HostType type;
  const char* text;
  bool accepted;
  uint32_t word;  // the first word when accepted
};

// Negative Integers are held as two's complement, so -10 becomes 0xFFFFFFF6. "08" would be invalid
// as octal and so shows that a leading zero has no effect. 2147483647 and -2147483648 are the ends
// of the 32-bit range, and 2147483648 is one past it. The double 0.1 is 0x3FB999999999999A, whose
// low half is the word expected.
const ArgumentCase kArguments[] = {
    // A Color: &c with exactly six digits, &h or 0x with one to eight.
    {HostType::kColor, "&c3366CC", true, 0x3366CC},
    {HostType::kColor, "&C3366cc", true, 0x3366CC},
    {HostType::kColor, "&h3366CC", true, 0x3366CC},
    {HostType::kColor, "&H80", true, 0x80},
    {HostType::kColor, "0x3366CC", true, 0x3366CC},
    {HostType::kColor, "0X0000ff", true, 0xFF},
    {HostType::kColor, "0xFF3366CC", true, 0xFF3366CC},
    {HostType::kColor, "&c000010", true, 0x10},
    {HostType::kColor, "010", false, 0},  // neither octal 8 nor decimal 10
    {HostType::kColor, "0", false, 0},
    {HostType::kColor, "3355596", false, 0},
    {HostType::kColor, "000080", false, 0},
    {HostType::kColor, "&c3366C", false, 0},
    {HostType::kColor, "&c3366CC0", false, 0},
    {HostType::kColor, "0x1FF3366CC", false, 0},
    {HostType::kColor, "0x", false, 0},
    {HostType::kColor, "&h", false, 0},
    {HostType::kColor, "0x-1", false, 0},
    {HostType::kColor, "0x 12", false, 0},
    {HostType::kColor, "&c3366CG", false, 0},
    {HostType::kColor, "", false, 0},
    // An Integer: decimal, or hexadecimal after 0x; never octal.
    {HostType::kInteger, "010", true, 10},
    {HostType::kInteger, "-010", true, uint32_t(-10)},
    {HostType::kInteger, "0x10", true, 16},
    {HostType::kInteger, "-0x10", true, uint32_t(-16)},
    {HostType::kInteger, "2147483647", true, 0x7FFFFFFF},
    {HostType::kInteger, "-2147483648", true, 0x80000000},
    {HostType::kInteger, "2147483648", false, 0},
    {HostType::kInteger, "08", true, 8},
    {HostType::kInteger, "1.5", false, 0},
    {HostType::kInteger, "&h10", false, 0},
    // A Double: the low word first.
    {HostType::kDouble, "0.1", true, 0x9999999A},
    {HostType::kDouble, "thirty", false, 0},
};

TEST(HostArguments, ReadEachTypeFromItsWrittenForms) {
  for (const ArgumentCase& c : kArguments) {
    std::vector<uint32_t> words;
    std::string error;
    bool accepted = HostArgumentWords(c.type, c.text, &words, &error);
    EXPECT_EQ(accepted, c.accepted) << HostTypeName(c.type) << " '" << c.text << "': " << error;
    if (accepted && c.accepted) {
      // A Double fills two 32-bit words and the other types one. The size is asserted first
      // because the next line reads words[0].
      ASSERT_EQ(words.size(), c.type == HostType::kDouble ? 2u : 1u) << c.text;
      EXPECT_EQ(words[0], c.word) << HostTypeName(c.type) << " '" << c.text << "'";
    }
    if (!accepted) {
      // Refused text must leave no words behind, so a caller cannot pick up a half-read argument.
      EXPECT_TRUE(words.empty()) << c.text;
      // The wording is rebuilt from the type: "an" for Integer, "a" for the others, and a hint
      // about the accepted forms for a Color alone.
      std::string expected = "'" + std::string(c.text) + "' is not a" +
                             (c.type == HostType::kInteger ? "n " : " ") + HostTypeName(c.type);
      if (c.type == HostType::kColor) expected += " (write &cRRGGBB, &hRRGGBB or 0xRRGGBB)";
      EXPECT_EQ(error, expected);
    }
  }
}

// ---- pthost's command line ---------------------------------------------------

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

TEST(HostCommand, CopyWritesA24BitFile) {
  std::string dir = ::testing::TempDir();
  std::string good = dir + "pthost_good.bmp", out = dir + "pthost_out.bmp";
  // A 32-bit top-down 1 x 2 file: top 0x010203, bottom 0x040506.
  std::vector<uint8_t> file = {
      'B', 'M', 62, 0, 0, 0, 0,    0,    0,    0,    54,   0,    0,    0, 40, 0,
      0,   0,   1,  0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 1,    0,    32,   0, 0,  0,
      0,   0,   8,  0, 0, 0, 0,    0,    0,    0,    0,    0,    0,    0, 0,  0,
      0,   0,   0,  0, 0, 0, 0x03, 0x02, 0x01, 0,    0x06, 0x05, 0x04, 0};
  // The height bytes FE FF FF FF are -2, so the top row is stored first. The pixels start at 14 +
  // 40 = 54, and two 4-byte pixels bring the file to 62 bytes.
  WriteBytes(good, file);
  CommandResult copied = RunCommand({"copy", good, out});
  EXPECT_EQ(copied.code, 0) << copied.err;
  EXPECT_EQ(copied.out, out + ": 1 x 2 pixels, 24-bit\n");
  // The output is also 62 bytes: a row is now 3 bytes of colour and 1 of padding. The height has
  // become +2, so the bottom row 06 05 04 is stored first.
  const std::vector<uint8_t> expected = {
      'B', 'M', 62, 0, 0, 0, 0, 0,  0, 0, 54, 0, 0,    0,    40,   0, 0,    0,    1,    0, 0,
      0,   2,   0,  0, 0, 1, 0, 24, 0, 0, 0,  0, 0,    8,    0,    0, 0,    0,    0,    0, 0,
      0,   0,   0,  0, 0, 0, 0, 0,  0, 0, 0,  0, 0x06, 0x05, 0x04, 0, 0x03, 0x02, 0x01, 0};
  EXPECT_EQ(ReadBytes(out), expected) << "bottom-up 24-bit rows";

  CommandResult missing = RunCommand({"copy", dir + "pthost_missing.bmp", out});
  // Exit code 1 stands for a command that was understood but failed; wrong usage gives 2, as the
  // last test expects.
  EXPECT_EQ(missing.code, 1);
  EXPECT_EQ(missing.err, "pthost: " + dir + "pthost_missing.bmp: not found\n");
  std::remove(good.c_str());
  std::remove(out.c_str());
}

TEST(HostCommand, InfoListsWhatThePluginRegistered) {
  std::string path = ExeDirectory() + "probe_plugin.dll";
  CommandResult info = RunCommand({"info", path});
  EXPECT_EQ(info.code, 0) << info.err;
  // The whole output is compared, so wording, indentation and the order of the methods are all
  // fixed by this test. A missing version resource is reported in the listing and does not make
  // the command fail.
  EXPECT_EQ(info.out, "plug-in " + path +
                          "\n"
                          "version resource: none (" +
                          path +
                          ": no version resource)\n"
                          "asked for: RegisterPluginVersion PluginRegisterClassExtension "
                          "PluginRegisterMethod\n"
                          "plug-in version 5\n"
                          "class extension of Picture, 2 methods:\n"
                          "    probe_Same as Picture\n"
                          "    probe_Nil as Picture\n"
                          "global methods:\n"
                          "    probe_Answer as Integer\n");
  CommandResult refused = RunCommand({"info", "kernel32.dll"});
  EXPECT_EQ(refused.code, 1);
  EXPECT_EQ(refused.err, "pthost: kernel32.dll: the DLL has no REALPluginMain export\n");
}

TEST(HostCommand, AnythingElseGetsTheUsage) {
  // Missing arguments, surplus arguments and an unknown command. The files named need not exist:
  // the arguments are turned down with code 2, where a file that cannot be opened would give 1.
  const std::vector<std::vector<std::string>> kWrong = {{},
                                                        {"info"},
                                                        {"copy", "a.png"},
                                                        {"copy", "a", "b", "c"},
                                                        {"rotate", "x"},
                                                        {"run", "p.dll", "in.png"},
                                                        {"demo", "p.dll"},
                                                        {"demo", "a", "b", "c", "d"}};
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
  // It keeps the comparison below from passing with an empty usage text.
  ASSERT_EQ(std::string(kHostUsage).rfind("usage: pthost ", 0), 0u) << "a usage text";
  for (const auto& args : kWrong) {
    // Adds the argument list to a failure message, since the checks in the loop share the same
    // lines for each case.
    SCOPED_TRACE(testing::PrintToString(args));
    CommandResult result = RunCommand(args);
    EXPECT_EQ(result.code, 2);
    EXPECT_EQ(result.err, kHostUsage);
    EXPECT_EQ(result.out, "");
  }
}

}  // namespace
