// DIBUTIL: the packed-DIB memory block and its conversions.
//
// A DibHandle names one movable, zero-initialised global memory block that
// holds a packed DIB: a BITMAPINFOHEADER (or, when reading, a 12-byte
// BITMAPCOREHEADER), the colour table, then the pixel rows, bottom-up, each
// row padded to whole 32-bit words.  Blocks pass between functions unlocked;
// the holder of the handle frees it with GlobalFree.
//
// The block functions build everywhere; the GDI conversions exist only in
// the Windows build.
#ifndef PT_DIBUTIL_H
#define PT_DIBUTIL_H

#include <cstdint>

#include "pt_windows.h"

typedef HGLOBAL DibHandle;

// Makes a zero-filled, unlocked block of width x height pixels with a 40-byte
// header.  The bit count is normalised: 0-1 -> 1, 2-4 -> 4, 5-8 -> 8,
// 9-24 -> 24, above 24 -> 4.  Returns null when GlobalAlloc fails, for a
// negative width or height, and when the stride or the block size does not
// fit 32 bits.  Sets no error value.
DibHandle DibCreate(int32_t width, int32_t height, uint16_t bitCount);

// The first pixel row of a locked block (or of a header followed by its
// table and rows in ordinary memory): start + biSize + colour-table size.
uint8_t* DibPixels(void* dib);
const uint8_t* DibPixels(const void* dib);

// Size in bytes of the colour table that follows the header: the colour
// count times 4 after a 40-byte header, times 3 after any other (core) one.
uint16_t DibColorTableSize(const void* header);

// Number of colour-table entries: biClrUsed when the header is 40 bytes and
// that field is set, else 2, 16 or 256 for 1, 4 or 8 bits, and 0 otherwise.
uint16_t DibColorCount(const void* header);

// Bytes of padding after the pixels of a 24-bit row: (width & 3), so that
// the row fills whole 32-bit words.  The one place where the 24-bit padding
// rule lives.
inline uint32_t DibPadding24(int32_t width) { return static_cast<uint32_t>(width) & 3u; }

// Bytes in one row of a 24-bit block: 3 bytes a pixel and the padding; for
// widths whose rows are known to fit 32 bits (a block that exists).
inline uint32_t DibStride24(int32_t width) {
  return 3u * static_cast<uint32_t>(width) + DibPadding24(width);
}

// Bytes in one row of `width` pixels of `bitCount` bits each, padded to whole
// 32-bit words: ((bitCount x width + 31) >> 5) x 4.  Worked in 64 bits, so
// that no width or bit count wraps it: the one place where the row rule for
// any depth lives, for checking sizes that come from outside.
inline uint64_t DibRowBytes(uint32_t bitCount, uint32_t width) {
  return ((uint64_t{bitCount} * width + 31) >> 5) * 4;
}

// Locks a 24-bit block and gives its pixel rows, after checking that the
// block really holds a header and height rows of width pixels (the size is
// the caller's, not the header's).  Returns null, with the block unlocked,
// when the block is too small for that or cannot be locked.  On success the
// caller unlocks the block with GlobalUnlock.
uint8_t* DibLockPixels24(DibHandle dib, int32_t width, int32_t height);

// Writes a zero into the first pixel byte of each row of a locked 24-bit
// block and into the first byte of each later memory page the row's pixels
// reach, in memory order; padding is never written.  A new block is zero
// already, so its bytes do not change, but its pages are then mapped one
// after the other before a transform writes it.  A transform that writes
// across many pages at once (the rotation's tiles, a quarter turn's
// columns) would otherwise take each page's first-touch fault in the middle
// of its work, and the page's clearing would push that work's lines out of
// the caches.  Costs one store a page where the pages are mapped already.
void DibTouchPixels24(uint8_t* rows, int32_t width, int32_t height);

#ifdef _WIN32
// Conversions between blocks and device-dependent bitmaps.
HBITMAP DibToBitmap(DibHandle dib, HPALETTE palette);
DibHandle BitmapToDib(HBITMAP bitmap, HPALETTE palette);
HBITMAP CopyRectToBitmap(HDC dc, const RECT* rect);
DibHandle CopyRectToDib(HDC dc, const RECT* rect, HPALETTE palette);
#endif

#endif  // PT_DIBUTIL_H
