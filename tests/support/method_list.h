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

// What a method does, and so which arguments the tests pass it.
enum class MethodKind {
  kLossless,   // no arguments; the pixel core's lossless transform `mode`
  kRotate,     // vor_Rotate's eight arguments
  kRotateFit,  // Angle and Bgc; vor_Rotate with RotateFitArguments' arguments
};

struct MethodCase {
  const char* method;
  const char* declaration;  // the registered text, word for word
  MethodKind kind;
  TransformMode mode;  // for the lossless methods: the pixel core's transform
  // The earlier method whose function this record shares, or null.
  const char* sharesFunctionOf;
};

// The Picture extension's methods, in the order of their records: the
// plug-in's original nine, then its own.
inline constexpr MethodCase kPictureMethods[] = {
    {"vor_FlipH", "vor_FlipH as Picture", MethodKind::kLossless, kFlipHorizontal, nullptr},
    {"vor_FlipV", "vor_FlipV as Picture", MethodKind::kLossless, kFlipVertical, nullptr},
    {"vor_Rotate90", "vor_Rotate90 as Picture", MethodKind::kLossless, kRotate90, nullptr},
    {"vor_RotateRight", "vor_RotateRight as Picture", MethodKind::kLossless, kRotate90,
     "vor_Rotate90"},
    {"vor_Rotate180", "vor_Rotate180 as Picture", MethodKind::kLossless, kRotate180, nullptr},
    {"vor_Rotate270", "vor_Rotate270 as Picture", MethodKind::kLossless, kRotate270, nullptr},
    {"vor_RotateLeft", "vor_RotateLeft as Picture", MethodKind::kLossless, kRotate270,
     "vor_Rotate270"},
    {"vor_Rotate",
     "vor_Rotate( Angle as Double, rCx as Double, rCy as Double, spL as Integer, spT as Integer, "
     "dpW as Integer, dpH as Integer, Bgc as Color ) as Picture",
     MethodKind::kRotate, 0, nullptr},
    {"vor_QTRotate",
     "vor_QTRotate( Angle as Double, rCx as Double, rCy as Double, spL as Integer, spT as Integer, "
     "dpW as Integer, dpH as Integer, Bgc as Color ) as Picture",
     MethodKind::kRotate, 0, nullptr},
    {"vor_Transpose", "vor_Transpose as Picture", MethodKind::kLossless, kTranspose, nullptr},
    {"vor_Transverse", "vor_Transverse as Picture", MethodKind::kLossless, kTransverse, nullptr},
    {"vor_RotateFit", "vor_RotateFit( Angle as Double, Bgc as Color ) as Picture",
     MethodKind::kRotateFit, 0, nullptr},
};
constexpr size_t kPictureMethodCount = std::size(kPictureMethods);

// A row's name in the tests' output.
inline void PrintTo(const MethodCase& c, std::ostream* out) { *out << c.method; }

// The one global method.
constexpr char kErrorMethodDeclaration[] = "vor_GetImageTransError as Integer";

// The rows of kPictureMethods of one kind, in order.
inline std::vector<MethodCase> PictureMethodsWhere(MethodKind kind) {
  std::vector<MethodCase> rows;
  for (const MethodCase& c : kPictureMethods) {
    if (c.kind == kind) rows.push_back(c);
  }
  return rows;
}

#endif
