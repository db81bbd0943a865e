// libFuzzer target for the rotation of every resampling kind, built with
// clang, AddressSanitizer and UBSan by scripts/fuzz.sh.  The input chooses
// the sizes (0 to 32 each way), the placement, the centre and the angle
// (each either a small value near the picture or raw bits: NaN,
// infinities, 1e300, INT_MIN...), the background, the kind (nearest,
// bilinear, bicubic, or a raw value that is mostly none of them) and the
// source pixels.  The source sits in a heap block of exactly its size, so
// any read outside it is reported.  The plain loop
// (RotatePixelsWithReference) runs twice, with different source padding and
// destination prefill; the target traps when destination padding or the
// guard bytes after the destination are written, when the two runs
// disagree (a pixel byte left unwritten, or source padding read), when a
// non-finite argument gives anything but the background, or when a kind
// that is none of the three writes anything.  Then the fast
// RotatePixelsWith runs at every lane width the processor has, walking
// whole rows and tiles, with other padding and prefill again, and must give
// the plain loop's bytes for that padding and prefill, guards included.
#include "rotate.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "dibutil.h"
#include "resample.h"

namespace {

constexpr size_t kGuardBytes = 32;

struct Input {
  const uint8_t* data;
  size_t size;
  size_t at;
  uint8_t Byte() { return at < size ? data[at++] : 0; }
  uint32_t Word() {
    uint32_t word = 0;
    for (int i = 0; i < 4; ++i) word |= uint32_t(Byte()) << (8 * i);
    return word;
  }
  uint64_t Quad() { return uint64_t(Word()) | uint64_t(Word()) << 32; }
};

double FromBits(uint64_t bits) {
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

int32_t Placement(Input& in) {
  if (in.Byte() & 1) return int32_t(in.Word());
  return int32_t(int8_t(in.Byte()));
}

double Centre(Input& in) {
  switch (in.Byte() % 3) {
    case 0: return FromBits(in.Quad());
    case 1: return double(int8_t(in.Byte())) / 4.0;
    default: return double(int16_t(in.Word())) / 1024.0;
  }
}

double Angle(Input& in) {
  switch (in.Byte() % 3) {
    case 0: return FromBits(in.Quad());
    case 1: return double(int16_t(in.Word() & 0xFFFF) % 1441 - 720);
    default: return double(int32_t(in.Word())) / 65536.0;
  }
}

// A resampling kind: one of the three, or raw bits.
int32_t Kind(Input& in) {
  const uint8_t choice = in.Byte() % 4;
  return choice < 3 ? int32_t(choice) : int32_t(in.Word());
}

void Fail(const char* what) {
  std::fprintf(stderr, "rotate_fuzz: %s\n", what);
  __builtin_trap();
}

struct Rotation {
  int32_t srcW, srcH, dpW, dpH, spL, spT;
  double rCx, rCy, Angle;
  uint8_t background[3];
  int32_t kind;  // ResampleKind, or any other value
};

// One run: the destination rows followed by the guard bytes.
std::unique_ptr<uint8_t[]> Run(const Rotation& r, bool fast, const uint8_t* pixels,
                               size_t pixelCount, uint8_t sourcePadding, uint8_t destFill,
                               uint8_t guard) {
  const size_t sourceStride = DibStride24(r.srcW);
  const size_t sourceSize = sourceStride * size_t(r.srcH);
  std::unique_ptr<uint8_t[]> source(new uint8_t[sourceSize]);
  for (size_t i = 0; i < sourceSize; ++i) {
    bool padding = i % sourceStride >= 3 * size_t(r.srcW);
    source[i] = padding ? sourcePadding : (pixelCount ? pixels[i % pixelCount] : uint8_t(i));
  }
  const size_t destStride = DibStride24(r.dpW);
  const size_t destSize = destStride * size_t(r.dpH);
  std::unique_ptr<uint8_t[]> dest(new uint8_t[destSize + kGuardBytes]);
  for (size_t i = 0; i < destSize; ++i)
    dest[i] = i % destStride >= 3 * size_t(r.dpW) ? 0 : destFill;
  std::memset(dest.get() + destSize, guard, kGuardBytes);
  if (fast) {
    RotatePixelsWith(source.get(), dest.get(), r.spL, r.spT, r.srcW, r.srcH, r.dpW, r.dpH, r.rCx,
                     r.rCy, r.Angle, r.background, r.kind);
  } else {
    RotatePixelsWithReference(source.get(), dest.get(), r.spL, r.spT, r.srcW, r.srcH, r.dpW, r.dpH,
                              r.rCx, r.rCy, r.Angle, r.background, r.kind);
  }
  return dest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in{data, size, 0};
  Rotation r;
  r.srcW = in.Byte() % 33;
  r.srcH = in.Byte() % 33;
  r.dpW = in.Byte() % 33;
  r.dpH = in.Byte() % 33;
  r.spL = Placement(in);
  r.spT = Placement(in);
  r.rCx = Centre(in);
  r.rCy = Centre(in);
  r.Angle = Angle(in);
  for (uint8_t& byte : r.background) byte = in.Byte();
  r.kind = Kind(in);
  const uint8_t* pixels = data + in.at;
  const size_t pixelCount = in.at < size ? size - in.at : 0;

  std::unique_ptr<uint8_t[]> first = Run(r, false, pixels, pixelCount, 0x00, 0x00, 0xA5);
  std::unique_ptr<uint8_t[]> second = Run(r, false, pixels, pixelCount, 0xFF, 0xFF, 0x5A);
  const size_t destStride = DibStride24(r.dpW);
  const size_t destSize = destStride * size_t(r.dpH);
  const bool nonFinite = !std::isfinite(r.Angle) || !std::isfinite(r.rCx) || !std::isfinite(r.rCy);
  const bool valid = ResampleKindValid(r.kind);
  for (size_t i = 0; i < destSize; ++i) {
    const size_t inRow = i % destStride;
    if (inRow >= 3 * size_t(r.dpW)) {
      if (first[i] != 0 || second[i] != 0) Fail("destination padding written");
    } else if (!valid) {
      if (first[i] != 0x00 || second[i] != 0xFF) Fail("a kind that is none wrote pixels");
    } else {
      if (first[i] != second[i]) Fail("pixel byte unwritten, or source padding read");
      if (nonFinite && first[i] != r.background[inRow % 3]) Fail("non-finite argument drew pixels");
    }
  }
  for (size_t i = destSize; i < destSize + kGuardBytes; ++i) {
    if (first[i] != 0xA5 || second[i] != 0x5A) Fail("written past the destination");
  }
  // The plain loop's bytes for the fast runs' padding and prefill (for a
  // valid kind the same pixels as above; for any other, the prefill).
  std::unique_ptr<uint8_t[]> expected = Run(r, false, pixels, pixelCount, 0x77, 0x5A, 0xA5);
  const int kLevels[] = {kLevelPlain, kLevelSse2, kLevelAvx2};
  const RotateWalk kWalks[] = {kRotateWalkRows, kRotateWalkTiles};
  for (int level : kLevels) {
    if (!RotateForceLevel(level)) continue;
    for (RotateWalk walk : kWalks) {
      RotateForceWalk(walk);
      std::unique_ptr<uint8_t[]> fast = Run(r, true, pixels, pixelCount, 0x77, 0x5A, 0xA5);
      if (std::memcmp(fast.get(), expected.get(), destSize + kGuardBytes) != 0) {
        std::fprintf(stderr, "rotate_fuzz: kind %d, level %d, %s\n", int(r.kind), level,
                     walk == kRotateWalkTiles ? "tiles" : "rows");
        Fail("the fast loop differs from the plain one");
      }
    }
  }
  RotateForceLevel(kLevelBest);
  RotateForceWalk(kRotateWalkAuto);
  return 0;
}
