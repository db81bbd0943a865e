// The pixel core run on test pictures: what the plug-in's transforms make
// of a picture, for tests that compare another route against it.
#ifndef PT_TEST_PIXEL_CORE_H
#define PT_TEST_PIXEL_CORE_H

#include <cstdint>
#include <ostream>

#include "orthogonal.h"
#include "pictures.h"

// A lossless transform's name in the tests' output.
inline void PrintTo(const LosslessTransform& t, std::ostream* out) { *out << t.name; }

// The picture the lossless transform `mode` makes of `picture` (through
// LosslessDib, that is the table's owner function).
Picture24 PixelCoreOrtho(const Picture24& picture, TransformMode mode);

// The picture RotateDib makes of `picture` with these arguments; dpW x dpH.
Picture24 PixelCoreRotate(const Picture24& picture, double angle, double rCx, double rCy,
                          int32_t spL, int32_t spT, int32_t dpW, int32_t dpH, uint32_t bgc);

// The same, false when RotateDib gives no block (a size it cannot make).
bool PixelCoreRotateInto(const Picture24& picture, double angle, double rCx, double rCy,
                         int32_t spL, int32_t spT, int32_t dpW, int32_t dpH, uint32_t bgc,
                         Picture24* made);

// The same turn with the resampling `kind` (RotateDibWith).
bool PixelCoreRotateWithInto(const Picture24& picture, double angle, double rCx, double rCy,
                             int32_t spL, int32_t spT, int32_t dpW, int32_t dpH, uint32_t bgc,
                             int32_t kind, Picture24* made);

// The picture RotateDibWith makes of `picture` with these arguments and the
// resampling `kind`; dpW x dpH, or an empty picture (0 x 0) when it makes
// none (a kind other than 0, 1, 2).
Picture24 PixelCoreRotateWith(const Picture24& picture, double angle, double rCx, double rCy,
                              int32_t spL, int32_t spT, int32_t dpW, int32_t dpH, uint32_t bgc,
                              int32_t kind);

// The picture vor_RotateFit makes of `picture`: RotateDib with
// RotateFitArguments' arguments for its size.
Picture24 PixelCoreRotateFit(const Picture24& picture, double angle, uint32_t bgc);

#endif
