// FlipDib and QuarterTurnDib: block handling around the pixel kernels.
#include "orthogonal.h"

#include <cstring>

#include "trans_error.h"

namespace {

bool IsQuarterTurn(TransformMode mode) { return mode == kRotate90 || mode == kRotate270; }

// The shared steps of both functions: make the destination, lock, map its
// pages, copy, unlock.  `valid` says whether the mode belongs to the calling
// function.
DibHandle OrthoDib(DibHandle source, int32_t width, int32_t height, TransformMode mode,
                   bool valid) {
  gImageTransError = kTransOK;
  bool swap = valid && IsQuarterTurn(mode);
  const int32_t destWidth = swap ? height : width, destHeight = swap ? width : height;
  DibHandle dest = DibCreate(destWidth, destHeight, 24);
  if (!dest) {
    gImageTransError = kTransFailed;
    return nullptr;
  }
  if (!source || !valid) return dest;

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
  if (destRows) OrthoPixels(sourceRows, destRows, width, height, mode);
  GlobalUnlock(source);
  if (destRows) GlobalUnlock(dest);
  return dest;
}

}  // namespace

DibHandle FlipDib(DibHandle source, int32_t width, int32_t height, TransformMode mode) {
  return OrthoDib(source, width, height, mode, mode == kFlipHorizontal || mode == kFlipVertical);
}

DibHandle QuarterTurnDib(DibHandle source, int32_t width, int32_t height, TransformMode mode) {
  return OrthoDib(source, width, height, mode,
                  mode == kRotate90 || mode == kRotate180 || mode == kRotate270);
}

void OrthoPixelsReference(const uint8_t* source, uint8_t* dest, int32_t width, int32_t height,
                          TransformMode mode) {
  const bool swap = IsQuarterTurn(mode);
  const uint32_t sourcePad = DibPadding24(width);
  const size_t destStride = DibStride24(swap ? height : width);
  const uint8_t* read = source;
  for (int32_t i = 0; i < height; ++i) {
    for (int32_t j = 0; j < width; ++j) {
      size_t row, column;
      switch (mode) {
        case kFlipHorizontal:
          row = i;
          column = width - 1 - j;
          break;
        case kFlipVertical:
          row = height - 1 - i;
          column = j;
          break;
        case kRotate90:
          row = width - 1 - j;
          column = i;
          break;
        case kRotate180:
          row = height - 1 - i;
          column = width - 1 - j;
          break;
        default:
          row = j;
          column = height - 1 - i;
          break;  // kRotate270
      }
      std::memcpy(dest + row * destStride + 3 * column, read, 3);
      read += 3;
    }
    read += sourcePad;  // the source's padding is never read
  }
}
