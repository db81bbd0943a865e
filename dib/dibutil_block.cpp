// DIBUTIL, first half: making and measuring packed-DIB blocks.
// Platform-independent; the GDI conversions live in dibutil_gdi.cpp.
#include "dibutil.h"

#include <cstring>

namespace {

constexpr uint32_t kInfoHeaderSize = 40;

uint32_t ReadU32(const void* at) {
  uint32_t value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

uint16_t ReadU16(const void* at) {
  uint16_t value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

uint16_t NormaliseBitCount(uint16_t bitCount) {
  if (bitCount <= 1) return 1;
  if (bitCount <= 4) return 4;
  if (bitCount <= 8) return 8;
  if (bitCount <= 24) return 24;
  return 4;  // above 24 falls back to 4 bits, not 24 or 32
}

}  // namespace

uint16_t DibColorCount(const void* header) {
  const unsigned char* bytes = static_cast<const unsigned char*>(header);
  uint32_t headerSize = ReadU32(bytes);
  uint16_t bitCount;
  if (headerSize == kInfoHeaderSize) {
    uint32_t colorsUsed = ReadU32(bytes + offsetof(BITMAPINFOHEADER, biClrUsed));
    if (colorsUsed != 0) return static_cast<uint16_t>(colorsUsed);
    bitCount = ReadU16(bytes + offsetof(BITMAPINFOHEADER, biBitCount));
  } else {
    bitCount = ReadU16(bytes + offsetof(BITMAPCOREHEADER, bcBitCount));
  }
  switch (bitCount) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
  }
}

uint16_t DibColorTableSize(const void* header) {
  uint32_t entrySize = ReadU32(header) == kInfoHeaderSize ? sizeof(RGBQUAD) : sizeof(RGBTRIPLE);
  return static_cast<uint16_t>(DibColorCount(header) * entrySize);
}

uint8_t* DibPixels(void* dib) {
  uint8_t* bytes = static_cast<uint8_t*>(dib);
  return bytes + ReadU32(bytes) + DibColorTableSize(bytes);
}

const uint8_t* DibPixels(const void* dib) { return DibPixels(const_cast<void*>(dib)); }

DibHandle DibCreate(int32_t width, int32_t height, uint16_t bitCount) {
  if (width < 0 || height < 0) return nullptr;
  BITMAPINFOHEADER header;
  std::memset(&header, 0, sizeof header);
  header.biSize = kInfoHeaderSize;
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = NormaliseBitCount(bitCount);
  header.biCompression = BI_RGB;

  // Worked in 64 bits so that a size which does not fit 32 bits is refused
  // rather than wrapped into a block too small for its rows.  A row's bit
  // count (bitCount x width + 31, below 8 x stride + 32) must fit 32 bits
  // too: exactly when the stride is at most UINT32_MAX >> 3.
  uint64_t stride = DibRowBytes(header.biBitCount, static_cast<uint32_t>(width));
  if (stride > (UINT32_MAX >> 3)) return nullptr;
  uint64_t size =
      kInfoHeaderSize + DibColorTableSize(&header) + stride * static_cast<uint32_t>(height);
  if (size > UINT32_MAX || size > SIZE_MAX) return nullptr;

  DibHandle dib = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(size));
  if (!dib) return nullptr;
  void* start = GlobalLock(dib);
  if (!start) {
    GlobalFree(dib);
    return nullptr;
  }
  std::memcpy(start, &header, sizeof header);
  GlobalUnlock(dib);
  return dib;
}

uint8_t* DibLockPixels24(DibHandle dib, int32_t width, int32_t height) {
  if (!dib || width < 0 || height < 0) return nullptr;
  uint64_t blockSize = GlobalSize(dib);
  if (blockSize < kInfoHeaderSize) return nullptr;
  uint8_t* start = static_cast<uint8_t*>(GlobalLock(dib));
  if (!start) return nullptr;
  // Offsets in 64 bits: a damaged biSize must not wrap the address.
  uint64_t rowsOffset = uint64_t{ReadU32(start)} + DibColorTableSize(start);
  uint64_t rowsSize = DibRowBytes(24, uint32_t(width)) * uint32_t(height);
  if (rowsOffset > blockSize || rowsSize > blockSize - rowsOffset) {
    GlobalUnlock(dib);
    return nullptr;
  }
  return start + rowsOffset;
}

void DibTouchPixels24(uint8_t* rows, int32_t width, int32_t height) {
  if (!rows || width <= 0 || height <= 0) return;
  // The smallest page of the systems this runs on; where pages are larger,
  // every page is still reached.
  const uintptr_t pageBytes = 4096;
  const uint32_t stride = DibStride24(width);
  for (int32_t r = 0; r < height; ++r) {
    const uintptr_t start = reinterpret_cast<uintptr_t>(rows) + size_t(r) * stride;
    const uintptr_t end = start + 3 * size_t(uint32_t(width));
    // volatile: stores of the value already there, which the compiler
    // would otherwise drop.
    for (uintptr_t at = start; at < end; at = (at | (pageBytes - 1)) + 1) {
      *reinterpret_cast<volatile uint8_t*>(at) = 0;
    }
  }
}
