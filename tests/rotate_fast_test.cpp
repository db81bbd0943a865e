// The fast loops against the plain per-pixel ones, byte for byte, for every
// resampling kind (RotatePixelsWith against RotatePixelsWithReference; the
// bilinear kind is RotatePixels against RotatePixelsReference) at every
// lane width in turn: seeded random rotations grouped by what they
// stress (the angles that make spans degenerate, positions that are coarse
// or out of range, sources partly or wholly outside, the smallest sources),
// one large picture, and sources that end at an inaccessible page, so that
// a read one byte before or after the rows faults even where
// AddressSanitizer does not look (vector loads).
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "dibutil.h"
#include "resample.h"
#include "rotate.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct Rotation {
  int32_t srcW, srcH, dpW, dpH, spL, spT;
  double rCx, rCy, Angle;
  uint8_t background[3];
};

std::string Describe(const Rotation& r) {
  char text[400];
  std::snprintf(text, sizeof text,
                "src %dx%d dp %dx%d spL %d spT %d rCx %.17g rCy %.17g Angle %.17g bg %d,%d,%d",
                r.srcW, r.srcH, r.dpW, r.dpH, r.spL, r.spT, r.rCx, r.rCy, r.Angle, r.background[0],
                r.background[1], r.background[2]);
  return text;
}

// ---------------------------------------------------------------------------
// Lane widths.

struct Level {
  const char* name;
  int level;
};

const Level kLevels[] = {
    {"plain", kLevelPlain},
    {"SSE2", kLevelSse2},
    {"AVX2", kLevelAvx2},
};

// The resampling kinds.
struct Kind {
  const char* name;
  int32_t kind;
};

const Kind kKinds[] = {
    {"nearest", kResampleNearest},
    {"bilinear", kResampleBilinear},
    {"bicubic", kResampleBicubic},
};

// The destination walks: whole rows and tiles (which the default choice
// takes only for large turns, larger than any test here).
struct Walk {
  const char* name;
  RotateWalk walk;
};

const Walk kWalks[] = {{"rows", kRotateWalkRows}, {"tiles", kRotateWalkTiles}};

// Forces a level and a walk for one test; skips it where the processor
// lacks the level.
class ForcedLevel {
 public:
  explicit ForcedLevel(int level, RotateWalk walk = kRotateWalkAuto)
      : granted_(RotateForceLevel(level)) {
    RotateForceWalk(walk);
  }
  ~ForcedLevel() {
    RotateForceLevel(kLevelBest);
    RotateForceWalk(kRotateWalkAuto);
  }
  bool granted() const { return granted_; }

 private:
  bool granted_;
};

// ---------------------------------------------------------------------------
// One comparison: the same source through both loops, each destination
// prefilled differently (so an unwritten pixel byte shows), padding zero and
// guard bytes after the rows (so a written padding or guard byte shows).

constexpr size_t kGuardBytes = 16;

std::vector<uint8_t> DestinationFor(const Rotation& r, uint8_t pixelFill) {
  const size_t stride = DibStride24(r.dpW);
  const size_t size = stride * size_t(r.dpH);
  std::vector<uint8_t> dest(size + kGuardBytes, 0xEE);
  for (size_t i = 0; i < size; ++i) dest[i] = i % stride >= 3 * size_t(r.dpW) ? 0 : pixelFill;
  return dest;
}

// Empty when both loops agree on every byte, else where and how they differ.
std::string Compare(const Rotation& r, const uint8_t* source, int32_t kind) {
  std::vector<uint8_t> reference = DestinationFor(r, 0xA5);
  std::vector<uint8_t> fast = DestinationFor(r, 0x5A);
  RotatePixelsWithReference(source, reference.data(), r.spL, r.spT, r.srcW, r.srcH, r.dpW, r.dpH,
                            r.rCx, r.rCy, r.Angle, r.background, kind);
  RotatePixelsWith(source, fast.data(), r.spL, r.spT, r.srcW, r.srcH, r.dpW, r.dpH, r.rCx, r.rCy,
                   r.Angle, r.background, kind);
  if (fast == reference) return std::string();
  size_t at = 0;
  while (fast[at] == reference[at]) ++at;
  const size_t stride = DibStride24(r.dpW);
  char text[200];
  if (at >= stride * size_t(r.dpH)) {
    std::snprintf(text, sizeof text, "guard byte %zu after the rows written",
                  at - stride * size_t(r.dpH));
  } else {
    std::snprintf(text, sizeof text, "first difference: memory row %zu byte %zu: plain %d, fast %d",
                  at / stride, at % stride, reference[at], fast[at]);
  }
  return std::string(text) + "\n  " + Describe(r);
}

// A source in an exactly sized heap block, padding bytes random like the
// pixels: a fast loop that read or used padding would differ from the plain
// one, which never reads it.
std::vector<uint8_t> RandomSource(std::mt19937& random, int32_t width, int32_t height) {
  std::vector<uint8_t> source(size_t(DibStride24(width)) * size_t(height));
  for (uint8_t& byte : source) byte = uint8_t(random());
  return source;
}

int32_t Between(std::mt19937& random, int32_t low, int32_t high) {
  if (high < low) std::swap(low, high);
  return std::uniform_int_distribution<int32_t>(low, high)(random);
}
double RealBetween(std::mt19937& random, double low, double high) {
  return std::uniform_real_distribution<double>(low, high)(random);
}
template <typename T, size_t N>
T OneOf(std::mt19937& random, const T (&values)[N]) {
  return values[random() % N];
}

// A source of flat 5 x 5 patches, all bytes of a patch equal: blends of
// equal samples come within a rounding error of a whole number, so their
// truncation shows any change in the last bit of a weight, a product or a
// partial sum.  Padding random.
std::vector<uint8_t> FlatSource(std::mt19937& random, int32_t width, int32_t height) {
  static const uint8_t kLevels[] = {0, 1, 17, 100, 128, 200, 254, 255};
  std::vector<uint8_t> source = RandomSource(random, width, height);
  const int32_t patchesAcross = (width + 4) / 5;
  std::vector<uint8_t> patches(size_t(patchesAcross) * size_t((height + 4) / 5));
  for (uint8_t& patch : patches) patch = OneOf(random, kLevels);
  const size_t stride = DibStride24(width);
  for (int32_t row = 0; row < height; ++row) {
    for (int32_t column = 0; column < width; ++column) {
      const uint8_t level = patches[size_t(row / 5) * patchesAcross + size_t(column / 5)];
      std::memset(&source[size_t(row) * stride + 3 * size_t(column)], level, 3);
    }
  }
  return source;
}

// ---------------------------------------------------------------------------
// Seeded random rotations, one generator per kind of hazard.

// Sizes 1 to 67 wide and 1 to 37 high, source and destination; the
// placement keeps the source near the destination; the centre anywhere on
// or near it; the background random.
Rotation Ordinary(std::mt19937& random) {
  Rotation r;
  r.srcW = Between(random, 1, 67);
  r.srcH = Between(random, 1, 37);
  r.dpW = Between(random, 1, 67);
  r.dpH = Between(random, 1, 37);
  r.spL = Between(random, -8, r.dpW - r.srcW + 8);
  r.spT = Between(random, -8, r.dpH - r.srcH + 8);
  r.rCx = RealBetween(random, -4.0, r.dpW + 4.0);
  r.rCy = RealBetween(random, -4.0, r.dpH + 4.0);
  r.Angle = RealBetween(random, -720.0, 720.0);
  for (uint8_t& byte : r.background) byte = uint8_t(random());
  return r;
}

Rotation AnyAngleCentred(std::mt19937& random) {
  Rotation r = Ordinary(random);
  r.rCx = r.dpW / 2.0;
  r.rCy = r.dpH / 2.0;
  r.spL = (r.dpW - r.srcW) / 2;
  r.spT = (r.dpH - r.srcH) / 2;
  return r;
}

// Angle 0 with whole and half centres: positions fall exactly on whole
// numbers, so the span's ends sit exactly on its bounds.
Rotation AngleZero(std::mt19937& random) {
  Rotation r = Ordinary(random);
  r.Angle = random() % 2 ? 0.0 : -0.0;
  r.rCx = Between(random, -80, 80) / 2.0;
  r.rCy = Between(random, -80, 80) / 2.0;
  if (random() % 3 == 0) r.dpW = r.srcW, r.dpH = r.srcH, r.spL = 0, r.spT = 0;
  return r;
}

// The quarter and half turns: with 3.141592654 for pi, cos 90 and sin 180
// are tiny but not zero, so one position barely moves along a whole row.
Rotation QuarterTurns(std::mt19937& random) {
  static const double kAngles[] = {90, -90, 180, -180, 270, 360, 450, -270, 540, 720};
  Rotation r = Ordinary(random);
  r.Angle = OneOf(random, kAngles);
  if (random() % 2) r.rCx = Between(random, -20, 140) / 2.0, r.rCy = Between(random, -20, 80) / 2.0;
  return r;
}

Rotation TinyAngles(std::mt19937& random) {
  static const double kAngles[] = {1e-12, -1e-12, 1e-300, -1e-300, 5e-324, 1e-9, -3e-15};
  Rotation r = Ordinary(random);
  r.Angle = OneOf(random, kAngles);
  return r;
}

// Huge angles: whatever the library makes of their sine and cosine, both
// loops share it.
Rotation HugeAngles(std::mt19937& random) {
  static const double kAngles[] = {1e300, -1e300, DBL_MAX, 1e20, -1e15, 123456789.125};
  Rotation r = Ordinary(random);
  r.Angle = OneOf(random, kAngles);
  return r;
}

// Not a number or not finite, in the angle or a centre: all background.
Rotation NotFinite(std::mt19937& random) {
  static const double kValues[] = {kNaN, kInf, -kInf};
  Rotation r = Ordinary(random);
  switch (random() % 3) {
    case 0: r.Angle = OneOf(random, kValues); break;
    case 1: r.rCx = OneOf(random, kValues); break;
    default: r.rCy = OneOf(random, kValues); break;
  }
  return r;
}

// Placements that leave the source partly outside the destination.
Rotation PartlyOutside(std::mt19937& random) {
  Rotation r = Ordinary(random);
  r.spL = Between(random, -r.srcW, r.dpW);
  r.spT = Between(random, -r.srcH, r.dpH);
  return r;
}

// Placements and centres that leave the source wholly outside, near and
// far, up to the ends of the 32-bit range.
Rotation WhollyOutside(std::mt19937& random) {
  static const int32_t kFar[] = {INT_MIN, INT_MAX, INT_MIN + 1, 1 << 30, -(1 << 30), 100000};
  Rotation r = Ordinary(random);
  switch (random() % 3) {
    case 0: r.spL = r.dpW + r.srcW + Between(random, 2, 40); break;
    case 1: r.spT = -r.srcH - Between(random, 2, 40); break;
    default: r.spL = OneOf(random, kFar), r.spT = OneOf(random, kFar); break;
  }
  return r;
}

// Huge centres at angle 0: the offsets cancel them, so the source is still
// reached, but at magnitudes where doubles step by 1/8 pixel or more; the
// estimated spans are rough and the exact checks decide.
Rotation CoarsePositions(std::mt19937& random) {
  static const double kCentres[] = {
      1e15, -1e15, 3e15, -3e15, 4503599627370496.0, 9007199254740992.0, -9007199254740992.0, 1e17};
  Rotation r = Ordinary(random);
  r.Angle = 0.0;
  r.rCx = OneOf(random, kCentres) + RealBetween(random, 0, 1);
  r.rCy = OneOf(random, kCentres) + RealBetween(random, 0, 1);
  return r;
}

// Centres far outside and extreme doubles at arbitrary angles.
Rotation ExtremeCentres(std::mt19937& random) {
  static const double kCentres[] = {1e300,         -1e300,       DBL_MAX, -DBL_MAX, 2147483647.5,
                                    -2147483648.5, 4294967296.0, 1e10,    -1e10,    5e-324};
  Rotation r = Ordinary(random);
  if (random() % 2)
    r.rCx = OneOf(random, kCentres);
  else
    r.rCy = OneOf(random, kCentres);
  return r;
}

// Sources of 1 to 3 pixels a side: too narrow or too low for a span, or
// just wide enough, where the border lines run next to each other.
Rotation SmallSources(std::mt19937& random) {
  Rotation r = Ordinary(random);
  r.srcW = Between(random, 1, 4);
  r.srcH = Between(random, 1, 3);
  r.spL = Between(random, -2, r.dpW + 1);
  r.spT = Between(random, -2, r.dpH + 1);
  return r;
}

// Destinations of 1 to 9 pixels: spans of a pixel or two, no full group of
// lanes, and lane tails of every length.
Rotation NarrowDestinations(std::mt19937& random) {
  Rotation r = Ordinary(random);
  r.dpW = Between(random, 1, 9);
  r.spL = Between(random, -r.srcW, r.dpW);
  return r;
}

// Destinations of two to three tiles each way (the build's tile shape),
// cut short at the right and bottom edges by any amount, with the source's
// edges crossing tile boundaries.
Rotation SeveralTiles(std::mt19937& random) {
  int32_t bandRows, tileColumns;
  RotateTileShape(&bandRows, &tileColumns);
  Rotation r = Ordinary(random);
  r.dpW = Between(random, 2 * tileColumns + 1, 3 * tileColumns - 1);
  r.dpH = Between(random, 2 * bandRows + 1, 3 * bandRows - 1);
  r.srcW = Between(random, r.dpW * 3 / 4, r.dpW);
  r.srcH = Between(random, r.dpH * 3 / 4, r.dpH);
  r.spL = Between(random, -40, r.dpW - r.srcW + 40);
  r.spT = Between(random, -20, r.dpH - r.srcH + 20);
  r.rCx = RealBetween(random, -20.0, r.dpW + 20.0);
  r.rCy = RealBetween(random, -20.0, r.dpH + 20.0);
  return r;
}

// Turns by the double angle nearest 180 degrees and its neighbours, about
// centres on quarter pixels: cos t is -1 and sin t about 1e-16, so the
// positions land on halves of a pixel, or a unit in the last place beside
// them.  With levels 0 to 7 (SmallSource) a bicubic sum of exactly k + 0.5
// is common, and the last bit of each weight and partial sum decides its
// rounding; nearest meets its tie rule.
Rotation HalfPixels(std::mt19937& random) {
  Rotation r = Ordinary(random);
  double angle = 179.99999997649687;
  const int32_t steps = Between(random, -6, 6);
  for (int32_t k = 0; k < std::abs(steps); ++k) angle = std::nextafter(angle, steps * 1e9);
  r.Angle = random() % 4 ? angle : -angle;
  r.rCx = Between(random, -16, 4 * r.dpW + 16) / 4.0;
  r.rCy = Between(random, -16, 4 * r.dpH + 16) / 4.0;
  return r;
}

// Random bytes 0 to 7, padding random.
std::vector<uint8_t> SmallSource(std::mt19937& random, int32_t width, int32_t height) {
  std::vector<uint8_t> source = RandomSource(random, width, height);
  const size_t stride = DibStride24(width);
  for (size_t i = 0; i < source.size(); ++i) {
    if (i % stride < 3 * size_t(width)) source[i] &= 7;
  }
  return source;
}

enum SourceKind { kRandomBytes, kFlatPatches, kSmallLevels };

struct RandomCase {
  const char* what;
  Rotation (*make)(std::mt19937&);
  int rotations;
  SourceKind sourceKind = kRandomBytes;
};

const RandomCase kRandomCases[] = {
    {"any angle about any centre", Ordinary, 1500},
    {"any angle about the middle", AnyAngleCentred, 500},
    {"angle 0 with whole and half centres", AngleZero, 600},
    {"quarter and half turns", QuarterTurns, 600},
    {"tiny angles", TinyAngles, 400},
    {"huge angles", HugeAngles, 400},
    {"NaN and infinite angles and centres", NotFinite, 300},
    {"source partly outside", PartlyOutside, 600},
    {"source wholly outside", WhollyOutside, 400},
    {"huge centres at angle 0: coarse positions", CoarsePositions, 400},
    {"extreme centres", ExtremeCentres, 400},
    {"sources of 1 to 4 by 1 to 3 pixels", SmallSources, 600},
    {"destinations 1 to 9 pixels wide", NarrowDestinations, 600},
    {"destinations of several tiles each way", SeveralTiles, 60},
    {"any angle, flat patches", Ordinary, 1500, kFlatPatches},
    {"quarter and half turns, flat patches", QuarterTurns, 600, kFlatPatches},
    {"tiny angles, flat patches", TinyAngles, 600, kFlatPatches},
    {"coarse positions, flat patches", CoarsePositions, 600, kFlatPatches},
    {"half turns onto half pixels, levels 0 to 7", HalfPixels, 600, kSmallLevels},
};

struct RandomParam {
  RandomCase rotations;
  Kind kind;
  Level level;
  Walk walk;
};

void PrintTo(const RandomParam& p, std::ostream* out) {
  *out << p.rotations.what << ", " << p.kind.name << ", " << p.level.name << ", " << p.walk.name;
}

class RotateFastRandom : public ::testing::TestWithParam<RandomParam> {};

TEST_P(RotateFastRandom, SameBytesAsThePlainLoop) {
  const RandomParam& param = GetParam();
  ForcedLevel forced(param.level.level, param.walk.walk);
  if (!forced.granted()) GTEST_SKIP() << "the processor lacks this level";
  // One seed per case (FNV-1a of its name), the same in every build and at
  // every level.
  uint32_t seed = 2166136261u;
  for (const char* c = param.rotations.what; *c; ++c) seed = (seed ^ uint8_t(*c)) * 16777619u;
  std::mt19937 random(seed);
  for (int i = 0; i < param.rotations.rotations; ++i) {
    const Rotation r = param.rotations.make(random);
    const SourceKind kind = param.rotations.sourceKind;
    const std::vector<uint8_t> source = kind == kFlatPatches ? FlatSource(random, r.srcW, r.srcH)
                                        : kind == kSmallLevels
                                            ? SmallSource(random, r.srcW, r.srcH)
                                            : RandomSource(random, r.srcW, r.srcH);
    const std::string difference = Compare(r, source.data(), param.kind.kind);
    ASSERT_EQ(difference, "") << param.rotations.what << ", " << param.kind.name << ", rotation "
                              << i;
  }
}

std::vector<RandomParam> RandomParams() {
  std::vector<RandomParam> params;
  for (const Walk& walk : kWalks) {
    for (const Level& level : kLevels) {
      for (const Kind& kind : kKinds) {
        for (const RandomCase& c : kRandomCases) params.push_back({c, kind, level, walk});
      }
    }
  }
  return params;
}

INSTANTIATE_TEST_SUITE_P(Cases, RotateFastRandom, ::testing::ValuesIn(RandomParams()));

// ---------------------------------------------------------------------------
// One large picture: long spans, many full groups of lanes, prefetch hints
// running ahead of them off the ends of the rows and of the source.

struct LargeCase {
  const char* what;
  int32_t dpW, dpH, spL, spT;
  double rCx, rCy, Angle;
};

// The source is 1003 x 700 (3 padding bytes a row).
const LargeCase kLargeCases[] = {
    {"30 degrees about the middle, same size", 1003, 700, 0, 0, 501.5, 350, 30},
    {"-77.7 degrees into a wider destination", 1200, 701, 90, -10, 600, 350.5, -77.7},
    {"90 degrees", 700, 1003, -151, 151, 350, 501.5, 90},
    {"180.5 degrees about a corner", 1000, 700, 0, 0, 0, 0, 180.5},
    {"angle 0, offset by half a pixel", 1003, 700, 0, 0, 501.5, 350.5, 0},
};

struct LargeParam {
  LargeCase rotation;
  Kind kind;
  Level level;
  Walk walk;
};

void PrintTo(const LargeParam& p, std::ostream* out) {
  *out << p.rotation.what << ", " << p.kind.name << ", " << p.level.name << ", " << p.walk.name;
}

class RotateFastLarge : public ::testing::TestWithParam<LargeParam> {};

TEST_P(RotateFastLarge, SameBytesAsThePlainLoop) {
  const LargeParam& param = GetParam();
  ForcedLevel forced(param.level.level, param.walk.walk);
  if (!forced.granted()) GTEST_SKIP() << "the processor lacks this level";
  std::mt19937 random(1003700);
  const LargeCase& c = param.rotation;
  const Rotation r = {1003, 700, c.dpW, c.dpH, c.spL, c.spT, c.rCx, c.rCy, c.Angle, {7, 8, 9}};
  const std::vector<uint8_t> source = RandomSource(random, r.srcW, r.srcH);
  EXPECT_EQ(Compare(r, source.data(), param.kind.kind), "") << c.what;
}

std::vector<LargeParam> LargeParams() {
  std::vector<LargeParam> params;
  for (const Walk& walk : kWalks) {
    for (const Level& level : kLevels) {
      for (const Kind& kind : kKinds) {
        for (const LargeCase& c : kLargeCases) params.push_back({c, kind, level, walk});
      }
    }
  }
  return params;
}

INSTANTIATE_TEST_SUITE_P(Cases, RotateFastLarge, ::testing::ValuesIn(LargeParams()));

// ---------------------------------------------------------------------------
// Sources that begin right after, or end right before, an inaccessible page:
// one byte read before the first row or after the last one faults.  The
// rotations reach the source's first and last pixels from inside spans
// (angle 0 onto a destination of the same size, the half turn, and turns
// whose spans run along the source's edges).

// Pages around a block of `size` bytes placed flush against one of them.
class GuardedSource {
 public:
  GuardedSource(size_t size, bool flushToEnd) {
    page_ = PageSize();
    inner_ = (size + page_ - 1) / page_ * page_;
    total_ = inner_ + 2 * page_;
#ifdef _WIN32
    base_ = static_cast<uint8_t*>(VirtualAlloc(nullptr, total_, MEM_RESERVE, PAGE_NOACCESS));
    if (base_) VirtualAlloc(base_ + page_, inner_, MEM_COMMIT, PAGE_READWRITE);
#else
    void* mapped = mmap(nullptr, total_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    base_ = mapped == MAP_FAILED ? nullptr : static_cast<uint8_t*>(mapped);
    if (base_) mprotect(base_ + page_, inner_, PROT_READ | PROT_WRITE);
#endif
    if (base_) bytes_ = base_ + page_ + (flushToEnd ? inner_ - size : 0);
  }
  ~GuardedSource() {
#ifdef _WIN32
    if (base_) VirtualFree(base_, 0, MEM_RELEASE);
#else
    if (base_) munmap(base_, total_);
#endif
  }
  uint8_t* bytes() const { return bytes_; }

 private:
  static size_t PageSize() {
#ifdef _WIN32
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
#else
    return size_t(sysconf(_SC_PAGESIZE));
#endif
  }
  size_t page_ = 0, inner_ = 0, total_ = 0;
  uint8_t* base_ = nullptr;
  uint8_t* bytes_ = nullptr;
};

struct GuardCase {
  const char* what;
  int32_t srcW, srcH, dpW, dpH, spL, spT;
  double rCx, rCy, Angle;
};

const GuardCase kGuardCases[] = {
    // Widths that are multiples of 4 have no padding: the last pixel's last
    // byte is the block's last byte.
    {"angle 0, same size, 64 x 9", 64, 9, 64, 9, 0, 0, 32, 4.5, 0},
    {"angle 0, same size, 5 x 3", 5, 3, 5, 3, 0, 0, 2.5, 1.5, 0},
    {"angle 0, half a pixel off, 12 x 4", 12, 4, 12, 4, 0, 0, 6.5, 2.5, 0},
    {"half turn, same size, 40 x 6", 40, 6, 40, 6, 0, 0, 20.5, 3, 180},
    {"quarter turn, 8 x 33", 8, 33, 33, 8, -12, 12, 16.5, 4, 90},
    {"3 degrees, wider destination, 32 x 5", 32, 5, 40, 7, 4, 1, 20, 3.5, 3},
    {"-3 degrees, wider destination, 32 x 5", 32, 5, 40, 7, 4, 1, 20, 3.5, -3},
    {"177 degrees, 28 x 5", 28, 5, 32, 7, 2, 1, 16, 3.5, 177},
    {"source of 3 x 2", 3, 2, 3, 2, 0, 0, 1.5, 1, 0},
};

struct GuardParam {
  GuardCase rotation;
  Kind kind;
  Level level;
  bool flushToEnd;
  Walk walk;
};

void PrintTo(const GuardParam& p, std::ostream* out) {
  *out << p.rotation.what << ", " << p.kind.name << ", " << p.level.name
       << (p.flushToEnd ? ", page after the rows" : ", page before the rows") << ", "
       << p.walk.name;
}

class RotateFastGuarded : public ::testing::TestWithParam<GuardParam> {};

TEST_P(RotateFastGuarded, ReadsNothingOutsideTheRows) {
  const GuardParam& param = GetParam();
  ForcedLevel forced(param.level.level, param.walk.walk);
  if (!forced.granted()) GTEST_SKIP() << "the processor lacks this level";
  const GuardCase& c = param.rotation;
  const size_t size = size_t(DibStride24(c.srcW)) * size_t(c.srcH);
  GuardedSource guarded(size, param.flushToEnd);
  ASSERT_NE(guarded.bytes(), nullptr);
  std::mt19937 random(uint32_t(c.srcW * 100 + c.srcH));
  for (size_t i = 0; i < size; ++i) guarded.bytes()[i] = uint8_t(random());
  const Rotation r = {c.srcW, c.srcH, c.dpW, c.dpH, c.spL, c.spT, c.rCx, c.rCy, c.Angle, {1, 2, 3}};
  EXPECT_EQ(Compare(r, guarded.bytes(), param.kind.kind), "") << c.what;
}

std::vector<GuardParam> GuardParams() {
  std::vector<GuardParam> params;
  for (const Walk& walk : kWalks) {
    for (const Level& level : kLevels) {
      for (const Kind& kind : kKinds) {
        for (const GuardCase& c : kGuardCases) {
          params.push_back({c, kind, level, true, walk});
          params.push_back({c, kind, level, false, walk});
        }
      }
    }
  }
  return params;
}

INSTANTIATE_TEST_SUITE_P(Cases, RotateFastGuarded, ::testing::ValuesIn(GuardParams()));

}  // namespace
