// Counting wrappers around kernel32's movable-memory calls, installed in the
// test program's own import table on first use.
#include "memcheck.h"

#include <windows.h>

#include <map>

#include "iat_hook.h"

namespace {

typedef HGLOBAL(WINAPI* GlobalAllocFn)(UINT, SIZE_T);
typedef HGLOBAL(WINAPI* GlobalReAllocFn)(HGLOBAL, SIZE_T, UINT);
typedef HGLOBAL(WINAPI* GlobalFreeFn)(HGLOBAL);
typedef LPVOID(WINAPI* GlobalLockFn)(HGLOBAL);
typedef BOOL(WINAPI* GlobalUnlockFn)(HGLOBAL);

// Filled by Hook from the first module and then kept; the wrappers reach the kernel through these
// pointers.
GlobalAllocFn gRealAlloc;
GlobalReAllocFn gRealReAlloc;
GlobalFreeFn gRealFree;
GlobalLockFn gRealLock;
GlobalUnlockFn gRealUnlock;

// Built on first use, so a wrapper that runs during static initialisation finds the map ready.
std::map<HGLOBAL, long>& Locks() {  // live block -> lock count
  static std::map<HGLOBAL, long> locks;
  return locks;
}
MemCheck gCounts;
// The calls a fault counts: every allocation call, or one function alone.
constexpr int kMemAnyAllocation = kMemFunctionCount;
int gFailTarget = kMemAnyAllocation;
long gFailAt = 0;
bool gFailPersistent = false;
bool gFailing = false;
long gFailed = 0;
long gCalls[kMemFunctionCount];

// Counts a call of `function` and says whether it is to fail.
bool ShouldFail(MemFunction function) {
  ++gCalls[function];
  if (gFailTarget != kMemAnyAllocation && gFailTarget != function) return false;
  // With n = 3, gFailAt goes 3, 2, 1, 0 and the third matching call fails. It then stays at 0, so
  // later calls fail only if gFailing was left set by a persistent fault.
  if (gFailing || (gFailAt > 0 && --gFailAt == 0)) {
    gFailing = gFailPersistent;
    ++gFailed;
    return true;
  }
  return false;
}

// Both kinds of fault share this one state, so arming either replaces the other. gCounts is left
// alone, because blocks may still be live and balances are compared across an arming.
void MemCheckArm(int target, long n, bool persistent) {
  gFailTarget = target;
  gFailAt = n;
  gFailPersistent = persistent;
  gFailing = false;
  gFailed = 0;
  for (long& calls : gCalls) calls = 0;
}

HGLOBAL WINAPI CountedAlloc(UINT flags, SIZE_T bytes) {
  if (ShouldFail(kMemGlobalAlloc)) return nullptr;
  HGLOBAL mem = gRealAlloc(flags, bytes);
  if (mem) {
    Locks()[mem] = 0;
    ++gCounts.liveBlocks;
  }
  return mem;
}

HGLOBAL WINAPI CountedReAlloc(HGLOBAL mem, SIZE_T bytes, UINT flags) {
  if (ShouldFail(kMemGlobalReAlloc)) return nullptr;
  HGLOBAL moved = gRealReAlloc(mem, bytes, flags);
  // One block replaces another, so liveBlocks stays and the lock count moves to the new handle.
  // After a null result the old block is still valid and its entry remains.
  if (moved && moved != mem) {
    auto it = Locks().find(mem);
    long locks = it == Locks().end() ? 0 : it->second;
    if (it != Locks().end()) Locks().erase(it);
    Locks()[moved] = locks;
  }
  return moved;
}

HGLOBAL WINAPI CountedFree(HGLOBAL mem) {
  auto it = Locks().find(mem);
  if (it == Locks().end()) {
    ++gCounts.badHandles;
  } else {
    // Freeing a block with two locks adds one to lockedFrees and takes two off liveLocks, so the
    // lost locks are not reported again as held.
    if (it->second > 0) {
      ++gCounts.lockedFrees;
      gCounts.liveLocks -= it->second;
    }
    Locks().erase(it);
    --gCounts.liveBlocks;
  }
  return gRealFree(mem);
}

LPVOID WINAPI CountedLock(HGLOBAL mem) {
  LPVOID at = gRealLock(mem);
  auto it = Locks().find(mem);
  if (it == Locks().end()) {
    ++gCounts.badHandles;
  } else if (at) {
    ++it->second;
    ++gCounts.liveLocks;
  }
  return at;
}

BOOL WINAPI CountedUnlock(HGLOBAL mem) {
  auto it = Locks().find(mem);
  if (it == Locks().end()) {
    ++gCounts.badHandles;
  } else if (it->second > 0) {
    --it->second;
    --gCounts.liveLocks;
  }
  return gRealUnlock(mem);
}

// Puts `replacement` into the module's import table and settles the real function once. When the
// table yields nothing, or the wrapper itself, the address is looked up in kernel32 by name;
// otherwise the wrapper could call itself without end.
template <typename Fn>
void Hook(HMODULE module, const char* name, Fn replacement, Fn* original) {
  void* was = IatHook(module, "KERNEL32.dll", name, reinterpret_cast<void*>(replacement));
  if (*original) return;  // the real function is known from the first module
  *original = was && was != reinterpret_cast<void*>(replacement)
                  ? reinterpret_cast<Fn>(was)
                  : reinterpret_cast<Fn>(reinterpret_cast<void*>(
                        GetProcAddress(GetModuleHandleA("kernel32.dll"), name)));
}

void InstallIn(HMODULE module) {
  Hook(module, "GlobalAlloc", &CountedAlloc, &gRealAlloc);
  Hook(module, "GlobalReAlloc", &CountedReAlloc, &gRealReAlloc);
  Hook(module, "GlobalFree", &CountedFree, &gRealFree);
  Hook(module, "GlobalLock", &CountedLock, &gRealLock);
  Hook(module, "GlobalUnlock", &CountedUnlock, &gRealUnlock);
}

void Install() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  InstallIn(GetModuleHandleA(nullptr));
}

// Hooks are in place before any test runs.
struct Installer {
  Installer() { Install(); }
} gInstaller;

}  // namespace

void MemCheckInstall(HMODULE module) {
  // The test program is hooked first, so the real functions are already known when the further
  // module's table is changed.
  Install();
  InstallIn(module);
}

MemCheck MemCheckRead() { return gCounts; }

void MemCheckFailAt(long n, bool persistent) { MemCheckArm(kMemAnyAllocation, n, persistent); }

void MemCheckFailCallAt(MemFunction function, long n, bool persistent) {
  MemCheckArm(function, n, persistent);
}

long MemCheckFailedCalls() { return gFailed; }

long MemCheckCalls(MemFunction function) { return gCalls[function]; }
