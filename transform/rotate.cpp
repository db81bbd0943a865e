// RotateDib (the bilinear call of RotateDibWith, resample.cpp) and the
// plain loop RotatePixelsReference, the judge of the fast RotatePixels
// (rotate_fast.cpp).  The plain loop is the rotation's
// steps written out one by one; it calls AngleSinCos (angle_sincos.cpp) and
// the block's row sizes (dibutil.h) and nothing of the fast loop, whose
// bytes it judges.
//
// All arithmetic is done in the rotation frame of each picture: p counts the
// columns from 0 at the right edge leftwards, q the rows from 0 at the top,
// so (0, 0) is the top-right pixel, the last pixel of the rows in memory.
// Every named quantity is a double from the moment it is formed, and the
// operations are done in exactly the order written: the pixels depend on it.
#include "rotate.h"

#include <cstring>

#include "fp_model.h"
#include "resample.h"
#include "rotate_plain.h"

namespace {

// The work of RotatePixelsReference, under the caller's pin of MXCSR.
PT_FP_WORK void PlainRotation(const uint8_t* source, uint8_t* dest, int32_t spL, int32_t spT,
                              int32_t srcW, int32_t srcH, int32_t dpW, int32_t dpH, double rCx,
                              double rCy, double Angle, const uint8_t background[3]) {
  if (dpW <= 0 || dpH <= 0) return;
  double sinT, cosT;
  AngleSinCos(Angle, &sinT, &cosT);

  // The centre in the destination's rotation frame, and the offsets that
  // carry a destination position into the source's.  The + 2.0 keeps every
  // position that can touch the source at 1 or more, so that truncation
  // toward zero acts as the floor there; it is taken off again in m and n.
  const double cp = double(dpW) - rCx;
  const double cq = double(dpH) - rCy;
  const double kp = (cp - double(spL)) + 2.0;
  const double kq = (cq - double(spT)) + 2.0;

  const uint32_t destPadding = DibPadding24(dpW);
  const int64_t lastColumn = int64_t(srcW) - 1;
  const int64_t lastRow = int64_t(srcH) - 1;

  uint8_t samples[12];
  uint8_t* out = dest;
  // Memory order: the bottom row first, each row from its left-most pixel.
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
      bool blended = false;
      int64_t m = 0, n = 0;
      if (PlainSplit(u, &iu, &fu) && PlainSplit(v, &iv, &fv)) {
        m = int64_t(iu) - 2;
        n = int64_t(iv) - 2;
        const bool interior = m >= 0 && m < lastColumn && n >= 0 && n < lastRow;
        // The four border lines blend with background samples along their
        // whole length, however far the other index lies outside.
        const bool border = m == -1 || m == lastColumn || n == -1 || n == lastRow;
        blended = interior || border;
      }
      if (blended) {
        PlainSample(source, srcW, srcH, m, n, background, samples);
        PlainSample(source, srcW, srcH, m + 1, n, background, samples + 3);
        PlainSample(source, srcW, srcH, m, n + 1, background, samples + 6);
        PlainSample(source, srcW, srcH, m + 1, n + 1, background, samples + 9);
        RotateBlendPixel(samples, fu, fv, out);
      } else {
        std::memcpy(out, background, 3);
      }
      out += 3;
    }
    out += destPadding;  // left zero, as DibCreate made it
  }
}

}  // namespace

void RotateBlendPixel(const uint8_t samples[12], double fu, double fv, uint8_t pixel[3]) {
  const double gu = 1.0 - fu;
  const double gv = 1.0 - fv;
  const double w00 = gu * gv;
  const double w10 = fu * gv;
  const double w01 = gu * fv;
  const double w11 = fu * fv;
  for (int channel = 0; channel < 3; ++channel) {
    const double n00 = samples[channel];
    const double n10 = samples[3 + channel];
    const double n01 = samples[6 + channel];
    const double n11 = samples[9 + channel];
    double sum = n10 * w10;
    sum = sum + n00 * w00;
    sum = sum + n01 * w01;
    sum = sum + n11 * w11;
    // Truncated toward zero.  The sums lie in (-1, 256); the byte range is
    // held for anything else rather than converted.
    pixel[channel] = !(sum > 0.0) ? 0 : sum >= 255.0 ? 255 : uint8_t(int32_t(sum));
  }
}

PT_FP_WORK void RotatePixelsReference(const uint8_t* source, uint8_t* dest, int32_t spL,
                                      int32_t spT, int32_t srcW, int32_t srcH, int32_t dpW,
                                      int32_t dpH, double rCx, double rCy, double Angle,
                                      const uint8_t background[3]) {
  FpRunPinned(PlainRotation, source, dest, spL, spT, srcW, srcH, dpW, dpH, rCx, rCy, Angle,
              background);
}

DibHandle RotateDib(DibHandle source, int32_t spL, int32_t spT, int32_t srcW, int32_t srcH,
                    int32_t dpW, int32_t dpH, double rCx, double rCy, double Angle, uint32_t Bgc) {
  return RotateDibWith(source, spL, spT, srcW, srcH, dpW, dpH, rCx, rCy, Angle, Bgc,
                       kResampleBilinear);
}
