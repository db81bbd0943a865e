// RotateFitArguments: the one computation of the turn that keeps all of the
// picture, for vor_RotateFit and the explorer page.
#include "rotate.h"

#include <climits>
#include <cmath>

#include "fp_model.h"

namespace {

// One side of the new picture: the side plus an even margin of at least one
// pixel each way round a box of `box` pixels; -1 beyond 32 bits.
int32_t FitSide(int32_t side, double box) {
  const double margin = std::ceil((box - side) / 2 + 1);
  const double sum = double(side) + 2 * margin;
  return sum >= 0 && sum <= double(INT32_MAX) ? int32_t(sum) : -1;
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
  fit->spL = fit->dpW < 0 ? 0 : (fit->dpW - width) / 2;
  fit->spT = fit->dpH < 0 ? 0 : (fit->dpH - height) / 2;
  fit->rCx = (double(fit->dpW) + 1) / 2;
  fit->rCy = (double(fit->dpH) + 1) / 2;
}

}  // namespace

PT_FP_WORK RotateFit RotateFitArguments(double angle, int32_t width, int32_t height) {
  RotateFit fit;
  FpRunPinned(RotateFitWork, angle, width, height, &fit);
  return fit;
}
