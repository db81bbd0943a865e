// pthost's allocations that grow with a picture's size: a picture read from
// a file, a result built from the plug-in's block, the rows a file is
// written from, a copy of a picture.  Each goes through HostAllocate, which
// answers false where memory fails instead of throwing, so that no such
// failure ends the program; and a seam can fail the nth of them, so that a
// test can walk every one.  Portable: no Windows calls.
#ifndef PT_HOST_MEMORY_H
#define PT_HOST_MEMORY_H

#include <cstddef>
#include <new>
#include <vector>

#include "pixel_image.h"

// Counts one allocation; false when the seam fails this one (noted as a
// failure).
bool HostMemoryGrant();
// Notes an allocation that failed for want of memory.
void HostMemoryNoteFailure();
// Allocations that failed, for want of memory or by the seam, since the
// program started; never reset, so a caller compares it with an earlier
// reading.
long HostMemoryFailures();

// The seam: allocation n from now fails, once; 0 fails none.  Either way
// the count of allocations starts again from 0.
void HostMemoryFailAt(long n);
// Allocations counted since the last HostMemoryFailAt, the failed one
// included.
long HostMemoryAllocations();

// `buffer` becomes `count` zeroed elements; false, with `buffer` as it was,
// when memory fails (a count past what a vector can index is such a
// failure too).
template <typename T>
bool HostAllocate(std::vector<T>* buffer, size_t count) {
  if (!HostMemoryGrant()) return false;
  if (count > buffer->max_size()) {
    HostMemoryNoteFailure();
    return false;
  }
  try {
    std::vector<T> fresh(count);
    buffer->swap(fresh);
  } catch (const std::bad_alloc&) {
    HostMemoryNoteFailure();
    return false;
  }
  return true;
}

// `to` becomes a copy of `from`; false, with `to` as it was, when memory
// fails.
bool HostImageCopy(const PixelImage& from, PixelImage* to);

#endif  // PT_HOST_MEMORY_H
