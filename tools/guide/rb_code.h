// A small evaluator for the REALbasic statements that the user's guide
// writes its recipes in, so that tests and scripts run the very code a
// reader copies into a host program.  Plug-in method calls are not run:
// each one is recorded, with its evaluated arguments, for the caller to
// send to the plug-in.  Portable: no Windows calls.
//
// What it understands:
//   statements   Dim NAME As TYPE [= EXPR]    NAME = EXPR    ' comment
//                Select Case EXPR / Case N [, N...] / Case Else (or Else) /
//                End Select, not nested: only the first matching branch runs
//   types        Integer, Double, Color, Picture
//   expressions  + - * / \ and unary minus, parentheses; literals 12, 1.5,
//                &hFF (Integer), &cRRGGBB (Color); Abs, Sin, Cos, Ceil,
//                Floor; PIC.Width, PIC.Height, PIC.Mask (a picture of the
//                same size); PIC.METHOD and
//                PIC.METHOD(ARGS) for a plug-in method (recorded).
// Names are not case-sensitive, as in the host.
//
// It is stricter than the host wherever the host would convert silently,
// so the guide never leans on a rule a reader could get wrong: a Double
// stored into an Integer must be a whole number in the 32-bit range; the
// integer division (backslash) takes two Integers and is not mixed with *
// or / without parentheses; an Integer result outside the 32-bit range is
// an error.
#ifndef PT_RB_CODE_H
#define PT_RB_CODE_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

enum class RbType { kInteger, kDouble, kColor, kPicture };

// A value.  Integer and Color values are whole numbers held exactly in
// `number`; a Picture value is an index into RbScope::pictures.
struct RbValue {
  RbType type = RbType::kInteger;
  double number = 0;
  int picture = -1;
};

// A picture the code can name: a known size, Nil, or the result of a
// recorded call (whose size only the plug-in knows).
struct RbPicture {
  bool nil = false;
  bool known = false;
  int32_t width = 0;
  int32_t height = 0;
  int maskOf = -1;  // for PIC.Mask: the index of PIC
};

// One plug-in method call, in the order the code makes them.
struct RbCall {
  std::string method;  // as written, e.g. "vor_Rotate"
  int receiver = -1;   // index into RbScope::pictures
  std::vector<RbValue> arguments;
};

struct RbScope {
  std::map<std::string, RbValue> variables;  // by lower-case name
  std::vector<RbPicture> pictures;
  std::vector<RbCall> calls;
};

// Declares a Picture variable of a known size, or holding Nil.
void RbSetPicture(RbScope* scope, const std::string& name, int32_t width, int32_t height);
void RbSetNilPicture(RbScope* scope, const std::string& name);
// Declares (or replaces) a variable with a value.
void RbSetValue(RbScope* scope, const std::string& name, const RbValue& value);

// Runs the statements of `code`, one a line.  False with a message naming
// the line when a statement is not understood or breaks a rule above; the
// scope then holds what the lines before it did.
bool RbRun(const std::string& code, RbScope* scope, std::string* error);

// Evaluates one expression (a plug-in call is recorded like any other).
bool RbEvaluate(const std::string& expression, RbScope* scope, RbValue* value, std::string* error);

const char* RbTypeName(RbType type);
// "an Integer", "a Double", ...
std::string RbTypeWithArticle(RbType type);

#endif  // PT_RB_CODE_H
