// The method bodies: working block in, transform, new block out.
#include "methods.h"

#include <cstring>

#include "rotate.h"
#include "trans_error.h"

namespace {

typedef DibHandle (*OrthoTransform)(DibHandle, int32_t, int32_t, TransformMode);

// Shared by the mirrors and the quarter turns.  The working block is freed
// once, right after the transform, whatever the transform gave.
HostPicture OrthoPicture(HostPicture picture, TransformMode mode, OrthoTransform transform) {
  PictureDescription description;
  std::memset(&description, 0, sizeof description);
  DibHandle working = PictureToDib(picture, &description);
  if (!working) {
    gImageTransError = kTransFailed;  // a nil picture lands here as well
    return nullptr;
  }
  DibHandle result = transform(working, description.width, description.height, mode);
  GlobalFree(working);
  if (!result) {
    gImageTransError = kTransFailed;
    return nullptr;
  }
  // The block is the host's now; kTransOK stands even if it builds nothing.
  return DibToPicture(result, 1);
}

}  // namespace

HostPicture FlipPicture(HostPicture picture, TransformMode mode) {
  return OrthoPicture(picture, mode, &FlipDib);
}

HostPicture QuarterTurnPicture(HostPicture picture, TransformMode mode) {
  return OrthoPicture(picture, mode, &QuarterTurnDib);
}

extern "C" {

HostPicture PT_HOSTCALL vor_FlipH(HostPicture picture) {
  return FlipPicture(picture, kFlipHorizontal);
}

HostPicture PT_HOSTCALL vor_FlipV(HostPicture picture) {
  return FlipPicture(picture, kFlipVertical);
}

HostPicture PT_HOSTCALL vor_Rotate90(HostPicture picture) {
  return QuarterTurnPicture(picture, kRotate90);
}

HostPicture PT_HOSTCALL vor_Rotate180(HostPicture picture) {
  return QuarterTurnPicture(picture, kRotate180);
}

HostPicture PT_HOSTCALL vor_Rotate270(HostPicture picture) {
  return QuarterTurnPicture(picture, kRotate270);
}

HostPicture PT_HOSTCALL vor_Rotate(HostPicture picture, double Angle, double rCx, double rCy,
                                   int32_t spL, int32_t spT, int32_t dpW, int32_t dpH,
                                   uint32_t Bgc) {
  if (!picture) {
    gImageTransError = kTransNilPicture;
    return nullptr;
  }
  PictureDescription description;
  std::memset(&description, 0, sizeof description);
  DibHandle working = PictureToDib(picture, &description);
  if (!working) {
    gImageTransError = kTransFailed;
    return nullptr;
  }
  // RotateDib takes the working block over and frees it on every path.
  DibHandle result = RotateDib(working, spL, spT, description.width, description.height, dpW, dpH,
                               rCx, rCy, Angle, Bgc);
  if (!result) {
    gImageTransError = kTransFailed;
    return nullptr;
  }
  return DibToPicture(result, 1);
}

HostPicture PT_HOSTCALL vor_QTRotate(HostPicture picture, double Angle, double rCx, double rCy,
                                     int32_t spL, int32_t spT, int32_t dpW, int32_t dpH,
                                     uint32_t Bgc) {
  return vor_Rotate(picture, Angle, rCx, rCy, spL, spT, dpW, dpH, Bgc);
}

int32_t PT_HOSTCALL vor_GetImageTransError(void) { return gImageTransError; }

}  // extern "C"
