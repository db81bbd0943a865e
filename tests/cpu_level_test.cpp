// Forcing a fast path's instruction-set level, one table for every path:
// each level up to the processor's best is granted and reported; one beyond
// it, or an unknown one, is refused and changes nothing; kLevelBest returns
// to the best.  Each path keeps its own setting.
#include "cpu_level.h"

#include <gtest/gtest.h>

#include <string>

#include "orthogonal.h"
#include "rotate.h"

namespace {

struct LevelPath {
  const char* name;
  bool (*force)(int level);
  int (*level)();
};

// A setting of the tests' own, through LevelForce and LevelOf directly.
LevelSetting gOwnSetting;

const LevelPath kPaths[] = {
    {"LevelForce", [](int level) { return LevelForce(&gOwnSetting, level); },
     [] { return LevelOf(gOwnSetting); }},
    {"OrthoForceLevel", &OrthoForceLevel, &OrthoLevel},
    {"RotateForceLevel", &RotateForceLevel, &RotateLevel},
};

void PrintTo(const LevelPath& path, std::ostream* out) { *out << path.name; }

class ForceLevel : public ::testing::TestWithParam<LevelPath> {
 protected:
  void TearDown() override {
    for (const LevelPath& path : kPaths) path.force(kLevelBest);
  }
};

TEST_P(ForceLevel, GrantsWhatTheProcessorRunsAndRefusesTheRest) {
  const LevelPath& path = GetParam();
  const int best = CpuBestLevel();
  ASSERT_TRUE(path.force(kLevelBest));
  EXPECT_EQ(path.level(), best);
  for (int level = kLevelPlain; level <= best; ++level) {
    EXPECT_TRUE(path.force(level)) << level;
    EXPECT_EQ(path.level(), level);
  }
  ASSERT_TRUE(path.force(kLevelPlain));
  const int kRefused[] = {-2, best + 1, kLevelAvx2 + 1, 1000};
  for (int level : kRefused) {
    EXPECT_FALSE(path.force(level)) << level;
    EXPECT_EQ(path.level(), kLevelPlain) << "a refused level changes nothing";
  }
  for (const LevelPath& other : kPaths) {
    if (std::string(other.name) != path.name) {
      EXPECT_EQ(other.level(), best) << other.name << " keeps its own setting";
    }
  }
  EXPECT_TRUE(path.force(kLevelBest));
  EXPECT_EQ(path.level(), best);
}

INSTANTIATE_TEST_SUITE_P(Paths, ForceLevel, ::testing::ValuesIn(kPaths),
                         [](const ::testing::TestParamInfo<LevelPath>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
