// The picture bridge: host pictures to working DIB blocks and finished
// blocks back to host pictures.
//
// A picture is never read directly: the host draws it once into a memory
// device context holding a black surface, and the drawing is read back as
// a new 24-bit block.  The surface has the screen's format when the screen
// keeps more than 8 bits a pixel, and is a 24-bit DIB section on a screen
// of 8 bits or fewer (256 colours and below), whose own format would read
// back as palette indices.  A finished block goes to the host,
// which builds a new picture from it and keeps the block.  The host calls
// are those of host_calls.h.  Windows only.
#ifndef PT_PICTURE_BRIDGE_H
#define PT_PICTURE_BRIDGE_H

#include <cstddef>
#include <cstdint>

#include "dibutil.h"
#include "host_calls.h"

// The host's description of a picture, filled by lockPictureDescription.
// Only width and height are read; the host's own bytes are left alone.
struct PictureDescription {
  uint8_t hostLeading[8];
  int32_t width;
  int32_t height;
  uint8_t hostTrailing[8];
};
static_assert(sizeof(PictureDescription) == 24, "PictureDescription is 24 bytes");
static_assert(offsetof(PictureDescription, width) == 8, "width at byte 8");
static_assert(offsetof(PictureDescription, height) == 12, "height at byte 12");

// The host's rectangle: four signed 16-bit fields, top first.
struct HostRect {
  int16_t top;
  int16_t left;
  int16_t bottom;
  int16_t right;
};
static_assert(sizeof(HostRect) == 8, "HostRect is 8 bytes");
static_assert(offsetof(HostRect, top) == 0 && offsetof(HostRect, left) == 2 &&
                  offsetof(HostRect, bottom) == 4 && offsetof(HostRect, right) == 6,
              "HostRect is top, left, bottom, right");

// The largest width or height that a HostRect can carry.
constexpr int32_t kHostRectMaxSide = 32767;

// Stores each value's low 16 bits into its field.  Note the argument order,
// left, top, right, bottom, against the record's top, left, bottom, right.
void HostSetRect(HostRect* rect, int32_t left, int32_t top, int32_t right, int32_t bottom);

// A new 24-bit working block of the picture, width x height pixels as the
// description says, owned by the caller (GlobalFree); or null.
//
// A nil picture gives null at once: no host call, the description is not
// touched.  Otherwise the description holds the host's width and height on
// return, also when the result is null, and every lock that was opened is
// closed.  Null also when the host offers no lockPictureDescription, when
// the width or height is not 1 to 32767 (a HostRect cannot carry more),
// when a device context, the surface or the copy cannot be made, and when
// the copy does not read back as a 24-bit block.  Sets no error value; the
// caller reports the failure.
DibHandle PictureToDib(HostPicture picture, PictureDescription* description);

// Hands an unlocked 24-bit block to the host, which builds a new picture
// from it; the flag goes to the host as its low byte.  Returns the host's
// picture, or nil.  The block is the host's from the call on, whatever the
// host gives back, and the caller must not touch it again.  When the host
// does not offer REALBuildPictureFromDIB, nobody would take the block, so
// it is freed here.  A null block gives nil without a host call.
HostPicture DibToPicture(DibHandle dib, uint8_t flag);

#endif  // PT_PICTURE_BRIDGE_H
