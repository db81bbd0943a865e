// The argument computations of the turns about a picture's middle:
// RotateFitArguments and RotateFitArgumentsWith (the turn that keeps all of
// the picture, for vor_RotateFit and the explorer page) and
// StraightenArguments (the turn cropped to the largest upright rectangle
// that takes nothing from the background).  Nothing here touches pixels.
#include "rotate.h"

#include <climits>
#include <cmath>
#include <initializer_list>

#include "fp_model.h"

namespace {

// The resampling kinds, as the callers number them.
constexpr int32_t kNearest = 0;
constexpr int32_t kBilinear = 1;
constexpr int32_t kBicubic = 2;

// One side of the new picture: the side plus an even margin of at least one
// pixel each way round a box of `box` pixels; -1 beyond 32 bits.
int32_t FitSide(int32_t side, double box) {
  const double margin = std::ceil((box - side) / 2 + 1);
  const double sum = double(side) + 2 * margin;
  return sum >= 0 && sum <= double(INT32_MAX) ? int32_t(sum) : -1;
}

// The fit's placement of a dpW x dpH picture round a width x height one:
// the two middles on one another.  A refused side (-1) gets no offset.
void FitPlace(int32_t width, int32_t height, RotateFit* fit) {
  fit->spL = fit->dpW < 0 ? 0 : (fit->dpW - width) / 2;
  fit->spT = fit->dpH < 0 ? 0 : (fit->dpH - height) / 2;
  fit->rCx = (double(fit->dpW) + 1) / 2;
  fit->rCy = (double(fit->dpH) + 1) / 2;
}

PT_FP_WORK void RotateFitWork(double angle, int32_t width, int32_t height, RotateFit* fit) {
  double sine, cosine;
  AngleSinCos(angle, &sine, &cosine);
  double boxW = width, boxH = height;
  if (std::isfinite(sine) && std::isfinite(cosine)) {
    boxW = std::fabs(width * cosine) + std::fabs(height * sine);
    boxH = std::fabs(width * sine) + std::fabs(height * cosine);
  }
  fit->dpW = FitSide(width, boxW);
  fit->dpH = FitSide(height, boxH);
  FitPlace(width, height, fit);
}

// A side one pixel larger each way, -1 beyond 32 bits (or where it was -1).
int32_t FitSideGrown(int32_t side) { return side < 0 || side > INT32_MAX - 2 ? -1 : side + 2; }

// The fit for a kind: the bicubic window reaches two lines past a position
// where the bilinear one reaches one, so its box has one more pixel of
// margin each way.  A kind other than the three gives sizes of -1, which
// RotateDib refuses.
PT_FP_WORK void RotateFitWithWork(double angle, int32_t width, int32_t height, int32_t kind,
                                  RotateFit* fit) {
  if (kind != kNearest && kind != kBilinear && kind != kBicubic) {
    fit->dpW = fit->dpH = -1;
    FitPlace(width, height, fit);
    return;
  }
  RotateFitWork(angle, width, height, fit);
  if (kind == kBicubic) {
    fit->dpW = FitSideGrown(fit->dpW);
    fit->dpH = FitSideGrown(fit->dpH);
    FitPlace(width, height, fit);
  }
}

// ---- The straightened rectangle ----
//
// Positions are formed exactly as the plain rotation loop forms them
// (rotate.cpp), in the destination's rotation frame: p counts columns from
// the right, q rows from the top.  With the fit's placement, cp - spL is
// (w - 1) / 2 for every rectangle width of w's parity, so a pixel at the same
// offset from the middle has the same position in every rectangle: a
// smaller rectangle's positions are a subset of a larger one's.

// The offsets of one rectangle's rotation frame (rotate.cpp's cp, cq, kp,
// kq), and the angle's sine and cosine.
struct Frame {
  double sinT, cosT;
  double cp, cq, kp, kq;
};

Frame FrameOf(double sinT, double cosT, const RotateFit& a) {
  Frame f;
  f.sinT = sinT;
  f.cosT = cosT;
  f.cp = double(a.dpW) - a.rCx;
  f.cq = double(a.dpH) - a.rCy;
  f.kp = (f.cp - double(a.spL)) + 2.0;
  f.kq = (f.cq - double(a.spT)) + 2.0;
  return f;
}

// Destination pixel (p, q)'s source position u, v, both carrying the + 2.0.
void FramePosition(const Frame& f, int32_t p, int32_t q, double* u, double* v) {
  const double dq = double(q) - f.cq;
  const double ru = dq * f.sinT - f.kp;
  const double rv = dq * f.cosT + f.kq;
  const double dp = double(p) - f.cp;
  *u = dp * f.cosT - ru;
  *v = dp * f.sinT + rv;
}

// Whether every source line that kind `kind` takes at position x (along one
// axis, the + 2.0 carried) lies in 0 .. size - 1.  The split is the plain
// loop's: whole = trunc(x), fraction = x - whole, m = whole - 2.  A fraction
// of 0 takes line m alone; otherwise nearest takes m + 1 from 0.5 on and m
// below, bilinear m and m + 1, bicubic m - 1 .. m + 2.  A negative fraction
// (bicubic's background) comes only with m <= -2, outside already.  A
// position that is not a number or whose whole part does not fit 32 bits
// takes the background.
bool AxisInside(int32_t kind, double x, int32_t size) {
  if (!(x > -2147483649.0 && x < 2147483648.0)) return false;
  const int32_t whole = int32_t(x);
  const double fraction = x - double(whole);
  const int64_t m = int64_t(whole) - 2;
  int64_t first = m, last = m;
  if (fraction != 0.0) {
    if (kind == kNearest) {
      if (fraction >= 0.5) first = last = m + 1;
    } else if (kind == kBilinear) {
      last = m + 1;
    } else {
      first = m - 1;
      last = m + 2;
    }
  }
  return first >= 0 && last < size;
}

// Whether x lies where every position of kind `kind` is inside, whatever
// its fraction: [1.5, size + 1.5) for nearest and [2, size + 1] for
// bilinear (exactly where AxisInside holds), [3, size] for bicubic, whose
// inside positions also include the single points 2 and size + 1 (a whole
// position there takes one line).  Positions are monotone along a row and
// along a column, so a rectangle whose corners are all here has every
// position here.
bool AxisSurelyInside(int32_t kind, double x, int32_t size) {
  if (kind == kNearest) return x >= 1.5 && x < double(size) + 1.5;
  if (kind == kBilinear) return x >= 2.0 && x <= double(size) + 1.0;
  return x >= 3.0 && x <= double(size);
}

// The pixels of one line of the rectangle: count of them from (p0, q0) in
// steps of (dp, dq).
struct Line {
  int32_t p0, q0, dp, dq, count;
};

// Walks a line of the rectangle from each end while the positions along
// `axis` (0: u, 1: v) are not surely inside, checking each: false at the
// first that takes a line outside.  The positions along the line are
// monotone, so those not surely inside lie at its two ends.
bool LineEndsInside(const Frame& f, int32_t kind, const Line& line, int axis, int32_t size) {
  for (int32_t end = 0; end < 2; ++end) {
    for (int32_t i = 0; i < line.count; ++i) {
      const int32_t k = end == 0 ? i : line.count - 1 - i;
      double u, v;
      FramePosition(f, line.p0 + k * line.dp, line.q0 + k * line.dq, &u, &v);
      const double x = axis == 0 ? u : v;
      if (AxisSurelyInside(kind, x, size)) break;
      if (!AxisInside(kind, x, size)) return false;
    }
  }
  return true;
}

// Whether no pixel of the rectangle `a` takes anything from outside the
// width x height source.  The four corners hold each position's extremes;
// where a corner is not surely inside along an axis (bicubic only: a corner
// on a whole position 2 or size + 1), every row (for u) or column (for v)
// is walked from its ends.
bool RectangleInside(double sinT, double cosT, int32_t kind, int32_t width, int32_t height,
                     const RotateFit& a) {
  const Frame f = FrameOf(sinT, cosT, a);
  bool uSure = true, vSure = true;
  for (int32_t p : {0, a.dpW - 1}) {
    for (int32_t q : {0, a.dpH - 1}) {
      double u, v;
      FramePosition(f, p, q, &u, &v);
      if (!AxisInside(kind, u, width) || !AxisInside(kind, v, height)) return false;
      uSure = uSure && AxisSurelyInside(kind, u, width);
      vSure = vSure && AxisSurelyInside(kind, v, height);
    }
  }
  for (int32_t q = 0; !uSure && q < a.dpH; ++q) {
    if (!LineEndsInside(f, kind, {0, q, 1, 0, a.dpW}, 0, width)) return false;
  }
  for (int32_t p = 0; !vSure && p < a.dpW; ++p) {
    if (!LineEndsInside(f, kind, {p, 0, 0, 1, a.dpH}, 1, height)) return false;
  }
  return true;
}

// The rectangle's height for its width dw: the whole number of the height's
// parity nearest to dw x height / width, a tie taking the smaller one, and
// at least 1 (odd) or 2 (even).  In integers: t = (dw h - P w) / (2 w)
// rounded to nearest, half down; the height is P + 2 t.
int32_t StraightHeight(int32_t dw, int32_t width, int32_t height) {
  const int64_t parity = height & 1;
  const int64_t least = parity == 1 ? 1 : 2;
  const int64_t num = int64_t(dw) * height - parity * width;
  const int64_t den = 2 * int64_t(width);
  if (num <= 0) return int32_t(least);
  const int64_t t = num / den + (2 * (num % den) > den ? 1 : 0);
  const int64_t dh = parity + 2 * t;
  return int32_t(dh < least ? least : dh);
}

// The rectangle dw wide with its rule's height, placed by the fit's rule
// about the picture's middle.
RotateFit StraightRectangle(int32_t dw, int32_t width, int32_t height) {
  RotateFit a;
  a.dpW = dw;
  a.dpH = StraightHeight(dw, width, height);
  FitPlace(width, height, &a);
  return a;
}

// The search: widths width, width - 2, ... down to 1 or 2; a width that
// qualifies makes every smaller one qualify, so the largest is found by
// halving the range between the smallest that may and the largest known
// not to.
PT_FP_WORK void StraightenWork(double angle, int32_t width, int32_t height, int32_t kind,
                               RotateFit* out, bool* found) {
  *found = false;
  if (!std::isfinite(angle) || width <= 0 || height <= 0) return;
  if (kind != kNearest && kind != kBilinear && kind != kBicubic) return;
  double sinT, cosT;
  AngleSinCos(angle, &sinT, &cosT);
  if (!std::isfinite(sinT) || !std::isfinite(cosT)) return;
  auto qualifies = [&](int32_t steps) {
    return RectangleInside(sinT, cosT, kind, width, height,
                           StraightRectangle(width - 2 * steps, width, height));
  };
  // Widths are width - 2 s for s = 0 .. last.
  const int32_t last = (width - 1) / 2;
  int32_t good = 0;
  if (!qualifies(0)) {
    if (!qualifies(last)) return;
    int32_t bad = 0;
    good = last;
    while (good - bad > 1) {
      const int32_t mid = bad + (good - bad) / 2;
      (qualifies(mid) ? good : bad) = mid;
    }
  }
  *out = StraightRectangle(width - 2 * good, width, height);
  *found = true;
}

}  // namespace

PT_FP_WORK RotateFit RotateFitArguments(double angle, int32_t width, int32_t height) {
  RotateFit fit;
  FpRunPinned(RotateFitWork, angle, width, height, &fit);
  return fit;
}

PT_FP_WORK RotateFit RotateFitArgumentsWith(double angle, int32_t width, int32_t height,
                                            int32_t kind) {
  RotateFit fit;
  FpRunPinned(RotateFitWithWork, angle, width, height, kind, &fit);
  return fit;
}

PT_FP_WORK bool StraightenArguments(double angle, int32_t width, int32_t height, int32_t kind,
                                    RotateFit* out) {
  bool found = false;
  FpRunPinned(StraightenWork, angle, width, height, kind, out, &found);
  return found;
}
