/*
 * Numbers each allocation request and refuses the one whose number was chosen, while failures add
 * up in a separate total that restarting the numbering leaves alone.
 */
#include "host_memory.h"

#include <algorithm>

namespace {

long gAllocations = 0;
long gFailAt = 0;
long gFailures = 0;

}  // namespace

bool HostMemoryGrant() {
  ++gAllocations;
  // Counting starts at 1, so 0 matches no request; with 3, two pass, the third fails and the
  // fourth passes.
  if (gAllocations != gFailAt) return true;
  HostMemoryNoteFailure();
  return false;
}

void HostMemoryNoteFailure() { ++gFailures; }

long HostMemoryFailures() { return gFailures; }

void HostMemoryFailAt(long n) {
  gFailAt = n;
  gAllocations = 0;
}

long HostMemoryAllocations() { return gAllocations; }

bool HostImageCopy(const PixelImage& from, PixelImage* to) {
  std::vector<uint32_t> pixels;
  // Filling a local vector first means failure returns before the target changes.
  if (!HostAllocate(&pixels, from.pixels.size())) return false;
  std::copy(from.pixels.begin(), from.pixels.end(), pixels.begin());
  to->width = from.width;
  to->height = from.height;
  to->pixels.swap(pixels);
  return true;
}
