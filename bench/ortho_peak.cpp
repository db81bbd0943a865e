// Runs one transform on a picture of random pixels and exits, for
// measuring peak memory from outside (/usr/bin/time).  With the mode
// "none" it only makes the source, which gives the baseline: the difference
// between the two peaks is what the transform itself holds.  The lossless
// transforms go by their names in kLosslessTransforms (flipH, rot90, ...);
// rot30, near30 and cubic30 are RotateDibWith by 30 degrees about the
// middle into a block of the same size, bilinear (RotateDib itself),
// nearest and bicubic (it releases the source itself).
//
//   ortho_peak none|LOSSLESS-NAME|ROTATION-NAME W H
//   ortho_peak --modes              every mode, one a line
//
// Prints the size of the source and destination blocks in bytes and the
// number of blocks allocated by the transform.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dibutil.h"
#include "memory_testing.h"
#include "orthogonal.h"
#include "resample.h"

namespace {

// The free rotation's modes: one per resampling kind.
struct RotationMode {
  const char* name;
  int32_t kind;  // ResampleKind
};
const RotationMode kRotationModes[] = {
    {"rot30", kResampleBilinear}, {"near30", kResampleNearest}, {"cubic30", kResampleBicubic}};

void PrintModes(std::FILE* to, const char* between) {
  std::fprintf(to, "none");
  for (const LosslessTransform& t : kLosslessTransforms) std::fprintf(to, "%s%s", between, t.name);
  for (const RotationMode& r : kRotationModes) std::fprintf(to, "%s%s", between, r.name);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--modes") == 0) {
    PrintModes(stdout, "\n");
    std::printf("\n");
    return 0;
  }
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s MODE W H (MODE: ", argv[0]);
    PrintModes(stderr, " ");
    std::fprintf(stderr, ")\n");
    return 2;
  }
  const char* name = argv[1];
  const LosslessTransform* lossless = nullptr;
  for (const LosslessTransform& t : kLosslessTransforms) {
    if (std::strcmp(name, t.name) == 0) lossless = &t;
  }
  const RotationMode* rotation = nullptr;
  for (const RotationMode& r : kRotationModes) {
    if (std::strcmp(name, r.name) == 0) rotation = &r;
  }
  const bool none = std::strcmp(name, "none") == 0;
  const int32_t width = int32_t(std::atol(argv[2]));
  const int32_t height = int32_t(std::atol(argv[3]));
  if (!(lossless || none || rotation) || width <= 0 || height <= 0) {
    std::fprintf(stderr, "ortho_peak: unknown mode or bad size\n");
    return 2;
  }

  DibHandle source = DibCreate(width, height, 24);
  uint8_t* rows = source ? DibLockPixels24(source, width, height) : nullptr;
  if (!rows) {
    std::fprintf(stderr, "ortho_peak: no source block\n");
    return 1;
  }
  // Every byte written, so that every page of the source is resident.
  uint32_t state = 12345;
  const size_t bytes = size_t(DibStride24(width)) * size_t(height);
  for (size_t b = 0; b < bytes; ++b) {
    state = state * 1103515245u + 12345u;
    rows[b] = uint8_t(state >> 24);
  }
  GlobalUnlock(source);

  const size_t sourceBytes = size_t(GlobalSize(source));
  long before = PlatformMemGetStats().allocations;
  DibHandle dest = nullptr;
  if (lossless) {
    dest = LosslessDib(source, width, height, lossless->mode);
  } else if (rotation) {
    dest = RotateDibWith(source, 0, 0, width, height, width, height, width / 2.0, height / 2.0,
                         30.0, 0xFFFFFF, rotation->kind);
    source = nullptr;  // released by RotateDibWith
  }
  if (!none && !dest) {
    std::fprintf(stderr, "ortho_peak: transform failed\n");
    if (source) GlobalFree(source);
    return 1;
  }
  long made = PlatformMemGetStats().allocations - before;
  std::printf("mode %s source_bytes %zu dest_bytes %zu blocks_allocated %ld\n", name, sourceBytes,
              dest ? size_t(GlobalSize(dest)) : size_t(0), made);
  if (dest) GlobalFree(dest);
  if (source) GlobalFree(source);
  return 0;
}
