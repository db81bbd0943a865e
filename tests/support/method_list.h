// The plug-in's methods as the tests know them, written out by hand: the
// one list of the tests.  The registration test checks the records against
// it text by text; every test that calls every method walks it; and the
// tests outside C++ (tests/CMakeLists.txt, tests/scripts/release_test.sh)
// read the names that open its rows, `{"vor_...`.
#ifndef PT_TEST_METHOD_LIST_H
#define PT_TEST_METHOD_LIST_H

#include <cstddef>
#include <iterator>
#include <ostream>
#include <vector>

#include "orthogonal.h"

struct MethodCase {
  const char* method;
  const char* declaration;  // the registered text, word for word
  bool rotation;            // takes the rotation's arguments
  TransformMode mode;       // for the lossless methods: the pixel core's transform
  // The earlier method whose function this record shares, or null.
  const char* sharesFunctionOf;
};

// The Picture extension's methods, in the order of their records.
inline constexpr MethodCase kPictureMethods[] = {
    {"vor_FlipH", "vor_FlipH as Picture", false, kFlipHorizontal, nullptr},
    {"vor_FlipV", "vor_FlipV as Picture", false, kFlipVertical, nullptr},
    {"vor_Rotate90", "vor_Rotate90 as Picture", false, kRotate90, nullptr},
    {"vor_RotateRight", "vor_RotateRight as Picture", false, kRotate90, "vor_Rotate90"},
    {"vor_Rotate180", "vor_Rotate180 as Picture", false, kRotate180, nullptr},
    {"vor_Rotate270", "vor_Rotate270 as Picture", false, kRotate270, nullptr},
    {"vor_RotateLeft", "vor_RotateLeft as Picture", false, kRotate270, "vor_Rotate270"},
    {"vor_Rotate",
     "vor_Rotate( Angle as Double, rCx as Double, rCy as Double, spL as Integer, spT as Integer, "
     "dpW as Integer, dpH as Integer, Bgc as Color ) as Picture",
     true, 0, nullptr},
    {"vor_QTRotate",
     "vor_QTRotate( Angle as Double, rCx as Double, rCy as Double, spL as Integer, spT as Integer, "
     "dpW as Integer, dpH as Integer, Bgc as Color ) as Picture",
     true, 0, nullptr},
};
constexpr size_t kPictureMethodCount = std::size(kPictureMethods);

// A row's name in the tests' output.
inline void PrintTo(const MethodCase& c, std::ostream* out) { *out << c.method; }

// The one global method.
constexpr char kErrorMethodDeclaration[] = "vor_GetImageTransError as Integer";

// The rows of kPictureMethods that take the rotation's arguments (true) or
// none (false), in order.
inline std::vector<MethodCase> PictureMethodsWhere(bool rotation) {
  std::vector<MethodCase> rows;
  for (const MethodCase& c : kPictureMethods) {
    if (c.rotation == rotation) rows.push_back(c);
  }
  return rows;
}

#endif
