// The free rotation of a 24-bit DIB: any angle in degrees, about any centre,
// into a new block of any size, with bilinear resampling and a background
// colour where the turned picture does not reach.
//
// RotateDib owns the blocks and the error value; RotatePixels does the pixel
// work on the rows of locked blocks and cannot fail; AngleSinCos gives the
// sine and cosine every call uses.  Results are exact to the last bit for
// given arguments, whatever floating-point state the caller left: every
// double operation is done in a fixed order in IEEE doubles (SSE2 on i686,
// no fused multiply-add) under a fixed MXCSR, and the library's sine and
// cosine run under a fixed x87 control word; the caller gets both back.
//
// RotatePixels is the fast loop (rotate_fast.cpp: interior spans in SSE2 or
// AVX2 double lanes); RotatePixelsReference (rotate.cpp) the plain per-pixel
// loop that judges it, sharing none of its code; AngleSinCos
// (angle_sincos.cpp) is called by both.  Not here: anything that talks to
// the host.
#ifndef PT_ROTATE_H
#define PT_ROTATE_H

#include <cstdint>

#include "cpu_level.h"
#include "dibutil.h"

// Turns the unlocked 24-bit `source` block of srcW x srcH pixels clockwise
// by `Angle` degrees about the destination point (rCx - 1, dpH - rCy) (screen
// coordinates; rCx and rCy count from 1 at the bottom-left pixel), after
// placing the source so that its top-right pixel covers the destination pixel
// (dpW - 1 - spL, spT).  Destination pixels the source does not reach take
// the background colour `Bgc` (bits 0-7 blue, 8-15 green, 16-23 red; 24-31
// ignored).
//
// Ownership: the source is taken over and released with GlobalFree on every
// path, so the caller must not touch it again.  The result is a new unlocked
// dpW x dpH 24-bit block owned by the caller, or null.
// gImageTransError: kTransOK on entry; kTransFailed when the result is null,
// which happens when DibCreate cannot make the destination (including a
// negative or overflowing size), when the source handle is null or the block
// is too small to hold srcW x srcH pixels (nothing is then read from it), or
// when a block cannot be locked.  No block is left locked.
DibHandle RotateDib(DibHandle source, int32_t spL, int32_t spT, int32_t srcW, int32_t srcH,
                    int32_t dpW, int32_t dpH, double rCx, double rCy, double Angle, uint32_t Bgc);

// Fills the dpW x dpH destination rows from the srcW x srcH source rows (both
// bottom-up 24-bit rows as DibPixels gives them for locked blocks).  Writes
// the 3 x dpW pixel bytes of every destination row in memory order and never
// its padding; reads only source pixels inside srcW x srcH, never padding.
// No argument is refused: a position that is not a number or lies outside the
// 32-bit range gives the background pixel.  Nothing when dpW or dpH <= 0.
// Runs under MXCSR 0x1F80 (round to nearest, no flush to zero, no
// denormals-are-zero, every exception masked) and gives the caller back its
// own MXCSR, flags included.
void RotatePixels(const uint8_t* source, uint8_t* dest, int32_t spL, int32_t spT, int32_t srcW,
                  int32_t srcH, int32_t dpW, int32_t dpH, double rCx, double rCy, double Angle,
                  const uint8_t background[3]);

// The plain per-pixel loop, kept as the reference that RotatePixels matches
// byte for byte.  Same contract, MXCSR included.
void RotatePixelsReference(const uint8_t* source, uint8_t* dest, int32_t spL, int32_t spT,
                           int32_t srcW, int32_t srcH, int32_t dpW, int32_t dpH, double rCx,
                           double rCy, double Angle, const uint8_t background[3]);

// The instruction-set level RotatePixels runs at (cpu_level.h: AVX2 lanes
// from kLevelAvx2, SSE2 lanes from kLevelSse2, one pixel at a time at
// kLevelPlain).  For tests and benchmarks, RotateForceLevel makes later
// calls run at `level`, with LevelForce's rules: a level this processor
// lacks, or an unknown one, is refused (false, nothing changed); kLevelBest
// returns to the processor's best.
int RotateLevel();
bool RotateForceLevel(int level);

// How RotatePixels walks its destination: by default (kRotateWalkAuto) in
// tiles where a destination row crosses more source lines than the caches
// and the page translation hold, else in whole rows.  For tests and
// benchmarks, RotateForceWalk makes later calls always walk whole rows or
// always tiles.  The output bytes are the same either way.
enum RotateWalk { kRotateWalkAuto, kRotateWalkRows, kRotateWalkTiles };
void RotateForceWalk(RotateWalk walk);
// The tiles of that walk: destination rows a band and pixels a tile (set
// for each build by measurement).
void RotateTileShape(int32_t* bandRows, int32_t* tileColumns);

// Sine and cosine of `angle` degrees, with t = (angle x 3.141592654) / 180
// formed under MXCSR 0x1F80, like RotatePixels.  On i686 the library's x87
// code runs under the control word 0x037F (64-bit precision, round to
// nearest, all exceptions masked: what a mingw program starts with).  The
// caller's x87 environment and MXCSR, flags included, are restored
// afterwards.
void AngleSinCos(double angle, double* sine, double* cosine);

// The arguments of a turn by `angle` degrees about the middle of a width x
// height picture into a new dpW x dpH picture that holds all of it: the
// smallest upright box round the turned picture, bw x bh with
//   bw = |w cos t| + |h sin t|,  bh = |w sin t| + |h cos t|
// (sine and cosine from AngleSinCos), widened by at least one pixel on each
// side and by as many on the left as on the right, and on the top as on the
// bottom:
//   dpW = w + 2 ceil((bw - w) / 2 + 1),  dpH likewise,
//   spL = (dpW - w) / 2,  spT = (dpH - h) / 2  (exact: dpW - w is even),
//   rCx = (dpW + 1) / 2,  rCy = (dpH + 1) / 2  (the new picture's middle).
// Where the sine or cosine is not finite (an angle that is not finite, or
// whose product with pi overflows) the box is the unturned picture, w x h,
// and the turn then gives background only.  For sides of 0 to 32767 (all
// the host's pictures) every value is exact; a larger side that would give
// a size beyond 32 bits gives dpW or dpH -1, which RotateDib refuses.
// Computed under MXCSR 0x1F80, whatever the caller's, which it gets back.
struct RotateFit {
  double rCx, rCy;
  int32_t spL, spT, dpW, dpH;
};
RotateFit RotateFitArguments(double angle, int32_t width, int32_t height);

// RotateFitArguments for resampling kind `kind` (0 nearest, 1 bilinear,
// 2 bicubic).  Kinds 0 and 1 give exactly RotateFitArguments' values.
// Kind 2, whose window reaches two pixels past a position, gets one more
// pixel of margin on each side, placed by the same rule: dpW and dpH 2
// more, spL, spT, rCx and rCy 1 more; where the sine or cosine is not
// finite, a (w + 4) x (h + 4) box.  The size limit is the same (a side
// beyond 32 bits is -1, INT32_MAX itself allowed).  Any other kind gives
// dpW and dpH -1, which RotateDib refuses.  Computed under MXCSR 0x1F80,
// whatever the caller's, which it gets back.
RotateFit RotateFitArgumentsWith(double angle, int32_t width, int32_t height, int32_t kind);

// The arguments that turn a width x height picture about its middle by
// `angle` degrees (AngleSinCos's sine and cosine, the angle taken as it is)
// and crop it to the largest upright dw x dh rectangle of about the
// picture's proportions in which no pixel takes anything from the
// background under resampling kind `kind` (0, 1, 2 as above), judged on
// the plain loop's positions: per axis, line m alone where the fraction is
// 0, else the nearest line (m + 1 from 0.5 on), m and m + 1 (bilinear) or
// m - 1 .. m + 2 (bicubic), all of them inside the source.  dw keeps the
// parity of the width, dh that of the height: dh is the whole number of
// that parity nearest to dw x height / width, a tie taking the smaller,
// at least 1 or 2; dw is the largest such width, from the width down,
// whose rectangle qualifies.  Placement is the fit's rule:
//   rCx = (dw + 1) / 2, rCy = (dh + 1) / 2, spL = (dw - w) / 2,
//   spT = (dh - h) / 2,
// so that RotateDib with these arguments gives the straightened picture
// (at angle 0 the picture itself).  False, and *out untouched, when the
// angle, its sine or its cosine is not finite, when a side is not
// positive, for a kind other than the three, or when no width qualifies.
// Computed under MXCSR 0x1F80, whatever the caller's, which it gets back.
bool StraightenArguments(double angle, int32_t width, int32_t height, int32_t kind, RotateFit* out);

// The plain loop's blend of one pixel.  `samples` holds the four neighbours' bytes, 3 each in
// pixel order: N00 (bytes 0-2), N10 (3-5), N01 (6-8), N11 (9-11).  For each
// channel the weighted sum N10 w10 + N00 w00 + N01 w01 + N11 w11 is summed in
// that order and truncated toward zero into `pixel`.
void RotateBlendPixel(const uint8_t samples[12], double fu, double fv, uint8_t pixel[3]);

#endif
