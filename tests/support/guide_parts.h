// The user's guide's checked parts, read once per test program.
#ifndef PT_TEST_GUIDE_PARTS_H
#define PT_TEST_GUIDE_PARTS_H

#include <gtest/gtest.h>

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

#endif
