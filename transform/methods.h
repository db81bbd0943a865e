// The functions that the host calls for the plug-in's methods.
//
// Each Picture method makes a working block of the picture it is called on
// (the host draws it; the picture itself is only read), runs one transform,
// and hands the new block to the host, which builds the new picture and
// keeps the block.  It returns that picture, or nil, and leaves the outcome
// in gImageTransError:
//
//   outcome                                mirrors, turns,  rotations
//                                          diagonals,
//                                          vor_Orient
//   success                                picture, 0       picture, 0
//   an orientation tag outside 1..8,       nil, -50         nil, -50
//   a Resampling outside 0..2, no finite
//   Angle or no rectangle to straighten
//   nil picture                            nil, -108        nil, -50
//   no working block                       nil, -108        nil, -108
//   destination block not made             nil, -108        nil, -108
//   host builds no picture from the block  nil, 0           nil, 0
//
// A refused argument is decided before the picture is read.
// After a method returns the plug-in holds no block and no lock.  Every
// method is cdecl, as the host calls it.  Windows only.
#ifndef PT_METHODS_H
#define PT_METHODS_H

#include <cstdint>

#include "orthogonal.h"
#include "picture_bridge.h"

#define PT_HOSTCALL __cdecl

// The lossless methods' common body: `mode` picks the transform, which
// runs through its owner function in kLosslessTransforms.
HostPicture LosslessPicture(HostPicture picture, TransformMode mode);

extern "C" {
HostPicture PT_HOSTCALL vor_FlipH(HostPicture picture);
HostPicture PT_HOSTCALL vor_FlipV(HostPicture picture);
HostPicture PT_HOSTCALL vor_Rotate90(HostPicture picture);  // also vor_RotateRight
HostPicture PT_HOSTCALL vor_Rotate180(HostPicture picture);
HostPicture PT_HOSTCALL vor_Rotate270(HostPicture picture);  // also vor_RotateLeft
// Turns the picture by Angle degrees (clockwise as the user sees it) about
// (rCx, rCy), counted from the new picture's bottom-left pixel from 1, with
// the unturned picture's top-right pixel placed spL pixels from the right
// and spT from the top of a new dpW x dpH picture; Bgc fills what the
// turned picture does not cover.
HostPicture PT_HOSTCALL vor_Rotate(HostPicture picture, double Angle, double rCx, double rCy,
                                   int32_t spL, int32_t spT, int32_t dpW, int32_t dpH,
                                   uint32_t Bgc);
// The same method under a second name: the same arguments, the same result.
HostPicture PT_HOSTCALL vor_QTRotate(HostPicture picture, double Angle, double rCx, double rCy,
                                     int32_t spL, int32_t spT, int32_t dpW, int32_t dpH,
                                     uint32_t Bgc);
// gImageTransError widened with its sign: -108 reads as -108.
int32_t PT_HOSTCALL vor_GetImageTransError(void);
// The plug-in's own methods, registered after those above.
// Mirrors across the diagonal from the top-left corner to the bottom-right
// one (the result's column c, row r is the picture's column r, row c), and
// across the other diagonal; the result is h x w.
HostPicture PT_HOSTCALL vor_Transpose(HostPicture picture);
HostPicture PT_HOSTCALL vor_Transverse(HostPicture picture);
// Turns the picture by Angle degrees about its middle into a new picture
// that holds all of it: vor_Rotate with RotateFitArguments' arguments for
// the picture's size, with its outcomes.
HostPicture PT_HOSTCALL vor_RotateFit(HostPicture picture, double Angle, uint32_t Bgc);
// Sets a photograph upright from its orientation tag (Exif's Orientation):
// 1 a copy, 2 vor_FlipH, 3 vor_Rotate180, 4 vor_FlipV, 5 vor_Transpose,
// 6 vor_Rotate90, 7 vor_Transverse, 8 vor_Rotate270.
HostPicture PT_HOSTCALL vor_Orient(HostPicture picture, int32_t Tag);
// vor_Rotate with a choice of resampling (0 nearest, 1 bilinear, which is
// vor_Rotate itself, 2 bicubic); any other Resampling gives nil, -50.
HostPicture PT_HOSTCALL vor_RotateWith(HostPicture picture, double Angle, double rCx, double rCy,
                                       int32_t spL, int32_t spT, int32_t dpW, int32_t dpH,
                                       uint32_t Bgc, int32_t Resampling);
// vor_RotateFit with a choice of resampling; for bicubic the new picture
// has one more pixel on each side (RotateFitArgumentsWith).
HostPicture PT_HOSTCALL vor_RotateFitWith(HostPicture picture, double Angle, uint32_t Bgc,
                                          int32_t Resampling);
// Turns the picture about its middle by Angle and crops it to the largest
// upright rectangle of its proportions with no background in it
// (StraightenArguments); nil, -50 for a non-finite Angle or a Resampling
// outside 0..2 (before the picture is read) and for a picture no
// rectangle of which qualifies.
HostPicture PT_HOSTCALL vor_Straighten(HostPicture picture, double Angle, int32_t Resampling);
}

#endif
