/*
 * Passes the tests' calls to the substitute's own counters and fault switch.
 */
#include "memcheck.h"

#include "memory_testing.h"

MemCheck MemCheckRead() {
  PlatformMemStats stats = PlatformMemGetStats();
  return MemCheck{stats.liveBlocks, stats.liveLocks, stats.badHandles, stats.lockedFrees};
}

static long gFailedBefore = 0;

void MemCheckFailAt(long n, bool persistent) {
  // The substitute's total so far becomes the baseline that MemCheckFailedCalls subtracts.
  gFailedBefore = PlatformMemGetStats().failedCalls;
  PlatformMemFailAt(n, persistent);
}

long MemCheckFailedCalls() { return PlatformMemGetStats().failedCalls - gFailedBefore; }
