// The instruction-set levels of the fast paths, one ladder for all of them.
//
// A level is the widest instruction set a fast path may use; each path runs
// the widest code it has at or below it (the rotation has SSE2 and AVX2
// lanes, the lossless transforms SSSE3 and AVX2 shuffles), so every level
// is meaningful to every path.  CpuBestLevel asks the processor once.  Each
// fast path keeps its own setting (a LevelSetting) with the same rules:
// forcing a level this processor lacks, or an unknown one, is refused and
// changes nothing; kLevelBest returns to CpuBestLevel().  The output bytes
// are the same at every level.
#ifndef PT_CPU_LEVEL_H
#define PT_CPU_LEVEL_H

constexpr int kLevelBest = -1;  // what the processor offers (the default)
constexpr int kLevelPlain = 0;  // no vector code beyond what the compiler chooses
constexpr int kLevelSse2 = 1;   // 16-byte registers, two double lanes
constexpr int kLevelSsse3 = 2;  // and byte shuffles
constexpr int kLevelAvx2 = 3;   // 32-byte registers, four double lanes, 32-byte shuffles

// The widest level this processor and its operating system run (on 32-bit
// and 64-bit x86 at least kLevelSse2, which the build requires; elsewhere
// kLevelPlain).  Asked once; later calls return the kept answer.
int CpuBestLevel();

// The level one fast path runs at.  A plain global of the program: tests
// and benchmarks force levels, the plug-in never does.
struct LevelSetting {
  int forced = kLevelBest;
};

// The level a path with this setting runs at now.
int LevelOf(const LevelSetting& setting);
// Makes `setting` give `level` (kLevelBest: the processor's best).  False,
// and nothing changed, for a level above CpuBestLevel() or unknown.
bool LevelForce(LevelSetting* setting, int level);

#endif
