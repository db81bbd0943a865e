// The user's guide's checked parts, read once per test program.
#ifndef PT_TEST_GUIDE_PARTS_H
#define PT_TEST_GUIDE_PARTS_H

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "guide_doc.h"

inline const std::vector<GuidePart>& Guide() {
  static std::vector<GuidePart> parts;
  static std::string error;
  static bool read = GuideRead(PT_GUIDE_FILE, &parts, &error);
  if (!read) ADD_FAILURE() << error;
  return parts;
}

// The arguments the guide's "fit" recipe (its REALbasic code, `code`) hands
// to vor_Rotate for a = `angle` on a width x height picture.
inline GuideRotateArgs GuideFitRecipeAt(const std::string& code, int32_t width, int32_t height,
                                        double angle) {
  std::ostringstream input;
  input.precision(17);
  input << "a = " << angle;
  GuideRotateArgs recipe;
  std::string error;
  if (!GuideRunRecipe(code, width, height, {input.str()}, &recipe, &error)) {
    ADD_FAILURE() << input.str() << ": " << error;
  }
  return recipe;
}

// The six arguments of a turn that keeps the whole picture, as two records
// of any kind hold them, field by field.
template <typename A, typename B>
void ExpectSameFit(const A& got, const B& want) {
  EXPECT_EQ(got.dpW, want.dpW);
  EXPECT_EQ(got.dpH, want.dpH);
  EXPECT_EQ(got.spL, want.spL);
  EXPECT_EQ(got.spT, want.spT);
  EXPECT_EQ(got.rCx, want.rCx);
  EXPECT_EQ(got.rCy, want.rCy);
}

#endif
