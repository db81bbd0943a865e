// RotateDib, RotatePixelsReference and AngleSinCos: the free rotation with
// bilinear resampling (the fast RotatePixels is in rotate_fast.cpp).
//
// All arithmetic is done in the rotation frame of each picture: p counts the
// columns from 0 at the right edge leftwards, q the rows from 0 at the top,
// so (0, 0) is the top-right pixel, the last pixel of the rows in memory.
// Every named quantity is a double from the moment it is formed, and the
// operations are done in exactly the order written: the pixels depend on it.
#include "rotate.h"

#include <cmath>
#include <cstring>

#include "fp_model.h"
#include "rotate_pixel.h"
#include "trans_error.h"
#include "x87_sincos.h"

namespace {

// Ten significant digits, slightly more than pi: a turn by 90 degrees is a
// hair more than a quarter turn, and the truncating blend shows it (a 110
// next to the turn's centre line comes out as 109).  Not M_PI.
constexpr double kRotationPi = 3.141592654;

// The x87 control word the library's sine and cosine run under.
constexpr uint16_t kSinCosControlWord = 0x037F;

// The three bytes of the background pixel in pixel order (blue, green, red).
void BackgroundFromColor(uint32_t Bgc, uint8_t background[3]) {
  background[0] = uint8_t(Bgc);
  background[1] = uint8_t(Bgc >> 8);
  background[2] = uint8_t(Bgc >> 16);
}

}  // namespace

void AngleSinCos(double angle, double* sine, double* cosine) {
  double t = (angle * kRotationPi) / 180.0;
#if defined(__i386__)
  // The library's sine and cosine are x87 code here: the rounding control
  // of the caller's control word changes their last bit, and for very large
  // angles the precision control does too (the range reduction adds 2 pi in
  // x87 arithmetic).  Run them under a fixed word and give the caller back
  // its whole x87 environment, status flags included, so that a flag raised
  // here never surfaces as a pending exception under the caller's masks.
  struct X87Environment {
    uint32_t words[7];
  } callerEnvironment;
  const uint16_t fixedControlWord = kSinCosControlWord;
  __asm__ __volatile__("fnstenv %0" : "=m"(callerEnvironment) : : "memory");
  __asm__ __volatile__("fldcw %0" : : "m"(fixedControlWord) : "memory");
  // t is declared changed here, so neither call is started before the
  // fixed control word is in place.
  __asm__ __volatile__("" : "+m"(t) : : "memory");
  *sine = std::sin(t);
  *cosine = std::cos(t);
  __asm__ __volatile__("fldenv %0"
                       :
                       : "m"(callerEnvironment)
                       : "memory", "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)",
                         "st(7)");
#elif defined(__wasm__)
  // No x87 here: its fsincos, as the DLL's runtime runs it, in doubles, so
  // that the explorer's module turns pictures as the DLL does.
  (void)kSinCosControlWord;
  X87SinCos(t, sine, cosine);
#else
  (void)kSinCosControlWord;
  *sine = std::sin(t);
  *cosine = std::cos(t);
#endif
}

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
    pixel[channel] = SumToByte(sum);
  }
}

void RotatePixelsReference(const uint8_t* source, uint8_t* dest, int32_t spL, int32_t spT,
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

  const uint32_t sourceStride = DibStride24(srcW);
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
      if (SplitPosition(u, &iu, &fu) && SplitPosition(v, &iv, &fv)) {
        m = int64_t(iu) - 2;
        n = int64_t(iv) - 2;
        const bool interior = m >= 0 && m < lastColumn && n >= 0 && n < lastRow;
        // The four border lines blend with background samples along their
        // whole length, however far the other index lies outside.
        const bool border = m == -1 || m == lastColumn || n == -1 || n == lastRow;
        blended = interior || border;
      }
      if (blended) {
        ReadSample(source, srcW, srcH, sourceStride, m, n, background, samples);
        ReadSample(source, srcW, srcH, sourceStride, m + 1, n, background, samples + 3);
        ReadSample(source, srcW, srcH, sourceStride, m, n + 1, background, samples + 6);
        ReadSample(source, srcW, srcH, sourceStride, m + 1, n + 1, background, samples + 9);
        RotateBlendPixel(samples, fu, fv, out);
      } else {
        std::memcpy(out, background, 3);
      }
      out += 3;
    }
    out += destPadding;  // left zero, as DibCreate made it
  }
}

DibHandle RotateDib(DibHandle source, int32_t spL, int32_t spT, int32_t srcW, int32_t srcH,
                    int32_t dpW, int32_t dpH, double rCx, double rCy, double Angle, uint32_t Bgc) {
  gImageTransError = kTransOK;
  DibHandle dest = DibCreate(dpW, dpH, 24);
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
    RotatePixels(sourceRows, destRows, spL, spT, srcW, srcH, dpW, dpH, rCx, rCy, Angle, background);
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
