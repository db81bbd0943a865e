// guide_calls: the calls behind the user's guide's pictures, read from
// docs/guide.md itself, for scripts/guide.sh to hand to pthost.  The
// recipes' calls come from running the guide's own recipe code.
//
//   guide_calls GUIDE.md
//
// prints one line a tile:
//   GROUP <TAB> LABEL <TAB> WIDTHxHEIGHT <TAB> Angle rCx rCy spL spT dpW dpH 0xRRGGBB
// where GROUP is "recipe-NAME" for a row of the recipe examples (LABEL its
// inputs, WIDTHxHEIGHT its picture's size) and the picture's name for a
// row of a picture table (WIDTHxHEIGHT "sample": the guide's sample
// picture).
//
//   guide_calls --photograph GUIDE.md
//
// prints one line a picture of the photograph's tables, in their order:
//   GROUP <TAB> PICTURE <TAB> RECEIVER <TAB> METHOD <TAB> ARGS <TAB> CALL <TAB> NAME
// (GROUP "photograph" or "resampling-detail"; ARGS as pthost run takes
// them; CALL as the guide prints it; NAME a detail row's name of its kind,
// "-" for a photograph row); the source's line has "-" for RECEIVER,
// METHOD, ARGS and CALL.  Exit status 0, or 1 with the reason on stderr.
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "guide_doc.h"

namespace {

int PrintRotations(const std::vector<GuidePart>& parts) {
  std::vector<GuideRecipeExample> examples;
  std::vector<GuideTile> tiles;
  std::string error;
  if (!GuideRecipeExamples(parts, &examples, &error) || !GuidePictureTiles(parts, &tiles, &error)) {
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

int PrintPhotograph(const std::vector<GuidePart>& parts) {
  std::vector<GuidePhotoStep> steps;
  std::string error;
  if (!GuidePhotoSteps(parts, &steps, &error)) {
    std::cerr << "guide_calls: " << error << "\n";
    return 1;
  }
  for (const GuidePhotoStep& step : steps) {
    const bool source = step.receiver.empty();
    std::cout << step.group << "\t" << step.picture << "\t" << (source ? "-" : step.receiver)
              << "\t" << (source ? "-" : step.call.method) << "\t"
              << (source ? "-" : GuideCallArgsText(step.call)) << "\t" << (source ? "-" : step.text)
              << "\t" << (step.name.empty() ? "-" : step.name) << "\n";
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool photograph = argc == 3 && std::strcmp(argv[1], "--photograph") == 0;
  if (argc != 2 && !photograph) {
    std::cerr << "usage: guide_calls [--photograph] GUIDE.md\n";
    return 1;
  }
  std::vector<GuidePart> parts;
  std::string error;
  if (!GuideRead(argv[argc - 1], &parts, &error)) {
    std::cerr << "guide_calls: " << error << "\n";
    return 1;
  }
  return photograph ? PrintPhotograph(parts) : PrintRotations(parts);
}
