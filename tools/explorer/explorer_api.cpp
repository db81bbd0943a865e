// The pixel core's interface to the rotation explorer page, built as a
// WebAssembly module (cmake/wasm32-wasi.cmake).  The page plays the host:
// it hands over one picture (24-bit rows, as the plug-in's working DIB holds
// them) and calls the methods' transforms on it.  Each call takes the same
// path as a method call of the plug-in: a working block copied from the
// picture, then RotateDibWith or a lossless transform's owner function on it,
// with the native substitute of the kernel's movable memory.  The new
// block, or none, is kept until the next call, with the error value the
// transform left.
//
// Everything is plain C: 32-bit sizes, doubles, and addresses in the
// module's memory.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "dibutil.h"
#include "orthogonal.h"
#include "resample.h"
#include "rotate.h"
#include "trans_error.h"

#define PT_EXPORT(name) extern "C" __attribute__((export_name(#name)))

namespace {

// The picture the page gave: bottom-up rows of DibStride24(width) bytes.
struct Picture {
  uint8_t* rows = nullptr;
  int32_t width = 0, height = 0;
};

// The last call's new block, locked while it is kept.
struct Result {
  DibHandle block = nullptr;
  uint8_t* rows = nullptr;
  int32_t width = 0, height = 0;
};

Picture gPicture;
Result gResult;
double gSinCos[2];

void ResultRelease() {
  if (gResult.block) {
    if (gResult.rows) GlobalUnlock(gResult.block);
    GlobalFree(gResult.block);
  }
  gResult = Result();
}

// The new block as the result, its rows locked for the page to read.
void ResultKeep(DibHandle block, int32_t width, int32_t height) {
  gResult.block = block;
  if (!block) return;
  gResult.width = width;
  gResult.height = height;
  gResult.rows = DibLockPixels24(block, width, height);
}

// The working block of the picture, as the plug-in makes one for every
// call: a new 24-bit block holding a copy of the picture's rows.
DibHandle WorkingBlock() {
  DibHandle block = DibCreate(gPicture.width, gPicture.height, 24);
  if (!block) return nullptr;
  uint8_t* rows = DibLockPixels24(block, gPicture.width, gPicture.height);
  if (!rows) {
    GlobalFree(block);
    return nullptr;
  }
  std::memcpy(rows, gPicture.rows, size_t(DibStride24(gPicture.width)) * size_t(gPicture.height));
  GlobalUnlock(block);
  return block;
}

}  // namespace

// Replaces the picture with a blank one of width x height pixels and gives
// its rows for the page to fill (bottom-up, blue green red, each row padded
// to DibStride24(width) bytes), or 0 when the size is refused (not 1 to
// 32767 a side) or there is no memory for it.
PT_EXPORT(pt_picture_new) uint8_t* PtPictureNew(int32_t width, int32_t height) {
  std::free(gPicture.rows);
  gPicture = Picture();
  if (width < 1 || height < 1 || width > 32767 || height > 32767) return nullptr;
  const size_t bytes = size_t(DibStride24(width)) * size_t(height);
  gPicture.rows = static_cast<uint8_t*>(std::calloc(bytes, 1));
  if (!gPicture.rows) return nullptr;
  gPicture.width = width;
  gPicture.height = height;
  return gPicture.rows;
}

// The rotation of the picture with resampling `kind` (RotateDibWith: 0
// nearest, 1 bilinear, 2 bicubic): 1 when there is a new picture, 0 for Nil
// (pt_error says why; a kind other than 0, 1 or 2 gives kTransFailed).
PT_EXPORT(pt_rotate_with)
int32_t PtRotateWith(double Angle, double rCx, double rCy, int32_t spL, int32_t spT, int32_t dpW,
                     int32_t dpH, uint32_t Bgc, int32_t kind) {
  ResultRelease();
  if (!gPicture.rows) {
    gImageTransError = kTransBadArgument;
    return 0;
  }
  DibHandle source = WorkingBlock();
  if (!source) {
    gImageTransError = kTransFailed;
    return 0;
  }
  ResultKeep(RotateDibWith(source, spL, spT, gPicture.width, gPicture.height, dpW, dpH, rCx, rCy,
                           Angle, Bgc, kind),
             dpW, dpH);
  if (!gResult.block) gImageTransError = kTransFailed;
  return gResult.block ? 1 : 0;
}

// pic.vor_Rotate(Angle, rCx, rCy, spL, spT, dpW, dpH, Bgc): 1 when there is
// a new picture, 0 for Nil (pt_error says why).
PT_EXPORT(pt_rotate)
int32_t PtRotate(double Angle, double rCx, double rCy, int32_t spL, int32_t spT, int32_t dpW,
                 int32_t dpH, uint32_t Bgc) {
  return PtRotateWith(Angle, rCx, rCy, spL, spT, dpW, dpH, Bgc, kResampleBilinear);
}

// pic.vor_RotateFitWith(Angle, Bgc, kind): 1 when there is a new picture,
// 0 for Nil (pt_error says why: kTransBadArgument for a kind other than 0,
// 1 or 2, as the method decides before it reads the picture).
PT_EXPORT(pt_rotate_fit_with)
int32_t PtRotateFitWith(double Angle, uint32_t Bgc, int32_t kind) {
  if (!ResampleKindValid(kind)) {
    ResultRelease();
    gImageTransError = kTransBadArgument;
    return 0;
  }
  const RotateFit a = RotateFitArgumentsWith(Angle, gPicture.width, gPicture.height, kind);
  return PtRotateWith(Angle, a.rCx, a.rCy, a.spL, a.spT, a.dpW, a.dpH, Bgc, kind);
}

// pic.vor_RotateFit(Angle, Bgc): 1 when there is a new picture, 0 for Nil.
PT_EXPORT(pt_rotate_fit) int32_t PtRotateFit(double Angle, uint32_t Bgc) {
  return PtRotateFitWith(Angle, Bgc, kResampleBilinear);
}

namespace {

// The six arguments a computed turn hands to the rotation, as doubles in
// that order: rCx, rCy, spL, spT, dpW, dpH.
double* ArgumentsOut(const RotateFit& a) {
  static double out[6];
  const double values[6] = {a.rCx,         a.rCy,         double(a.spL),
                            double(a.spT), double(a.dpW), double(a.dpH)};
  std::memcpy(out, values, sizeof out);
  return out;
}

}  // namespace

// The arguments vor_RotateFitWith hands to the rotation for the picture
// with resampling `kind` (kind 1: vor_RotateFit's), as six doubles at the
// address returned: rCx, rCy, spL, spT, dpW, dpH.
PT_EXPORT(pt_fit_with) double* PtFitWith(double Angle, int32_t kind) {
  return ArgumentsOut(RotateFitArgumentsWith(Angle, gPicture.width, gPicture.height, kind));
}

// The arguments of vor_Straighten's rectangle for the picture with
// resampling `kind`, as pt_fit_with gives them, or 0 where the method has
// no rectangle (its Nil, -50).
PT_EXPORT(pt_straighten) double* PtStraighten(double Angle, int32_t kind) {
  RotateFit a;
  if (!StraightenArguments(Angle, gPicture.width, gPicture.height, kind, &a)) return nullptr;
  return ArgumentsOut(a);
}

// pic.vor_Straighten(Angle, kind): 1 when there is a new picture, 0 for
// Nil (pt_error says why: kTransBadArgument where the method has no
// rectangle, for a kind other than 0, 1 or 2, or without a picture).
PT_EXPORT(pt_straighten_picture) int32_t PtStraightenPicture(double Angle, int32_t kind) {
  RotateFit a;
  if (!gPicture.rows || !StraightenArguments(Angle, gPicture.width, gPicture.height, kind, &a)) {
    ResultRelease();
    gImageTransError = kTransBadArgument;
    return 0;
  }
  // The background is never seen in the rectangle.
  return PtRotateWith(Angle, a.rCx, a.rCy, a.spL, a.spT, a.dpW, a.dpH, 0, kind);
}

namespace {

// The page's lossless methods, in the order of their buttons: each method
// of every row of kLosslessTransforms, in the table's order, which is the
// order of the plug-in's records.  The page's test checks the names
// against the methods the DLL registers.
struct LosslessMethod {
  const char* name;
  TransformMode mode;
};

constexpr int32_t LosslessMethodCount() {
  int32_t count = 0;
  for (const LosslessTransform& t : kLosslessTransforms) {
    for (const char* name : t.methods) count += name ? 1 : 0;
  }
  return count;
}
constexpr int32_t kLosslessCount = LosslessMethodCount();

// Method `index` (0 to kLosslessCount - 1) of the table.
LosslessMethod LosslessMethodAt(int32_t index) {
  for (const LosslessTransform& t : kLosslessTransforms) {
    for (const char* name : t.methods) {
      if (name && index-- == 0) return LosslessMethod{name, t.mode};
    }
  }
  return LosslessMethod{nullptr, -1};
}

}  // namespace

// The number of lossless methods, and the name of method `index` (0 to
// count - 1) as a NUL-terminated string in the module's memory, or 0.
PT_EXPORT(pt_lossless_count) int32_t PtLosslessCount() { return kLosslessCount; }
PT_EXPORT(pt_lossless_name) const char* PtLosslessName(int32_t index) {
  return LosslessMethodAt(index).name;
}

// Calls lossless method `index` on the picture: 1 when there is a new
// picture, 0 for Nil (pt_error says why).
PT_EXPORT(pt_lossless) int32_t PtLossless(int32_t index) {
  ResultRelease();
  const LosslessMethod method = LosslessMethodAt(index);
  DibHandle source = gPicture.rows && method.name ? WorkingBlock() : nullptr;
  if (!source) {
    gImageTransError = kTransFailed;
    return 0;
  }
  DibHandle dest = LosslessDib(source, gPicture.width, gPicture.height, method.mode);
  GlobalFree(source);
  int32_t width, height;
  LosslessResultSize(*LosslessFind(method.mode), gPicture.width, gPicture.height, &width, &height);
  ResultKeep(dest, width, height);
  if (!gResult.block) gImageTransError = kTransFailed;
  return gResult.block ? 1 : 0;
}

// vor_GetImageTransError after the last call.
PT_EXPORT(pt_error) int32_t PtError() { return gImageTransError; }

// The last call's new picture: its rows (0 for Nil), width and height.
PT_EXPORT(pt_result_rows) uint8_t* PtResultRows() { return gResult.rows; }
PT_EXPORT(pt_result_width) int32_t PtResultWidth() { return gResult.width; }
PT_EXPORT(pt_result_height) int32_t PtResultHeight() { return gResult.height; }

// The sine and cosine every rotation by `angle` degrees uses, as two
// doubles at the address returned.
PT_EXPORT(pt_angle_sincos) double* PtAngleSinCos(double angle) {
  AngleSinCos(angle, &gSinCos[0], &gSinCos[1]);
  return gSinCos;
}
