// RotateDibWith, the owner of every kind of the rotation (RotateDib is its
// bilinear call), and the plain loop RotatePixelsWithReference, the judge
// of the fast RotatePixelsWith (resample_fast.cpp).  The plain loop is the
// steps of docs/resampling.md written out one by one, in the rotation
// frame of rotate.cpp (p counts the columns from 0 at the right edge
// leftwards, q the rows from 0 at the top); it calls AngleSinCos, the
// block's row sizes and, for kind 1, RotatePixelsReference, and nothing of
// the fast loops.  Every named quantity is a double from the moment it is
// formed, and the operations are done in exactly the order written.
#include "resample.h"

#include <cmath>
#include <cstring>

#include "fp_model.h"
#include "rotate.h"
#include "rotate_plain.h"
#include "trans_error.h"

namespace {

// The three bytes of the background pixel in pixel order (blue, green, red).
void BackgroundFromColor(uint32_t Bgc, uint8_t background[3]) {
  background[0] = uint8_t(Bgc);
  background[1] = uint8_t(Bgc >> 8);
  background[2] = uint8_t(Bgc >> 16);
}

// The cubic convolution kernel with a = -0.5, as the page writes it:
// |x|^2 and |x|^3 as products, then the terms summed left to right.
double PlainCubicWeight(double x) {
  const double ax = std::fabs(x);
  const double ax2 = ax * ax;
  const double ax3 = ax2 * ax;
  if (ax <= 1.0) return ((1.5 * ax3) - (2.5 * ax2)) + 1.0;
  if (ax < 2.0) return (((-0.5 * ax3) + (2.5 * ax2)) - (4.0 * ax)) + 2.0;
  return 0.0;
}

// A bicubic sum held to 0..255, then rounded to the nearest whole number,
// halves up.
uint8_t PlainCubicByte(double sum) {
  if (!(sum > 0.0)) return 0;
  if (sum >= 255.0) return 255;
  const int32_t whole = int32_t(sum);
  return uint8_t(sum - double(whole) >= 0.5 ? whole + 1 : whole);
}

// One nearest pixel at position (m, n, fu, fv).
void PlainNearest(const uint8_t* source, int32_t srcW, int32_t srcH, int64_t m, int64_t n,
                  double fu, double fv, const uint8_t background[3], uint8_t* out) {
  const int64_t column = fu >= 0.5 ? m + 1 : m;
  const int64_t row = fv >= 0.5 ? n + 1 : n;
  PlainSample(source, srcW, srcH, column, row, background, out);
}

// One bicubic pixel at position (m, n, fu, fv).
void PlainBicubic(const uint8_t* source, int32_t srcW, int32_t srcH, int64_t m, int64_t n,
                  double fu, double fv, const uint8_t background[3], uint8_t* out) {
  const bool columns = srcW >= 1 && m + 2 >= 0 && m - 1 <= int64_t(srcW) - 1;
  const bool rows = srcH >= 1 && n + 2 >= 0 && n - 1 <= int64_t(srcH) - 1;
  if (fu < 0.0 || fv < 0.0 || !columns || !rows) {
    std::memcpy(out, background, 3);
    return;
  }
  const double wu[4] = {PlainCubicWeight(1.0 + fu), PlainCubicWeight(fu),
                        PlainCubicWeight(1.0 - fu), PlainCubicWeight(2.0 - fu)};
  const double wv[4] = {PlainCubicWeight(1.0 + fv), PlainCubicWeight(fv),
                        PlainCubicWeight(1.0 - fv), PlainCubicWeight(2.0 - fv)};
  uint8_t samples[4][4][3];  // [row j: n - 1 + j][column i: m - 1 + i]
  for (int j = 0; j < 4; ++j) {
    for (int i = 0; i < 4; ++i) {
      PlainSample(source, srcW, srcH, m - 1 + i, n - 1 + j, background, samples[j][i]);
    }
  }
  for (int channel = 0; channel < 3; ++channel) {
    double rowSums[4];
    for (int j = 0; j < 4; ++j) {
      double sum = double(samples[j][0][channel]) * wu[0];
      sum = sum + double(samples[j][1][channel]) * wu[1];
      sum = sum + double(samples[j][2][channel]) * wu[2];
      sum = sum + double(samples[j][3][channel]) * wu[3];
      rowSums[j] = sum;
    }
    double total = rowSums[0] * wv[0];
    total = total + rowSums[1] * wv[1];
    total = total + rowSums[2] * wv[2];
    total = total + rowSums[3] * wv[3];
    out[channel] = PlainCubicByte(total);
  }
}

// The work of RotatePixelsWithReference for kinds 0 and 2, under the
// caller's pin of MXCSR: the rotation's mapping, then the kind's pixel.
PT_FP_WORK void PlainResample(const uint8_t* source, uint8_t* dest, int32_t spL, int32_t spT,
                              int32_t srcW, int32_t srcH, int32_t dpW, int32_t dpH, double rCx,
                              double rCy, double Angle, const uint8_t background[3], int32_t kind) {
  if (dpW <= 0 || dpH <= 0) return;
  double sinT, cosT;
  AngleSinCos(Angle, &sinT, &cosT);
  const double cp = double(dpW) - rCx;
  const double cq = double(dpH) - rCy;
  const double kp = (cp - double(spL)) + 2.0;
  const double kq = (cq - double(spT)) + 2.0;
  const uint32_t destPadding = DibPadding24(dpW);

  uint8_t* out = dest;
  for (int32_t q = dpH - 1; q >= 0; --q) {
    const double dq = double(q) - cq;
    const double ru = dq * sinT - kp;
    const double rv = dq * cosT + kq;
    for (int32_t p = dpW - 1; p >= 0; --p) {
      const double dp = double(p) - cp;
      const double u = dp * cosT - ru;
      const double v = dp * sinT + rv;
      int32_t iu, iv;
      double fu, fv;
      if (!PlainSplit(u, &iu, &fu) || !PlainSplit(v, &iv, &fv)) {
        std::memcpy(out, background, 3);
      } else if (kind == kResampleNearest) {
        PlainNearest(source, srcW, srcH, int64_t(iu) - 2, int64_t(iv) - 2, fu, fv, background, out);
      } else {
        PlainBicubic(source, srcW, srcH, int64_t(iu) - 2, int64_t(iv) - 2, fu, fv, background, out);
      }
      out += 3;
    }
    out += destPadding;  // left zero, as DibCreate made it
  }
}

}  // namespace

bool ResampleKindValid(int32_t kind) {
  return kind == kResampleNearest || kind == kResampleBilinear || kind == kResampleBicubic;
}

PT_FP_WORK void RotatePixelsWithReference(const uint8_t* source, uint8_t* dest, int32_t spL,
                                          int32_t spT, int32_t srcW, int32_t srcH, int32_t dpW,
                                          int32_t dpH, double rCx, double rCy, double Angle,
                                          const uint8_t background[3], int32_t kind) {
  if (kind == kResampleBilinear) {
    return RotatePixelsReference(source, dest, spL, spT, srcW, srcH, dpW, dpH, rCx, rCy, Angle,
                                 background);
  }
  if (!ResampleKindValid(kind)) return;
  FpRunPinned(PlainResample, source, dest, spL, spT, srcW, srcH, dpW, dpH, rCx, rCy, Angle,
              background, kind);
}

DibHandle RotateDibWith(DibHandle source, int32_t spL, int32_t spT, int32_t srcW, int32_t srcH,
                        int32_t dpW, int32_t dpH, double rCx, double rCy, double Angle,
                        uint32_t Bgc, int32_t kind) {
  gImageTransError = kTransOK;
  DibHandle dest = ResampleKindValid(kind) ? DibCreate(dpW, dpH, 24) : nullptr;
  if (!dest) {
    gImageTransError = kTransFailed;
    if (source) GlobalFree(source);
    return nullptr;
  }
  uint8_t background[3];
  BackgroundFromColor(Bgc, background);

  // DibLockPixels24 refuses a block too small for the size it is said to
  // have, so the rotation never reads past the source; a blank or partial
  // picture would hide that failure, so none is returned.
  const uint8_t* sourceRows = source ? DibLockPixels24(source, srcW, srcH) : nullptr;
  uint8_t* destRows = sourceRows ? DibLockPixels24(dest, dpW, dpH) : nullptr;
  DibTouchPixels24(destRows, dpW, dpH);
  if (destRows) {
    RotatePixelsWith(sourceRows, destRows, spL, spT, srcW, srcH, dpW, dpH, rCx, rCy, Angle,
                     background, kind);
  }
  if (sourceRows) GlobalUnlock(source);
  if (destRows) GlobalUnlock(dest);
  if (source) GlobalFree(source);
  if (!destRows) {
    GlobalFree(dest);
    gImageTransError = kTransFailed;
    return nullptr;
  }
  return dest;
}
