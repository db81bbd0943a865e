// The real DLL on real low-colour X screens (Wine's X11 driver under Xvfb;
// the test command runs Screen16.* on a 16-bit screen and Screen8.* on an
// 8-bit one, and each suite first checks that its screen has that depth).
//
// On a 16-bit screen a method works on the picture as the screen holds it:
// the lossless methods give exactly that picture mirrored or turned, and
// the rotation the pixel core's rotation of it; a ramp of each channel
// keeps 32 levels of each, green too.  On a screen of 256 colours the host
// draws on a 24-bit surface instead of one of the screen's format, so every
// method gives the pixel core's result for the picture as the host draws it
// into 24 bits, and every failure on that way gives nil with -108 and
// leaves nothing behind.
#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <string>

#include "gdicheck.h"
#include "leak_checks.h"
#include "memcheck.h"
#include "method_list.h"
#include "orthogonal.h"
#include "pixel_core.h"
#include "plugin_fixture.h"
#include "rotate.h"

namespace {

int ScreenBits() {
  HDC screen = GetDC(nullptr);
  int bits = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
  ReleaseDC(nullptr, screen);
  return bits;
}

// The picture as the screen holds it: put into a bitmap of the screen's
// format and read back as 24 bits, by GDI's own conversions.
Picture24 AsTheScreenHoldsIt(const Picture24& picture) {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = picture.width;
  info.bmiHeader.biHeight = -picture.height;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  std::vector<uint32_t> rows(picture.pixels);  // 0x00RRGGBB is BGRA in memory
  HDC screen = GetDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, picture.width, picture.height);
  SetDIBits(screen, bitmap, 0, UINT(picture.height), rows.data(), &info, DIB_RGB_COLORS);
  std::fill(rows.begin(), rows.end(), 0);
  GetDIBits(screen, bitmap, 0, UINT(picture.height), rows.data(), &info, DIB_RGB_COLORS);
  DeleteObject(bitmap);
  ReleaseDC(nullptr, screen);
  Picture24 held = picture;
  for (size_t i = 0; i < rows.size(); ++i) held.pixels[i] = rows[i] & 0xFFFFFF;
  return held;
}

// The picture as the host draws it into 24 bits: the host's own drawing
// call into a memory context holding a 24-bit DIB section, read back.
Picture24 AsTheHostDrawsItInto24Bits(HostPicture picture, int32_t width, int32_t height) {
  typedef void(__cdecl * DrawFn)(HDC, HostPicture, const void*, int32_t);
  DrawFn draw = reinterpret_cast<DrawFn>(HostResolve("drawPicturePrimitive"));
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC memory = CreateCompatibleDC(nullptr);
  HGDIOBJ replaced = SelectObject(memory, section);
  const int16_t rect[4] = {0, 0, int16_t(height), int16_t(width)};  // top, left, bottom, right
  draw(memory, picture, rect, 0);
  GdiFlush();
  Picture24 drawn;
  drawn.width = width;
  drawn.height = height;
  const uint32_t stride = (3 * uint32_t(width) + 3) & ~3u;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = static_cast<const uint8_t*>(bits) + y * stride;
    for (int32_t x = 0; x < width; ++x) {
      const uint8_t* bgr = row + 3 * x;
      drawn.pixels.push_back(uint32_t(bgr[2]) << 16 | uint32_t(bgr[1]) << 8 | bgr[0]);
    }
  }
  SelectObject(memory, replaced);
  DeleteDC(memory);
  DeleteObject(section);
  return drawn;
}

// Each suite first checks that its screen has the depth of its name.
class Screen16 : public PluginTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    ASSERT_EQ(ScreenBits(), 16) << "run on a 16-bit X screen (Xvfb -screen 0 WxHx16)";
  }
};

// Each method's picture equals the pixel core's transform of the picture
// after GDI's round trip through a bitmap of the screen's format, with no
// error value, the caller's picture untouched, and no lock or block left.
TEST_F(Screen16, EachMethodEqualsThePixelCoreOnAScreenBitmapRoundTripAndLeavesNoBlockOrLock) {
  Picture24 picture = RandomPicture(19, 13, 1613);
  Picture24 held = AsTheScreenHoldsIt(picture);
  ASSERT_NE(held.pixels, picture.pixels) << "the screen kept every bit";

  for (const MethodRow& row : kPictureMethods) {
    for (const ArgCase& c : row.cases) {
      SCOPED_TRACE(CaseName(row, c));
      HostPicture self = HostPictureNew(ImageOf(picture));
      MemCheck before = MemCheckRead();
      ExpectOutcome(CallCase(row, c, self), row.expect(&held, c.args));
      EXPECT_EQ(HostPictureImage(self)->pixels, picture.pixels) << "the caller's picture";
      EXPECT_EQ(HostLocks().open, 0);
      EXPECT_EQ(MemCheckRead().liveBlocks, before.liveBlocks);
      HostPictureFree(self);
    }
  }
}

// A ramp 0..255 of each channel alone, one row a channel, mirrored: the
// levels of each channel that come back.  Wine's bitmaps of a 16-bit X
// screen keep 5 bits of each channel, green too, also on an X screen of
// masks 0xf800, 0x7e0, 0x1f (5-6-5).
TEST_F(Screen16, ARampOfEachChannelComesBackIn32Levels) {
  Picture24 ramp;
  ramp.width = 256;
  ramp.height = 3;
  for (int shift : {16, 8, 0}) {
    for (uint32_t level = 0; level < 256; ++level) ramp.pixels.push_back(level << shift);
  }
  HostPicture self = HostPictureNew(ImageOf(ramp));
  HostPicture result = CallPicture("vor_FlipH", self);
  ASSERT_NE(result, nullptr);
  Picture24 got = PictureOf(*HostPictureImage(result));
  const struct {
    const char* channel;
    int row, shift;
  } kChannels[] = {{"red", 0, 16}, {"green", 1, 8}, {"blue", 2, 0}};
  for (const auto& c : kChannels) {
    std::set<uint32_t> levels;
    for (int x = 0; x < 256; ++x) levels.insert(got.pixels[c.row * 256 + x] >> c.shift & 0xFF);
    EXPECT_EQ(levels.size(), 32u) << c.channel;
  }
  HostPictureFree(result);
  HostPictureFree(self);
}

class Screen8 : public PluginTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    HDC screen = GetDC(nullptr);
    int palette = GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE;
    ReleaseDC(nullptr, screen);
    ASSERT_EQ(ScreenBits(), 8) << "run on an 8-bit X screen (Xvfb -screen 0 WxHx8)";
    ASSERT_NE(palette, 0) << "a screen of 256 colours has a palette";
  }
};

// The pictures each method is given on the 8-bit screen.  One pixel wide,
// a row of an 8-bit copy would take 4 bytes as a 24-bit row does, so only
// the copy's depth, never its size, would tell it from a working block.
struct Screen8Picture {
  const char* what;
  int32_t width, height;
};
const Screen8Picture kScreen8Pictures[] = {
    {"19 x 13", 19, 13},
    {"1 x 2: rows of 4 bytes at 8 bits as at 24", 1, 2},
};

// Each method's picture equals the pixel core's transform of the host's
// drawing in 24 bits, not of the picture as the screen holds it: drawn
// once, on a 24-bit DIB section and not on a bitmap of the screen's
// format, with no error value, and nothing left behind.
TEST_F(Screen8, EachMethodEqualsThePixelCoreOfThePictureDrawnIn24BitsAndLeavesNothingBehind) {
  GdiCheckInstall(plugin_.module);
  for (const Screen8Picture& p : kScreen8Pictures) {
    SCOPED_TRACE(p.what);
    Picture24 picture = RandomPicture(p.width, p.height, 801);
    HostPicture self = HostPictureNew(ImageOf(picture));
    Picture24 drawn = AsTheHostDrawsItInto24Bits(self, p.width, p.height);
    ASSERT_NE(AsTheScreenHoldsIt(drawn).pixels, drawn.pixels) << "the screen kept every colour";
    for (const MethodRow& row : kPictureMethods) {
      for (const ArgCase& c : row.cases) {
        SCOPED_TRACE(CaseName(row, c));
        const Outcome expected = row.expect(&drawn, c.args);
        const bool refusedFirst = expected.refusedFirst;
        MemCheck memBefore = MemCheckRead();
        GdiCheck gdiBefore = GdiCheckRead();
        long drawsBefore = HostCalls().draws;
        ExpectOutcome(CallCase(row, c, self), expected);
        GdiCheck gdiAfter = GdiCheckRead();
        if (!refusedFirst) {
          EXPECT_EQ(HostCalls().draws - drawsBefore, 1) << "the host draws once";
          EXPECT_EQ(gdiAfter.calls[kGdiCreateDIBSection] - gdiBefore.calls[kGdiCreateDIBSection],
                    1);
          EXPECT_EQ(gdiAfter.calls[kGdiCreateDIBitmap] - gdiBefore.calls[kGdiCreateDIBitmap], 0)
              << "no surface of the screen's format";
        }
        ExpectNothingLeftBehind(memBefore, gdiBefore);
        EXPECT_EQ(HostLocks().open, 0);
        EXPECT_EQ(HostPictureImage(self)->pixels, picture.pixels) << "the caller's picture";
      }
    }
    HostPictureFree(self);
  }
}

// The calls that acquire something on the 8-bit way, each failed in turn
// (call 1, 2, ... until one is never reached), once and from then on, in
// every method.  GetDeviceCaps failing reads as no bits, which takes the
// same way.
const Fault kScreen8Faults[] = {
    MemoryFault("GlobalAlloc", kMemGlobalAlloc),
    MemoryFault("GlobalReAlloc", kMemGlobalReAlloc),
    GdiFault("GetDC", kGdiGetDC),
    GdiFault("GetDeviceCaps", kGdiGetDeviceCaps),
    GdiFault("CreateCompatibleDC", kGdiCreateCompatibleDC),
    GdiFault("CreateDIBSection", kGdiCreateDIBSection),
    GdiFault("CreateCompatibleBitmap", kGdiCreateCompatibleBitmap),
    GdiFault("GetObjectA", kGdiGetObjectA),
    GdiFault("GetDIBits", kGdiGetDIBits),
};

// More calls than any method makes of one function.
constexpr long kMaxTrials = 50;

TEST_F(Screen8, EachFailureGivesNilMinus108OrTheExactPictureAndLeavesNothingBehind) {
  GdiCheckInstall(plugin_.module);
  Picture24 picture = RandomPicture(5, 3, 21);
  HostPicture self = HostPictureNew(ImageOf(picture));
  Picture24 drawn = AsTheHostDrawsItInto24Bits(self, 5, 3);
  for (const MethodRow& row : kPictureMethods) {
    for (const ArgCase& c : row.cases) {
      const Outcome expected = row.expect(&drawn, c.args);
      const bool refusedFirst = expected.refusedFirst;
      for (const Fault& fault : kScreen8Faults) {
        for (bool persistent : {false, true}) {
          long injectedRuns = 0;
          long n = 1;
          for (; n < kMaxTrials; ++n) {
            SCOPED_TRACE(CaseName(row, c) + ", " + fault.name + " call " + std::to_string(n) +
                         (persistent ? " and after" : " once"));
            MemCheck memBefore = MemCheckRead();
            GdiCheck gdiBefore = GdiCheckRead();
            FaultArm(fault, n, persistent);
            HostPicture result = CallPicture(row.method, self, ArgWords(c.args));
            long injected = FaultInjected(fault);
            FaultClear();
            int32_t error = Error();
            ExpectFaultedOutcome(result, injected, error, expected);
            HostPictureFree(result);
            ExpectNothingLeftBehind(memBefore, gdiBefore);
            EXPECT_EQ(HostLocks().open, 0);
            EXPECT_EQ(HostPictureImage(self)->pixels, picture.pixels) << "the caller's picture";
            if (injected == 0) break;
            ++injectedRuns;
          }
          EXPECT_LT(n, kMaxTrials) << CaseName(row, c) << ": " << fault.name << " still failing";
          if (refusedFirst) {
            EXPECT_EQ(injectedRuns, 0) << CaseName(row, c) << " called " << fault.name;
          } else {
            EXPECT_GT(injectedRuns, 0) << fault.name << " is never called by " << CaseName(row, c);
          }
        }
      }
    }
  }
  HostPictureFree(self);
}

}  // namespace
