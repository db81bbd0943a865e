// The parts of docs/guide.md that tests and scripts read: each is marked in
// the Markdown source by an HTML comment
//
//   <!-- checked: TAG -->
//
// directly above (blank lines apart) a fenced code block or a table.  The
// reader keeps them in the order of the file.  Portable: no Windows calls.
#ifndef PT_GUIDE_DOC_H
#define PT_GUIDE_DOC_H

#include <cstdint>
#include <string>
#include <vector>

#include "rb_code.h"

struct GuidePart {
  std::string tag;
  int line = 0;      // of the marker, counted from 1
  std::string code;  // a code block's lines, without the fences
  // A table's rows, the header row first, the separator row left out; each
  // cell trimmed, and one pair of enclosing backticks taken off.
  std::vector<std::vector<std::string>> rows;
};

// Reads every marked part of the file.  False with a reason when the file
// cannot be read or a marker is followed by neither a code block nor a
// table (or a code block is not closed).
bool GuideRead(const std::string& path, std::vector<GuidePart>* parts, std::string* error);
bool GuideParse(const std::string& text, std::vector<GuidePart>* parts, std::string* error);

// The parts with that tag, in order.
std::vector<const GuidePart*> GuideFind(const std::vector<GuidePart>& parts,
                                        const std::string& tag);

// The arguments of one vor_Rotate (or vor_QTRotate) call, by the types of
// its declaration: Angle, rCx, rCy Double; spL, spT, dpW, dpH Integer; Bgc
// Color.
struct GuideRotateArgs {
  double angle = 0, rCx = 0, rCy = 0;
  int32_t spL = 0, spT = 0, dpW = 0, dpH = 0;
  uint32_t bgc = 0;
};

// Takes a recorded call's arguments as the host would pass them.  A Double
// parameter takes an Integer or a Double, an Integer parameter only an
// Integer, and Bgc only a Color: the guide never passes a Double where the
// host would have to round it.
bool GuideRotateArgsOf(const RbCall& call, GuideRotateArgs* args, std::string* error);

// The arguments as pthost's run command takes them: "30 73.5 ... 0xFFFFFF".
std::string GuideRotateArgsText(const GuideRotateArgs& args);

// Runs a recipe's code for a picture of width x height named `pic` and the
// inputs ("a = 30", "x = 96", ...: a name, '=', a number) and gives the one
// rotation call it makes.
bool GuideRunRecipe(const std::string& code, int32_t width, int32_t height,
                    const std::vector<std::string>& inputs, GuideRotateArgs* args,
                    std::string* error);

// The code block marked "recipe NAME".  False unless there is exactly one.
bool GuideRecipeCode(const std::vector<GuidePart>& parts, const std::string& recipe,
                     std::string* code, std::string* error);

// One row of the table marked "recipe examples":
//   | recipe | picture | inputs | call |
//   | fit    | 120 × 80 | a = 30 | pic.vor_Rotate(30, 73.5, ...) |
struct GuideRecipeExample {
  std::string recipe;
  int32_t width = 0, height = 0;
  std::vector<std::string> inputs;
  std::string call;      // as the guide prints it
  GuideRotateArgs args;  // what the recipe's code makes of the inputs
};
bool GuideRecipeExamples(const std::vector<GuidePart>& parts,
                         std::vector<GuideRecipeExample>* examples, std::string* error);

// One row of a table marked "picture NAME": a tile of that picture, made by
// one rotation of the guide's sample picture.
//   | tile | Angle | rCx | rCy | spL | spT | dpW | dpH | Bgc |
struct GuideTile {
  std::string picture;
  std::string label;
  GuideRotateArgs args;
};
bool GuidePictureTiles(const std::vector<GuidePart>& parts, std::vector<GuideTile>* tiles,
                       std::string* error);

// One picture of the tables marked "photograph" and "resampling detail":
// a picture made by one plug-in call on a picture named before it.
//   | picture  | made by                       | size      |   (photograph)
//   | photo    | the photograph                | 300 × 200 |   (the source)
//   | tilted   | photo.vor_Straighten(4, 2)    | 268 × 178 |
//   | Resampling | name    | call                     | COUNT    |   (detail)
//   | 0          | nearest | tilted.vor_RotateWith(...) | 0 of 9 |
// The photograph's first row is the source picture and names no call; its
// other rows and every detail row make one call each.  A detail row's
// picture is named "resampling-" and its kind.
struct GuidePhotoStep {
  std::string group;     // the table's tag, spaces as '-': "photograph", ...
  std::string picture;   // "tilted", "resampling-0"
  std::string receiver;  // the picture the call is made on; "" for the source
  std::string text;      // the call as the guide prints it
  RbCall call;           // its method and arguments
  std::string figure;    // the row's last cell: a size, or a count
  std::string name;      // a detail row's name of its kind; "" otherwise
};
bool GuidePhotoSteps(const std::vector<GuidePart>& parts, std::vector<GuidePhotoStep>* steps,
                     std::string* error);

// A call's arguments as pthost's run command takes them: numbers as they
// are (to 17 digits), colours as 0xRRGGBB, one space apart.
std::string GuideCallArgsText(const RbCall& call);

// "120 × 80" (or "120 x 80") -> 120, 80.
bool GuideParseSize(const std::string& text, int32_t* width, int32_t* height);

// "a = 30, x = 96" -> {"a = 30", "x = 96"}; "" or "-" -> {}.
std::vector<std::string> GuideSplitInputs(const std::string& text);

#endif  // PT_GUIDE_DOC_H
