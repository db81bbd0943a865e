// A small evaluator for the REALbasic that the user's guide writes its
// recipes and functions in, so that tests and scripts run the very code a
// reader copies into a host program.  Plug-in method calls are not run:
// each one is recorded, with its evaluated arguments, for the caller to
// send to the plug-in.  Portable: no Windows calls.
//
// What it understands, and no more:
//   statements   Dim NAME As TYPE [= EXPR]    NAME = EXPR    ' comment
//                STREAM.Position = EXPR    STREAM.Close
//                If EXPR Then / ElseIf EXPR Then / Else / End If, and the
//                one-line If EXPR Then STATEMENT
//                For NAME = EXPR To EXPR / Next (NAME an Integer declared
//                before; both ends evaluated once, the step 1)
//                Select Case EXPR / Case N [, N...] / Case Else (or Else) /
//                End Select: only the first matching branch runs
//                Function NAME(P As TYPE, ...) As TYPE / Return EXPR /
//                End Function, at the top level of the code only
//   types        Integer, Double, Color, Boolean, String, Picture,
//                BinaryStream
//   expressions  Or, And (of Booleans); = <> < > <= >= (two numbers, or =
//                and <> of two Strings or of a Picture and Nil); + - * /,
//                \ (integer division) and unary minus, + also joining
//                Strings; parentheses;
//                literals 12, 1.5, &hFF (Integer), &cRRGGBB (Color),
//                "text", True, False, Nil; Abs, Sin, Cos, Ceil, Floor; Str
//                of an Integer; the code's own functions;
//                PIC.Width, PIC.Height, PIC.Mask (a picture of the same
//                size); STREAM.ReadByte, STREAM.Position, STREAM.Length;
//                PIC.METHOD and PIC.METHOD(ARGS) for a plug-in method
//                (recorded).
// Names are not case-sensitive, as in the host.
//
// It is stricter than the host wherever the host would convert, wrap or
// guess silently, so the guide never leans on a rule a reader could get
// wrong: a Double stored into an Integer must be a whole number in the
// 32-bit range; the integer division (backslash) takes two Integers and is
// not mixed with * or / without parentheses; an Integer result outside the
// 32-bit range is an error; Str takes only an Integer; And and Or take only
// Booleans and both sides are evaluated; a comparison is not chained;
// reading a stream at or past its end is an error; Dim stands only at the
// top level of the code or of a function, never inside If, For or Select;
// a Select Case is never inside another; a function must end in a Return.
#ifndef PT_RB_CODE_H
#define PT_RB_CODE_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

enum class RbType { kInteger, kDouble, kColor, kBoolean, kString, kPicture, kBinaryStream, kNil };

// A value.  Integer, Color and Boolean values are whole numbers held
// exactly in `number` (a Boolean as 0 or 1); a String's characters (bytes)
// are `text`; a Picture value is an index into RbScope::pictures, a
// BinaryStream value one into RbScope::streams (-1: Nil).
struct RbValue {
  RbType type = RbType::kInteger;
  double number = 0;
  std::string text;
  int picture = -1;
  int stream = -1;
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

// A file opened as a BinaryStream: its bytes and where the next read
// starts.  `signedBytes`: ReadByte gives -128..127 instead of 0..255 (the
// host's documentation does not say which; code that reads bytes is run
// both ways).
struct RbStream {
  std::string bytes;
  int64_t position = 0;
  bool signedBytes = false;
  bool closed = false;
  int reads = 0;  // bytes read so far
};

// One plug-in method call, in the order the code makes them.
struct RbCall {
  std::string method;  // as written, e.g. "vor_Rotate"
  int receiver = -1;   // index into RbScope::pictures
  std::vector<RbValue> arguments;
};

// A function of the code: its parameters, result type and body lines.
struct RbFunction {
  std::string name;                                        // as written
  std::vector<std::pair<std::string, RbType>> parameters;  // lower-case names
  RbType result = RbType::kInteger;
  std::vector<std::string> body;
  int firstLine = 0;  // the body's first line, counted from 1 in its code
};

struct RbScope {
  std::map<std::string, RbValue> variables;     // by lower-case name
  std::map<std::string, RbFunction> functions;  // by lower-case name
  std::vector<RbPicture> pictures;
  std::vector<RbStream> streams;
  std::vector<RbCall> calls;
};

// Declares a Picture variable of a known size, or holding Nil.
void RbSetPicture(RbScope* scope, const std::string& name, int32_t width, int32_t height);
void RbSetNilPicture(RbScope* scope, const std::string& name);
// Declares a BinaryStream variable over `bytes`, at position 0.
void RbSetStream(RbScope* scope, const std::string& name, const std::string& bytes,
                 bool signedBytes);
// Declares (or replaces) a variable with a value.
void RbSetValue(RbScope* scope, const std::string& name, const RbValue& value);

// Runs the statements of `code`, one a line; its functions are kept in the
// scope for later code and expressions to call.  False with a message
// naming the line when a statement is not understood or breaks a rule
// above; the scope then holds what the lines before it did.
bool RbRun(const std::string& code, RbScope* scope, std::string* error);

// Evaluates one expression (a plug-in call is recorded like any other).
bool RbEvaluate(const std::string& expression, RbScope* scope, RbValue* value, std::string* error);

const char* RbTypeName(RbType type);
// "an Integer", "a Double", ...
std::string RbTypeWithArticle(RbType type);

#endif  // PT_RB_CODE_H
