// The pixel core run on test pictures: what the plug-in's transforms make
// of a picture, for tests that compare another route against it.
#ifndef PT_TEST_PIXEL_CORE_H
#define PT_TEST_PIXEL_CORE_H

#include <cstdint>

#include "orthogonal.h"
#include "pictures.h"

// FlipDib for the mirrors (modes 0 and 1), QuarterTurnDib for the turns.
DibHandle OrthoDibForMode(DibHandle source, int32_t width, int32_t height, TransformMode mode);

// The picture the orthogonal transform `mode` makes of `picture`.
Picture24 PixelCoreOrtho(const Picture24& picture, TransformMode mode);

// The picture RotateDib makes of `picture` with these arguments; dpW x dpH.
Picture24 PixelCoreRotate(const Picture24& picture, double angle, double rCx, double rCy,
                          int32_t spL, int32_t spT, int32_t dpW, int32_t dpH, uint32_t bgc);

#endif
