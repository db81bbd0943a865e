// Test controls of the native movable-memory substitute (global_memory.cpp).
// Not part of the plug-in: only tests and benchmarks include this.
#ifndef PT_MEMORY_TESTING_H
#define PT_MEMORY_TESTING_H

struct PlatformMemStats {
  long allocations;  // successful GlobalAlloc calls
  long liveBlocks;   // blocks allocated and not yet freed
  long liveLocks;    // sum of the lock counts of the live blocks
  long badHandles;   // calls given a handle that names no live block
  long lockedFrees;  // GlobalFree of a block that was still locked
  long failedCalls;  // GlobalAlloc/GlobalReAlloc calls made to fail
};

PlatformMemStats PlatformMemGetStats();

// Counting from the next call, allocation call number n (GlobalAlloc and
// GlobalReAlloc, 1-based) fails; with `persistent` every later one fails too.
// n = 0 turns failure off.
void PlatformMemFailAt(long n, bool persistent);

// Frees nothing; resets the fault counters (badHandles, lockedFrees,
// failedCalls) and turns failure off.
void PlatformMemResetFaults();

#endif
