// Fault injection through the real DLL's import table: every allocation and
// every GDI object the plug-in makes during a method call fails in turn,
// once and from then on, for every method.  Whatever fails, the method
// gives nil with -108 (or its exact result, when the failure did not
// matter), the caller's picture is unchanged, and nothing is left behind:
// no block, lock, device context, bitmap, screen context or description
// lock, and the screen's palette is back.
#include <gtest/gtest.h>

#include "gdicheck.h"
#include "memcheck.h"
#include "orthogonal.h"
#include "pixel_core.h"
#include "plugin_fixture.h"
#include "rotate.h"

namespace {

enum FaultKind { kFaultGlobalAlloc, kFaultGlobalReAlloc, kFaultGdi };

struct Fault {
  const char* name;
  FaultKind kind;
  GdiFunction gdi;
};

const Fault kFaults[] = {
    {"GlobalAlloc", kFaultGlobalAlloc, kGdiFunctionCount},
    {"GlobalReAlloc", kFaultGlobalReAlloc, kGdiFunctionCount},
    {"GetDC", kFaultGdi, kGdiGetDC},
    {"CreateCompatibleDC", kFaultGdi, kGdiCreateCompatibleDC},
    {"CreateCompatibleBitmap", kFaultGdi, kGdiCreateCompatibleBitmap},
    {"CreateDIBitmap", kFaultGdi, kGdiCreateDIBitmap},
    {"GetDIBits", kFaultGdi, kGdiGetDIBits},
};

struct MethodCase {
  const char* method;
  bool rotation;
  TransformMode mode;  // for the orthogonal methods
};

const MethodCase kMethods[] = {
    {"vor_FlipH", false, kFlipHorizontal}, {"vor_FlipV", false, kFlipVertical},
    {"vor_Rotate90", false, kRotate90},     {"vor_RotateRight", false, kRotate90},
    {"vor_Rotate180", false, kRotate180},   {"vor_Rotate270", false, kRotate270},
    {"vor_RotateLeft", false, kRotate270},  {"vor_Rotate", true, 0},
    {"vor_QTRotate", true, 0},
};

void PrintTo(const MethodCase& c, std::ostream* out) { *out << c.method; }

const std::vector<uint32_t> kRotateArguments = RotateWords(33, 3, 2.5, 1, 0, 6, 5, 0x204060);

Picture24 Expected(const MethodCase& c, const Picture24& picture) {
  return c.rotation ? PixelCoreRotate(picture, 33, 3, 2.5, 1, 0, 6, 5, 0x204060)
                    : PixelCoreOrtho(picture, c.mode);
}

void Arm(const Fault& fault, long n, bool persistent) {
  GdiCheckClearFaults();
  MemCheckFailAt(0);
  if (fault.kind == kFaultGdi) {
    GdiCheckFailAt(fault.gdi, n, persistent);
  } else {
    MemCheckFailAt(n, persistent);
  }
}

class Faults : public PluginTest, public ::testing::WithParamInterface<MethodCase> {};

TEST_P(Faults, EveryFailureGivesNilMinus108AndLeavesNothingBehind) {
  const MethodCase& c = GetParam();
  MemCheckInstall(plugin_.module);
  GdiCheckInstall(plugin_.module);
  Picture24 picture = RandomPicture(5, 3, 21);
  Picture24 expected = Expected(c, picture);
  HostPicture self = HostPictureNew(ImageOf(picture));
  std::vector<uint32_t> arguments = c.rotation ? kRotateArguments : std::vector<uint32_t>{};

  for (const Fault& fault : kFaults) {
    for (bool persistent : {false, true}) {
      long injectedRuns = 0;
      for (long n = 1; n < 50; ++n) {
        SCOPED_TRACE(std::string(fault.name) + " call " + std::to_string(n) +
                     (persistent ? " and after" : " once"));
        MemCheck memBefore = MemCheckRead();
        GdiCheck gdiBefore = GdiCheckRead();
        HostLockStats locksBefore = HostLocks();
        Arm(fault, n, persistent);
        HostPicture result = CallPicture(c.method, self, arguments);
        long injected = fault.kind == kFaultGdi ? GdiCheckFailedCalls() : MemCheckFailedCalls();
        GdiCheckClearFaults();
        MemCheckFailAt(0);
        int32_t error = Error();

        if (result) {
          EXPECT_EQ(error, 0);
          EXPECT_EQ(HostPictureImage(result)->pixels, expected.pixels)
              << "a failure that did not stop the method must not change its result";
          HostPictureFree(result);
        } else {
          EXPECT_GT(injected, 0) << "nil without a fault";
          EXPECT_EQ(error, -108);
        }
        MemCheck memAfter = MemCheckRead();
        GdiCheck gdiAfter = GdiCheckRead();
        HostLockStats locksAfter = HostLocks();
        EXPECT_EQ(memAfter.liveBlocks, memBefore.liveBlocks) << "blocks allocated = freed + taken";
        EXPECT_EQ(memAfter.liveLocks, memBefore.liveLocks);
        EXPECT_EQ(memAfter.badHandles, memBefore.badHandles);
        EXPECT_EQ(memAfter.lockedFrees, memBefore.lockedFrees);
        EXPECT_EQ(gdiAfter.memoryDCs, gdiBefore.memoryDCs);
        EXPECT_EQ(gdiAfter.screenDCs, gdiBefore.screenDCs);
        EXPECT_EQ(gdiAfter.bitmaps, gdiBefore.bitmaps);
        EXPECT_EQ(gdiAfter.palettesNotRestored, gdiBefore.palettesNotRestored);
        EXPECT_EQ(locksAfter.open, 0);
        EXPECT_EQ(locksAfter.locks - locksBefore.locks, locksAfter.unlocks - locksBefore.unlocks);
        EXPECT_EQ(HostPictureImage(self)->pixels, picture.pixels) << "the caller's picture";
        if (injected == 0) break;  // call n was never reached: every call has been failed
        ++injectedRuns;
      }
      if (fault.kind != kFaultGlobalReAlloc) {
        EXPECT_GT(injectedRuns, 0) << fault.name << " is never called by " << c.method;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Methods, Faults, ::testing::ValuesIn(kMethods));

}  // namespace
