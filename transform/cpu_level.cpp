// CpuBestLevel and the rules of a fast path's level setting.
#include "cpu_level.h"

#include <atomic>

namespace {

// -1 until the first call has asked the processor.  An atomic, so that two
// threads asking at once both read a whole answer (the same one).
std::atomic<int> gBestLevel{-1};

int AskProcessor() {
#if defined(__i386__) || defined(__x86_64__)
  __builtin_cpu_init();
  // GCC's check includes the operating system's support for the 32-byte
  // registers, not only the processor's.
  if (__builtin_cpu_supports("avx2")) return kLevelAvx2;
  if (__builtin_cpu_supports("ssse3")) return kLevelSsse3;
  return kLevelSse2;
#else
  return kLevelPlain;
#endif
}

}  // namespace

int CpuBestLevel() {
  int best = gBestLevel.load(std::memory_order_relaxed);
  if (best < 0) {
    best = AskProcessor();
    gBestLevel.store(best, std::memory_order_relaxed);
  }
  return best;
}

int LevelOf(const LevelSetting& setting) {
  return setting.forced == kLevelBest ? CpuBestLevel() : setting.forced;
}

bool LevelForce(LevelSetting* setting, int level) {
  if (level != kLevelBest && (level < kLevelPlain || level > CpuBestLevel())) return false;
  setting->forced = level;
  return true;
}
