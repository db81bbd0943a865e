// The lossless transforms of a 24-bit DIB: the two mirrors, the three turns
// and the two mirrors across a diagonal.  Each pixel's three bytes are moved
// unchanged; nothing is blended.
//
// kLosslessTransforms below is the one table of them: each transform's
// mode, name, memory mapping, owner function and fast walk.  The owner
// functions, both pixel loops, the methods, the explorer module, the
// benchmarks and the tests read it; a new transform is a new row.
#ifndef PT_ORTHOGONAL_H
#define PT_ORTHOGONAL_H

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "cpu_level.h"
#include "dibutil.h"

typedef int16_t TransformMode;
constexpr TransformMode kFlipHorizontal = 0;  // mirrored left to right
constexpr TransformMode kFlipVertical = 1;    // mirrored top to bottom
constexpr TransformMode kRotate90 = 2;        // quarter turn clockwise
constexpr TransformMode kRotate180 = 3;       // half turn
constexpr TransformMode kRotate270 = 4;       // quarter turn counter-clockwise
// The plug-in's own modes, which FlipDib and QuarterTurnDib never accept.
constexpr TransformMode kTranspose = 5;   // mirrored across the top-left to bottom-right diagonal
constexpr TransformMode kTransverse = 6;  // mirrored across the other diagonal

// Mirrors (modes 0 and 1) and turns (modes 2, 3 and 4) of an unlocked 24-bit
// source block of width x height pixels.  The result is a new unlocked
// 24-bit block (height x width for modes 2 and 4) owned by the caller; the
// source is only read and stays the caller's.  A mode outside the function's
// own range copies nothing and gives a zero-filled width x height block; so
// does a null source.
// gImageTransError: kTransOK on entry, kTransFailed when the destination
// cannot be made (the result is then null), and also when the source block
// is too small to hold width x height pixels (then nothing is read and no
// block is returned).
DibHandle FlipDib(DibHandle source, int32_t width, int32_t height, TransformMode mode);
DibHandle QuarterTurnDib(DibHandle source, int32_t width, int32_t height, TransformMode mode);
// The same contract for the diagonal mirrors, kTranspose and kTransverse
// (the result is height x width).
DibHandle DiagonalMirrorDib(DibHandle source, int32_t width, int32_t height, TransformMode mode);

typedef DibHandle (*LosslessOwner)(DibHandle source, int32_t width, int32_t height,
                                   TransformMode mode);

// How OrthoPixels walks a transform: whole rows copied in reverse order,
// whole rows with their pixels reversed, or the tiles of a turn.
enum OrthoWalk { kWalkRowOrder, kWalkRowReverse, kWalkTiles };

// One lossless transform.  Its memory mapping, in the 24-bit block's own
// order (stored rows bottom-up): the source pixel at column i, stored row j
// of a W x H block goes to the destination position (x, y) = (i, j), or
// (j, i) when the sides swap (the destination is then H x W), with x counted
// from the destination's last column when reverseColumns is set and y from
// its last stored row when reverseRows is set.  Swapping rows and columns in
// memory order is a transverse on screen, since the rows are stored
// bottom-up.
struct LosslessTransform {
  TransformMode mode;
  const char* name;  // in the tests' and benchmarks' output
  const char* what;  // for people
  bool swapsSides;
  bool reverseColumns;
  bool reverseRows;
  LosslessOwner owner;  // the function that makes its block
  OrthoWalk walk;       // what the fast loop does for it
  // The plug-in's methods that run it, in the order of their records; a
  // second name or null.
  const char* methods[2];
};

// clang-format off
inline constexpr LosslessTransform kLosslessTransforms[] = {
  // mode             name          what
  //   swapsSides reverseColumns reverseRows  owner  walk  methods
  {kFlipHorizontal, "flipH",      "mirrored left to right",
     false, true,  false, &FlipDib,           kWalkRowReverse, {"vor_FlipH", nullptr}},
  {kFlipVertical,   "flipV",      "mirrored top to bottom",
     false, false, true,  &FlipDib,           kWalkRowOrder,   {"vor_FlipV", nullptr}},
  {kRotate90,       "rot90",      "quarter turn clockwise",
     true,  false, true,  &QuarterTurnDib,    kWalkTiles,      {"vor_Rotate90", "vor_RotateRight"}},
  {kRotate180,      "rot180",     "half turn",
     false, true,  true,  &QuarterTurnDib,    kWalkRowReverse, {"vor_Rotate180", nullptr}},
  {kRotate270,      "rot270",     "quarter turn counter-clockwise",
     true,  true,  false, &QuarterTurnDib,    kWalkTiles,      {"vor_Rotate270", "vor_RotateLeft"}},
  {kTranspose,      "transpose",  "mirrored across the top-left to bottom-right diagonal",
     true,  true,  true,  &DiagonalMirrorDib, kWalkTiles,      {"vor_Transpose", nullptr}},
  {kTransverse,     "transverse", "mirrored across the top-right to bottom-left diagonal",
     true,  false, false, &DiagonalMirrorDib, kWalkTiles,      {"vor_Transverse", nullptr}},
};
// clang-format on

// Each walk suits its mapping: row copies keep the sides and every column
// and reverse the rows; row reversals keep the sides and reverse the
// columns; tiles serve every mapping that swaps the sides.
constexpr bool LosslessWalkFits(const LosslessTransform& t) {
  switch (t.walk) {
    case kWalkRowOrder: return !t.swapsSides && !t.reverseColumns && t.reverseRows;
    case kWalkRowReverse: return !t.swapsSides && t.reverseColumns;
    case kWalkTiles: return t.swapsSides;
  }
  return false;
}
constexpr bool LosslessTableIsSound() {
  for (size_t k = 0; k < std::size(kLosslessTransforms); ++k) {
    if (kLosslessTransforms[k].mode != TransformMode(k)) return false;  // rows by mode
    if (!LosslessWalkFits(kLosslessTransforms[k])) return false;
  }
  return true;
}
static_assert(LosslessTableIsSound(), "a lossless row's mode or walk does not fit its mapping");

// The row of `mode`, or null for a mode that names no lossless transform.
constexpr const LosslessTransform* LosslessFind(TransformMode mode) {
  return mode >= 0 && size_t(mode) < std::size(kLosslessTransforms) ? &kLosslessTransforms[mode]
                                                                    : nullptr;
}

// The size of `t`'s result for a width x height source: the one place
// where the sides swap.
constexpr void LosslessResultSize(const LosslessTransform& t, int32_t width, int32_t height,
                                  int32_t* destWidth, int32_t* destHeight) {
  *destWidth = t.swapsSides ? height : width;
  *destHeight = t.swapsSides ? width : height;
}

// `mode`'s transform through its owner function (FlipDib, QuarterTurnDib or
// DiagonalMirrorDib), with that function's contract; a mode that names no
// lossless transform gives null and kTransFailed.
DibHandle LosslessDib(DibHandle source, int32_t width, int32_t height, TransformMode mode);

// The pixel work, on the rows of locked blocks: reads the width x height
// source rows and writes every pixel of the destination once, never its
// padding.  A mode that names no lossless transform writes nothing.
void OrthoPixels(const uint8_t* source, uint8_t* dest, int32_t width, int32_t height,
                 TransformMode mode);

// The reference loop: the source walked once in memory order, each
// destination offset worked out from the table's mapping.  Fast paths must
// give the same bytes.
void OrthoPixelsReference(const uint8_t* source, uint8_t* dest, int32_t width, int32_t height,
                          TransformMode mode);

// The instruction-set level OrthoPixels runs at (cpu_level.h: SSSE3 and
// AVX2 shuffles where the level allows; below kLevelSsse3 the portable
// paths).  For tests and benchmarks, OrthoForceLevel makes later calls run
// at `level`, with LevelForce's rules: a level this processor lacks, or an
// unknown one, is refused (false, nothing changed); kLevelBest returns to
// the processor's best.
int OrthoLevel();
bool OrthoForceLevel(int level);

#endif
