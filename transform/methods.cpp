// The method bodies: working block in, transform, new block out.
#include "methods.h"

#include <cmath>
#include <cstring>

#include "resample.h"
#include "rotate.h"
#include "trans_error.h"

namespace {

// The working block of `picture` and its description, or null with
// kTransFailed (a nil picture lands here as well).
DibHandle WorkingBlock(HostPicture picture, PictureDescription* description) {
  std::memset(description, 0, sizeof *description);
  DibHandle working = PictureToDib(picture, description);
  if (!working) gImageTransError = kTransFailed;
  return working;
}

}  // namespace

// The working block is freed once, right after the transform, whatever the
// transform gave.
HostPicture LosslessPicture(HostPicture picture, TransformMode mode) {
  PictureDescription description;
  DibHandle working = WorkingBlock(picture, &description);
  if (!working) return nullptr;
  DibHandle result = LosslessDib(working, description.width, description.height, mode);
  GlobalFree(working);
  if (!result) {
    gImageTransError = kTransFailed;
    return nullptr;
  }
  // The block is the host's now; kTransOK stands even if it builds nothing.
  return DibToPicture(result, 1);
}

namespace {

// How a turn works its arguments out from the picture's size (each in the
// pixel core, under the floating-point pin); false when there are none.
typedef bool (*TurnArguments)(double angle, int32_t width, int32_t height, int32_t kind,
                              RotateFit* out);

bool FitArguments(double angle, int32_t width, int32_t height, int32_t kind, RotateFit* out) {
  *out = RotateFitArgumentsWith(angle, width, height, kind);
  return true;
}

// Shared by the rotations: the turn's arguments as given, or, when `given`
// is null, those `arguments` works out for the picture's size, turned with
// the resampling `kind`.
HostPicture RotatePicture(HostPicture picture, double Angle, uint32_t Bgc, int32_t kind,
                          const RotateFit* given, TurnArguments arguments) {
  if (!picture) {
    gImageTransError = kTransBadArgument;
    return nullptr;
  }
  PictureDescription description;
  DibHandle working = WorkingBlock(picture, &description);
  if (!working) return nullptr;
  RotateFit a;
  if (given) {
    a = *given;
  } else if (!arguments(Angle, description.width, description.height, kind, &a)) {
    GlobalFree(working);
    gImageTransError = kTransBadArgument;
    return nullptr;
  }
  // RotateDibWith takes the working block over and frees it on every path.
  DibHandle result = RotateDibWith(working, a.spL, a.spT, description.width, description.height,
                                   a.dpW, a.dpH, a.rCx, a.rCy, Angle, Bgc, kind);
  if (!result) {
    gImageTransError = kTransFailed;
    return nullptr;
  }
  return DibToPicture(result, 1);
}

}  // namespace

extern "C" {

HostPicture PT_HOSTCALL vor_FlipH(HostPicture picture) {
  return LosslessPicture(picture, kFlipHorizontal);
}

HostPicture PT_HOSTCALL vor_FlipV(HostPicture picture) {
  return LosslessPicture(picture, kFlipVertical);
}

HostPicture PT_HOSTCALL vor_Rotate90(HostPicture picture) {
  return LosslessPicture(picture, kRotate90);
}

HostPicture PT_HOSTCALL vor_Rotate180(HostPicture picture) {
  return LosslessPicture(picture, kRotate180);
}

HostPicture PT_HOSTCALL vor_Rotate270(HostPicture picture) {
  return LosslessPicture(picture, kRotate270);
}

HostPicture PT_HOSTCALL vor_Rotate(HostPicture picture, double Angle, double rCx, double rCy,
                                   int32_t spL, int32_t spT, int32_t dpW, int32_t dpH,
                                   uint32_t Bgc) {
  const RotateFit given = {rCx, rCy, spL, spT, dpW, dpH};
  return RotatePicture(picture, Angle, Bgc, kResampleBilinear, &given, nullptr);
}

HostPicture PT_HOSTCALL vor_QTRotate(HostPicture picture, double Angle, double rCx, double rCy,
                                     int32_t spL, int32_t spT, int32_t dpW, int32_t dpH,
                                     uint32_t Bgc) {
  return vor_Rotate(picture, Angle, rCx, rCy, spL, spT, dpW, dpH, Bgc);
}

int32_t PT_HOSTCALL vor_GetImageTransError(void) { return gImageTransError; }

HostPicture PT_HOSTCALL vor_Transpose(HostPicture picture) {
  return LosslessPicture(picture, kTranspose);
}

HostPicture PT_HOSTCALL vor_Transverse(HostPicture picture) {
  return LosslessPicture(picture, kTransverse);
}

HostPicture PT_HOSTCALL vor_RotateFit(HostPicture picture, double Angle, uint32_t Bgc) {
  return RotatePicture(picture, Angle, Bgc, kResampleBilinear, nullptr, FitArguments);
}

HostPicture PT_HOSTCALL vor_Orient(HostPicture picture, int32_t Tag) {
  // The transform that sets each tag from 2 to 8 upright.
  static const TransformMode kUpright[] = {kFlipHorizontal, kRotate180,  kFlipVertical, kTranspose,
                                           kRotate90,       kTransverse, kRotate270};
  if (Tag < 1 || Tag > 8) {
    gImageTransError = kTransBadArgument;
    return nullptr;
  }
  if (Tag > 1) return LosslessPicture(picture, kUpright[Tag - 2]);
  // Upright already: the working block itself is the new picture.
  PictureDescription description;
  DibHandle working = WorkingBlock(picture, &description);
  if (!working) return nullptr;
  gImageTransError = kTransOK;
  return DibToPicture(working, 1);
}

HostPicture PT_HOSTCALL vor_RotateWith(HostPicture picture, double Angle, double rCx, double rCy,
                                       int32_t spL, int32_t spT, int32_t dpW, int32_t dpH,
                                       uint32_t Bgc, int32_t Resampling) {
  if (!ResampleKindValid(Resampling)) {
    gImageTransError = kTransBadArgument;
    return nullptr;
  }
  const RotateFit given = {rCx, rCy, spL, spT, dpW, dpH};
  return RotatePicture(picture, Angle, Bgc, Resampling, &given, nullptr);
}

HostPicture PT_HOSTCALL vor_RotateFitWith(HostPicture picture, double Angle, uint32_t Bgc,
                                          int32_t Resampling) {
  if (!ResampleKindValid(Resampling)) {
    gImageTransError = kTransBadArgument;
    return nullptr;
  }
  return RotatePicture(picture, Angle, Bgc, Resampling, nullptr, FitArguments);
}

HostPicture PT_HOSTCALL vor_Straighten(HostPicture picture, double Angle, int32_t Resampling) {
  // A turn by no finite angle leaves no pixel free of the background.
  if (!ResampleKindValid(Resampling) || !std::isfinite(Angle)) {
    gImageTransError = kTransBadArgument;
    return nullptr;
  }
  // The background is never seen in the rectangle.
  return RotatePicture(picture, Angle, 0, Resampling, nullptr, StraightenArguments);
}

}  // extern "C"
