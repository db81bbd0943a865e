// The picture bridge: the host draws, GDI reads back, the host builds.
#include "picture_bridge.h"

#include <cstring>

namespace {

bool SideFitsHostRect(int32_t side) { return side >= 1 && side <= kHostRectMaxSide; }

// True when a block read back from the drawing is the 24-bit
// width x height block that the transforms expect.
bool DibIsWorkingBlock(DibHandle dib, int32_t width, int32_t height) {
  if (GlobalSize(dib) < sizeof(BITMAPINFOHEADER)) return false;
  const BITMAPINFOHEADER* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib));
  if (!header) return false;
  bool working = header->biSize == sizeof(BITMAPINFOHEADER) && header->biBitCount == 24 &&
                 header->biCompression == BI_RGB && header->biWidth == width &&
                 header->biHeight == height;
  GlobalUnlock(dib);
  if (!working) return false;
  // The rows themselves must all be there.
  if (!DibLockPixels24(dib, width, height)) return false;
  GlobalUnlock(dib);
  return true;
}

// Bits a pixel of the screen's own format: planes x bits per pixel, as a
// bitmap of that format counts them.
int ScreenBitsPerPixel(HDC screen) {
  return GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
}

// A black width x height bitmap in the screen's format, or null.
HBITMAP ScreenSurfaceCreate(int32_t width, int32_t height) {
  DibHandle blank = DibCreate(width, height, 24);
  if (!blank) return nullptr;
  HBITMAP surface = DibToBitmap(blank, nullptr);
  GlobalFree(blank);
  return surface;
}

// A black width x height 24-bit DIB section (its rows start zeroed), or
// null.  Selected into a memory context it makes that context's compatible
// bitmaps 24-bit DIB sections too, so the copy of the drawing reads back as
// 24 bits whatever the screen holds.
HBITMAP Surface24Create(HDC screen, int32_t width, int32_t height) {
  BITMAPINFO info;
  std::memset(&info, 0, sizeof info);
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* rows = nullptr;
  return CreateDIBSection(screen, &info, DIB_RGB_COLORS, &rows, nullptr, 0);
}

// The surface the host draws on, chosen from the screen's depth before
// anything is drawn.  Above 8 bits a pixel the screen's own format reads
// back as 24 bits; at 8 bits or fewer it would read back as palette
// indices, so the host draws on a 24-bit surface instead.  A failed query
// counts as 0 bits: the 24-bit surface keeps every colour on any screen.
HBITMAP SurfaceCreate(HDC screen, int32_t width, int32_t height) {
  if (ScreenBitsPerPixel(screen) > 8) return ScreenSurfaceCreate(width, height);
  return Surface24Create(screen, width, height);
}

// The drawing and the copy, with the screen context taken: makes the
// memory context and the surface, has the host draw into them, copies the
// drawing into a block and releases everything it made.
DibHandle PictureDraw(HDC screen, HostPicture picture, int32_t width, int32_t height) {
  HostRect hostRect;
  HostSetRect(&hostRect, 0, 0, width, height);
  RECT rect;
  SetRect(&rect, 0, 0, width, height);

  HDC memory = CreateCompatibleDC(screen);
  HBITMAP surface = SurfaceCreate(screen, width, height);
  DibHandle dib = nullptr;
  if (memory && surface) {
    HGDIOBJ replaced = SelectObject(memory, surface);
    if (replaced) {
      drawPicturePrimitive(memory, picture, &hostRect, 0);
      // The surface stays selected: the copy is a second bitmap of the
      // same format, and that one is read.
      dib = CopyRectToDib(memory, &rect, nullptr);
      SelectObject(memory, replaced);
    }
  }
  if (surface) DeleteObject(surface);
  if (memory) DeleteDC(memory);
  return dib;
}

}  // namespace

void HostSetRect(HostRect* rect, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  rect->top = static_cast<int16_t>(top);
  rect->left = static_cast<int16_t>(left);
  rect->bottom = static_cast<int16_t>(bottom);
  rect->right = static_cast<int16_t>(right);
}

DibHandle PictureToDib(HostPicture picture, PictureDescription* description) {
  if (!picture) return nullptr;
  // Without the lock the description would stay unfilled: there is no size
  // to draw at, and no lock to close.
  if (!HostOffersLockPictureDescription()) return nullptr;
  lockPictureDescription(picture, description);
  int32_t width = description->width;
  int32_t height = description->height;

  DibHandle dib = nullptr;
  if (SideFitsHostRect(width) && SideFitsHostRect(height)) {
    HDC screen = GetDC(nullptr);
    if (screen) {
      dib = PictureDraw(screen, picture, width, height);
      ReleaseDC(nullptr, screen);
    }
  }
  // A copy of another depth (a platform whose compatible bitmaps do not
  // follow the surface) has a colour table or other rows; the transforms
  // must not be given it.
  if (dib && !DibIsWorkingBlock(dib, width, height)) {
    GlobalFree(dib);
    dib = nullptr;
  }
  unlockPictureDescription(picture);
  return dib;
}

HostPicture DibToPicture(DibHandle dib, uint8_t flag) {
  if (!dib) return nullptr;
  if (!HostOffersBuildPictureFromDIB()) {
    GlobalFree(dib);
    return nullptr;
  }
  return REALBuildPictureFromDIB(dib, flag);
}
