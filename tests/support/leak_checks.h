// The balance every plug-in call must leave: what the counting wrappers saw
// before the call against what they see after it.  Windows only.
#ifndef PT_TEST_LEAK_CHECKS_H
#define PT_TEST_LEAK_CHECKS_H

#include <gtest/gtest.h>

#include "gdicheck.h"
#include "memcheck.h"

// No block, lock, memory or screen context, bitmap or foreign palette left
// behind, and no bad handle or locked block freed, since `memBefore` and
// `gdiBefore` were read.
inline void ExpectNothingLeftBehind(const MemCheck& memBefore, const GdiCheck& gdiBefore) {
  const MemCheck memAfter = MemCheckRead();
  const GdiCheck gdiAfter = GdiCheckRead();
  EXPECT_EQ(memAfter.liveBlocks, memBefore.liveBlocks) << "blocks allocated = freed + taken";
  EXPECT_EQ(memAfter.liveLocks, memBefore.liveLocks);
  EXPECT_EQ(memAfter.badHandles, memBefore.badHandles);
  EXPECT_EQ(memAfter.lockedFrees, memBefore.lockedFrees);
  EXPECT_EQ(gdiAfter.memoryDCs, gdiBefore.memoryDCs);
  EXPECT_EQ(gdiAfter.screenDCs, gdiBefore.screenDCs);
  EXPECT_EQ(gdiAfter.bitmaps, gdiBefore.bitmaps);
  EXPECT_EQ(gdiAfter.palettesNotRestored, gdiBefore.palettesNotRestored);
}

// One function the fault tests fail: a kernel memory call or a GDI call.
struct Fault {
  const char* name;
  bool memory;
  MemFunction memoryFunction;  // when `memory`
  GdiFunction gdiFunction;     // otherwise
};

inline Fault MemoryFault(const char* name, MemFunction f) {
  return {name, true, f, kGdiFunctionCount};
}
inline Fault GdiFault(const char* name, GdiFunction f) {
  return {name, false, kMemFunctionCount, f};
}

inline void PrintTo(const Fault& f, std::ostream* out) { *out << f.name; }

// Makes call n of the fault's function fail (and every later one when
// `persistent`), and no other.
inline void FaultArm(const Fault& fault, long n, bool persistent) {
  GdiCheckClearFaults();
  MemCheckFailAt(0);
  if (fault.memory) {
    MemCheckFailCallAt(fault.memoryFunction, n, persistent);
  } else {
    GdiCheckFailAt(fault.gdiFunction, n, persistent);
  }
}

// The calls that failed since the fault was armed.
inline long FaultInjected(const Fault& fault) {
  return fault.memory ? MemCheckFailedCalls() : GdiCheckFailedCalls();
}

// Every fault off.
inline void FaultClear() {
  GdiCheckClearFaults();
  MemCheckFailAt(0);
}

#endif
