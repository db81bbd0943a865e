// DIBUTIL, second half: blocks to and from device-dependent bitmaps, and
// the capture of a device context's rectangle as a bitmap or a block.
//
// Each function takes the screen's device context itself when it needs one
// and gives it back, with the palette it found selected back into it,
// before returning.  Results belong to the caller: bitmaps are deleted with
// DeleteObject, blocks freed with GlobalFree.  Windows only.
#include "dibutil.h"

#include <cstring>

namespace {

constexpr UINT kBlockFlags = GMEM_MOVEABLE | GMEM_ZEROINIT;

// Rounds planes x bits per pixel to a DIB bit count.  Everything above 8
// bits is read as 24-bit; unlike DibCreate nothing falls back to 4.
uint16_t BitmapBitCount(const BITMAP& bitmap) {
  uint16_t bits = static_cast<uint16_t>(bitmap.bmPlanes * bitmap.bmBitsPixel);
  if (bits <= 1) return 1;
  if (bits <= 4) return 4;
  if (bits <= 8) return 8;
  return 24;
}

// Bytes of pixel rows that an uncompressed block with this header holds, or
// UINT64_MAX when its dimensions make no sense for a block.
uint64_t RowBytes(uint16_t bitCount, int32_t width, int32_t height) {
  if (width < 0) return UINT64_MAX;
  uint64_t rows = height < 0 ? 0 - uint64_t(int64_t{height}) : uint64_t(height);
  return DibRowBytes(bitCount, uint32_t(width)) * rows;
}

// True when the locked block's header, colour table and rows all lie inside
// its `blockSize` bytes, so that CreateDIBitmap reads nothing beyond it.
bool DibFitsBlock(const uint8_t* start, SIZE_T blockSize) {
  if (blockSize < sizeof(BITMAPINFOHEADER)) return false;
  BITMAPINFOHEADER header;
  std::memcpy(&header, start, sizeof header);
  if (header.biSize != sizeof(BITMAPINFOHEADER) || header.biCompression != BI_RGB) return false;
  if (header.biClrUsed > 256) return false;
  uint64_t needed = uint64_t{header.biSize} + DibColorTableSize(start) +
                    RowBytes(header.biBitCount, header.biWidth, header.biHeight);
  return needed >= header.biSize && needed <= blockSize;
}

// Selects `palette` into the screen context, not forced into the
// background, and realises it.  Returns the palette it replaced.
HPALETTE ScreenSelectPalette(HDC screen, HPALETTE palette) {
  HPALETTE replaced = SelectPalette(screen, palette, FALSE);
  RealizePalette(screen);
  return replaced;
}

// Puts the replaced palette back into the screen context, forced into the
// background, realises again and gives the context back.
void ScreenRestoreAndRelease(HDC screen, HPALETTE replaced) {
  SelectPalette(screen, replaced, TRUE);
  RealizePalette(screen);
  ReleaseDC(nullptr, screen);
}

// The two reads of BitmapToDib, with the screen context taken and its
// palette selected: first the header and colour table, then the rows into
// the grown block.  Returns the block, or null with nothing left behind.
DibHandle BitmapReadRows(HDC screen, HBITMAP bitmap, const BITMAP& info, BITMAPINFOHEADER header) {
  DibHandle dib = GlobalAlloc(kBlockFlags, sizeof header + DibColorTableSize(&header));
  if (!dib) return nullptr;
  void* start = GlobalLock(dib);
  if (!start) {
    GlobalFree(dib);
    return nullptr;
  }
  std::memcpy(start, &header, sizeof header);
  // No pixel buffer: the platform fills in the header (biSizeImage above
  // all) and, for 8 bits or fewer, the colour table.  Its answer is not
  // needed: a header left as it was is sized below.
  GetDIBits(screen, bitmap, 0, UINT(header.biHeight), nullptr, static_cast<BITMAPINFO*>(start),
            DIB_RGB_COLORS);
  std::memcpy(&header, start, sizeof header);
  uint64_t tableAndHeader = uint64_t{header.biSize} + DibColorTableSize(start);
  GlobalUnlock(dib);

  // The computed size only sizes the block; its header keeps what the
  // platform wrote.
  uint64_t imageSize = header.biSizeImage;
  if (imageSize == 0) imageSize = RowBytes(header.biBitCount, info.bmWidth, info.bmHeight);
  uint64_t total = tableAndHeader + imageSize;
  if (header.biSize != sizeof header || total > UINT32_MAX) {
    GlobalFree(dib);
    return nullptr;
  }

  DibHandle grown = GlobalReAlloc(dib, SIZE_T(total), 0);
  if (!grown) {
    GlobalFree(dib);
    return nullptr;
  }
  start = GlobalLock(grown);
  if (!start) {
    GlobalFree(grown);
    return nullptr;
  }
  int lines = GetDIBits(screen, bitmap, 0, UINT(header.biHeight), DibPixels(start),
                        static_cast<BITMAPINFO*>(start), DIB_RGB_COLORS);
  GlobalUnlock(grown);
  if (lines == 0) {
    GlobalFree(grown);
    return nullptr;
  }
  return grown;
}

}  // namespace

HBITMAP DibToBitmap(DibHandle dib, HPALETTE palette) {
  if (!dib) return nullptr;
  const uint8_t* start = static_cast<const uint8_t*>(GlobalLock(dib));
  if (!start) return nullptr;
  if (!DibFitsBlock(start, GlobalSize(dib))) {
    GlobalUnlock(dib);
    return nullptr;
  }
  HDC screen = GetDC(nullptr);
  if (!screen) {
    GlobalUnlock(dib);
    return nullptr;
  }
  HPALETTE replaced = nullptr;
  if (palette) replaced = SelectPalette(screen, palette, FALSE);
  RealizePalette(screen);

  const BITMAPINFO* info = reinterpret_cast<const BITMAPINFO*>(start);
  HBITMAP bitmap =
      CreateDIBitmap(screen, &info->bmiHeader, CBM_INIT, DibPixels(start), info, DIB_RGB_COLORS);

  if (palette) SelectPalette(screen, replaced, FALSE);
  ReleaseDC(nullptr, screen);
  GlobalUnlock(dib);
  return bitmap;
}

DibHandle BitmapToDib(HBITMAP bitmap, HPALETTE palette) {
  if (!bitmap) return nullptr;
  BITMAP info;
  if (GetObjectA(bitmap, sizeof info, &info) == 0) return nullptr;
  if (info.bmWidth < 0 || info.bmHeight < 0) return nullptr;
  if (!palette) palette = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));

  BITMAPINFOHEADER header;
  std::memset(&header, 0, sizeof header);
  header.biSize = sizeof header;
  header.biWidth = info.bmWidth;
  header.biHeight = info.bmHeight;
  header.biPlanes = 1;
  header.biBitCount = BitmapBitCount(info);

  HDC screen = GetDC(nullptr);
  if (!screen) return nullptr;
  HPALETTE replaced = ScreenSelectPalette(screen, palette);
  DibHandle dib = BitmapReadRows(screen, bitmap, info, header);
  ScreenRestoreAndRelease(screen, replaced);
  return dib;
}

HBITMAP CopyRectToBitmap(HDC dc, const RECT* rect) {
  HDC memory = CreateCompatibleDC(dc);
  if (!memory) return nullptr;
  int width = rect->right - rect->left;
  int height = rect->bottom - rect->top;
  // Compatible with the given context, not the new one: a memory context
  // starts with a 1-bit bitmap, the given one has the format wanted.
  HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
  if (!bitmap) {
    DeleteDC(memory);
    return nullptr;
  }
  HGDIOBJ replaced = SelectObject(memory, bitmap);
  if (!replaced) {
    DeleteObject(bitmap);
    DeleteDC(memory);
    return nullptr;
  }
  BitBlt(memory, 0, 0, width, height, dc, rect->left, rect->top, SRCCOPY);
  SelectObject(memory, replaced);
  DeleteDC(memory);
  return bitmap;
}

DibHandle CopyRectToDib(HDC dc, const RECT* rect, HPALETTE palette) {
  HBITMAP bitmap = CopyRectToBitmap(dc, rect);
  if (!bitmap) return nullptr;
  DibHandle dib = BitmapToDib(bitmap, palette);
  DeleteObject(bitmap);
  return dib;
}
