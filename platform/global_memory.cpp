// The native substitute for the Windows kernel's movable global memory.
//
// Only what this system uses is modelled, but that part faithfully: a handle
// is an opaque number, never the block's address and never reused, so a
// stale handle is detected rather than aliased; blocks are zero-filled on
// request (by calloc); locks are counted; GlobalReAlloc moves an unlocked block.
// Fixed (GMEM_FIXED) blocks are not modelled and are refused.
// For tests it counts live blocks and locks, records bad handles and frees
// of locked blocks, and fails the Nth allocation on request.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>

#include "memory_testing.h"
#include "pt_windows.h"

namespace {

struct Block {
  unsigned char* bytes;
  SIZE_T size;
  UINT lockCount;
};

// Handle values step by 8 from an odd-looking base, so that a handle never
// looks like a heap address.
constexpr uintptr_t kHandleBase = 0x51000;
constexpr uintptr_t kHandleStep = 8;

std::map<uintptr_t, Block>& Blocks() {
  static std::map<uintptr_t, Block> blocks;
  return blocks;
}
uintptr_t gNextHandle = kHandleBase;
PlatformMemStats gStats;
long gFailAt = 0;  // 0: off; otherwise counts down to the failing call
bool gFailPersistent = false;
bool gFailing = false;  // persistent failure has begun

// Decides whether this allocation call is made to fail.
bool AllocationShouldFail() {
  if (gFailing) {
    ++gStats.failedCalls;
    return true;
  }
  if (gFailAt > 0 && --gFailAt == 0) {
    gFailing = gFailPersistent;
    ++gStats.failedCalls;
    return true;
  }
  return false;
}

Block* FindBlock(HGLOBAL mem) {
  auto it = Blocks().find(reinterpret_cast<uintptr_t>(mem));
  if (it == Blocks().end()) {
    ++gStats.badHandles;
    return nullptr;
  }
  return &it->second;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
  if (!(flags & GMEM_MOVEABLE)) return nullptr;
  if (AllocationShouldFail()) return nullptr;
  // A zero-filled block comes from calloc, which takes fresh pages from the
  // system already zero for large blocks and skips the fill, as Windows
  // does for large zero-initialised blocks.
  const SIZE_T size = bytes ? bytes : 1;
  unsigned char* storage = static_cast<unsigned char*>(
      (flags & GMEM_ZEROINIT) ? std::calloc(size, 1) : std::malloc(size));
  if (!storage) return nullptr;
  if (!(flags & GMEM_ZEROINIT))
    std::memset(storage, 0xCD, bytes);  // what a caller must not rely on
  uintptr_t handle = gNextHandle;
  gNextHandle += kHandleStep;
  Blocks()[handle] = Block{storage, bytes, 0};
  ++gStats.allocations;
  ++gStats.liveBlocks;
  return reinterpret_cast<HGLOBAL>(handle);
}

HGLOBAL GlobalReAlloc(HGLOBAL mem, SIZE_T bytes, UINT flags) {
  Block* block = FindBlock(mem);
  if (!block) return nullptr;
  if (AllocationShouldFail()) return nullptr;
  // A locked block cannot move unless the caller allows it; this substitute
  // never grows in place, so such a request fails as it may on Windows.
  if (block->lockCount > 0 && !(flags & GMEM_MOVEABLE) && bytes != block->size) {
    return nullptr;
  }
  unsigned char* storage = static_cast<unsigned char*>(std::malloc(bytes ? bytes : 1));
  if (!storage) return nullptr;
  SIZE_T kept = bytes < block->size ? bytes : block->size;
  std::memcpy(storage, block->bytes, kept);
  std::memset(storage + kept, (flags & GMEM_ZEROINIT) ? 0 : 0xCD, bytes - kept);
  std::free(block->bytes);
  block->bytes = storage;
  block->size = bytes;
  return mem;
}

LPVOID GlobalLock(HGLOBAL mem) {
  Block* block = FindBlock(mem);
  if (!block) return nullptr;
  if (block->lockCount < GMEM_LOCKCOUNT) ++block->lockCount;
  ++gStats.liveLocks;
  return block->bytes;
}

BOOL GlobalUnlock(HGLOBAL mem) {
  Block* block = FindBlock(mem);
  if (!block) return 0;
  if (block->lockCount == 0) return 0;
  --block->lockCount;
  --gStats.liveLocks;
  return block->lockCount != 0;
}

HGLOBAL GlobalFree(HGLOBAL mem) {
  auto it = Blocks().find(reinterpret_cast<uintptr_t>(mem));
  if (it == Blocks().end()) {
    ++gStats.badHandles;
    return mem;  // failure: the handle is given back
  }
  if (it->second.lockCount > 0) {
    ++gStats.lockedFrees;
    gStats.liveLocks -= it->second.lockCount;
  }
  std::free(it->second.bytes);
  Blocks().erase(it);
  --gStats.liveBlocks;
  return nullptr;
}

SIZE_T GlobalSize(HGLOBAL mem) {
  Block* block = FindBlock(mem);
  return block ? block->size : 0;
}

UINT GlobalFlags(HGLOBAL mem) {
  auto it = Blocks().find(reinterpret_cast<uintptr_t>(mem));
  if (it == Blocks().end()) return GMEM_INVALID_HANDLE;
  return it->second.lockCount & GMEM_LOCKCOUNT;
}

PlatformMemStats PlatformMemGetStats() { return gStats; }

void PlatformMemFailAt(long n, bool persistent) {
  gFailAt = n;
  gFailPersistent = persistent;
  gFailing = false;
}

void PlatformMemResetFaults() {
  gStats.badHandles = 0;
  gStats.lockedFrees = 0;
  gStats.failedCalls = 0;
  PlatformMemFailAt(0, false);
}
