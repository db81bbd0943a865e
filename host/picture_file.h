// Picture files for the substitute host, through the Windows Imaging
// Component (WIC, windowscodecs): Windows' own codecs read and write them.
//
// Reading takes every format a codec of the system decodes (PNG, JPEG,
// GIF, TIFF, BMP of every depth and compression, ...), the first frame of a
// file that holds several.  The codec's reported size is checked against
// kHostMaxSide and kHostMaxPixels before anything is allocated (and the
// pixels are allocated through HostAllocate, so that too little memory is
// a reason like any other), and a GIF
// whose first image has no colour table, neither global nor its own, is
// refused from the file's own flags before any pixel is converted.  The
// pixels come as 32-bit BGRA; the host's picture has no alpha, so each
// pixel is composited over white:
//   c = (c * a + 255 * (255 - a) + 127) / 255   for each of red, green, blue,
// which leaves opaque pixels exactly as they are and makes clear ones white.
//
// Writing takes the format from the file's extension: .png or .bmp (either
// case), 24-bit.  Windows only.
#ifndef PT_PICTURE_FILE_H
#define PT_PICTURE_FILE_H

#include <string>

#include "pixel_image.h"

// Reads the picture in `path`.  On failure returns false with a one-line
// reason that names the file in `error`, and leaves `image` alone.
bool PictureFileRead(const std::string& path, PixelImage* image, std::string* error);

// True when `path` ends in an extension PictureFileWrite writes; otherwise
// false with a reason naming the file and the extensions it writes.
bool PictureFileWritable(const std::string& path, std::string* error);

// Writes `image` to `path` as a 24-bit file of the extension's format.  On
// failure returns false with a reason naming the file; a file begun is
// removed.
bool PictureFileWrite(const std::string& path, const PixelImage& image, std::string* error);

// The extensions PictureFileWrite writes, for messages: ".png and .bmp".
extern const char kPictureFileWrites[];

#endif  // PT_PICTURE_FILE_H
