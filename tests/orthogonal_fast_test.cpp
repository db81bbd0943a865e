// The fast paths of the lossless transforms against the reference loop,
// byte for byte, padding included, at every instruction-set level this
// processor offers: every width from 1 to 67 (every padding length, every
// remainder of the 4-, 8-, 16- and 32-pixel blocks) with every height from
// 1 to 37, and one large picture of several quarter-turn tiles each way,
// cut short on both edges.
//
// The rows live in buffers of exactly their size, so under AddressSanitizer
// a read or write past either end of the pixel rows stops the test.  The
// destinations start filled with 0xA5, so a padding byte written by one
// path and not the other shows as a difference.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "memcheck.h"
#include "orthogonal.h"
#include "pixel_core.h"
#include "trans_error.h"

namespace {

struct LevelCase {
  const char* name;
  int level;
};
const LevelCase kLevels[] = {
    {"portable", kLevelPlain}, {"ssse3", kLevelSsse3}, {"avx2", kLevelAvx2}};
void PrintTo(const LevelCase& c, std::ostream* out) { *out << c.name; }

std::vector<uint8_t> RandomRows(int32_t width, int32_t height, uint32_t seed) {
  std::vector<uint8_t> rows(size_t(DibStride24(width)) * size_t(height));
  std::mt19937 random(seed);
  for (uint8_t& byte : rows) byte = uint8_t(random() >> 24);  // padding too
  return rows;
}

// Empty string when both paths agree, else where the first difference is.
std::string CompareWithReference(const std::vector<uint8_t>& source, int32_t width, int32_t height,
                                 const LosslessTransform& t) {
  const TransformMode mode = t.mode;
  int32_t destWidth, destHeight;
  LosslessResultSize(t, width, height, &destWidth, &destHeight);
  const size_t destStride = DibStride24(destWidth);
  std::vector<uint8_t> fast(destStride * size_t(destHeight), 0xA5);
  std::vector<uint8_t> reference(fast);
  OrthoPixels(source.data(), fast.data(), width, height, mode);
  OrthoPixelsReference(source.data(), reference.data(), width, height, mode);
  for (size_t at = 0; at < fast.size(); ++at) {
    if (fast[at] != reference[at]) {
      return std::to_string(width) + "x" + std::to_string(height) + ": destination row " +
             std::to_string(at / destStride) + " byte " + std::to_string(at % destStride) + " is " +
             std::to_string(fast[at]) + ", the reference gives " + std::to_string(reference[at]);
    }
  }
  return "";
}

class OrthoFast : public ::testing::TestWithParam<std::tuple<LevelCase, LosslessTransform>> {
 protected:
  void SetUp() override {
    const LevelCase& level = std::get<0>(GetParam());
    if (level.level > CpuBestLevel()) GTEST_SKIP() << "this processor lacks " << level.name;
    ASSERT_TRUE(OrthoForceLevel(level.level));
  }
  void TearDown() override { OrthoForceLevel(kLevelBest); }
};

TEST_P(OrthoFast, SmallPicturesMatchTheReference) {
  const LosslessTransform& t = std::get<1>(GetParam());
  for (int32_t width = 1; width <= 67; ++width) {
    for (int32_t height = 1; height <= 37; ++height) {
      const std::vector<uint8_t> source =
          RandomRows(width, height, uint32_t(width * 1000 + height));
      const std::string difference = CompareWithReference(source, width, height, t);
      ASSERT_EQ(difference, "");
    }
  }
}

// Quarter-turn tiles are 512 rows by 64 columns: this picture has whole
// and partial ones in both directions, and every row padded.
TEST_P(OrthoFast, LargePictureMatchesTheReference) {
  const LosslessTransform& t = std::get<1>(GetParam());
  const int32_t width = 1027, height = 771;
  const std::vector<uint8_t> source = RandomRows(width, height, 77);
  EXPECT_EQ(CompareWithReference(source, width, height, t), "");
}

// The whole road through the block functions: the destination block,
// padding and header included, equals the reference's bytes after the
// same header.
TEST_P(OrthoFast, BlockFunctionsGiveTheReferenceBlock) {
  const LosslessTransform& t = std::get<1>(GetParam());
  const TransformMode mode = t.mode;
  const int32_t width = 301, height = 203;
  DibHandle source = DibCreate(width, height, 24);
  ASSERT_NE(source, nullptr);
  const std::vector<uint8_t> rows = RandomRows(width, height, 5);
  std::memcpy(DibLockPixels24(source, width, height), rows.data(), rows.size());
  GlobalUnlock(source);
  MemCheck before = MemCheckRead();

  DibHandle dest = LosslessDib(source, width, height, mode);
  ASSERT_NE(dest, nullptr);
  EXPECT_EQ(gImageTransError, kTransOK);
  MemCheck after = MemCheckRead();
  EXPECT_EQ(after.liveBlocks, before.liveBlocks + 1) << "one allocation: the destination";
  EXPECT_EQ(after.liveLocks, before.liveLocks);

  int32_t destWidth, destHeight;
  LosslessResultSize(t, width, height, &destWidth, &destHeight);
  const size_t destBytes = size_t(DibStride24(destWidth)) * size_t(destHeight);
  ASSERT_EQ(GlobalSize(dest), 40 + destBytes);
  std::vector<uint8_t> expected(destBytes, 0);
  OrthoPixelsReference(rows.data(), expected.data(), width, height, mode);
  const uint8_t* got = DibLockPixels24(dest, destWidth, destHeight);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(std::memcmp(got, expected.data(), destBytes), 0);
  GlobalUnlock(dest);
  GlobalFree(dest);
  GlobalFree(source);
}

INSTANTIATE_TEST_SUITE_P(Levels, OrthoFast,
                         ::testing::Combine(::testing::ValuesIn(kLevels),
                                            ::testing::ValuesIn(kLosslessTransforms)),
                         [](const ::testing::TestParamInfo<OrthoFast::ParamType>& info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  std::get<1>(info.param).name;
                         });

}  // namespace
