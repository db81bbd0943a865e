// The reader of the guide's marked parts and the evaluator its recipes run
// on.  If either were wrong, the guide's tests would check something other
// than what a reader copies into a program.
#include "guide_doc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "rb_code.h"

namespace {

// One program and its expected outcome. The field `error` decides which others count: when it is
// null the run must succeed and r must have this type and value; otherwise the run must fail and
// `type` and `value` are never looked at, so refused rows just fill them in.
struct EvalCase {
  const char* what;
  // Runs in a scope that already holds the pictures pic and none and the streams st and sst, so a
  // row may use these without Dim. A row expected to succeed must leave a variable called r.
  const char* code;  // statements; the value is that of r
  RbType type;       // when `error` is null
  // Integers, Colors and Booleans are compared through this one double too: &c3366CC is 0x3366CC
  // and True is 1. A String result has no place here, so the String rows compare inside the
  // program and leave a Boolean in r.
  double value;
  // Looked for anywhere in the message, so the wording around it may change. Pick a piece that
  // belongs to the intended refusal, or the row would also pass on some other failure.
  const char* error;  // a piece of the message, or null
};

// Branches that must not run often hold "r = q": q is undeclared, so running one fails the program
// instead of leaving a number that might look right. Several rows pack more than one reading into
// r. With st.Position = 2, the next byte is 7F (127), Length is 3 and Position has moved on to 3,
// so r = 127 + 3 * 1000 + 3 * 100000 = 303127, which also shows that the terms are evaluated left
// to right.
const EvalCase kEvalCases[] = {
    {"slash always gives a Double", "Dim r As Double = 7 / 2", RbType::kDouble, 3.5, nullptr},
    {"backslash divides whole numbers, truncating", "Dim r As Integer = 7 \\ 2", RbType::kInteger,
     3, nullptr},
    {"backslash truncates toward zero", "Dim r As Integer = (0 - 7) \\ 2", RbType::kInteger, -3,
     nullptr},
    {"* before +", "Dim r As Integer = 1 + 2 * 3", RbType::kInteger, 7, nullptr},
    {"unary minus, parentheses", "Dim r As Integer = -(2 - 5) * -2", RbType::kInteger, -6, nullptr},
    {"left to right for - and /", "Dim r As Double = 10 - 4 - 3 + 8 / 4 / 2", RbType::kDouble, 4,
     nullptr},
    {"Integer plus Double is a Double", "Dim r As Double = 1 + 0.5", RbType::kDouble, 1.5, nullptr},
    {"a whole Double stored into an Integer", "Dim r As Integer = Ceil(2.1)", RbType::kInteger, 3,
     nullptr},
    {"Floor and Abs", "Dim r As Double = Floor(-2.5) + Abs(-4)", RbType::kDouble, 1, nullptr},
    {"Sin and Cos in radians", "Dim r As Double = Cos(0) + Sin(0)", RbType::kDouble, 1, nullptr},
    {"names are not case-sensitive", "Dim Wide As Integer = 4\nDIM r AS INTEGER = wIDE * 2",
     RbType::kInteger, 8, nullptr},
    {"assignment to a declared variable", "Dim r As Integer = 1\nr = r + 41", RbType::kInteger, 42,
     nullptr},
    {"a colour literal", "Dim r As Color = &c3366CC", RbType::kColor, double(0x3366CC), nullptr},
    {"a hex literal is an Integer", "Dim r As Integer = &hFF", RbType::kInteger, 255, nullptr},
    {"comments and blank lines", "' a comment\n\nDim r As Integer = 5 ' five", RbType::kInteger, 5,
     nullptr},
    {"a picture's size", "Dim r As Integer = pic.Width * 1000 + pic.Height", RbType::kInteger,
     120080, nullptr},
    {"a half Double into an Integer", "Dim r As Integer = 7 / 2", RbType::kInteger, 0,
     "not a whole"},
    {"backslash of a Double", "Dim r As Integer = 7.0 \\ 2", RbType::kInteger, 0,
     "takes two Integers"},
    {"backslash mixed with *", "Dim r As Integer = 2 * 7 \\ 2", RbType::kInteger, 0, "mixed"},
    {"backslash then /", "Dim r As Double = 7 \\ 2 / 2", RbType::kDouble, 0, "mixed"},
    {"an undeclared name", "Dim r As Integer = q + 1", RbType::kInteger, 0, "unknown name q"},
    {"assignment without Dim", "r = 1", RbType::kInteger, 0, "not declared"},
    {"a colour in arithmetic", "Dim r As Integer = &cFFFFFF + 1", RbType::kInteger, 0, "Color"},
    {"a number where a Color is needed", "Dim r As Color = 255", RbType::kColor, 0,
     "where a Color is needed"},
    {"an Integer overflowing 32 bits", "Dim r As Integer = 65536 * 65536", RbType::kInteger, 0,
     "outside 32 bits"},
    {"a Double too large for an Integer", "Dim r As Integer = 1e10", RbType::kInteger, 0,
     "not a whole 32-bit number"},
    {"a hex number in C's form", "Dim r As Integer = 0x10", RbType::kInteger, 0, "unexpected"},
    {"text after the statement", "Dim r As Integer = 1 2", RbType::kInteger, 0, "at the end"},
    {"an unclosed parenthesis", "Dim r As Integer = (1 + 2", RbType::kInteger, 0, "expected ')'"},
    {"a Nil picture's size", "Dim r As Integer = none.Width", RbType::kInteger, 0, "Nil"},
    {"a short colour literal", "Dim r As Color = &cFFF", RbType::kColor, 0, "bad literal"},
    {"Select Case runs the first branch that holds the value, only that one",
     "Dim k As Integer = 6\nDim r As Integer = 0\nSelect Case k\nCase 1\n  r = q\nCase 2, 6\n"
     "  r = r + 1\nCase 6\n  r = r + 10\nElse\n  r = r + 100\nEnd Select",
     RbType::kInteger, 1, nullptr},
    {"Select Case takes Else when no Case holds",
     "Dim r As Integer = 0\nSelect Case 4\nCase 2, 3\n  r = 1\nCase Else\n  r = 2\nEnd Select\n"
     "r = r * 10",
     RbType::kInteger, 20, nullptr},
    {"Select Case without End Select", "Dim r As Integer = 0\nSelect Case r\nCase 0\n  r = 1",
     RbType::kInteger, 0, "without End Select"},
    {"Case outside Select Case", "Dim r As Integer = 0\nCase 0", RbType::kInteger, 0,
     "outside Select Case"},
    {"Select Case inside Select Case",
     "Dim r As Integer = 0\nSelect Case r\nCase 0\nSelect Case r\nEnd Select\nEnd Select",
     RbType::kInteger, 0, "inside Select Case"},
    {"a picture's mask has the picture's size",
     "Dim m As Picture = pic.Mask\nDim r As Integer = m.Width * 1000 + m.Height", RbType::kInteger,
     120080, nullptr},
    {"a Nil picture's mask", "Dim m As Picture = none.Mask\nDim r As Integer = 0", RbType::kInteger,
     0, "Nil"},
    // Blocks and functions, as the guide's functions use them.
    {"If runs the first branch that holds, only that one",
     "Dim r As Integer = 0\nIf 1 > 2 Then\n  r = q\nElseIf 2 >= 2 Then\n  r = 5\nElseIf 3 = 3 "
     "Then\n"
     "  r = 7\nElse\n  r = 9\nEnd If",
     RbType::kInteger, 5, nullptr},
    {"If takes Else when no branch holds",
     "Dim r As Integer = 0\nIf 1 <> 1 Then\n  r = 5\nElse\n  r = 9\nEnd If", RbType::kInteger, 9,
     nullptr},
    {"a one-line If runs its statement only when it holds",
     "Dim r As Integer = 1\nIf r < 0 Then r = q\nIf r <= 1 Then r = r + 10", RbType::kInteger, 11,
     nullptr},
    {"For runs from first to last, both included",
     "Dim r As Integer = 0\nDim i As Integer\nFor i = 3 To 6\n  r = r * 10 + i\nNext",
     RbType::kInteger, 3456, nullptr},
    {"For with last below first runs no pass",
     "Dim r As Integer = 0\nDim i As Integer\nFor i = 0 To -1\n  r = q\nNext", RbType::kInteger, 0,
     nullptr},
    {"blocks nest",
     "Dim r As Integer = 0\nDim i As Integer\nFor i = 1 To 4\n  If i > 2 Then\n"
     "    r = r + i\n  End If\nNext",
     RbType::kInteger, 7, nullptr},
    {"a function returns its value, its Integer argument taken as a Double",
     "Function Half(x As Double) As Double\n  Return x / 2\nEnd Function\nDim r As Double = "
     "Half(7)",
     RbType::kDouble, 3.5, nullptr},
    {"Return leaves a function from inside a loop",
     "Function First(n As Integer) As Integer\n  Dim i As Integer\n  For i = 1 To 10\n"
     "    If i * i >= n Then Return i\n  Next\n  Return 0\nEnd Function\n"
     "Dim r As Integer = First(10)",
     RbType::kInteger, 4, nullptr},
    {"functions call functions, defined later",
     "Dim r As Integer = Outer(5)\nFunction Outer(x As Integer) As Integer\n  Return Inner(x) + 1\n"
     "End Function\nFunction Inner(x As Integer) As Integer\n  Return x * 3\nEnd Function",
     RbType::kInteger, 16, nullptr},
    {"a function sees none of its caller's variables",
     "Dim k As Integer = 2\nFunction F(x As Integer) As Integer\n  Return x + k\nEnd Function\n"
     "Dim r As Integer = F(1)",
     RbType::kInteger, 0, "unknown name k"},
    {"a function that ends without Return",
     "Function F(x As Integer) As Integer\n  x = 1\nEnd Function\nDim r As Integer = F(1)",
     RbType::kInteger, 0, "without Return"},
    {"a function given the wrong number of arguments",
     "Function F(x As Integer) As Integer\n  Return x\nEnd Function\nDim r As Integer = F(1, 2)",
     RbType::kInteger, 0, "takes 1 arguments"},
    {"a Double argument for an Integer parameter",
     "Function F(x As Integer) As Integer\n  Return x\nEnd Function\nDim r As Integer = F(1.5)",
     RbType::kInteger, 0, "not a whole"},
    {"Return outside a function", "Dim r As Integer = 0\nReturn 1", RbType::kInteger, 0,
     "Return outside"},
    {"Dim inside a block", "Dim r As Integer = 0\nIf r = 0 Then\n  Dim q As Integer\nEnd If",
     RbType::kInteger, 0, "Dim inside a block"},
    {"Function inside a block",
     "Dim r As Integer = 0\nIf r = 0 Then\nFunction F(x As Integer) As Integer\n  Return x\n"
     "End Function\nEnd If",
     RbType::kInteger, 0, "Function inside"},
    {"Next without For", "Dim r As Integer = 0\nNext", RbType::kInteger, 0, "Next without For"},
    {"If without End If", "Dim r As Integer = 0\nIf r = 0 Then\n  r = 1", RbType::kInteger, 0,
     "If without End If"},
    {"End If closing a For", "Dim r As Integer = 0\nDim i As Integer\nFor i = 1 To 2\nEnd If",
     RbType::kInteger, 0, "End If without If"},
    {"ElseIf after Else", "Dim r As Integer = 0\nIf r = 0 Then\nElse\nElseIf r = 1 Then\nEnd If",
     RbType::kInteger, 0, "a branch after Else"},
    {"a For variable not declared", "Dim r As Integer = 0\nFor i = 1 To 2\nNext", RbType::kInteger,
     0, "not a declared Integer"},
    {"a condition that is a number", "Dim r As Integer = 0\nIf r Then r = 1", RbType::kInteger, 0,
     "not a Boolean"},
    // Booleans and Strings.
    {"a Boolean starts False", "Dim r As Boolean", RbType::kBoolean, 0, nullptr},
    {"And and Or of comparisons", "Dim r As Boolean = 1 > 2 Or 2 > 1 And 3 = 3", RbType::kBoolean,
     1, nullptr},
    {"And binds tighter than Or", "Dim r As Boolean = True Or True And False", RbType::kBoolean, 1,
     nullptr},
    {"And of numbers", "Dim r As Boolean = 1 And 2", RbType::kBoolean, 0, "And of an Integer"},
    {"And evaluates both sides", "Dim r As Boolean = False And 1 \\ 0 = 0", RbType::kBoolean, 0,
     "by zero"},
    {"a chained comparison", "Dim r As Boolean = 1 < 2 < 3", RbType::kBoolean, 0, "chained"},
    {"Strings joined and compared, Str of an Integer",
     "Dim r As Boolean = Str(-12) + \"x\" + \"\" = \"-12x\"", RbType::kBoolean, 1, nullptr},
    {"a quote inside a string", "Dim r As Boolean = \"a\"\"b\" <> \"a\" + \"b\"", RbType::kBoolean,
     1, nullptr},
    {"Str of a Double", "Dim t As String = Str(1.5)\nDim r As Integer = 0", RbType::kInteger, 0,
     "Str takes one Integer"},
    {"a String and a number compared", "Dim r As Boolean = \"1\" = 1", RbType::kBoolean, 0,
     "'=' of a String"},
    {"a Nil picture is Nil", "Dim r As Boolean = none = Nil And pic <> Nil", RbType::kBoolean, 1,
     nullptr},
    // A BinaryStream over the bytes 01 FF 7F (st) and the same read signed (sst).
    {"ReadByte gives each byte and moves on",
     "Dim a As Integer = st.ReadByte\nDim b As Integer = st.ReadByte\nDim r As Integer = a * 1000 "
     "+ b",
     RbType::kInteger, 1255, nullptr},
    {"ReadByte signed", "sst.Position = 1\nDim r As Integer = sst.ReadByte", RbType::kInteger, -1,
     nullptr},
    {"Position sets where the next read starts, Length the bytes",
     "st.Position = 2\nDim r As Integer = st.ReadByte + st.Length * 1000 + st.Position * 100000",
     RbType::kInteger, 303127, nullptr},
    {"ReadByte at the end", "st.Position = 3\nDim r As Integer = st.ReadByte", RbType::kInteger, 0,
     "past the end"},
    {"a closed stream", "st.Close\nDim r As Integer = st.Length", RbType::kInteger, 0, "closed"},
    {"a negative Position", "st.Position = -1\nDim r As Integer = 0", RbType::kInteger, 0,
     "Position"},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// EvalCase. Without it a failing row would be printed as the raw bytes of the struct instead of
// its description.
void PrintTo(const EvalCase& c, std::ostream* out) { *out << c.what; }

// Holds no state of its own: the test body builds what it needs, and the class is there to carry
// the row as the test's parameter.
class Evaluator : public ::testing::TestWithParam<EvalCase> {};

// The scope is built anew for each row. Rows declare variables, move stream positions and close
// streams, and none of that may reach the next row.
TEST_P(Evaluator, GivesTheHostsValueOrRefuses) {
  const EvalCase& c = GetParam();
  RbScope scope;
  RbSetPicture(&scope, "pic", 120, 80);
  RbSetNilPicture(&scope, "none");
  // Three bytes with no zero among them, since a plain literal turned into a string would end at a
  // zero. The last argument chooses how ReadByte reads: FF is 255 from st and -1 from sst.
  RbSetStream(&scope, "st", "\x01\xFF\x7F", false);
  RbSetStream(&scope, "sst", "\x01\xFF\x7F", true);
  std::string error;
  bool ran = RbRun(c.code, &scope, &error);
  if (c.error) {
    // A refused program may have stopped before r existed, so this branch checks the message and
    // returns without touching the variables.
    EXPECT_FALSE(ran);
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    return;
  }
  ASSERT_TRUE(ran) << error;
  // Must come before the lookup below: operator[] would insert a default value for a missing r,
  // and the test would then report a wrong value instead of a missing variable.
  ASSERT_EQ(scope.variables.count("r"), 1u);
  const RbValue& r = scope.variables["r"];
  // The number alone would not tell an Integer 3 from a Double 3, and the type is part of the rule
  // in rows such as Ceil(2.1) stored into an Integer.
  EXPECT_EQ(r.type, c.type) << RbTypeName(r.type);
  // Exact comparison holds because the expected values, such as 3.5 or -3, are ones a double
  // represents exactly. A row whose result is rounded, say 0.1 + 0.2, would need a tolerance.
  EXPECT_EQ(r.number, c.value);
}

// Makes one test per row, named by its index in the table, so a row inserted in the middle
// renumbers the tests after it.
INSTANTIATE_TEST_SUITE_P(Guide, Evaluator, ::testing::ValuesIn(kEvalCases));

// A plain TEST may share the name Evaluator with the fixture class above, because the table's
// tests are registered under Guide/Evaluator and the two suites stay apart. It checks that plug-in
// calls are recorded in the scope rather than carried out, including a call on a Nil picture,
// although reading such a picture's Width is refused.
TEST(Evaluator, RecordsPluginCallsWithTheirArgumentsInOrder) {
  RbScope scope;
  RbSetPicture(&scope, "pic", 120, 80);
  RbSetNilPicture(&scope, "none");
  std::string error;
  ASSERT_TRUE(
      RbRun("Dim p As Picture = pic.vor_FlipH\n"
            "p = none.vor_Rotate(-30, (pic.Width + 1) / 2, 2, 3, 4, 5, 6, &c010203)\n",
            &scope, &error))
      << error;
  // Stops the test here if the count is wrong, since the lines below index both calls.
  ASSERT_EQ(scope.calls.size(), 2u);
  EXPECT_EQ(scope.calls[0].method, "vor_FlipH");
  EXPECT_TRUE(scope.calls[0].arguments.empty());
  // The receiver is an index into scope.pictures, not a name. One picture is Nil and the other is
  // not, so the flag is enough to tell which of the two each call was made on.
  EXPECT_FALSE(scope.pictures[size_t(scope.calls[0].receiver)].nil);
  EXPECT_TRUE(scope.pictures[size_t(scope.calls[1].receiver)].nil);
  GuideRotateArgs args;
  // Turns the recorded list into named fields by position. The numbers in the call all differ, so
  // two arguments swapped on the way would show below.
  ASSERT_TRUE(GuideRotateArgsOf(scope.calls[1], &args, &error)) << error;
  EXPECT_EQ(args.angle, -30);
  // (120 + 1) / 2 is 60.5 because the slash gives a Double; whole-number division would have lost
  // the half.
  EXPECT_EQ(args.rCx, 60.5);
  EXPECT_EQ(args.rCy, 2);
  EXPECT_EQ(args.spL, 3);
  EXPECT_EQ(args.spT, 4);
  EXPECT_EQ(args.dpW, 5);
  EXPECT_EQ(args.dpH, 6);
  EXPECT_EQ(args.bgc, 0x010203u);
  // The text form separates the arguments with spaces, writes whole Doubles without a decimal
  // point and pads the colour to six hex digits, so the leading zero of 010203 is kept.
  EXPECT_EQ(GuideRotateArgsText(args), "-30 60.5 2 3 4 5 6 0x010203");
  // The result of a call has a size only the plug-in knows.
  EXPECT_FALSE(RbRun("Dim w As Integer = p.Width", &scope, &error));
}

// A single call and whether its argument types are accepted. The call is an expression handed to
// RbEvaluate, not a statement, so it needs no Dim or assignment.
struct RotateTypeCase {
  const char* what;
  const char* call;
  const char* error;  // null: accepted
};

// What counts is the type of an argument, not its value. 8 / 2 is exactly 4 but the slash makes it
// a Double, so it is refused for dpW, although the evaluator lets a whole Double be stored into an
// Integer variable. The other way round, the Integers 30, 2 and 3 are taken for Double parameters.
const RotateTypeCase kRotateTypeCases[] = {
    {"Integers for the Doubles", "pic.vor_Rotate(30, 2, 3, 0, 0, 4, 4, &c000000)", nullptr},
    {"a Double for spL", "pic.vor_Rotate(30, 2, 3, 0.5, 0, 4, 4, &c000000)", "spL given a Double"},
    {"a whole Double for dpW", "pic.vor_Rotate(30, 2, 3, 0, 0, 8 / 2, 4, &c000000)",
     "dpW given a Double"},
    {"a number for Bgc", "pic.vor_Rotate(30, 2, 3, 0, 0, 4, 4, 0)", "Bgc given an Integer"},
    {"seven arguments", "pic.vor_Rotate(30, 2, 3, 0, 0, 4, 4)", "takes 8 arguments"},
    {"not a rotation", "pic.vor_FlipH", "not a rotation"},
};

void PrintTo(const RotateTypeCase& c, std::ostream* out) { *out << c.what; }

class RotateArguments : public ::testing::TestWithParam<RotateTypeCase> {};

// Works in two stages: RbEvaluate records the call, then GuideRotateArgsOf judges it. Rows differ
// only in the outcome of the second stage.
TEST_P(RotateArguments, TakeTheDeclarationsTypesOnly) {
  const RotateTypeCase& c = GetParam();
  RbScope scope;
  RbSetPicture(&scope, "pic", 4, 4);
  RbValue value;
  std::string error;
  // Must succeed for the bad rows as well. Recording does not hold a call to the rotation's
  // parameters, so seven arguments or a Double for spL pass this point.
  ASSERT_TRUE(RbEvaluate(c.call, &scope, &value, &error)) << error;
  ASSERT_EQ(scope.calls.size(), 1u);
  GuideRotateArgs args;
  bool taken = GuideRotateArgsOf(scope.calls[0], &args, &error);
  if (!c.error) {
    EXPECT_TRUE(taken) << error;
  } else {
    EXPECT_FALSE(taken);
    // The expected pieces name the parameter too, as in "dpW given a Double", so a refusal of the
    // wrong argument does not pass.
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

INSTANTIATE_TEST_SUITE_P(Guide, RotateArguments, ::testing::ValuesIn(kRotateTypeCases));

// Covers what may stand between and around marked parts: a blank line between a marker and its
// block, prose containing a pipe, and a fenced block with no marker.
TEST(GuideParse, FindsMarkedCodeBlocksAndTablesInOrder) {
  const char* text =
      "# Title\n"
      "<!-- checked: recipe one -->\n"
      "\n"
      "```realbasic\n"
      "Dim w As Integer = 1\n"
      "```\n"
      "Text with | a pipe.\n"
      "<!-- checked: numbers -->\n"
      "| call | result |\n"
      "|---|---|\n"
      "| `pic.vor_FlipH` | 120 × 80 |\n"
      "| none | Nil |\n"
      "\n"
      "```\n"
      "unmarked\n"
      "```\n";
  std::vector<GuidePart> parts;
  std::string error;
  ASSERT_TRUE(GuideParse(text, &parts, &error)) << error;
  // The line "Text with | a pipe." and the last fenced block have no marker of their own, so
  // neither becomes a part.
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].tag, "recipe one");
  EXPECT_EQ(parts[0].line, 2);
  // The fences are left out and the newline that ends the code line is kept, so the text can go to
  // the evaluator as it is.
  EXPECT_EQ(parts[0].code, "Dim w As Integer = 1\n");
  EXPECT_EQ(parts[1].tag, "numbers");
  // The heading stays as row 0, the |---| line is dropped, and backticks are stripped from the
  // cells. Data therefore starts at row 1, and rows[1][1] is the size of the first call.
  const std::vector<std::vector<std::string>> rows = {
      {"call", "result"}, {"pic.vor_FlipH", "120 × 80"}, {"none", "Nil"}};
  EXPECT_EQ(parts[1].rows, rows);
  int32_t width = 0, height = 0;
  EXPECT_TRUE(GuideParseSize(parts[1].rows[1][1], &width, &height));
  EXPECT_EQ(width, 120);
  EXPECT_EQ(height, 80);
  // A cell that is not a size gives false instead of passing as 0 by 0. The next line shows that
  // the whole cell has to fit: a valid size followed by more text is refused as well.
  EXPECT_FALSE(GuideParseSize("Nil", &width, &height));
  EXPECT_FALSE(GuideParseSize("120 × 80 × 3", &width, &height));
}

// A marker that marks nothing fails the whole parse instead of being skipped. Otherwise an edit
// that parted a marker from its block would quietly remove a check.
TEST(GuideParse, RefusesAMarkerWithNothingToMark) {
  const struct {
    const char* what;
    const char* text;
    const char* error;
  } kCases[] = {
      {"prose after the marker", "<!-- checked: x -->\nSome text.\n", "neither"},
      {"the marker at the end", "<!-- checked: x -->\n\n", "neither"},
      {"an unclosed code block", "<!-- checked: x -->\n```\nDim a As Integer = 1\n", "not closed"},
  };
  // The checks inside use EXPECT and print c.what, so one failing row neither hides the others nor
  // leaves doubt about which it was.
  for (const auto& c : kCases) {
    std::vector<GuidePart> parts;
    std::string error;
    EXPECT_FALSE(GuideParse(c.text, &parts, &error)) << c.what;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
  }
}

// A recipe gets pic in the given size and its inputs as variables, and must come down to a single
// rotation, whose arguments are handed back in args.
TEST(GuideRecipes, RunWithTheirInputsAndMakeOneRotation) {
  GuideRotateArgs args;
  std::string error;
  // Uses a, x and y without declaring them; they come from the inputs. With a = -12.5, x = 3, y =
  // 4 and a picture 10 high, the centre is 3 + 1 = 4 across and 10 - 4 = 6 down.
  const char* code =
      "Dim p As Picture = pic.vor_Rotate(a, x + 1, pic.Height - y, 0, 0, 9, 9, &cFFFFFF)\n";
  ASSERT_TRUE(
      GuideRunRecipe(code, 20, 10, GuideSplitInputs("a = -12.5, x = 3, y = 4"), &args, &error))
      << error;
  EXPECT_EQ(args.angle, -12.5);
  EXPECT_EQ(args.rCx, 4);
  EXPECT_EQ(args.rCy, 6);
  EXPECT_FALSE(GuideRunRecipe(code, 20, 10, GuideSplitInputs("a = 1"), &args, &error))
      << "x is not given";
  // Refused on two counts: p has no Dim, and the program makes no plug-in call at all.
  EXPECT_FALSE(GuideRunRecipe("p = 1\n", 20, 10, {}, &args, &error));
  // Here all inputs are given and p is declared by the first line, so the program itself runs; it
  // is the second call that makes the recipe unacceptable. The message is checked below to make
  // sure of that reason.
  EXPECT_FALSE(GuideRunRecipe(std::string(code) + "p = pic.vor_FlipV\n", 20, 10,
                              GuideSplitInputs("a = 1, x = 1, y = 1"), &args, &error));
  EXPECT_NE(error.find("2 plug-in calls"), std::string::npos) << error;
}

// The photograph's tables: each call made on a picture named above it,
// its arguments as pthost takes them; a table that does not hold to that
// is refused with the row named.
const char kPhotoTables[] =
    "<!-- checked: photograph -->\n"
    "| picture | made by | size |\n|---|---|---|\n"
    "| `photo` | the photograph | 30 × 20 |\n"
    "| `tilted` | `photo.vor_Straighten(4, 2)` | 26 × 18 |\n"
    "<!-- checked: resampling detail -->\n"
    "| Resampling | name | call | count |\n|---|---|---|---|\n"
    "| 0 | nearest | `tilted.vor_RotateWith(-4, 9.5, 7.5, -1, -1, 18, 14, &c00FF80, 0)` | 0 of 1 "
    "|\n";

// Follows a chain across both tables: photo is the starting picture, tilted is made from it, and
// the detail row makes its call on tilted. Two rows and one row give the three steps, in the order
// of the guide.
TEST(GuidePhotograph, ReadsEachCallOnThePictureNamedAboveIt) {
  std::vector<GuidePart> parts;
  std::vector<GuidePhotoStep> steps;
  std::string error;
  ASSERT_TRUE(GuideParse(kPhotoTables, &parts, &error)) << error;
  ASSERT_TRUE(GuidePhotoSteps(parts, &steps, &error)) << error;
  ASSERT_EQ(steps.size(), 3u);
  // An empty receiver marks the starting picture, which no call made.
  EXPECT_EQ(steps[0].receiver, "");
  EXPECT_EQ(steps[0].figure, "30 × 20");
  EXPECT_EQ(steps[1].receiver, "photo");
  EXPECT_EQ(steps[1].call.method, "vor_Straighten");
  EXPECT_EQ(GuideCallArgsText(steps[1].call), "4 2");
  // The group is the marker's tag with its space turned into a hyphen. The picture's name on the
  // next line ends in the row's first cell, 0, which keeps the rows of a detail table apart.
  EXPECT_EQ(steps[2].group, "resampling-detail");
  EXPECT_EQ(steps[2].picture, "resampling-0");
  EXPECT_EQ(steps[2].receiver, "tilted");
  EXPECT_EQ(steps[2].name, "nearest");
  // Ends with the colour and then one more number: vor_RotateWith takes nine arguments, where
  // vor_Rotate takes eight.
  EXPECT_EQ(GuideCallArgsText(steps[2].call), "-4 9.5 7.5 -1 -1 18 14 0x00FF80 0");
}

// Each case is the accepted text with one piece replaced, so the refusal can be put down to that
// one change.
TEST(GuidePhotograph, RefusesARowThatDoesNotHold) {
  const struct {
    const char* what;
    const char* from;
    const char* to;
    const char* error;
  } kCases[] = {
      {"a row with no call", "`photo.vor_Straighten(4, 2)`", "tilted by hand", "photograph, row 2"},
      {"a number, not a call", "`photo.vor_Straighten(4, 2)`", "`photo.Width`",
       "not one plug-in call"},
      {"a size that is not one", "| 26 × 18 |", "| big |", "W × H"},
      {"a detail on a picture named below it", "| 0 | nearest | `tilted.",
       "| 0 | nearest | `photo2.", "resampling detail, row 1"},
      {"no detail table", "resampling detail", "resampling details", "no single table"},
  };
  for (const auto& c : kCases) {
    std::string text = kPhotoTables;
    const size_t at = text.find(c.from);
    // Guards the table of cases against edits to kPhotoTables: if the piece is no longer there,
    // replace would throw on npos, and this names the row instead.
    ASSERT_NE(at, std::string::npos) << c.what;
    // Both find and strlen count bytes, so the span is right even where the piece contains the ×
    // sign, which takes more than one byte in UTF-8.
    text.replace(at, std::strlen(c.from), c.to);
    std::vector<GuidePart> parts;
    std::vector<GuidePhotoStep> steps;
    std::string error;
    // The changed text must still parse, since these faults lie in what the tables say and not in
    // their form; the refusal has to come from GuidePhotoSteps.
    ASSERT_TRUE(GuideParse(text, &parts, &error)) << c.what << ": " << error;
    EXPECT_FALSE(GuidePhotoSteps(parts, &steps, &error)) << c.what;
    // Rows in the message are counted from 1 without the heading, so the tilted line is
    // "photograph, row 2" and the only detail line is row 1.
    EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
  }
}

}  // namespace
