// The same rotations give the same bytes in every build.  The native build
// writes its corpus (rotate_corpus_write); this test, in any build, rotates
// the same sources again and compares byte for byte.
//
// Where this build's AngleSinCos gives the writer's sine and cosine bit for
// bit, every byte must be identical.  Where the two C libraries round them
// differently, bytes may differ by one step, and the differences are split
// in two:
//  - background blends: one build has the background byte B, the other
//    B - 1.  A pixel on one of the four border lines far from the source is
//    blended from four background samples; the exact sum is B, the computed
//    one lies a few units in the last place above or below, and truncation
//    turns "below" into B - 1.  Which side it falls on is decided by the
//    last bit of the position, so any change in sine or cosine moves some of
//    these bytes (about one in eight of them).
//  - every other byte: at most 1 in 10,000 may differ.
// All counts are reported.  Without the corpus file the test is skipped, or
// fails when $PT_REQUIRE_CORPUS is 1 (scripts/test.sh sets it: there the
// native build has written it).
#include "rotate_corpus.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "dibutil.h"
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
  size_t backgroundBlendBytes = 0;  // B in one build, B - 1 in the other
  size_t otherBytes = 0;            // any other difference
  int largestStep = 0;
};

void Count(const CorpusRotation& r, const std::vector<uint8_t>& actual, Tally* tally) {
  ++tally->rotations;
  tally->bytes += r.dest.size();
  const size_t stride = DibStride24(r.dpW);
  for (size_t i = 0; i < r.dest.size(); ++i) {
    const int expected = r.dest[i], got = actual[i];
    if (expected == got) continue;
    const int step = std::abs(expected - got);
    if (step > tally->largestStep) tally->largestStep = step;
    const size_t inRow = i % stride;
    const bool pixelByte = inRow < 3 * size_t(r.dpW);
    const int background = r.background[inRow % 3];
    const bool backgroundBlend = pixelByte && step == 1 &&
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
      "%zu others, largest step %d\n",
      what, t.rotations, t.bytes, t.backgroundBlendBytes, t.otherBytes, t.largestStep);
}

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

  Tally agreeing, differing;
  std::vector<uint8_t> dest;
  for (const CorpusRotation& r : corpus) {
    double sine, cosine;
    AngleSinCos(r.Angle, &sine, &cosine);
    const bool sameSinCos = CorpusBits(sine) == r.sineBits && CorpusBits(cosine) == r.cosineBits;
    CorpusRotate(r, &dest);
    Count(r, dest, sameSinCos ? &agreeing : &differing);
    if (sameSinCos && dest != r.dest) {
      ADD_FAILURE() << "bytes differ although sine and cosine agree: src " << r.srcW << "x"
                    << r.srcH << " dp " << r.dpW << "x" << r.dpH << " spL " << r.spL << " spT "
                    << r.spT << " rCx " << r.rCx << " rCy " << r.rCy << " Angle " << r.Angle;
    }
  }

  std::printf("corpus %s: %zu rotations\n", path.c_str(), corpus.size());
  Report("sine and cosine agree bit for bit:", agreeing);
  Report("sine or cosine differ:", differing);
  RecordProperty("agreeing_rotations", int(agreeing.rotations));
  RecordProperty("agreeing_bytes", int(agreeing.bytes));
  RecordProperty("differing_rotations", int(differing.rotations));
  RecordProperty("differing_bytes", int(differing.bytes));
  RecordProperty("differing_background_blend_bytes", int(differing.backgroundBlendBytes));
  RecordProperty("differing_other_bytes", int(differing.otherBytes));

  EXPECT_EQ(agreeing.backgroundBlendBytes + agreeing.otherBytes, 0u);
  EXPECT_LE(differing.largestStep, 1) << "only steps of one where sine or cosine differ";
  EXPECT_LE(differing.otherBytes * 10000, differing.bytes)
      << "more than 1 byte in 10,000 differs, besides background blends";
}

}  // namespace
