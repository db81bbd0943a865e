/*
 * Runs the pixel functions directly on test pictures: a block is built from the picture,
 * transformed, read back into screen order and freed. Ownership differs by function: LosslessDib
 * leaves its source to be freed here, while the rotations take theirs over. The forms ending in
 * Into report a null result as false.
 */
#include "pixel_core.h"

#include "resample.h"
#include "rotate.h"

Picture24 PixelCoreOrtho(const Picture24& picture, TransformMode mode) {
  DibHandle source = DibFromPicture(picture);
  DibHandle dest = LosslessDib(source, picture.width, picture.height, mode);
  int32_t width = 0, height = 0;
  // The result's size must be worked out first because PictureFromDib reads none from the block; a
  // quarter turn makes 3 x 2 into 2 x 3.
  if (const LosslessTransform* t = LosslessFind(mode)) {
    LosslessResultSize(*t, picture.width, picture.height, &width, &height);
  }
  Picture24 result = PictureFromDib(dest, width, height);
  GlobalFree(dest);
  GlobalFree(source);
  return result;
}

// Expects a destination that can be allocated; PixelCoreRotateInto is the form for sizes that may
// fail.
Picture24 PixelCoreRotate(const Picture24& picture, double angle, double rCx, double rCy,
                          int32_t spL, int32_t spT, int32_t dpW, int32_t dpH, uint32_t bgc) {
  // RotateDib takes its source over and frees it.
  DibHandle dest = RotateDib(DibFromPicture(picture), spL, spT, picture.width, picture.height, dpW,
                             dpH, rCx, rCy, angle, bgc);
  Picture24 result = PictureFromDib(dest, dpW, dpH);
  GlobalFree(dest);
  return result;
}

bool PixelCoreRotateInto(const Picture24& picture, double angle, double rCx, double rCy,
                         int32_t spL, int32_t spT, int32_t dpW, int32_t dpH, uint32_t bgc,
                         Picture24* made) {
  DibHandle dest = RotateDib(DibFromPicture(picture), spL, spT, picture.width, picture.height, dpW,
                             dpH, rCx, rCy, angle, bgc);
  // On failure `made` is left untouched, and the source needs no free because RotateDib already
  // owns it.
  if (!dest) return false;
  *made = PictureFromDib(dest, dpW, dpH);
  GlobalFree(dest);
  return true;
}

bool PixelCoreRotateWithInto(const Picture24& picture, double angle, double rCx, double rCy,
                             int32_t spL, int32_t spT, int32_t dpW, int32_t dpH, uint32_t bgc,
                             int32_t kind, Picture24* made) {
  DibHandle dest = RotateDibWith(DibFromPicture(picture), spL, spT, picture.width, picture.height,
                                 dpW, dpH, rCx, rCy, angle, bgc, kind);
  if (!dest) return false;
  *made = PictureFromDib(dest, dpW, dpH);
  GlobalFree(dest);
  return true;
}

Picture24 PixelCoreRotateWith(const Picture24& picture, double angle, double rCx, double rCy,
                              int32_t spL, int32_t spT, int32_t dpW, int32_t dpH, uint32_t bgc,
                              int32_t kind) {
  Picture24 made;
  // The success flag is dropped, so a failed turn comes back as the default 0 x 0 picture.
  PixelCoreRotateWithInto(picture, angle, rCx, rCy, spL, spT, dpW, dpH, bgc, kind, &made);
  return made;
}

Picture24 PixelCoreRotateFit(const Picture24& picture, double angle, uint32_t bgc) {
  // The 120 x 80 sample at 30 degrees gets a 146 x 132 canvas, with spL 13, spT 26 and the centre
  // at 73.5, 66.5.
  const RotateFit a = RotateFitArguments(angle, picture.width, picture.height);
  return PixelCoreRotate(picture, angle, a.rCx, a.rCy, a.spL, a.spT, a.dpW, a.dpH, bgc);
}
