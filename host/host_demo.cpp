#include "host_demo.h"

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "host_core.h"
#include "host_methods.h"
#include "picture_file.h"

namespace {

// The turn the demo asks of every method that takes an Angle.
constexpr double kDemoAngle = 30;

uint32_t Rgb(int r, int g, int b) { return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }

std::string FormatDouble(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", value);
  return text;
}

// The lossless results the demo names when it sees one, each told by where
// the result's pixel at column x, row y (from the top left) comes from in
// the sample: from column x, row y, or from column y, row x when
// `acrossTheDiagonal`; each counted from the sample's far edge when
// `fromRight` (the column) or `fromBottom` (the row) is set.  Read across
// the diagonal, a w x h sample gives an h x w result.
struct LosslessView {
  const char* what;
  bool acrossTheDiagonal;
  bool fromRight, fromBottom;
};

const LosslessView kLosslessViews[] = {
    {"mirrored left to right", false, true, false},
    {"mirrored top to bottom", false, false, true},
    {"quarter turn clockwise", true, false, true},
    {"half turn", false, true, true},
    {"quarter turn counter-clockwise", true, true, false},
    {"mirrored across the top-left to bottom-right diagonal", true, false, false},
    {"mirrored across the top-right to bottom-left diagonal", true, true, true},
};

// The sample's pixel at (x, y) of the view's result.
uint32_t ViewPixel(const LosslessView& view, const PixelImage& sample, int32_t x, int32_t y) {
  int32_t column = view.acrossTheDiagonal ? y : x;
  int32_t row = view.acrossTheDiagonal ? x : y;
  if (view.fromRight) column = sample.width - 1 - column;
  if (view.fromBottom) row = sample.height - 1 - row;
  return sample.at(column, row);
}

// The name of the first lossless result that `image` is of `sample`, or
// null.
const char* LosslessName(const PixelImage& sample, const PixelImage& image) {
  for (const LosslessView& view : kLosslessViews) {
    int32_t width = view.acrossTheDiagonal ? sample.height : sample.width;
    int32_t height = view.acrossTheDiagonal ? sample.width : sample.height;
    if (image.width != width || image.height != height) continue;
    bool same = true;
    for (int32_t y = 0; y < height && same; ++y) {
      for (int32_t x = 0; x < width && same; ++x) {
        same = image.at(x, y) == ViewPixel(view, sample, x, y);
      }
    }
    if (same) return view.what;
  }
  return nullptr;
}

// The values the demo knows for a parameter, by its name (in any letter
// case, as REALbasic reads names): the rotation's, a turn by kDemoAngle
// degrees into DemoFitCanvas's canvas, on white.
struct KnownArgument {
  std::string parameter;
  std::string value;
};

std::vector<KnownArgument> KnownArguments(const PixelImage& sample) {
  const DemoFit fit = DemoFitCanvas(kDemoAngle, sample.width, sample.height);
  return {{"Angle", FormatDouble(kDemoAngle)}, {"rCx", FormatDouble(fit.rCx)},
          {"rCy", FormatDouble(fit.rCy)},      {"spL", std::to_string(fit.spL)},
          {"spT", std::to_string(fit.spT)},    {"dpW", std::to_string(fit.dpW)},
          {"dpH", std::to_string(fit.dpH)},    {"Bgc", "0xFFFFFF"}};
}

// The method's arguments, each chosen by its parameter's name; false, with
// the first parameter it has no value for, when there is one.
bool ArgumentsFor(const HostMethod& method, const std::vector<KnownArgument>& known,
                  std::vector<std::string>* arguments, std::string* missing) {
  arguments->clear();
  for (const HostParameter& parameter : method.parameters) {
    const KnownArgument* found = nullptr;
    for (const KnownArgument& k : known) {
      if (!found && _stricmp(k.parameter.c_str(), parameter.name.c_str()) == 0) found = &k;
    }
    if (!found) {
      arguments->clear();
      *missing = parameter.name;
      return false;
    }
    arguments->push_back(found->value);
  }
  return true;
}

// What the demo knows of a method beyond the rule above: values of its own
// for parameters the rotation has no name for ("Name=value", comma
// between), what its result is when that is not a lossless result the
// demo can see for itself, and where the centre of its turn lies in the
// new picture, which the guide's picture marks: nowhere (null), "middle",
// or the values of two of its parameters ("X Y", pixels from the top
// left).  A method not listed takes the rule's values and is named by what
// the demo sees.
struct DemoMethod {
  const char* method;
  const char* arguments;
  const char* what;
  const char* centre;
};

const char kAboutTheMiddle[] = " degrees clockwise about the middle, nothing cut off";

const DemoMethod kDemoMethods[] = {
    {"vor_Rotate", "", kAboutTheMiddle, "middle"},
    {"vor_QTRotate", "", kAboutTheMiddle, "middle"},
    {"vor_RotateFit", "", kAboutTheMiddle, "middle"},
    {"vor_Orient", "Tag=6", nullptr, nullptr},  // a photograph taken upright, stored on its side
    {"vor_RotateWith", "Resampling=0",
     " degrees clockwise about the middle, nothing cut off, each pixel the nearest one", "middle"},
    {"vor_RotateFitWith", "Resampling=2",
     " degrees clockwise about the middle, nothing cut off, bicubic", "middle"},
    {"vor_Straighten", "Angle=10,Resampling=2",
     " degrees clockwise about the middle, cropped to the largest rectangle of its shape with no "
     "background",
     "middle"},
};

const DemoMethod* DemoMethodOf(const HostMethod& method) {
  for (const DemoMethod& d : kDemoMethods) {
    if (method.name == d.method) return &d;
  }
  return nullptr;
}

// The rule's values with the method's own put in front, so they win.
std::vector<KnownArgument> ArgumentsKnownFor(const DemoMethod* demo,
                                             const std::vector<KnownArgument>& known) {
  std::vector<KnownArgument> all;
  if (demo) {
    std::stringstream list(demo->arguments);
    std::string item;
    while (std::getline(list, item, ',')) {
      const size_t equals = item.find('=');
      if (equals == std::string::npos) continue;
      all.push_back({item.substr(0, equals), item.substr(equals + 1)});
    }
  }
  all.insert(all.end(), known.begin(), known.end());
  return all;
}

// The value the call gave the parameter `name`, or empty.
std::string ArgumentNamed(const HostMethod& method, const std::vector<std::string>& arguments,
                          const char* name) {
  for (size_t i = 0; i < method.parameters.size() && i < arguments.size(); ++i) {
    if (_stricmp(method.parameters[i].name.c_str(), name) == 0) return arguments[i];
  }
  return "";
}

// The centre of the method's turn in `image` as "x y", or empty.
std::string CentreOf(const DemoMethod* demo, const HostMethod& method,
                     const std::vector<std::string>& arguments, const PixelImage& image) {
  if (!demo || !demo->centre) return "";
  if (std::strcmp(demo->centre, "middle") == 0) {
    return FormatDouble((image.width - 1) / 2.0) + " " + FormatDouble((image.height - 1) / 2.0);
  }
  std::stringstream names(demo->centre);
  std::string centre;
  for (std::string name; names >> name;) {
    centre += (centre.empty() ? "" : " ") + ArgumentNamed(method, arguments, name.c_str());
  }
  return centre;
}

// A result the demo keeps, as the host holds it.
struct DemoResult {
  std::string method;
  const PixelImage* image;
};

// What a method made of the sample, in words (a turn's words after its
// Angle), and which earlier result it repeats, if any.
std::string WhatTheResultIs(const PixelImage& sample, const PixelImage& image,
                            const DemoMethod* demo, const std::string& angle,
                            const std::vector<DemoResult>& earlier) {
  std::string what;
  if (demo && demo->what) {
    what = angle + demo->what;
  } else if (const char* name = LosslessName(sample, image)) {
    what = name;
  } else {
    what = "a new picture";
  }
  for (const DemoResult& result : earlier) {
    if (result.image->width == image.width && result.image->height == image.height &&
        result.image->pixels == image.pixels) {
      return what + ", the same as " + result.method;
    }
  }
  return what;
}

}  // namespace

PixelImage DemoSamplePicture() {
  const int width = 120, height = 80;
  PixelImage image;
  image.width = width;
  image.height = height;
  image.pixels.resize(size_t(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint32_t pixel = Rgb(60 + y, 110 + y, 170 + y / 2 + x / 4);  // sky
      if (y >= 64) pixel = Rgb(40, 140 - (y - 64) * 3, 50);        // ground
      double sx = x - 96, sy = y - 18;
      if (sx * sx + sy * sy <= 11 * 11) pixel = Rgb(255, 210, 40);  // sun
      bool stem = x >= 12 && x < 20 && y >= 10 && y < 60;
      bool top = x >= 12 && x < 46 && y >= 10 && y < 18;
      bool middle = x >= 12 && x < 36 && y >= 30 && y < 37;
      if (stem || top || middle) pixel = Rgb(210, 30, 30);  // the letter F
      image.pixels[size_t(y) * width + x] = pixel;
    }
  }
  return image;
}

DemoFit DemoFitCanvas(double angle, int width, int height) {
  double t = angle * 3.141592654 / 180;
  double boxW = std::fabs(width * std::cos(t)) + std::fabs(height * std::sin(t));
  double boxH = std::fabs(width * std::sin(t)) + std::fabs(height * std::cos(t));
  DemoFit fit;
  // An even margin keeps the placement (dpW - width) / 2 a whole number.
  fit.dpW = width + 2 * int(std::ceil((boxW - width) / 2 + 1));
  fit.dpH = height + 2 * int(std::ceil((boxH - height) / 2 + 1));
  fit.spL = (fit.dpW - width) / 2;
  fit.spT = (fit.dpH - height) / 2;
  fit.rCx = (fit.dpW + 1) / 2.0;
  fit.rCy = (fit.dpH + 1) / 2.0;
  return fit;
}

int DemoRun(const PixelImage& sample, const std::string& directory, std::ostream& out,
            std::ostream& err) {
  CreateDirectoryA(directory.c_str(), nullptr);  // may exist already
  std::ofstream list(directory + "/overview.txt");
  std::string error;
  int failures = 0;
  auto write = [&](const std::string& name, const PixelImage& image, const std::string& label) {
    std::string file = directory + "/" + name + ".png";
    if (!PictureFileWrite(file, image, &error)) {
      err << "pthost: " << error << "\n";
      ++failures;
      return;
    }
    list << name << ".png\t" << label << "\n";
  };

  HostMethod errorMethod;
  if (!HostFindMethod("vor_GetImageTransError", &errorMethod)) {
    err << "pthost: the plug-in registered no vor_GetImageTransError\n";
    return 1;
  }
  auto transError = [&]() { return int32_t(HostCallWords(errorMethod, nullptr, {})); };

  out << "sample picture: " << sample.width << " x " << sample.height << " pixels\n";
  out << "vor_GetImageTransError before any method: " << transError() << "\n\n";
  write("00-original", sample,
        "original " + std::to_string(sample.width) + "x" + std::to_string(sample.height));

  // Every Picture method the plug-in registered, in its order, each
  // argument chosen by its parameter's name; each result named by what it
  // is.
  const std::vector<KnownArgument> known = KnownArguments(sample);
  HostPicture self = HostPictureNew(sample);
  if (!self) {
    err << "pthost: could not make the " << sample.width << " x " << sample.height
        << " sample picture: out of memory\n";
    return 1;
  }
  std::vector<DemoResult> results;
  for (const HostMethod& method : HostMethods()) {
    if (!method.pictureMethod) continue;
    const DemoMethod* demo = DemoMethodOf(method);
    std::vector<std::string> arguments;
    std::string missing;
    const bool called = ArgumentsFor(method, ArgumentsKnownFor(demo, known), &arguments, &missing);
    std::ostringstream line;
    line << method.name;
    if (!arguments.empty()) {
      line << "(";
      for (size_t i = 0; i < arguments.size(); ++i) line << (i ? ", " : "") << arguments[i];
      line << ")";
    }
    if (!called) {
      out << line.str() << ": not called, the demo has no arguments for it (no value for "
          << missing << ")\n";
      ++failures;
      continue;
    }
    uint32_t word = 0;
    if (!HostCallMethod(method, self, arguments, &word, &error)) {
      out << line.str() << ": " << error << "\n";
      ++failures;
      continue;
    }
    HostPicture result = reinterpret_cast<HostPicture>(uintptr_t(word));
    const PixelImage* image = HostPictureImage(result);
    int32_t code = transError();
    if (!image) {
      out << line.str() << "\n    -> nil, vor_GetImageTransError " << code << "\n";
      ++failures;
      continue;
    }
    std::string what =
        WhatTheResultIs(sample, *image, demo, ArgumentNamed(method, arguments, "Angle"), results);
    out << line.str() << "\n    -> " << image->width << " x " << image->height << ", " << what
        << "; vor_GetImageTransError " << code << "\n";
    char name[64];
    std::snprintf(name, sizeof name, "%02d-%s", int(results.size() + 1), method.name.c_str());
    write(name, *image,
          method.name + "	" + line.str() + "	" +
              CentreOf(demo, method, arguments, *image));
    results.push_back({method.name, image});  // the host keeps it until the end
  }

  // The failure values, as a host program would meet them.
  out << "\nfailures, as a program would see them:\n";
  HostMethod method;
  if (HostFindMethod("vor_FlipH", &method)) {
    uint32_t word = HostCallWords(method, nullptr, {});
    out << "  vor_FlipH on a nil picture -> " << (word ? "a picture" : "nil")
        << ", vor_GetImageTransError " << transError() << " (expected -108)\n";
    if (word || transError() != -108) ++failures;
  }
  uint32_t word = 0;
  std::vector<std::string> rotation;
  std::string missing;
  if (HostFindMethod("vor_Rotate", &method) && ArgumentsFor(method, known, &rotation, &missing) &&
      HostCallMethod(method, nullptr, rotation, &word, &error)) {
    out << "  vor_Rotate on a nil picture -> " << (word ? "a picture" : "nil")
        << ", vor_GetImageTransError " << transError() << " (expected -50)\n";
    if (word || transError() != -50) ++failures;
  }
  std::vector<KnownArgument> tooLarge = known;
  for (KnownArgument& k : tooLarge) {
    if (_stricmp(k.parameter.c_str(), "dpW") == 0 || _stricmp(k.parameter.c_str(), "dpH") == 0)
      k.value = "40000";
  }
  if (HostFindMethod("vor_Rotate", &method) &&
      ArgumentsFor(method, tooLarge, &rotation, &missing) &&
      HostCallMethod(method, self, rotation, &word, &error)) {
    out << "  vor_Rotate into a 40000 x 40000 picture -> " << (word ? "a picture" : "nil")
        << ", vor_GetImageTransError " << transError()
        << " (expected -108: 4.8 GB of pixels cannot be made)\n";
    if (word || transError() != -108) ++failures;
  }
  const PixelImage* after = HostPictureImage(self);
  bool unchanged = after && after->pixels == sample.pixels;
  out << "  the sample picture after all calls: " << (unchanged ? "unchanged" : "CHANGED") << "\n";
  if (!unchanged) ++failures;
  HostPictureFree(self);
  out << "\n" << results.size() << " pictures written to " << directory << "\n";
  return failures ? 1 : 0;
}
