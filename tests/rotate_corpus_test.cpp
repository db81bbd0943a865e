// The same rotations give the same bytes in every build, for every
// resampling kind.  The native build writes its corpus
// (rotate_corpus_write); this test, in any build, rotates the same sources
// again and compares byte for byte.
//
// Where this build's AngleSinCos gives the writer's sine and cosine bit for
// bit, every byte must be identical, whatever the kind.  Where the two C
// libraries round them differently, positions move by a few units in the
// last place, and each kind allows what that can do:
//  - bilinear: bytes may differ by one step, split in two:
//    - background blends: one build has the background byte B, the other
//      B - 1.  A pixel on one of the four border lines far from the source
//      is blended from four background samples; the exact sum is B, the
//      computed one lies a few units in the last place above or below, and
//      truncation turns "below" into B - 1.  Which side it falls on is
//      decided by the last bit of the position, so any change in sine or
//      cosine moves some of these bytes (about one in eight of them).
//    - every other byte: at most 1 in 10,000 may differ.
//  - bicubic: a sum moves across a half only when it lies within a few
//    units in the last place of it: steps of one, at most 1 byte in 10,000.
//  - nearest: a position within a few units in the last place of a half
//    takes the neighbouring pixel, so a pixel may differ by any amount, but
//    at most 1 pixel in 1,000 may differ.
// All counts are reported.  Without the corpus file the test is skipped, or
// fails when $PT_REQUIRE_CORPUS is 1 (scripts/test.sh sets it: there the
// native build has written it).
#include "rotate_corpus.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dibutil.h"
#include "resample.h"
#include "rotate.h"

namespace {

// The corpus file: $PT_ROTATE_CORPUS, or the native build tree's file.
std::string CorpusPath() {
  const char* fromEnvironment = std::getenv("PT_ROTATE_CORPUS");
  std::string path = fromEnvironment && *fromEnvironment ? fromEnvironment : PT_ROTATE_CORPUS_FILE;
#ifdef _WIN32
  if (!path.empty() && path[0] == '/') path = "Z:" + path;  // a Unix path, through Wine's Z:
#endif
  return path;
}

// Whether a missing corpus is a failure: $PT_REQUIRE_CORPUS is 1.
bool CorpusRequired() {
  const char* required = std::getenv("PT_REQUIRE_CORPUS");
  return required && std::string(required) == "1";
}

struct Tally {
  size_t rotations = 0;
  size_t bytes = 0;
  size_t pixels = 0;
  size_t backgroundBlendBytes = 0;  // B in one build, B - 1 in the other
  size_t otherBytes = 0;            // any other difference
  size_t differingPixels = 0;
  int largestStep = 0;
};

void Count(const CorpusRotation& r, const std::vector<uint8_t>& actual, Tally* tally) {
  ++tally->rotations;
  tally->bytes += r.dest.size();
  tally->pixels += size_t(r.dpW) * size_t(r.dpH);
  const size_t stride = DibStride24(r.dpW);
  size_t lastPixel = SIZE_MAX;
  for (size_t i = 0; i < r.dest.size(); ++i) {
    const int expected = r.dest[i], got = actual[i];
    if (expected == got) continue;
    const int step = std::abs(expected - got);
    if (step > tally->largestStep) tally->largestStep = step;
    const size_t inRow = i % stride;
    const bool pixelByte = inRow < 3 * size_t(r.dpW);
    const size_t pixel = i - inRow % 3;
    if (pixel != lastPixel) ++tally->differingPixels;
    lastPixel = pixel;
    const int background = r.background[inRow % 3];
    const bool backgroundBlend = r.kind == kResampleBilinear && pixelByte && step == 1 &&
                                 (expected == background || got == background) &&
                                 (expected == background - 1 || got == background - 1);
    if (backgroundBlend) {
      ++tally->backgroundBlendBytes;
    } else {
      ++tally->otherBytes;
    }
  }
}

void Report(const char* what, const Tally& t) {
  std::printf(
      "  %-36s %5zu rotations, %8zu bytes; differing: %zu background blends (B vs B-1), "
      "%zu others, %zu pixels, largest step %d\n",
      what, t.rotations, t.bytes, t.backgroundBlendBytes, t.otherBytes, t.differingPixels,
      t.largestStep);
}

struct KindTallies {
  int32_t kind;
  const char* name;
  Tally agreeing, differing;
};

TEST(RotateCorpus, SameBytesAsTheNativeBuild) {
  const std::string path = CorpusPath();
  if (std::FILE* probe = std::fopen(path.c_str(), "rb")) {
    std::fclose(probe);
  } else if (CorpusRequired()) {
    FAIL() << "no rotation corpus at " << path
           << ", and PT_REQUIRE_CORPUS=1 requires it: the native build's tests write it";
  } else {
    GTEST_SKIP() << "no rotation corpus at " << path
                 << ": the native build's tests write it (scripts/test.sh runs them first)";
  }
  std::vector<CorpusRotation> corpus;
  std::string error;
  ASSERT_TRUE(CorpusRead(path, &corpus, &error)) << error;
  ASSERT_FALSE(corpus.empty()) << path << " holds no rotations";

  KindTallies kinds[] = {{kResampleBilinear, "bilinear", {}, {}},
                         {kResampleNearest, "nearest", {}, {}},
                         {kResampleBicubic, "bicubic", {}, {}}};
  std::vector<uint8_t> dest;
  for (const CorpusRotation& r : corpus) {
    double sine, cosine;
    AngleSinCos(r.Angle, &sine, &cosine);
    const bool sameSinCos = CorpusBits(sine) == r.sineBits && CorpusBits(cosine) == r.cosineBits;
    CorpusRotate(r, &dest);
    for (KindTallies& k : kinds) {
      if (k.kind == r.kind) Count(r, dest, sameSinCos ? &k.agreeing : &k.differing);
    }
    if (sameSinCos && dest != r.dest) {
      ADD_FAILURE() << "bytes differ although sine and cosine agree: kind " << r.kind << " src "
                    << r.srcW << "x" << r.srcH << " dp " << r.dpW << "x" << r.dpH << " spL "
                    << r.spL << " spT " << r.spT << " rCx " << r.rCx << " rCy " << r.rCy
                    << " Angle " << r.Angle;
    }
  }

  std::printf("corpus %s: %zu rotations\n", path.c_str(), corpus.size());
  for (const KindTallies& k : kinds) {
    std::printf(" %s:\n", k.name);
    Report("sine and cosine agree bit for bit:", k.agreeing);
    Report("sine or cosine differ:", k.differing);
    const std::string stem = std::string(k.name) + "_";
    RecordProperty(stem + "agreeing_rotations", int(k.agreeing.rotations));
    RecordProperty(stem + "differing_rotations", int(k.differing.rotations));
    RecordProperty(stem + "differing_bytes", int(k.differing.bytes));
    RecordProperty(stem + "differing_background_blend_bytes",
                   int(k.differing.backgroundBlendBytes));
    RecordProperty(stem + "differing_other_bytes", int(k.differing.otherBytes));
    RecordProperty(stem + "differing_pixels", int(k.differing.differingPixels));
    EXPECT_GT(k.agreeing.rotations + k.differing.rotations, 0u) << k.name << ": no rotations";
    EXPECT_EQ(k.agreeing.backgroundBlendBytes + k.agreeing.otherBytes, 0u) << k.name;
    if (k.kind == kResampleNearest) {
      EXPECT_LE(k.differing.differingPixels * 1000, k.differing.pixels)
          << "nearest: more than 1 pixel in 1,000 differs";
    } else {
      EXPECT_LE(k.differing.largestStep, 1)
          << k.name << ": only steps of one where sine or cosine differ";
      EXPECT_LE(k.differing.otherBytes * 10000, k.differing.bytes)
          << k.name << ": more than 1 byte in 10,000 differs, besides background blends";
    }
  }
}

}  // namespace
