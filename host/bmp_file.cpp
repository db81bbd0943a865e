// Reading and writing .bmp files.  All offsets and sizes are worked in 64
// bits and compared with the file's length before any byte is read.
#include "bmp_file.h"

#include <cstdio>
#include <cstring>

#include "dibutil.h"

namespace {

// The info header starts at byte 14, which is no multiple of four, so its 32-bit fields are read
// and written a byte at a time.
constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kCompressionNone = 0;
constexpr uint32_t kCompressionBitFields = 3;
constexpr uint64_t kMaxFileSize = uint64_t{1} << 30;

uint16_t ReadU16(const uint8_t* at) { return uint16_t(at[0] | at[1] << 8); }
// Each byte is widened to unsigned before its shift; a byte of 0x80 or more moved up 24 bits would
// not fit a signed int.
uint32_t ReadU32(const uint8_t* at) {
  return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}
void WriteU16(uint8_t* at, uint16_t value) {
  at[0] = uint8_t(value);
  at[1] = uint8_t(value >> 8);
}
void WriteU32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = uint8_t(value >> (8 * i));
}

// The result is false in every case, so a check can store its reason and leave the function in one
// statement.
bool Fail(std::string* error, const std::string& reason) {
  *error = reason;
  return false;
}

// The fields of the info header that the reader uses, as found in the file.
struct BmpLayout {
  uint32_t headerSize;
  int32_t width;
  int32_t height;  // negative: top-down
  uint16_t planes;
  uint16_t bitCount;
  uint32_t compression;
  // Kept as found; for 8-bit files a zero here stands for a full table of 256.
  uint32_t colorsUsed;
  uint32_t pixelOffset;
  uint64_t tableOffset;  // where the colour table (8-bit) begins
  // Stays 0 for 24 and 32 bits, so the end of the table is then simply tableOffset.
  uint32_t tableCount;
  // Padding included: 5 pixels of 24 bits are 120 bits, which round up to 16 bytes.
  uint64_t stride;
  uint32_t rows;
};

// Header size, signature, the info header itself, dimensions and depth.
bool BmpReadLayout(const uint8_t* bytes, size_t size, BmpLayout* layout, std::string* error) {
  // 18 bytes cover the two reads made before the header's own size is known: the pixel offset at
  // bytes 10 to 13 and the header size at 14 to 17.
  if (size < kFileHeaderSize + 4) {
    return Fail(error, "truncated: " + std::to_string(size) + " bytes cannot hold the headers");
  }
  if (bytes[0] != 'B' || bytes[1] != 'M') return Fail(error, "not a BMP file (no \"BM\" signature)");
  layout->pixelOffset = ReadU32(bytes + 10);
  layout->headerSize = ReadU32(bytes + kFileHeaderSize);
  if (layout->headerSize == 12) return Fail(error, "OS/2 core headers (12 bytes) are not supported");
  // The lower limit matters to the reads below: the last field taken ends 36 bytes into the info
  // header, so 40 bytes cover them all once the next check has found the header inside the file.
  if (layout->headerSize < kInfoHeaderSize || layout->headerSize > 1024) {
    return Fail(error, "unsupported info header size " + std::to_string(layout->headerSize));
  }
  if (kFileHeaderSize + uint64_t{layout->headerSize} > size) {
    return Fail(error, "truncated: the file ends inside its " +
                           std::to_string(layout->headerSize) + "-byte info header");
  }
  const uint8_t* info = bytes + kFileHeaderSize;
  layout->width = int32_t(ReadU32(info + 4));
  layout->height = int32_t(ReadU32(info + 8));
  layout->planes = ReadU16(info + 12);
  layout->bitCount = ReadU16(info + 14);
  layout->compression = ReadU32(info + 16);
  layout->colorsUsed = ReadU32(info + 32);

  if (layout->planes != 1) {
    return Fail(error, "bad plane count " + std::to_string(layout->planes) + " (must be 1)");
  }
  if (layout->bitCount != 8 && layout->bitCount != 24 && layout->bitCount != 32) {
    return Fail(error, "unsupported bit depth " + std::to_string(layout->bitCount) +
                           " (8, 24 and 32 bits are read)");
  }
  bool bitFields = layout->compression == kCompressionBitFields && layout->bitCount == 32;
  if (layout->compression != kCompressionNone && !bitFields) {
    return Fail(error, "compressed pixels (compression " + std::to_string(layout->compression) +
                           ") are not supported");
  }
  if (layout->width < 1 || layout->width > kBmpMaxSide) {
    return Fail(error, "width " + std::to_string(layout->width) + " is out of range (1 to " +
                           std::to_string(kBmpMaxSide) + ")");
  }
  // Widened before the sign is dropped, because the negation of -2147483648 does not fit 32 bits.
  int64_t height = layout->height;
  uint64_t rows = uint64_t(height < 0 ? -height : height);
  if (rows < 1 || rows > uint64_t(kBmpMaxSide)) {
    return Fail(error, "height " + std::to_string(height) + " is out of range (1 to " +
                           std::to_string(kBmpMaxSide) + ", negative for top-down)");
  }
  if (uint64_t(layout->width) * rows > kBmpMaxPixels) {
    return Fail(error, "a picture of " + std::to_string(layout->width) + " x " +
                           std::to_string(rows) + " pixels is too large to hold");
  }
  layout->rows = uint32_t(rows);
  layout->stride = DibRowBytes(layout->bitCount, uint32_t(layout->width));
  // Bit-field masks follow a 40-byte header; larger headers hold them.
  layout->tableOffset = kFileHeaderSize + uint64_t{layout->headerSize} +
                        (bitFields && layout->headerSize == kInfoHeaderSize ? 12 : 0);
  // A colour count in a 24-bit or 32-bit file is ignored. Such a file may still carry a table,
  // since the rows are found through pixelOffset and may start later than tableEnd.
  layout->tableCount = 0;
  if (layout->bitCount == 8) {
    layout->tableCount = layout->colorsUsed ? layout->colorsUsed : 256;
    if (layout->tableCount > 256) {
      return Fail(error, "colour table of " + std::to_string(layout->colorsUsed) +
                             " entries (an 8-bit file has at most 256)");
    }
  }
  return true;
}

// The masks of a 32-bit bit-field file must be the plain byte layout.  They
// lie right after the first 40 header bytes, inside a larger header or
// after a 40-byte one.
bool BmpCheckBitFields(const uint8_t* bytes, size_t size, std::string* error) {
  // Byte 54 for every header size: with a 40-byte header that is just past it, with a 108-byte one
  // it is inside.
  uint64_t masksAt = kFileHeaderSize + kInfoHeaderSize;
  if (masksAt + 12 > size) return Fail(error, "truncated: the file ends inside its bit-field masks");
  uint32_t red = ReadU32(bytes + masksAt);
  uint32_t green = ReadU32(bytes + masksAt + 4);
  uint32_t blue = ReadU32(bytes + masksAt + 8);
  // Read low byte first, these masks mean blue, green, red in memory, the order that BmpReadPixels
  // takes from each pixel. The fourth byte is not looked at.
  if (red != 0xFF0000 || green != 0xFF00 || blue != 0xFF) {
    return Fail(error, "unsupported bit-field masks (only 8 bits each of red, green, blue)");
  }
  return true;
}

// Table and rows inside the file, the rows after the headers and table.
bool BmpCheckExtent(size_t size, const BmpLayout& layout, std::string* error) {
  // Entries take four bytes each: a 40-byte header with 256 colours puts the end at 54 + 1024 =
  // 1078.
  uint64_t tableEnd = layout.tableOffset + 4 * uint64_t{layout.tableCount};
  if (tableEnd > size) {
    return Fail(error, "truncated: the file ends inside its colour table of " +
                           std::to_string(layout.tableCount) + " entries");
  }
  // The upper limit also keeps the subtraction for `available` from wrapping below zero.
  if (layout.pixelOffset < tableEnd || layout.pixelOffset > size) {
    return Fail(error, "pixel data offset " + std::to_string(layout.pixelOffset) +
                           " lies outside the pixel area (" + std::to_string(tableEnd) + " to " +
                           std::to_string(size) + ")");
  }
  // Whole strides are counted, so the last row's padding must be in the file too. A 24-bit picture
  // of 3 x 2 needs 2 x 12 = 24 bytes.
  uint64_t needed = layout.stride * layout.rows;
  uint64_t available = size - layout.pixelOffset;
  if (needed > available) {
    return Fail(error, "truncated: the pixel rows need " + std::to_string(needed) +
                           " bytes, the file holds " + std::to_string(available));
  }
  return true;
}

// Converts the rows, which BmpCheckExtent has found inside the file.
bool BmpReadPixels(const uint8_t* bytes, const BmpLayout& layout, PixelImage* image,
                   std::string* error) {
  const uint8_t* table = bytes + layout.tableOffset;
  // Filled apart from the caller's image, which therefore stays unchanged when a pixel is refused
  // halfway.
  std::vector<uint32_t> pixels(size_t(layout.width) * layout.rows);
  for (uint32_t y = 0; y < layout.rows; ++y) {
    // With 3 rows stored bottom-up, y = 0 reads stored row 2 and y = 2 reads stored row 0.
    uint32_t stored = layout.height < 0 ? y : layout.rows - 1 - y;  // bottom-up unless negative
    const uint8_t* row = bytes + layout.pixelOffset + stored * layout.stride;
    uint32_t* out = pixels.data() + size_t(y) * size_t(layout.width);
    for (int32_t x = 0; x < layout.width; ++x) {
      const uint8_t* bgr;
      if (layout.bitCount == 8) {
        uint32_t index = row[x];
        // A table may have fewer than 256 entries, and only tableCount of them were checked to lie
        // in the file.
        if (index >= layout.tableCount) {
          return Fail(error, "pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                                 ") uses colour " + std::to_string(index) + " of a " +
                                 std::to_string(layout.tableCount) + "-entry table");
        }
        bgr = table + 4 * index;
      } else {
        bgr = row + size_t(x) * (layout.bitCount / 8);
      }
      // Table entries and direct pixels both start blue, green, red, so one line serves all
      // depths. The result is 0x00RRGGBB: bytes 10 20 30 (hex) give 0x302010.
      out[x] = uint32_t(bgr[0]) | uint32_t(bgr[1]) << 8 | uint32_t(bgr[2]) << 16;
    }
  }
  image->width = layout.width;
  image->height = int32_t(layout.rows);
  image->pixels.swap(pixels);
  return true;
}

}  // namespace

// The order is fixed: the layout gives the later checks their numbers, and BmpReadPixels does no
// bounds checks on the rows itself, so it may run only after BmpCheckExtent. The image is written
// only on success.
bool BmpDecode(const uint8_t* bytes, size_t size, PixelImage* image, std::string* error) {
  BmpLayout layout;
  if (!BmpReadLayout(bytes, size, &layout, error)) return false;
  // BmpReadLayout lets this compression through only with 32 bits, so the depth needs no second
  // test.
  if (layout.compression == kCompressionBitFields &&
      !BmpCheckBitFields(bytes, size, error)) {
    return false;
  }
  if (!BmpCheckExtent(size, layout, error)) return false;
  return BmpReadPixels(bytes, layout, image, error);
}

std::vector<uint8_t> BmpEncode24(const PixelImage& image) {
  const uint32_t stride = DibStride24(image.width);
  const uint32_t imageSize = stride * uint32_t(image.height);
  const uint32_t offset = uint32_t(kFileHeaderSize) + kInfoHeaderSize;
  // The zero fill is relied on: row padding and the header fields not set below, compression and
  // colour count among them, are meant to be 0.
  std::vector<uint8_t> file(offset + imageSize, 0);
  file[0] = 'B';
  file[1] = 'M';
  // For 3 x 2 pixels the stride is 12, the rows take 24 bytes and the file 54 + 24 = 78.
  WriteU32(&file[2], offset + imageSize);
  WriteU32(&file[10], offset);
  uint8_t* info = &file[kFileHeaderSize];
  WriteU32(info, kInfoHeaderSize);
  WriteU32(info + 4, uint32_t(image.width));
  // A positive height declares the rows bottom-up, which the row address in the loop below must
  // match.
  WriteU32(info + 8, uint32_t(image.height));
  WriteU16(info + 12, 1);
  WriteU16(info + 14, 24);
  WriteU32(info + 20, imageSize);
  for (int32_t y = 0; y < image.height; ++y) {
    uint8_t* row = &file[offset + size_t(image.height - 1 - y) * stride];
    for (int32_t x = 0; x < image.width; ++x) {
      uint32_t value = image.at(x, y);
      // Undoes the packing of BmpReadPixels; the top byte of the value is dropped.
      row[3 * x] = uint8_t(value);
      row[3 * x + 1] = uint8_t(value >> 8);
      row[3 * x + 2] = uint8_t(value >> 16);
    }
  }
  return file;
}

bool BmpReadFile(const std::string& path, PixelImage* image, std::string* error) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return Fail(error, path + ": cannot open the file");
  std::vector<uint8_t> bytes;
  bool readable = std::fseek(file, 0, SEEK_END) == 0;
  long length = readable ? std::ftell(file) : -1;
  // The size limit is tested before the buffer is allocated, and the seek back to the start comes
  // last, so it runs only for a usable length.
  if (length < 0 || uint64_t(length) > kMaxFileSize || std::fseek(file, 0, SEEK_SET) != 0) {
    std::fclose(file);
    return Fail(error, path + ": cannot read the file (or it is larger than 1 GiB)");
  }
  bytes.resize(size_t(length));
  // An empty file skips the read, as its buffer may have no address; BmpDecode then refuses it as
  // truncated.
  size_t got = length ? std::fread(bytes.data(), 1, bytes.size(), file) : 0;
  std::fclose(file);
  if (got != bytes.size()) return Fail(error, path + ": cannot read the whole file");
  // Kept apart from `error` so that the path can be put in front of the decoder's reason.
  std::string reason;
  if (!BmpDecode(bytes.data(), bytes.size(), image, &reason)) return Fail(error, path + ": " + reason);
  return true;
}

bool BmpWriteFile(const std::string& path, const PixelImage& image, std::string* error) {
  // Encoded before the file is opened, since "wb" empties a file that already exists.
  std::vector<uint8_t> bytes = BmpEncode24(image);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return Fail(error, path + ": cannot create the file");
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose stands first so that it runs even after a short write. Buffered bytes may reach the
  // disk only then, so its failure counts as a failed write.
  written = std::fclose(file) == 0 && written;
  if (!written) return Fail(error, path + ": cannot write the file");
  return true;
}
