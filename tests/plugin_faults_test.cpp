// Fault injection through the real DLL's import table: every allocation and
// every GDI object the plug-in makes during a method call fails in turn,
// once and from then on, for every method.  Whatever fails, the method
// gives nil with -108 (or its exact result, when the failure did not
// matter), the caller's picture is unchanged, and nothing is left behind:
// no block, lock, device context, bitmap, screen context or description
// lock, and the screen's palette is back.
#include <gtest/gtest.h>

#include "gdicheck.h"
#include "leak_checks.h"
#include "memcheck.h"
#include "method_list.h"
#include "plugin_fixture.h"

namespace {

// Each row fails its own function and no other.
const Fault kFaults[] = {
    MemoryFault("GlobalAlloc", kMemGlobalAlloc),
    MemoryFault("GlobalReAlloc", kMemGlobalReAlloc),
    GdiFault("GetDC", kGdiGetDC),
    GdiFault("CreateCompatibleDC", kGdiCreateCompatibleDC),
    GdiFault("CreateCompatibleBitmap", kGdiCreateCompatibleBitmap),
    GdiFault("CreateDIBitmap", kGdiCreateDIBitmap),
    GdiFault("GetDIBits", kGdiGetDIBits),
};

// The last trial makes more calls than any method makes of one function;
// a loop that reaches it has not seen the end of the function's calls.
constexpr long kMaxTrials = 50;

// Calls of the row's function since it was armed.
long CallsReached(const Fault& fault) {
  return fault.memory ? MemCheckCalls(fault.memoryFunction)
                      : GdiCheckRead().calls[fault.gdiFunction];
}

// One row per method and failing function; every case of the method.
class Faults : public PluginTest,
               public ::testing::WithParamInterface<std::tuple<MethodRow, Fault>> {};

TEST_P(Faults, EveryFailureGivesNilMinus108AndLeavesNothingBehind) {
  const MethodRow& row = std::get<0>(GetParam());
  const Fault& fault = std::get<1>(GetParam());
  MemCheckInstall(plugin_.module);
  GdiCheckInstall(plugin_.module);
  Picture24 picture = RandomPicture(5, 3, 21);
  HostPicture self = HostPictureNew(ImageOf(picture));

  for (const ArgCase& c : row.cases) {
    const Outcome expected = row.expect(&picture, c.args);
    const std::vector<uint32_t> arguments = ArgWords(c.args);
    // A case refused for its arguments is decided before anything is made.
    const bool refusedFirst = expected.refusedFirst;
    for (bool persistent : {false, true}) {
      long injectedRuns = 0;
      bool ranOut = false;  // a trial whose call n was never reached
      for (long n = 1; n < kMaxTrials && !ranOut; ++n) {
        SCOPED_TRACE(CaseName(row, c) + ": " + fault.name + " call " + std::to_string(n) +
                     (persistent ? " and after" : " once"));
        MemCheck memBefore = MemCheckRead();
        GdiCheck gdiBefore = GdiCheckRead();
        HostLockStats locksBefore = HostLocks();
        long callsBefore = fault.memory ? 0 : GdiCheckRead().calls[fault.gdiFunction];
        FaultArm(fault, n, persistent);
        HostPicture result = CallPicture(row.method, self, arguments);
        long injected = FaultInjected(fault);
        long reached = CallsReached(fault) - callsBefore;
        EXPECT_GE(reached, injected > 0 ? n : 0) << "a fault at call " << n << " of " << reached;
        FaultClear();
        int32_t error = Error();

        ExpectFaultedOutcome(result, injected, error, expected);
        HostPictureFree(result);
        ExpectNothingLeftBehind(memBefore, gdiBefore);
        HostLockStats locksAfter = HostLocks();
        EXPECT_EQ(locksAfter.open, 0);
        EXPECT_EQ(locksAfter.locks - locksBefore.locks, locksAfter.unlocks - locksBefore.unlocks);
        EXPECT_EQ(HostPictureImage(self)->pixels, picture.pixels) << "the caller's picture";
        if (injected == 0) {
          ranOut = true;  // call n was never reached: every call has been failed
        } else {
          ++injectedRuns;
        }
      }
      EXPECT_TRUE(ranOut) << "the loop stopped at " << kMaxTrials << " trials with " << fault.name
                          << " still failing";
      if (refusedFirst) {
        EXPECT_EQ(injectedRuns, 0)
            << CaseName(row, c) << " called " << fault.name << " before refusing its arguments";
      } else {
        EXPECT_GT(injectedRuns, 0) << fault.name << " is never called by " << CaseName(row, c);
      }
    }
  }
}

std::string FaultRowName(const ::testing::TestParamInfo<std::tuple<MethodRow, Fault>>& info) {
  return std::string(std::get<0>(info.param).method) + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(Methods, Faults,
                         ::testing::Combine(::testing::ValuesIn(kPictureMethods),
                                            ::testing::ValuesIn(kFaults)),
                         FaultRowName);

}  // namespace
