// Counting and failing the kernel's movable-memory calls made by the code
// under test.  Natively this reads the substitute's own counters; under
// Windows it hooks the test program's import table, so the real kernel32
// serves every call and the hooks only count and refuse.
#ifndef PT_TEST_MEMCHECK_H
#define PT_TEST_MEMCHECK_H

struct MemCheck {
  long liveBlocks;   // allocated through the counted calls and not freed
  long liveLocks;    // locks taken and not released
  long badHandles;   // frees or locks of a handle that names no live block
  long lockedFrees;  // frees of a block still locked
};

MemCheck MemCheckRead();
// Allocation call n from now (GlobalAlloc and GlobalReAlloc) fails, and with
// `persistent` every later one; 0 turns failure off.
void MemCheckFailAt(long n, bool persistent = false);
// Failed calls injected since the last MemCheckFailAt.
long MemCheckFailedCalls();

#ifdef _WIN32
#include <windows.h>
// Counts the calls of a further module too (a plug-in DLL the test loaded),
// so that a block it allocates and the host frees balances.
void MemCheckInstall(HMODULE module);

// The allocation calls one at a time, for fault rows that must each fail
// their own function only.
enum MemFunction { kMemGlobalAlloc, kMemGlobalReAlloc, kMemFunctionCount };
// Call n from now of `function` alone fails, and with `persistent` every
// later call of it; the other allocation call is left alone.  Clears any
// fault set by MemCheckFailAt; MemCheckFailAt(0) turns this off too.
void MemCheckFailCallAt(MemFunction function, long n, bool persistent = false);
// Calls of `function` made (failed ones included) since the last
// MemCheckFailAt or MemCheckFailCallAt.
long MemCheckCalls(MemFunction function);
#endif

#endif
