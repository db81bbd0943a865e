// Runs one transform on a picture of random pixels and exits, for
// measuring peak memory from outside (/usr/bin/time).  With the mode
// "none" it only makes the source, which gives the baseline: the difference
// between the two peaks is what the transform itself holds.  The lossless
// transforms go by their names in kLosslessTransforms (flipH, rot90, ...);
// rot30 is RotateDib by 30 degrees about the middle into a block of the
// same size (it releases the source itself).
//
//   ortho_peak none|LOSSLESS-NAME|rot30 W H
//
// Prints the size of the source and destination blocks in bytes and the
// number of blocks allocated by the transform.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dibutil.h"
#include "memory_testing.h"
#include "orthogonal.h"
#include "rotate.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s none|LOSSLESS-NAME|rot30 W H (LOSSLESS-NAME:", argv[0]);
    for (const LosslessTransform& t : kLosslessTransforms) std::fprintf(stderr, " %s", t.name);
    std::fprintf(stderr, ")\n");
    return 2;
  }
  const char* name = argv[1];
  const LosslessTransform* lossless = nullptr;
  for (const LosslessTransform& t : kLosslessTransforms) {
    if (std::strcmp(name, t.name) == 0) lossless = &t;
  }
  const bool none = std::strcmp(name, "none") == 0, rotate = std::strcmp(name, "rot30") == 0;
  const int32_t width = int32_t(std::atol(argv[2]));
  const int32_t height = int32_t(std::atol(argv[3]));
  if (!(lossless || none || rotate) || width <= 0 || height <= 0) {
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
  } else if (rotate) {
    dest = RotateDib(source, 0, 0, width, height, width, height, width / 2.0, height / 2.0, 30.0,
                     0xFFFFFF);
    source = nullptr;  // released by RotateDib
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
