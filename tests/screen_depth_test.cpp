// The real DLL on real low-colour X screens (Wine's X11 driver under Xvfb;
// the test command runs Screen16.* on a 16-bit screen and Screen8.* on an
// 8-bit one, and each suite first checks that its screen has that depth).
//
// On a 16-bit screen a method works on the picture as the screen holds it
// (5 or 6 bits a channel): the lossless methods give exactly that picture
// mirrored or turned, and the rotation the pixel core's rotation of it.  On
// a screen of 256 colours the drawing comes back as an 8-bit block, which
// no transform takes: every picture method gives nil with -108 and leaves
// nothing behind.
#include <gtest/gtest.h>
#include <windows.h>

#include <set>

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

size_t DistinctValues(const Picture24& picture, int shift) {
  std::set<uint32_t> values;
  for (uint32_t pixel : picture.pixels) values.insert((pixel >> shift) & 0xFF);
  return values.size();
}

// One test a depth, over every method: the plug-in is loaded once, so the
// counting hooks stay in its import table for every call.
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
  // 5 bits of red and blue, 6 of green: what a 16-bit screen keeps.
  ASSERT_NE(held.pixels, picture.pixels) << "the screen kept every bit";
  EXPECT_LE(DistinctValues(held, 16), 32u);
  EXPECT_LE(DistinctValues(held, 8), 64u);
  EXPECT_LE(DistinctValues(held, 0), 32u);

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
// a row of the 8-bit copy takes 4 bytes as a 24-bit row does, so only the
// copy's depth, never its size, tells it from a working block.
struct Screen8Picture {
  const char* what;
  int32_t width, height;
};
const Screen8Picture kScreen8Pictures[] = {
    {"19 x 13", 19, 13},
    {"1 x 2: rows of 4 bytes at 8 bits as at 24", 1, 2},
};

TEST_F(Screen8, EveryPictureMethodGivesNilMinus108AndLeavesNothingBehind) {
  GdiCheckInstall(plugin_.module);
  for (const Screen8Picture& p : kScreen8Pictures) {
    SCOPED_TRACE(p.what);
    Picture24 picture = RandomPicture(p.width, p.height, 801);
    HostPicture self = HostPictureNew(ImageOf(picture));
    for (const MethodRow& row : kPictureMethods) {
      for (const ArgCase& c : row.cases) {
        SCOPED_TRACE(CaseName(row, c));
        const Outcome expected = row.expect(&picture, c.args);
        // Only a case refused for its arguments is decided before the
        // picture is read.
        const bool refusedFirst = expected.nil && expected.error == method_list::kBadArgument;
        MemCheck memBefore = MemCheckRead();
        GdiCheck gdiBefore = GdiCheckRead();
        ExpectOutcome(CallCase(row, c, self),
                      refusedFirst ? expected : Nil(method_list::kNoMemory));
        if (!refusedFirst) {
          EXPECT_GT(GdiCheckRead().calls[kGdiGetDIBits], gdiBefore.calls[kGdiGetDIBits])
              << "the picture was read from the screen before the method gave up";
        }
        ExpectNothingLeftBehind(memBefore, gdiBefore);
        EXPECT_EQ(HostLocks().open, 0);
        EXPECT_EQ(HostPictureImage(self)->pixels, picture.pixels) << "the caller's picture";
      }
    }
    HostPictureFree(self);
  }
}

}  // namespace
