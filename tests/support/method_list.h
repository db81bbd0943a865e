// The plug-in's methods as the tests know them, written out by hand: the
// one list of the tests, a row a method.  A row holds what every walk
// needs: the declaration, the argument cases (the first is the one shown:
// the demo and the guide's pictures), what the pixel core says each case
// gives, and what the demo must say of the first case's result.  The
// registration test checks the records against it text by text; every
// test that calls every method walks every row with every case; and the
// tests outside C++ (tests/CMakeLists.txt, tests/scripts/release_test.sh)
// read the names that open its rows, `{"vor_...`.
#ifndef PT_TEST_METHOD_LIST_H
#define PT_TEST_METHOD_LIST_H

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "orthogonal.h"
#include "pictures.h"
#include "pixel_core.h"
#include "rotate.h"

// A parameter's type, as a declaration writes it.
enum class ArgType { kDouble, kInteger, kColor };

// One argument after the picture.  Integers and colours are held exactly.
struct Arg {
  ArgType type;
  double value;
};
inline Arg Real(double v) { return {ArgType::kDouble, v}; }
inline Arg Whole(int32_t v) { return {ArgType::kInteger, double(v)}; }
inline Arg Colour(uint32_t v) { return {ArgType::kColor, double(v)}; }
inline int32_t WholeOf(const Arg& a) { return int32_t(a.value); }
inline uint32_t ColourOf(const Arg& a) { return uint32_t(a.value); }

// One argument case of a method.
struct ArgCase {
  std::string what;
  std::vector<Arg> args;
};

// What a call gives: a picture with the error value 0, or nil with the
// error value; `refusedFirst` when its arguments are refused before the
// picture is read (nothing is made, whatever fails).
struct Outcome {
  bool nil;
  int32_t error;
  Picture24 picture;
  bool refusedFirst;
};
inline Outcome Made(Picture24 picture) { return {false, 0, std::move(picture), false}; }
inline Outcome Nil(int32_t error) { return {true, error, {}, false}; }
inline Outcome Refused(int32_t error) { return {true, error, {}, true}; }

// What the pixel core says a case gives on `picture`, or on a nil picture
// when `picture` is null.
using Expectation = Outcome (*)(const Picture24* picture, const std::vector<Arg>& args);

struct MethodRow {
  const char* method;
  const char* declaration;  // the registered text, word for word
  // The earlier method whose function this record shares, or null.
  const char* sharesFunctionOf;
  std::vector<ArgCase> cases;  // none empty; the first is the one shown
  Expectation expect;
  // What `pthost demo` says of the first case's result on its sample
  // (after "-> W x H, "), and whether the guide's picture of it marks the
  // centre of a turn.
  const char* demoWords;
  bool turnCentre;
};

// A row's name in the tests' output.
inline void PrintTo(const MethodRow& row, std::ostream* out) { *out << row.method; }

namespace method_list {

constexpr int32_t kNoMemory = -108;    // the plug-in's failure value
constexpr int32_t kBadArgument = -50;  // a nil picture for a turn, a tag outside 1..8

// A picture the host cannot build from a block of no pixels: nil, 0.
inline Outcome Built(Picture24 picture) {
  return picture.width > 0 && picture.height > 0 ? Made(std::move(picture)) : Nil(0);
}

// The lossless methods: nil picture, -108.
template <TransformMode mode>
Outcome Lossless(const Picture24* picture, const std::vector<Arg>&) {
  if (!picture) return Nil(kNoMemory);
  return Made(PixelCoreOrtho(*picture, mode));
}

inline Outcome Rotate(const Picture24* picture, const std::vector<Arg>& a) {
  if (!picture) return Nil(kBadArgument);
  Picture24 made;
  if (!PixelCoreRotateInto(*picture, a[0].value, a[1].value, a[2].value, WholeOf(a[3]),
                           WholeOf(a[4]), WholeOf(a[5]), WholeOf(a[6]), ColourOf(a[7]), &made)) {
    return Nil(kNoMemory);
  }
  return Built(std::move(made));
}

inline Outcome Fit(const Picture24* picture, const std::vector<Arg>& a) {
  if (!picture) return Nil(kBadArgument);
  return Built(PixelCoreRotateFit(*picture, a[0].value, ColourOf(a[1])));
}

// A photograph's orientation tag and the lossless transform that sets it
// upright; 1 is a copy.
inline Outcome Orient(const Picture24* picture, const std::vector<Arg>& a) {
  const TransformMode kUpright[] = {kFlipHorizontal, kRotate180,  kFlipVertical, kTranspose,
                                    kRotate90,       kTransverse, kRotate270};
  const int32_t tag = WholeOf(a[0]);
  if (tag < 1 || tag > 8) return Refused(kBadArgument);  // whatever the picture
  if (!picture) return Nil(kNoMemory);
  return Made(tag == 1 ? *picture : PixelCoreOrtho(*picture, kUpright[tag - 2]));
}

// The resampling kinds' methods: a kind outside 0..2 is refused first.
inline bool KindRefused(const Arg& kind) { return WholeOf(kind) < 0 || WholeOf(kind) > 2; }

// A turn by the given arguments with the kind; through RotateDib itself
// for vor_Rotate (Rotate above) and RotateDibWith here.
inline Outcome TurnWith(const Picture24& picture, double angle, const RotateFit& a, uint32_t bgc,
                        int32_t kind) {
  Picture24 made;
  if (!PixelCoreRotateWithInto(picture, angle, a.rCx, a.rCy, a.spL, a.spT, a.dpW, a.dpH, bgc, kind,
                               &made)) {
    return Nil(kNoMemory);
  }
  return Built(std::move(made));
}

inline Outcome RotateWith(const Picture24* picture, const std::vector<Arg>& a) {
  if (KindRefused(a[8])) return Refused(kBadArgument);
  if (!picture) return Nil(kBadArgument);
  const RotateFit given = {a[1].value,    a[2].value,    WholeOf(a[3]),
                           WholeOf(a[4]), WholeOf(a[5]), WholeOf(a[6])};
  return TurnWith(*picture, a[0].value, given, ColourOf(a[7]), WholeOf(a[8]));
}

inline Outcome FitWith(const Picture24* picture, const std::vector<Arg>& a) {
  if (KindRefused(a[2])) return Refused(kBadArgument);
  if (!picture) return Nil(kBadArgument);
  const int32_t kind = WholeOf(a[2]);
  return TurnWith(*picture, a[0].value,
                  RotateFitArgumentsWith(a[0].value, picture->width, picture->height, kind),
                  ColourOf(a[1]), kind);
}

// Straightened: no background shows in the rectangle, so any colour
// gives it (the straightening's own tests show that from outside).
inline Outcome Straighten(const Picture24* picture, const std::vector<Arg>& a) {
  if (KindRefused(a[1]) || !std::isfinite(a[0].value)) return Refused(kBadArgument);
  if (!picture) return Nil(kBadArgument);
  const int32_t kind = WholeOf(a[1]);
  RotateFit r;
  if (!StraightenArguments(a[0].value, picture->width, picture->height, kind, &r)) {
    return Nil(kBadArgument);  // after the picture is read: no rectangle qualifies
  }
  return TurnWith(*picture, a[0].value, r, 0x000000, kind);
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

inline std::vector<Arg> Turn(double angle, double rCx, double rCy, int32_t spL, int32_t spT,
                             int32_t dpW, int32_t dpH, uint32_t bgc) {
  return {Real(angle), Real(rCx),  Real(rCy),  Whole(spL),
          Whole(spT),  Whole(dpW), Whole(dpH), Colour(bgc)};
}

// The rotation's cases, shared by its two names.  The first is the demo's
// turn of its 120 x 80 sample into the canvas that holds all of it.
inline const std::vector<ArgCase> kRotateCases = {
    {"30 degrees into the sample's fit canvas", Turn(30, 73.5, 66.5, 13, 26, 146, 132, 0xFFFFFF)},
    {"30 degrees about the middle", Turn(30, 3, 2.5, 0, 0, 6, 5, 0xFFFFFF)},
    {"identity", Turn(0, 2, 1.5, 0, 0, 6, 5, 0x123456)},
    {"into a larger canvas", Turn(-45, 6, 5, 2, 3, 11, 9, 0x00FF00)},
    {"turned by 90", Turn(90, 1.5, 3, 0, 0, 5, 6, 0)},
    {"wholly outside: background", Turn(10, 1, 1, 1000, -1000, 4, 4, 0xABCDEF)},
    {"NaN angle: background", Turn(kNaN, 3, 2.5, 0, 0, 6, 5, 0x7F7F7F)},
    {"zero-size destination: no picture built", Turn(30, 1, 1, 0, 0, 0, 0, 0)},
    {"5-wide destination with padding", Turn(200, 2.5, 2, 1, 1, 5, 4, 0xFF00FF)},
    {"negative width", Turn(15, 1, 1, 0, 0, -1, 3, 0)},
    {"destination too large to allocate", Turn(15, 1, 1, 0, 0, 30000, 30000, 0)},
    {"size past 32 bits", Turn(15, 1, 1, 0, 0, 1 << 30, 4, 0)},
};

inline const std::vector<ArgCase> kNoArguments = {{"", {}}};

// The resampling kinds' cases: `first`, then each of `turns` with every
// kind, then kinds outside 0..2 on the first turn.  The kind is the last
// argument.
inline std::vector<ArgCase> EveryKind(const ArgCase& first, const std::vector<ArgCase>& turns) {
  const char* const kKinds[] = {"nearest", "bilinear", "bicubic"};
  std::vector<ArgCase> cases = {first};
  for (const ArgCase& turn : turns) {
    for (int32_t kind = 0; kind < 3; ++kind) {
      ArgCase c = turn;
      c.what += std::string(", ") + kKinds[kind];
      c.args.push_back(Whole(kind));
      cases.push_back(c);
    }
  }
  for (int32_t kind :
       {3, -1, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()}) {
    ArgCase c = turns[0];
    c.what += ", kind " + std::to_string(kind);
    c.args.push_back(Whole(kind));
    cases.push_back(c);
  }
  return cases;
}

inline ArgCase WithKind(const ArgCase& c, int32_t kind) {
  ArgCase with = c;
  with.args.push_back(Whole(kind));
  return with;
}

constexpr char kTurnWords[] = "30 degrees clockwise about the middle, nothing cut off";

}  // namespace method_list

// The Picture extension's methods, in the order of their records: the
// plug-in's original nine, then its own.
inline const std::vector<MethodRow> kPictureMethods = [] {
  using namespace method_list;
  const char* const kRotateDeclaration =
      "vor_Rotate( Angle as Double, rCx as Double, rCy as Double, spL as Integer, spT as Integer, "
      "dpW as Integer, dpH as Integer, Bgc as Color ) as Picture";
  const char* const kQTRotateDeclaration =
      "vor_QTRotate( Angle as Double, rCx as Double, rCy as Double, spL as Integer, spT as "
      "Integer, dpW as Integer, dpH as Integer, Bgc as Color ) as Picture";
  return std::vector<MethodRow>{
      {"vor_FlipH", "vor_FlipH as Picture", nullptr, kNoArguments, Lossless<kFlipHorizontal>,
       "mirrored left to right", false},
      {"vor_FlipV", "vor_FlipV as Picture", nullptr, kNoArguments, Lossless<kFlipVertical>,
       "mirrored top to bottom", false},
      {"vor_Rotate90", "vor_Rotate90 as Picture", nullptr, kNoArguments, Lossless<kRotate90>,
       "quarter turn clockwise", false},
      {"vor_RotateRight", "vor_RotateRight as Picture", "vor_Rotate90", kNoArguments,
       Lossless<kRotate90>, "quarter turn clockwise, the same as vor_Rotate90", false},
      {"vor_Rotate180", "vor_Rotate180 as Picture", nullptr, kNoArguments, Lossless<kRotate180>,
       "half turn", false},
      {"vor_Rotate270", "vor_Rotate270 as Picture", nullptr, kNoArguments, Lossless<kRotate270>,
       "quarter turn counter-clockwise", false},
      {"vor_RotateLeft", "vor_RotateLeft as Picture", "vor_Rotate270", kNoArguments,
       Lossless<kRotate270>, "quarter turn counter-clockwise, the same as vor_Rotate270", false},
      {"vor_Rotate", kRotateDeclaration, nullptr, kRotateCases, Rotate, kTurnWords, true},
      {"vor_QTRotate", kQTRotateDeclaration, nullptr, kRotateCases, Rotate,
       "30 degrees clockwise about the middle, nothing cut off, the same as vor_Rotate", true},
      {"vor_Transpose", "vor_Transpose as Picture", nullptr, kNoArguments, Lossless<kTranspose>,
       "mirrored across the top-left to bottom-right diagonal", false},
      {"vor_Transverse", "vor_Transverse as Picture", nullptr, kNoArguments, Lossless<kTransverse>,
       "mirrored across the top-right to bottom-left diagonal", false},
      {"vor_RotateFit",
       "vor_RotateFit( Angle as Double, Bgc as Color ) as Picture",
       nullptr,
       {
           {"30 on white", {Real(30), Colour(0xFFFFFF)}},
           {"-45, the colour's top byte set", {Real(-45), Colour(0xFF204060)}},
           {"0: the picture in a frame", {Real(0), Colour(0x00336699)}},
           {"1e10", {Real(1e10), Colour(0x7F123456)}},
           {"NaN: background only", {Real(kNaN), Colour(0xFF7F7F7F)}},
           {"-inf: background only", {Real(-kInf), Colour(0x00102030)}},
           {"1e308: times pi overflows", {Real(1e308), Colour(0xAA00FF00)}},
       },
       Fit,
       "30 degrees clockwise about the middle, nothing cut off, the same as vor_Rotate",
       true},
      {"vor_Orient",
       "vor_Orient( Tag as Integer ) as Picture",
       nullptr,
       {
           {"6", {Whole(6)}},
           {"1: a copy", {Whole(1)}},
           {"2", {Whole(2)}},
           {"3", {Whole(3)}},
           {"4", {Whole(4)}},
           {"5", {Whole(5)}},
           {"7", {Whole(7)}},
           {"8", {Whole(8)}},
           {"0: no tag is 0", {Whole(0)}},
           {"9", {Whole(9)}},
           {"-1", {Whole(-1)}},
           {"2^31 - 1", {Whole(std::numeric_limits<int32_t>::max())}},
           {"-2^31", {Whole(std::numeric_limits<int32_t>::min())}},
       },
       Orient,
       "quarter turn clockwise, the same as vor_Rotate90",
       false},
      {"vor_RotateWith",
       "vor_RotateWith( Angle as Double, rCx as Double, rCy as Double, spL as Integer, spT as "
       "Integer, dpW as Integer, dpH as Integer, Bgc as Color, Resampling as Integer ) as Picture",
       nullptr,
       EveryKind(WithKind({"30 degrees into the sample's fit canvas, nearest",
                           Turn(30, 73.5, 66.5, 13, 26, 146, 132, 0xFFFFFF)},
                          0),
                 {
                     {"30 degrees about the middle", Turn(30, 3, 2.5, 0, 0, 6, 5, 0xFFFFFF)},
                     {"identity", Turn(0, 2, 1.5, 0, 0, 6, 5, 0x123456)},
                     {"-45 into a larger canvas", Turn(-45, 6, 5, 2, 3, 11, 9, 0x00FF00)},
                     {"200, a 5-wide destination", Turn(200, 2.5, 2, 1, 1, 5, 4, 0xFF00FF)},
                     {"NaN angle: background", Turn(kNaN, 3, 2.5, 0, 0, 6, 5, 0x7F7F7F)},
                     {"zero-size destination", Turn(30, 1, 1, 0, 0, 0, 0, 0)},
                     {"negative width", Turn(15, 1, 1, 0, 0, -1, 3, 0)},
                 }),
       RotateWith,
       "30 degrees clockwise about the middle, nothing cut off, each pixel the nearest one", true},
      {"vor_RotateFitWith",
       "vor_RotateFitWith( Angle as Double, Bgc as Color, Resampling as Integer ) as Picture",
       nullptr,
       EveryKind(WithKind({"30 on white, bicubic", {Real(30), Colour(0xFFFFFF)}}, 2),
                 {
                     {"30 on white", {Real(30), Colour(0xFFFFFF)}},
                     {"-45, the colour's top byte set", {Real(-45), Colour(0xFF204060)}},
                     {"0: the picture in a frame", {Real(0), Colour(0x00336699)}},
                     {"NaN: background only", {Real(kNaN), Colour(0xFF7F7F7F)}},
                     {"1e308: times pi overflows", {Real(1e308), Colour(0xAA00FF00)}},
                 }),
       FitWith, "30 degrees clockwise about the middle, nothing cut off, bicubic", true},
      {"vor_Straighten", "vor_Straighten( Angle as Double, Resampling as Integer ) as Picture",
       nullptr,
       EveryKind(WithKind({"10, bicubic", {Real(10)}}, 2),
                 {
                     {"0: the picture itself", {Real(0)}},
                     {"3.5", {Real(3.5)}},
                     {"-12", {Real(-12)}},
                     {"30", {Real(30)}},
                     {"90: a hair off a quarter turn", {Real(90)}},
                     {"100", {Real(100)}},
                     {"NaN: refused", {Real(kNaN)}},
                     {"-inf: refused", {Real(-kInf)}},
                 }),
       Straighten,
       "10 degrees clockwise about the middle, cropped to the largest rectangle of its shape "
       "with no background",
       true},
  };
}();
const size_t kPictureMethodCount = kPictureMethods.size();

// The one global method.
constexpr char kErrorMethodDeclaration[] = "vor_GetImageTransError as Integer";

// A row's case in the tests' output: "vor_X (what)".
inline std::string CaseName(const MethodRow& row, const ArgCase& c) {
  return c.what.empty() ? std::string(row.method) : std::string(row.method) + " (" + c.what + ")";
}

// The parameter types `declaration` lists, in order.
std::vector<ArgType> DeclaredTypes(const std::string& declaration);

// Empty when every row is whole (a case for each, its arguments of its
// declaration's types, demo words), else what the first faulty row lacks:
// "the row of vor_X has no ...".
std::string MethodListProblem();

#endif
