// The free rotation with a choice of resampling: nearest, bilinear (the
// rotation of rotate.h itself) and bicubic, each defined to the byte in
// docs/resampling.md.  All three share the rotation's mapping (rotate.h:
// the same positions u, v, the same split into m, n, fu, fv, the same
// frame) and differ only in which source pixels take part and how they are
// weighed.
//
// RotateDibWith owns the blocks and the error value, as RotateDib does;
// RotatePixelsWith is the fast loop (resample_fast.cpp, lanes in
// resample_sse2.cpp and resample_avx2.cpp), RotatePixelsWithReference the
// plain per-pixel loop that judges it (resample.cpp), sharing none of its
// code.  Both run under the rotation's MXCSR pin and at the rotation's
// instruction-set level (RotateLevel / RotateForceLevel) and walk
// (RotateForceWalk).  Not here: anything that talks to the host.
#ifndef PT_RESAMPLE_H
#define PT_RESAMPLE_H

#include <cstdint>

#include "dibutil.h"

enum ResampleKind : int32_t { kResampleNearest = 0, kResampleBilinear = 1, kResampleBicubic = 2 };

// True for the three kinds above, false for any other value.
bool ResampleKindValid(int32_t kind);

// RotateDib (rotate.h) with the resampling `kind`: the same arguments,
// ownership (the source is taken over and freed on every path) and error
// value.  Kind 1 runs exactly RotateDib.  An invalid kind: the source is
// freed, nothing is made, kTransFailed, null.
DibHandle RotateDibWith(DibHandle source, int32_t spL, int32_t spT, int32_t srcW, int32_t srcH,
                        int32_t dpW, int32_t dpH, double rCx, double rCy, double Angle,
                        uint32_t Bgc, int32_t kind);

// RotatePixels (rotate.h) with the resampling `kind`: the same contract
// (every pixel byte of the dpW x dpH rows written in memory order, never
// their padding; only source pixels inside srcW x srcH read, never
// padding; no argument refused; MXCSR 0x1F80 for the arithmetic and the
// caller's given back).  Kind 1 is RotatePixels itself.  An invalid kind
// writes nothing.
void RotatePixelsWith(const uint8_t* source, uint8_t* dest, int32_t spL, int32_t spT, int32_t srcW,
                      int32_t srcH, int32_t dpW, int32_t dpH, double rCx, double rCy, double Angle,
                      const uint8_t background[3], int32_t kind);

// The plain per-pixel loop of each kind, the steps of docs/resampling.md
// written out one by one: the reference that RotatePixelsWith matches byte
// for byte.  Same contract.  Kind 1 is RotatePixelsReference.
void RotatePixelsWithReference(const uint8_t* source, uint8_t* dest, int32_t spL, int32_t spT,
                               int32_t srcW, int32_t srcH, int32_t dpW, int32_t dpH, double rCx,
                               double rCy, double Angle, const uint8_t background[3], int32_t kind);

#endif
