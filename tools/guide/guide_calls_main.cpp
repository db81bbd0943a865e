// guide_calls: the rotation calls behind the user's guide's pictures, read
// from docs/guide.md itself, for scripts/guide.sh to hand to pthost.  The
// recipes' calls come from running the guide's own recipe code.
//
//   guide_calls GUIDE.md
//
// prints one line a tile:
//   GROUP <TAB> LABEL <TAB> WIDTHxHEIGHT <TAB> Angle rCx rCy spL spT dpW dpH 0xRRGGBB
// where GROUP is "recipe-NAME" for a row of the recipe examples (LABEL its
// inputs, WIDTHxHEIGHT its picture's size) and the picture's name for a
// row of a picture table (WIDTHxHEIGHT "sample": the guide's sample
// picture).  Exit status 0, or 1 with the reason on stderr.
#include <iostream>
#include <string>
#include <vector>

#include "guide_doc.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: guide_calls GUIDE.md\n";
    return 1;
  }
  std::vector<GuidePart> parts;
  std::vector<GuideRecipeExample> examples;
  std::vector<GuideTile> tiles;
  std::string error;
  if (!GuideRead(argv[1], &parts, &error) || !GuideRecipeExamples(parts, &examples, &error) ||
      !GuidePictureTiles(parts, &tiles, &error)) {
    std::cerr << "guide_calls: " << error << "\n";
    return 1;
  }
  for (const GuideRecipeExample& example : examples) {
    std::string label;
    for (const std::string& input : example.inputs) label += (label.empty() ? "" : ", ") + input;
    std::cout << "recipe-" << example.recipe << "\t" << label << "\t" << example.width << "x"
              << example.height << "\t" << GuideRotateArgsText(example.args) << "\n";
  }
  for (const GuideTile& tile : tiles) {
    std::cout << tile.picture << "\t" << tile.label << "\tsample\t"
              << GuideRotateArgsText(tile.args) << "\n";
  }
  return 0;
}
