// The owner functions of the lossless transforms (block handling around the
// pixel kernels) and the reference loop.
#include "orthogonal.h"

#include <cstring>

#include "trans_error.h"

namespace {

// The shared steps of the owner functions: make the destination, lock, map
// its pages, copy, unlock.  `t` is the transform, or null when the mode does
// not belong to the calling function (the block is then width x height and
// blank).
DibHandle OrthoDib(DibHandle source, int32_t width, int32_t height, const LosslessTransform* t) {
  gImageTransError = kTransOK;
  int32_t destWidth = width, destHeight = height;
  if (t) LosslessResultSize(*t, width, height, &destWidth, &destHeight);
  DibHandle dest = DibCreate(destWidth, destHeight, 24);
  if (!dest) {
    gImageTransError = kTransFailed;
    return nullptr;
  }
  if (!source || !t) return dest;

  uint8_t* sourceRows = DibLockPixels24(source, width, height);
  if (!sourceRows) {
    // The source cannot hold the pixels it is said to hold: reading it
    // would run past the block, and a blank result would hide the failure.
    GlobalFree(dest);
    gImageTransError = kTransFailed;
    return nullptr;
  }
  uint8_t* destRows = DibLockPixels24(dest, destWidth, destHeight);
  DibTouchPixels24(destRows, destWidth, destHeight);
  if (destRows) OrthoPixels(sourceRows, destRows, width, height, t->mode);
  GlobalUnlock(source);
  if (destRows) GlobalUnlock(dest);
  return dest;
}

// The transform of `mode` when the table gives it to `owner`, else null.
const LosslessTransform* OwnedTransform(LosslessOwner owner, TransformMode mode) {
  const LosslessTransform* t = LosslessFind(mode);
  return t && t->owner == owner ? t : nullptr;
}

}  // namespace

DibHandle FlipDib(DibHandle source, int32_t width, int32_t height, TransformMode mode) {
  return OrthoDib(source, width, height, OwnedTransform(&FlipDib, mode));
}

DibHandle QuarterTurnDib(DibHandle source, int32_t width, int32_t height, TransformMode mode) {
  return OrthoDib(source, width, height, OwnedTransform(&QuarterTurnDib, mode));
}

DibHandle DiagonalMirrorDib(DibHandle source, int32_t width, int32_t height, TransformMode mode) {
  return OrthoDib(source, width, height, OwnedTransform(&DiagonalMirrorDib, mode));
}

DibHandle LosslessDib(DibHandle source, int32_t width, int32_t height, TransformMode mode) {
  const LosslessTransform* t = LosslessFind(mode);
  if (!t) {
    gImageTransError = kTransFailed;
    return nullptr;
  }
  return t->owner(source, width, height, mode);
}

void OrthoPixelsReference(const uint8_t* source, uint8_t* dest, int32_t width, int32_t height,
                          TransformMode mode) {
  const LosslessTransform* t = LosslessFind(mode);
  if (!t) return;
  int32_t destWidth, destHeight;
  LosslessResultSize(*t, width, height, &destWidth, &destHeight);
  const uint32_t sourcePad = DibPadding24(width);
  const size_t destStride = DibStride24(destWidth);
  const uint8_t* read = source;
  for (int32_t j = 0; j < height; ++j) {
    for (int32_t i = 0; i < width; ++i) {
      const int32_t x = t->swapsSides ? j : i;
      const int32_t y = t->swapsSides ? i : j;
      const size_t column = size_t(t->reverseColumns ? destWidth - 1 - x : x);
      const size_t row = size_t(t->reverseRows ? destHeight - 1 - y : y);
      std::memcpy(dest + row * destStride + 3 * column, read, 3);
      read += 3;
    }
    read += sourcePad;  // the source's padding is never read
  }
}
