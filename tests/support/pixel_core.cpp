#include "pixel_core.h"

#include "rotate.h"

DibHandle OrthoDibForMode(DibHandle source, int32_t width, int32_t height, TransformMode mode) {
  return mode <= kFlipVertical ? FlipDib(source, width, height, mode)
                               : QuarterTurnDib(source, width, height, mode);
}

Picture24 PixelCoreOrtho(const Picture24& picture, TransformMode mode) {
  DibHandle source = DibFromPicture(picture);
  DibHandle dest = OrthoDibForMode(source, picture.width, picture.height, mode);
  const bool swap = mode == kRotate90 || mode == kRotate270;
  Picture24 result = PictureFromDib(dest, swap ? picture.height : picture.width,
                                    swap ? picture.width : picture.height);
  GlobalFree(dest);
  GlobalFree(source);
  return result;
}

Picture24 PixelCoreRotate(const Picture24& picture, double angle, double rCx, double rCy,
                          int32_t spL, int32_t spT, int32_t dpW, int32_t dpH, uint32_t bgc) {
  // RotateDib takes its source over and frees it.
  DibHandle dest = RotateDib(DibFromPicture(picture), spL, spT, picture.width, picture.height, dpW,
                             dpH, rCx, rCy, angle, bgc);
  Picture24 result = PictureFromDib(dest, dpW, dpH);
  GlobalFree(dest);
  return result;
}
