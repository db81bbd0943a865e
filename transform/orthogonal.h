// The five lossless transforms of a 24-bit DIB: two mirrors and three turns.
// Each pixel's three bytes are moved unchanged; nothing is blended.
#ifndef PT_ORTHOGONAL_H
#define PT_ORTHOGONAL_H

#include <cstdint>

#include "cpu_level.h"
#include "dibutil.h"

typedef int16_t TransformMode;
constexpr TransformMode kFlipHorizontal = 0;  // mirrored left to right
constexpr TransformMode kFlipVertical = 1;    // mirrored top to bottom
constexpr TransformMode kRotate90 = 2;        // quarter turn clockwise
constexpr TransformMode kRotate180 = 3;       // half turn
constexpr TransformMode kRotate270 = 4;       // quarter turn counter-clockwise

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

// The pixel work, on the rows of locked blocks: reads the width x height
// source rows and writes every pixel of the destination once, never its
// padding.  `mode` must be 0 to 4.
void OrthoPixels(const uint8_t* source, uint8_t* dest, int32_t width, int32_t height,
                 TransformMode mode);

// The reference loop: the source walked once in memory order, each
// destination offset worked out from the mapping.  Fast paths must give the
// same bytes.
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
