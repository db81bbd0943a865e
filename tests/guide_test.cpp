// The user's guide's recipes, run as the guide writes them (its REALbasic
// code, read from docs/guide.md) and sent to the rotation: through the
// pixel core in every build, and in the Win32 build also through the real
// plug-in DLL loaded into the substitute host.  Each recipe is held to what
// the guide promises in screen terms: where pixels land, what stays put,
// what is cut off.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "guide_doc.h"
#include "guide_parts.h"
#include "method_list.h"
#include "pictures.h"
#include "pixel_core.h"
#include "rotate.h"
#ifdef _WIN32
#include "guide_words.h"
#include "host_demo.h"
#include "host_images.h"
#include "picture_file.h"
#include "plugin_fixture.h"
#else
#include <png.h>
#endif

namespace {

// A call's values as the row's declared types, as REALbasic passes them:
// a Double parameter takes an Integer or a Double, an Integer one an
// Integer, a Color one a Color.  False when a value does not fit.
bool ArgsOfCall(const MethodRow& row, const RbCall& call, std::vector<Arg>* args) {
  const std::vector<ArgType> types = DeclaredTypes(row.declaration);
  if (call.arguments.size() != types.size()) return false;
  args->clear();
  for (size_t i = 0; i < types.size(); ++i) {
    const RbValue& v = call.arguments[i];
    const bool fits = types[i] == ArgType::kDouble
                          ? v.type == RbType::kInteger || v.type == RbType::kDouble
                      : types[i] == ArgType::kInteger ? v.type == RbType::kInteger
                                                      : v.type == RbType::kColor;
    if (!fits) return false;
    args->push_back({types[i], v.number});
  }
  return true;
}

std::string RecipeCode(const std::string& recipe) {
  std::string code, error;
  if (!GuideRecipeCode(Guide(), recipe, &code, &error)) ADD_FAILURE() << error;
  return code;
}

// A picture file of the guide's: through the substitute host's reader in
// the Win32 build, through libpng here.
Picture24 PictureFromFile(const char* path) {
#ifdef _WIN32
  PixelImage image;
  std::string error;
  if (!PictureFileRead(path, &image, &error)) ADD_FAILURE() << error;
  return PictureOf(image);
#else
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  Picture24 picture;
  if (!png_image_begin_read_from_file(&image, path)) {
    ADD_FAILURE() << path << ": " << image.message;
    return picture;
  }
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) {
    ADD_FAILURE() << path << ": " << image.message;
    png_image_free(&image);
    return picture;
  }
  picture.width = int32_t(image.width);
  picture.height = int32_t(image.height);
  for (size_t i = 0; i + 2 < bytes.size(); i += 3)
    picture.pixels.push_back(uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8 | bytes[i + 2]);
  return picture;
#endif
}

// The guide's sample picture, the `pic` of its examples: the substitute
// host's own in the Win32 build, docs/sample.png (the same pixels) here.
Picture24 SamplePicture() {
#ifdef _WIN32
  return PictureOf(DemoSamplePicture());
#else
  return PictureFromFile(PT_SAMPLE_FILE);
#endif
}

// A picture of one colour.
Picture24 Plain(int32_t width, int32_t height, uint32_t colour) {
  Picture24 picture;
  picture.width = width;
  picture.height = height;
  picture.pixels.assign(size_t(width) * height, colour);
  return picture;
}

// The inputs "a = 30, x = 96" as numbers.
std::map<std::string, double> InputValues(const std::vector<std::string>& inputs) {
  std::map<std::string, double> values;
  for (const std::string& input : inputs) {
    size_t equals = input.find('=');
    std::string name = input.substr(0, input.find_first_of(" =")), error;
    RbScope scope;
    RbValue value;
    if (equals == std::string::npos ||
        !RbEvaluate(input.substr(equals + 1), &scope, &value, &error)) {
      ADD_FAILURE() << "input " << input << ": " << error;
      continue;
    }
    values[name] = value.number;
  }
  return values;
}

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kYellow = 0xFFFF00;
constexpr uint32_t kCyan = 0x00FFFF;

// The source for every recipe: a texture in which no two neighbours are
// alike and no channel is 0 or 255 (so an off-by-one shows, and nothing
// reads as one of the pure colours or the white background), with a 3 x 3
// block of pure colour in each corner: red top-left, green top-right, blue
// bottom-right, yellow bottom-left.
Picture24 MarkedPicture(int32_t width, int32_t height) {
  Picture24 picture;
  picture.width = width;
  picture.height = height;
  picture.pixels.resize(size_t(width) * height);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      uint32_t r = 0x30 + uint32_t(x * 37 + y * 11) % 0x70;
      uint32_t g = 0x30 + uint32_t(x * 13 + y * 53) % 0x70;
      uint32_t b = 0x30 + uint32_t(x * 7 + y * 29) % 0x70;
      picture.pixels[size_t(y) * width + x] = r << 16 | g << 8 | b;
    }
  }
  auto block = [&](int32_t left, int32_t top, uint32_t colour) {
    for (int32_t y = top; y < top + 3; ++y) {
      for (int32_t x = left; x < left + 3; ++x) {
        if (x >= 0 && x < width && y >= 0 && y < height)
          picture.pixels[size_t(y) * width + x] = colour;
      }
    }
  };
  block(0, 0, kRed);
  block(width - 3, 0, kGreen);
  block(width - 3, height - 3, kBlue);
  block(0, height - 3, kYellow);
  return picture;
}

// What a blend of samples of one colour gives: that colour, or one less in
// a channel where it is not 0 (the blend's sum is truncated).
bool IsPure(uint32_t pixel, uint32_t colour) {
  for (int shift : {0, 8, 16}) {
    int got = int(pixel >> shift & 0xFF), want = int(colour >> shift & 0xFF);
    if (got != want && !(want > 0 && got == want - 1)) return false;
  }
  return true;
}

struct Point {
  double x, y;
};

// Where a point of the source (screen coordinates, pixel centres at whole
// numbers) lands when the source is turned clockwise, as the user sees it,
// by `angle` degrees about its point `pivot`, which lands on `pivotAt`.
Point Landing(Point source, Point pivot, Point pivotAt, double angle) {
  double t = angle * 3.141592654 / 180;
  double dx = source.x - pivot.x, dy = source.y - pivot.y;
  return {pivotAt.x + dx * std::cos(t) - dy * std::sin(t),
          pivotAt.y + dx * std::sin(t) + dy * std::cos(t)};
}

std::string Text(Point point) {
  std::ostringstream text;
  text << "(" << point.x << ", " << point.y << ")";
  return text.str();
}

// Rows and columns of pure background along each edge.
struct Band {
  int left = 0, right = 0, top = 0, bottom = 0;
};

Band BackgroundBand(const Picture24& picture, uint32_t bgc) {
  auto column = [&](int32_t x) {
    for (int32_t y = 0; y < picture.height; ++y) {
      if (!IsPure(picture.at(x, y), bgc)) return false;
    }
    return true;
  };
  auto row = [&](int32_t y) {
    for (int32_t x = 0; x < picture.width; ++x) {
      if (!IsPure(picture.at(x, y), bgc)) return false;
    }
    return true;
  };
  Band band;
  while (band.left < picture.width && column(band.left)) ++band.left;
  while (band.right < picture.width && column(picture.width - 1 - band.right)) ++band.right;
  while (band.top < picture.height && row(band.top)) ++band.top;
  while (band.bottom < picture.height && row(picture.height - 1 - band.bottom)) ++band.bottom;
  return band;
}

enum class Backend { kPixelCore, kPlugin };

const char* BackendName(Backend backend) {
  return backend == Backend::kPixelCore ? "pixel core" : "plug-in DLL";
}

void PrintTo(Backend backend, std::ostream* out) { *out << BackendName(backend); }

const Backend kBackends[] = {
    Backend::kPixelCore,
#ifdef _WIN32
    Backend::kPlugin,
#endif
};

#ifdef _WIN32
using RecipeFixtureBase = PluginTest;
#else
using RecipeFixtureBase = ::testing::Test;
#endif

class RecipeFixture : public RecipeFixtureBase {
 protected:
  // The rotation the recipe asked for, by the chosen route.
  Picture24 Rotate(Backend backend, const Picture24& source, const GuideRotateArgs& a) {
    if (backend == Backend::kPixelCore) {
      DibHandle dest = RotateDib(DibFromPicture(source), a.spL, a.spT, source.width, source.height,
                                 a.dpW, a.dpH, a.rCx, a.rCy, a.angle, a.bgc);
      if (!dest) {
        ADD_FAILURE() << "RotateDib gave no block";
        return Picture24();
      }
      Picture24 result = PictureFromDib(dest, a.dpW, a.dpH);
      GlobalFree(dest);
      return result;
    }
#ifdef _WIN32
    HostPicture self = HostPictureNew(ImageOf(source));
    HostPicture made = CallPicture(
        "vor_Rotate", self, RotateWords(a.angle, a.rCx, a.rCy, a.spL, a.spT, a.dpW, a.dpH, a.bgc));
    EXPECT_EQ(Error(), 0);
    EXPECT_EQ(HostPictureImage(self)->pixels, source.pixels) << "the caller's picture";
    Picture24 result;
    if (made) {
      result = PictureOf(*HostPictureImage(made));
      HostPictureFree(made);
    } else {
      ADD_FAILURE() << "vor_Rotate gave nil";
    }
    HostPictureFree(self);
    return result;
#else
    ADD_FAILURE() << "no plug-in in this build";
    return Picture24();
#endif
  }

  // A call the guide writes (`pic.vor_Rotate90`, `pic.vor_Rotate(30, ...)`),
  // recorded by the evaluator, made on `pic` by the chosen route.  False
  // with a reason when the method is not known or the call gives nil.
  bool MakeCall(Backend backend, const RbCall& call, const Picture24& pic, Picture24* result,
                std::string* error) {
    const MethodRow* known = nullptr;
    for (const MethodRow& row : kPictureMethods) {
      if (call.method == row.method) known = &row;
    }
    if (!known) {
      *error = call.method + " is not a method the tests know";
      return false;
    }
    if (backend == Backend::kPixelCore) {
      std::vector<Arg> args;
      if (!ArgsOfCall(*known, call, &args)) {
        *error = call.method + " given other arguments than its declaration's";
        return false;
      }
      const Outcome outcome = known->expect(&pic, args);
      if (outcome.nil) {
        *error = call.method + " gives nil, error " + std::to_string(outcome.error);
        return false;
      }
      *result = outcome.picture;
      return true;
    }
#ifdef _WIN32
    HostMethod method;
    std::vector<uint32_t> words;
    if (!HostFindMethod(call.method, &method)) {
      *error = call.method + " is not registered";
      return false;
    }
    if (!CallWords(method, call, &words, error)) return false;
    HostPicture self = HostPictureNew(ImageOf(pic));
    HostPicture made = reinterpret_cast<HostPicture>(uintptr_t(HostCallWords(method, self, words)));
    EXPECT_EQ(HostPictureImage(self)->pixels, pic.pixels) << "the caller's picture";
    HostPictureFree(self);
    if (!made) {
      *error = call.method + " gave nil, error " + std::to_string(Error());
      return false;
    }
    *result = PictureOf(*HostPictureImage(made));
    HostPictureFree(made);
    return true;
#else
    *error = "no plug-in in this build";
    return false;
#endif
  }

  // The same for a call written out: `pic` (or the name given) is the
  // picture of that name.
  Picture24 MakeCall(Backend backend, const std::string& text, const Picture24& pic,
                     const std::string& name = "pic") {
    RbScope scope;
    RbSetPicture(&scope, name, pic.width, pic.height);
    RbValue value;
    std::string error;
    Picture24 result;
    if (!RbEvaluate(text, &scope, &value, &error)) {
      ADD_FAILURE() << error;
    } else if (scope.calls.size() != 1) {
      ADD_FAILURE() << text << ": not one plug-in call";
    } else if (!MakeCall(backend, scope.calls[0], pic, &result, &error)) {
      ADD_FAILURE() << text << ": " << error;
    }
    return result;
  }

  GuideRotateArgs RunRecipe(const std::string& recipe, const Picture24& source,
                            const std::vector<std::string>& inputs) {
    GuideRotateArgs args;
    std::string error;
    if (!GuideRunRecipe(RecipeCode(recipe), source.width, source.height, inputs, &args, &error)) {
      ADD_FAILURE() << recipe << ": " << error;
    }
    return args;
  }

  // Turn into a picture that holds it all: each corner block lands where a
  // turn about the source's middle onto the new picture's middle puts it,
  // and each corner pixel at least one pixel inside the edge; the band of
  // pure background round it is at most 2 pixels on each side; and nothing
  // is cut off: a canvas 3 pixels larger all round shows the same picture
  // in its middle and pure background round it.
  void CheckFit(Backend backend, const Picture24& source, const std::vector<std::string>& inputs) {
    GuideRotateArgs args = RunRecipe("fit", source, inputs);
    double angle = InputValues(inputs)["a"];
    Picture24 result = Rotate(backend, source, args);
    ASSERT_EQ(result.width, args.dpW);
    ASSERT_EQ(result.height, args.dpH);
    const int32_t w = source.width, h = source.height;
    const Point sourceMiddle{(w - 1) / 2.0, (h - 1) / 2.0};
    const Point resultMiddle{(args.dpW - 1) / 2.0, (args.dpH - 1) / 2.0};
    const struct {
      const char* name;
      Point block;   // the block's middle pixel
      Point corner;  // the corner pixel itself
      uint32_t colour;
    } kCorners[] = {
        {"top-left", {1, 1}, {0, 0}, kRed},
        {"top-right", {w - 2.0, 1}, {w - 1.0, 0}, kGreen},
        {"bottom-right", {w - 2.0, h - 2.0}, {w - 1.0, h - 1.0}, kBlue},
        {"bottom-left", {1, h - 2.0}, {0, h - 1.0}, kYellow},
    };
    for (const auto& corner : kCorners) {
      Point at = Landing(corner.block, sourceMiddle, resultMiddle, angle);
      int32_t x = int32_t(std::lround(at.x)), y = int32_t(std::lround(at.y));
      ASSERT_TRUE(x >= 0 && x < result.width && y >= 0 && y < result.height)
          << corner.name << " block lands outside, at " << Text(at);
      EXPECT_TRUE(IsPure(result.at(x, y), corner.colour))
          << corner.name << " block: pixel (" << x << ", " << y << ") is " << std::hex
          << result.at(x, y) << ", not " << corner.colour;
      Point edge = Landing(corner.corner, sourceMiddle, resultMiddle, angle);
      int32_t ex = int32_t(std::lround(edge.x)), ey = int32_t(std::lround(edge.y));
      ASSERT_TRUE(ex >= 1 && ex <= result.width - 2 && ey >= 1 && ey <= result.height - 2)
          << corner.name << " pixel lands at " << Text(edge) << ", less than a pixel inside";
      EXPECT_FALSE(IsPure(result.at(ex, ey), args.bgc))
          << corner.name << " pixel does not show at (" << ex << ", " << ey << ")";
    }
    Band band = BackgroundBand(result, args.bgc);
    EXPECT_LE(band.left, 2);
    EXPECT_LE(band.right, 2);
    EXPECT_LE(band.top, 2);
    EXPECT_LE(band.bottom, 2);

    const int32_t more = 3;
    GuideRotateArgs larger = args;
    larger.dpW += 2 * more;
    larger.dpH += 2 * more;
    larger.spL += more;
    larger.spT += more;
    larger.rCx += more;
    larger.rCy += more;
    Picture24 whole = Rotate(backend, source, larger);
    ASSERT_EQ(whole.width, larger.dpW);
    ASSERT_EQ(whole.height, larger.dpH);
    int differ = 0, outside = 0;
    for (int32_t y = 0; y < whole.height; ++y) {
      for (int32_t x = 0; x < whole.width; ++x) {
        int32_t rx = x - more, ry = y - more;
        if (rx >= 0 && rx < result.width && ry >= 0 && ry < result.height) {
          differ += whole.at(x, y) != result.at(rx, ry);
        } else {
          outside += !IsPure(whole.at(x, y), args.bgc);
        }
      }
    }
    EXPECT_EQ(differ, 0) << "pixels of the larger canvas unlike the recipe's";
    EXPECT_EQ(outside, 0) << "pixels of the turned picture beyond the recipe's canvas";
  }

  // Turn about the middle, keeping the size: a w x h picture that is the
  // middle of what the fit recipe makes at the same angle (background where
  // that is narrower or lower); a block of cyan 4 pixels right of the
  // middle swung clockwise about it; and, for odd sizes, the middle pixel
  // as it was.
  void CheckMiddle(Backend backend, Picture24 source, const std::vector<std::string>& inputs) {
    const Point middle{(source.width - 1) / 2.0, (source.height - 1) / 2.0};
    const Point marker = PaintMarker(&source, source.width / 2 + 4, source.height / 2);
    GuideRotateArgs args = RunRecipe("middle", source, inputs);
    Picture24 result = Rotate(backend, source, args);
    ASSERT_EQ(result.width, source.width);
    ASSERT_EQ(result.height, source.height);
    GuideRotateArgs fitArgs = RunRecipe("fit", source, inputs);
    Picture24 fit = Rotate(backend, source, fitArgs);
    ASSERT_EQ(fit.width, fitArgs.dpW);
    const int32_t ox = (fitArgs.dpW - source.width) / 2, oy = (fitArgs.dpH - source.height) / 2;
    int differ = 0;
    for (int32_t y = 0; y < result.height; ++y) {
      for (int32_t x = 0; x < result.width; ++x) {
        int32_t fx = x + ox, fy = y + oy;
        bool inFit = fx >= 0 && fx < fit.width && fy >= 0 && fy < fit.height;
        differ += inFit ? result.at(x, y) != fit.at(fx, fy) : !IsPure(result.at(x, y), args.bgc);
      }
    }
    EXPECT_EQ(differ, 0) << "pixels unlike the middle of the fit recipe's picture";
    const double angle = InputValues(inputs)["a"];
    ExpectMarkerAt(result, Landing(marker, middle, middle, angle));
    if (angle == 180) {
      // A half turn about the middle puts every pixel on a pixel: the
      // picture upside down, each byte as it was or one below (the angle is
      // a hair more than a half turn, and blends are truncated).
      int unlike = 0;
      for (int32_t y = 0; y < result.height; ++y) {
        for (int32_t x = 0; x < result.width; ++x) {
          unlike +=
              !IsPure(result.at(x, y), source.at(source.width - 1 - x, source.height - 1 - y));
        }
      }
      EXPECT_EQ(unlike, 0) << "pixels unlike the picture turned upside down";
    }
    if (source.width % 2 == 1 && source.height % 2 == 1) {
      int32_t mx = source.width / 2, my = source.height / 2;
      EXPECT_EQ(result.at(mx, my), source.at(mx, my)) << "the middle pixel";
    }
  }

  // Turn about a chosen pixel: the same size, that pixel exactly as it was,
  // and a block of cyan 5 pixels to its right swung clockwise about it.
  void CheckPixel(Backend backend, Picture24 source, const std::vector<std::string>& inputs) {
    std::map<std::string, double> in = InputValues(inputs);
    const int32_t px = int32_t(in["x"]), py = int32_t(in["y"]);
    const Point marker = PaintMarker(&source, px + 5, py);
    GuideRotateArgs args = RunRecipe("pixel", source, inputs);
    Picture24 result = Rotate(backend, source, args);
    ASSERT_EQ(result.width, source.width);
    ASSERT_EQ(result.height, source.height);
    EXPECT_EQ(result.at(px, py), source.at(px, py)) << "the chosen pixel";
    Point pivot{double(px), double(py)};
    ExpectMarkerAt(result, Landing(marker, pivot, pivot, in["a"]));
  }

  // A 3 x 3 block of cyan centred on (x, y) of the source; its middle.
  static Point PaintMarker(Picture24* source, int32_t x, int32_t y) {
    for (int32_t my = y - 1; my <= y + 1; ++my) {
      for (int32_t mx = x - 1; mx <= x + 1; ++mx)
        source->pixels[size_t(my) * source->width + mx] = kCyan;
    }
    return {double(x), double(y)};
  }

  // The pixel nearest to where the marker's middle should land is cyan.
  static void ExpectMarkerAt(const Picture24& result, Point at) {
    int32_t x = int32_t(std::lround(at.x)), y = int32_t(std::lround(at.y));
    ASSERT_TRUE(x >= 0 && x < result.width && y >= 0 && y < result.height) << Text(at);
    EXPECT_TRUE(IsPure(result.at(x, y), kCyan))
        << "the marker, expected at " << Text(at) << ", is " << std::hex << result.at(x, y);
  }

  // Place the unturned picture: every pixel copied exactly to its place,
  // background exactly everywhere else.
  void CheckOffset(Backend backend, const Picture24& source,
                   const std::vector<std::string>& inputs) {
    std::map<std::string, double> in = InputValues(inputs);
    const int32_t left = int32_t(in["x"]), top = int32_t(in["y"]);
    GuideRotateArgs args = RunRecipe("offset", source, inputs);
    Picture24 result = Rotate(backend, source, args);
    ASSERT_EQ(result.width, int32_t(in["cw"]));
    ASSERT_EQ(result.height, int32_t(in["ch"]));
    int differ = 0;
    for (int32_t y = 0; y < result.height; ++y) {
      for (int32_t x = 0; x < result.width; ++x) {
        int32_t sx = x - left, sy = y - top;
        bool inside = sx >= 0 && sx < source.width && sy >= 0 && sy < source.height;
        differ += result.at(x, y) != (inside ? source.at(sx, sy) : args.bgc);
      }
    }
    EXPECT_EQ(differ, 0);
  }

  void CheckRecipe(Backend backend, const std::string& recipe, int32_t width, int32_t height,
                   const std::vector<std::string>& inputs) {
    Picture24 source = MarkedPicture(width, height);
    if (recipe == "fit") {
      CheckFit(backend, source, inputs);
    } else if (recipe == "middle") {
      CheckMiddle(backend, source, inputs);
    } else if (recipe == "pixel") {
      CheckPixel(backend, source, inputs);
    } else if (recipe == "offset") {
      CheckOffset(backend, source, inputs);
    } else {
      ADD_FAILURE() << "no check for the recipe " << recipe;
    }
  }
};

struct RecipeCase {
  const char* name;
  const char* recipe;
  int32_t width, height;
  const char* inputs;
};

const RecipeCase kRecipeCases[] = {
    {"fit_0", "fit", 31, 20, "a = 0"},
    {"fit_17_5", "fit", 31, 20, "a = 17.5"},
    {"fit_45", "fit", 31, 20, "a = 45"},
    {"fit_90", "fit", 31, 20, "a = 90"},
    {"fit_135", "fit", 31, 20, "a = 135"},
    {"fit_200", "fit", 31, 20, "a = 200"},
    {"fit_330", "fit", 31, 20, "a = 330"},
    {"fit_tall_minus_60", "fit", 8, 23, "a = -60"},
    {"middle_odd_30", "middle", 31, 21, "a = 30"},
    {"middle_odd_135", "middle", 31, 21, "a = 135"},
    {"middle_even_17_5", "middle", 30, 20, "a = 17.5"},
    {"middle_even_minus_90", "middle", 30, 20, "a = -90"},
    {"middle_even_180", "middle", 30, 20, "a = 180"},
    {"middle_odd_180", "middle", 31, 21, "a = 180"},
    {"pixel_45", "pixel", 31, 21, "a = 45, x = 12, y = 9"},
    {"pixel_minus_90", "pixel", 31, 21, "a = -90, x = 12, y = 9"},
    {"pixel_200", "pixel", 31, 21, "a = 200, x = 15, y = 11"},
    {"offset_inside", "offset", 31, 20, "x = 7, y = 5, cw = 50, ch = 40"},
    {"offset_same_size", "offset", 31, 20, "x = 0, y = 0, cw = 31, ch = 20"},
    {"offset_partly_outside", "offset", 31, 20, "x = -4, y = 12, cw = 40, ch = 25"},
};

struct RecipeParam {
  Backend backend;
  RecipeCase c;
};

void PrintTo(const RecipeParam& p, std::ostream* out) {
  *out << p.c.name << " via " << BackendName(p.backend);
}

std::vector<RecipeParam> RecipeParams() {
  std::vector<RecipeParam> params;
  for (Backend backend : kBackends) {
    for (const RecipeCase& c : kRecipeCases) params.push_back({backend, c});
  }
  return params;
}

class Recipes : public RecipeFixture, public ::testing::WithParamInterface<RecipeParam> {};

TEST_P(Recipes, KeepWhatTheGuidePromises) {
  const RecipeParam& p = GetParam();
  CheckRecipe(p.backend, p.c.recipe, p.c.width, p.c.height, GuideSplitInputs(p.c.inputs));
}

INSTANTIATE_TEST_SUITE_P(Guide, Recipes, ::testing::ValuesIn(RecipeParams()),
                         [](const ::testing::TestParamInfo<RecipeParam>& info) {
                           return std::string(info.param.c.name) +
                                  (info.param.backend == Backend::kPixelCore ? "_core" : "_dll");
                         });

class RecipeExamples : public RecipeFixture, public ::testing::WithParamInterface<Backend> {};

// The guide's table of worked examples: each call it prints is the one the
// recipe's code makes for those inputs, and keeps the recipe's promises.
TEST_P(RecipeExamples, AreWhatTheRecipesMakeAndKeepTheirPromises) {
  std::vector<GuideRecipeExample> examples;
  std::string error;
  ASSERT_TRUE(GuideRecipeExamples(Guide(), &examples, &error)) << error;
  ASSERT_FALSE(examples.empty());
  for (const GuideRecipeExample& example : examples) {
    SCOPED_TRACE(example.recipe + ", " + example.call);
    RbScope scope;
    RbSetPicture(&scope, "pic", example.width, example.height);
    RbValue value;
    GuideRotateArgs printed;
    ASSERT_TRUE(RbEvaluate(example.call, &scope, &value, &error)) << error;
    ASSERT_EQ(scope.calls.size(), 1u);
    ASSERT_TRUE(GuideRotateArgsOf(scope.calls[0], &printed, &error)) << error;
    EXPECT_EQ(GuideRotateArgsText(printed), GuideRotateArgsText(example.args));
    EXPECT_EQ(printed.angle, example.args.angle);
    EXPECT_EQ(printed.rCx, example.args.rCx);
    EXPECT_EQ(printed.rCy, example.args.rCy);
    CheckRecipe(GetParam(), example.recipe, example.width, example.height, example.inputs);
  }
}

INSTANTIATE_TEST_SUITE_P(Guide, RecipeExamples, ::testing::ValuesIn(kBackends),
                         [](const ::testing::TestParamInfo<Backend>& info) {
                           return std::string(info.param == Backend::kPixelCore ? "core" : "dll");
                         });

// "650 of 9,600" -> 650, 9600.
bool ParseCount(const std::string& text, int* count, int* total) {
  std::string digits;
  for (char c : text) {
    if (c != ',') digits += c;
  }
  std::istringstream in(digits);
  std::string of, rest;
  return bool(in >> *count >> of >> *total) && of == "of" && !(in >> rest);
}

// Each channel of `pixel` is that of `than` or one below, and one is below.
bool OneShadeBelow(uint32_t pixel, uint32_t than) {
  bool below = false;
  for (int shift : {0, 8, 16}) {
    int got = int(pixel >> shift & 0xFF), want = int(than >> shift & 0xFF);
    if (got != want && got != want - 1) return false;
    below = below || got == want - 1;
  }
  return below;
}

// Each channel of the two pixels at most one apart.
bool WithinAShade(uint32_t a, uint32_t b) {
  for (int shift : {0, 8, 16}) {
    if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > 1) return false;
  }
  return true;
}

// The colour a call written out passes last, its Bgc.
uint32_t LastColour(const std::string& text, const Picture24& pic) {
  RbScope scope;
  RbSetPicture(&scope, "pic", pic.width, pic.height);
  RbValue value;
  std::string error;
  if (!RbEvaluate(text, &scope, &value, &error) || scope.calls.size() != 1) {
    ADD_FAILURE() << text << ": " << error;
    return 0;
  }
  const std::vector<RbValue>& arguments = scope.calls[0].arguments;
  if (arguments.empty() || arguments.back().type != RbType::kColor) {
    ADD_FAILURE() << text << ": no Bgc";
    return 0;
  }
  return uint32_t(arguments.back().number);
}

class PixelCounts : public RecipeFixture, public ::testing::WithParamInterface<Backend> {};

// Every table marked "pixel counts": a call on the sample picture, what it
// is held against, which pixels are counted, and how many of how many.
//   one shade apart   pixels unlike the other call's, each channel at most
//                     one shade from it
//   one shade darker  the same, and each of them one shade below the other
//                     call's in one channel or more, none above
//   not Bgc           pixels of another colour than the call's last
//                     argument, its background
//   below Bgc where the picture does not reach
//                     pixels that come out alike when the call is made on
//                     an all-black and on an all-white picture of the
//                     sample's size (no pixel of the picture counts in
//                     them), yet are not Bgc: each must be one shade below
TEST_P(PixelCounts, AreWhatTheCallsGive) {
  const Backend backend = GetParam();
  const Picture24 pic = SamplePicture();
  std::vector<const GuidePart*> tables = GuideFind(Guide(), "pixel counts");
  ASSERT_FALSE(tables.empty());
  for (const GuidePart* table : tables) {
    ASSERT_GT(table->rows.size(), 1u) << "line " << table->line;
    for (size_t r = 1; r < table->rows.size(); ++r) {
      const std::vector<std::string>& row = table->rows[r];
      ASSERT_EQ(row.size(), 4u) << "line " << table->line << ", row " << r;
      SCOPED_TRACE(row[0] + " / " + row[1] + " / " + row[2]);
      int count = 0, total = 0;
      ASSERT_TRUE(ParseCount(row[3], &count, &total)) << row[3];
      const Picture24 made = MakeCall(backend, row[0], pic);
      ASSERT_FALSE(made.pixels.empty());
      int counted = 0, unlike = 0;
      if (row[2] == "one shade apart" || row[2] == "one shade darker") {
        const Picture24 other = MakeCall(backend, row[1], pic);
        ASSERT_EQ(other.width, made.width);
        ASSERT_EQ(other.height, made.height);
        for (size_t i = 0; i < made.pixels.size(); ++i) {
          if (made.pixels[i] == other.pixels[i]) continue;
          ++counted;
          unlike += row[2] == "one shade darker" ? !OneShadeBelow(made.pixels[i], other.pixels[i])
                                                 : !WithinAShade(made.pixels[i], other.pixels[i]);
        }
      } else if (row[2] == "below Bgc where the picture does not reach") {
        const uint32_t bgc = LastColour(row[0], pic);
        const Picture24 black = MakeCall(backend, row[0], Plain(pic.width, pic.height, 0));
        const Picture24 white = MakeCall(backend, row[0], Plain(pic.width, pic.height, 0xFFFFFF));
        ASSERT_EQ(black.pixels.size(), made.pixels.size());
        ASSERT_EQ(white.pixels.size(), made.pixels.size());
        for (size_t i = 0; i < made.pixels.size(); ++i) {
          if (black.pixels[i] != white.pixels[i] || made.pixels[i] == bgc) continue;
          ++counted;
          unlike += !OneShadeBelow(made.pixels[i], bgc);
          EXPECT_EQ(made.pixels[i], black.pixels[i]) << "a pixel the picture does not reach";
        }
      } else if (row[2] == "not Bgc") {
        const uint32_t bgc = LastColour(row[0], pic);
        for (uint32_t pixel : made.pixels) counted += pixel != bgc;
      } else {
        FAIL() << "no count for \"" << row[2] << "\"";
      }
      EXPECT_EQ(counted, count);
      EXPECT_EQ(int(made.pixels.size()), total);
      EXPECT_EQ(unlike, 0) << "counted pixels further apart than the row says";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Guide, PixelCounts, ::testing::ValuesIn(kBackends),
                         [](const ::testing::TestParamInfo<Backend>& info) {
                           return std::string(info.param == Backend::kPixelCore ? "core" : "dll");
                         });

// "268 × 178" for a picture; "Nil" for none.
std::string SizeText(const Picture24& picture) {
  if (picture.pixels.empty()) return "Nil";
  return std::to_string(picture.width) + " \xC3\x97 " + std::to_string(picture.height);
}

// Pixels of `made` whose colour is none of `source`'s.
int ColoursNotIn(const Picture24& made, const Picture24& source) {
  std::vector<bool> seen(size_t(1) << 24);
  for (uint32_t pixel : source.pixels) seen[pixel & 0xFFFFFF] = true;
  int count = 0;
  for (uint32_t pixel : made.pixels) count += !seen[pixel & 0xFFFFFF];
  return count;
}

class Photograph : public RecipeFixture, public ::testing::WithParamInterface<Backend> {};

// The guide's photograph, tilted and straightened, and the same turn by
// each kind: each row's call made on the picture of the row it names, the
// sizes and counts the tables print are what the calls give, and the
// detail's call of the straightening's kind gives the straightened
// picture itself.
TEST_P(Photograph, TablesAreWhatTheCallsGive) {
  std::vector<GuidePhotoStep> steps;
  std::string error;
  ASSERT_TRUE(GuidePhotoSteps(Guide(), &steps, &error)) << error;
  std::map<std::string, Picture24> made;
  const GuidePhotoStep* straightening = nullptr;
  for (const GuidePhotoStep& step : steps) {
    SCOPED_TRACE(step.picture + ": " + step.text);
    Picture24 picture;
    if (step.receiver.empty()) {
      picture = PictureFromFile(PT_PHOTO_FILE);
    } else {
      ASSERT_TRUE(MakeCall(GetParam(), step.call, made.at(step.receiver), &picture, &error))
          << error;
    }
    if (step.group == "photograph") {
      EXPECT_EQ(SizeText(picture), step.figure);
      if (step.call.method == "vor_Straighten") straightening = &step;
    } else {
      int count = 0, total = 0;
      ASSERT_TRUE(ParseCount(step.figure, &count, &total)) << step.figure;
      EXPECT_EQ(ColoursNotIn(picture, made.at(step.receiver)), count);
      EXPECT_EQ(int(picture.pixels.size()), total);
      ASSERT_NE(straightening, nullptr) << "no straightening above the detail";
      ASSERT_EQ(step.receiver, straightening->receiver);
      ASSERT_FALSE(step.call.arguments.empty());
      if (step.call.arguments.back().number == straightening->call.arguments.back().number) {
        EXPECT_EQ(picture.pixels, made.at(straightening->picture).pixels)
            << "not the straightened picture";
      }
    }
    made[step.picture] = picture;
  }
}

INSTANTIATE_TEST_SUITE_P(Guide, Photograph, ::testing::ValuesIn(kBackends),
                         [](const ::testing::TestParamInfo<Backend>& info) {
                           return std::string(info.param == Backend::kPixelCore ? "core" : "dll");
                         });

// The mask the guide counts the turned pixels of: the sample's size, its
// left half white (transparent), the rest black.
Picture24 HalfMask() {
  Picture24 mask = Plain(120, 80, 0);
  for (int32_t y = 0; y < mask.height; ++y) {
    for (int32_t x = 0; x < mask.width / 2; ++x) mask.pixels[size_t(y) * mask.width + x] = 0xFFFFFF;
  }
  return mask;
}

// Pixels neither black nor white.
int GreyPixels(const Picture24& picture) {
  int count = 0;
  for (uint32_t pixel : picture.pixels) count += pixel != 0 && pixel != 0xFFFFFF;
  return count;
}

class MaskCounts : public RecipeFixture, public ::testing::WithParamInterface<Backend> {};

TEST_P(MaskCounts, AreWhatTheCallsGive) {
  std::vector<const GuidePart*> tables = GuideFind(Guide(), "mask counts");
  ASSERT_EQ(tables.size(), 1u);
  ASSERT_GT(tables[0]->rows.size(), 1u);
  for (size_t r = 1; r < tables[0]->rows.size(); ++r) {
    const std::vector<std::string>& row = tables[0]->rows[r];
    ASSERT_EQ(row.size(), 2u) << "row " << r;
    SCOPED_TRACE(row[0]);
    int count = 0, total = 0;
    ASSERT_TRUE(ParseCount(row[1], &count, &total)) << row[1];
    const Picture24 turned = MakeCall(GetParam(), row[0], HalfMask(), "m");
    EXPECT_EQ(GreyPixels(turned), count);
    EXPECT_EQ(int(turned.pixels.size()), total);
  }
}

INSTANTIATE_TEST_SUITE_P(Guide, MaskCounts, ::testing::ValuesIn(kBackends),
                         [](const ::testing::TestParamInfo<Backend>& info) {
                           return std::string(info.param == Backend::kPixelCore ? "core" : "dll");
                         });

// Where a photograph's orientation tag says the stored picture's 0th row
// and 0th column belong, as the tag itself defines it: the sides of the
// upright picture.
enum Side { kTop, kBottom, kLeft, kRight };
const char* SideName(Side side) {
  return side == kTop ? "top" : side == kBottom ? "bottom" : side == kLeft ? "left" : "right";
}
const struct {
  int tag;
  Side row0, column0;
} kOrientations[] = {
    {1, kTop, kLeft}, {2, kTop, kRight}, {3, kBottom, kRight}, {4, kBottom, kLeft},
    {5, kLeft, kTop}, {6, kRight, kTop}, {7, kRight, kBottom}, {8, kLeft, kBottom},
};

// The upright picture of `stored` for a tag with these sides: the stored
// column c, row r lands r away from the row's side and c away from the
// column's.
Picture24 Upright(const Picture24& stored, Side row0, Side column0) {
  const bool across = row0 == kLeft || row0 == kRight;  // the rows stand upright
  Picture24 upright;
  upright.width = across ? stored.height : stored.width;
  upright.height = across ? stored.width : stored.height;
  upright.pixels.resize(stored.pixels.size());
  for (int32_t r = 0; r < stored.height; ++r) {
    for (int32_t c = 0; c < stored.width; ++c) {
      int32_t x = 0, y = 0;
      for (auto [side, away] : {std::pair<Side, int32_t>{row0, r}, {column0, c}}) {
        if (side == kTop) y = away;
        if (side == kBottom) y = upright.height - 1 - away;
        if (side == kLeft) x = away;
        if (side == kRight) x = upright.width - 1 - away;
      }
      upright.pixels[size_t(y) * upright.width + x] = stored.at(c, r);
    }
  }
  return upright;
}

class Orientations : public RecipeFixture, public ::testing::WithParamInterface<Backend> {};

// The guide's table of orientation tags states each tag's sides as the tag
// defines them and the call its Select Case makes, and that call sets a
// stored picture upright, exactly.
TEST_P(Orientations, TheSelectCaseSetsEveryTagUpright) {
  std::string code, error;
  ASSERT_TRUE(GuideRecipeCode(Guide(), "orientation", &code, &error)) << error;
  std::vector<const GuidePart*> tables = GuideFind(Guide(), "orientations");
  ASSERT_EQ(tables.size(), 1u);
  const std::vector<std::vector<std::string>>& rows = tables[0]->rows;
  ASSERT_EQ(rows.size(), std::size(kOrientations) + 1);
  const Picture24 stored = RandomPicture(7, 4, 77);
  for (size_t i = 0; i < std::size(kOrientations); ++i) {
    const auto& o = kOrientations[i];
    const std::vector<std::string>& row = rows[i + 1];
    SCOPED_TRACE("tag " + std::to_string(o.tag));
    ASSERT_EQ(row.size(), 4u);
    EXPECT_EQ(row[0], std::to_string(o.tag));
    EXPECT_EQ(row[1], SideName(o.row0));
    EXPECT_EQ(row[2], SideName(o.column0));
    RbScope scope;
    RbSetPicture(&scope, "pic", stored.width, stored.height);
    const int picIndex = scope.variables["pic"].picture;
    RbValue tag;
    tag.type = RbType::kInteger;
    tag.number = o.tag;
    RbSetValue(&scope, "orientation", tag);
    ASSERT_TRUE(RbRun(code, &scope, &error)) << error;
    ASSERT_EQ(scope.variables.count("p"), 1u);
    const int result = scope.variables["p"].picture;
    Picture24 made = stored;
    if (scope.calls.empty()) {
      EXPECT_EQ(result, picIndex) << "p is not pic itself";
      EXPECT_EQ(row[3], "none");
    } else {
      ASSERT_EQ(scope.calls.size(), 1u);
      EXPECT_EQ(row[3], "pic." + scope.calls[0].method);
      EXPECT_EQ(result, int(scope.pictures.size()) - 1) << "p is not the call's picture";
      ASSERT_TRUE(MakeCall(GetParam(), scope.calls[0], stored, &made, &error)) << error;
    }
    const Picture24 upright = Upright(stored, o.row0, o.column0);
    EXPECT_EQ(made.width, upright.width);
    EXPECT_EQ(made.height, upright.height);
    EXPECT_EQ(made.pixels, upright.pixels);
  }
}

INSTANTIATE_TEST_SUITE_P(Guide, Orientations, ::testing::ValuesIn(kBackends),
                         [](const ::testing::TestParamInfo<Backend>& info) {
                           return std::string(info.param == Backend::kPixelCore ? "core" : "dll");
                         });

class MaskTurn : public RecipeFixture, public ::testing::WithParamInterface<Backend> {};

// The guide's turn of a picture with its mask: the picture and the mask
// each turned by one call with the same angle, the picture on its
// background and the mask on white, by nearest, so that the turned mask
// is black and white only, of the picture's size and placement.  What a
// program then shows is worked out here, as REALbasic composes a picture
// with its mask (white transparent, black opaque, a grey in between) over
// a backdrop: the new area shows the backdrop, the masked part of the
// picture too, and its opaque part the picture turned.  The plug-in is
// handed the picture as REALbasic draws it onto black: black where the
// mask is white.
TEST_P(MaskTurn, LeavesTheNewAreaTransparent) {
  std::string code, error;
  ASSERT_TRUE(GuideRecipeCode(Guide(), "mask", &code, &error)) << error;
  const Picture24 full = MarkedPicture(31, 20);
  Picture24 mask = Plain(full.width, full.height, 0), drawn = full;
  for (int32_t y = 0; y < full.height; ++y) {
    for (int32_t x = 0; x < 8; ++x) {  // the left 8 columns transparent
      mask.pixels[size_t(y) * full.width + x] = 0xFFFFFF;
      drawn.pixels[size_t(y) * full.width + x] = 0;
    }
  }
  const double angle = 30;
  RbScope scope;
  RbSetPicture(&scope, "pic", full.width, full.height);
  RbValue a;
  a.type = RbType::kDouble;
  a.number = angle;
  RbSetValue(&scope, "a", a);
  ASSERT_TRUE(RbRun(code, &scope, &error)) << error;
  ASSERT_EQ(scope.calls.size(), 2u);
  const RbCall& pictureCall = scope.calls[0];
  const RbCall& maskCall = scope.calls[1];
  const int picIndex = scope.variables["pic"].picture;
  ASSERT_EQ(pictureCall.receiver, picIndex) << "the first call is on the picture";
  ASSERT_EQ(scope.pictures[size_t(maskCall.receiver)].maskOf, picIndex)
      << "the second call is on its mask";
  ASSERT_FALSE(pictureCall.arguments.empty());
  ASSERT_FALSE(maskCall.arguments.empty());
  EXPECT_EQ(pictureCall.arguments[0].number, maskCall.arguments[0].number) << "the same angle";
  int maskColours = 0;
  for (const RbValue& argument : maskCall.arguments) {
    if (argument.type != RbType::kColor) continue;
    ++maskColours;
    EXPECT_EQ(uint32_t(argument.number), 0xFFFFFFu) << "the mask's Bgc";
  }
  EXPECT_EQ(maskColours, 1);

  Picture24 p, pm, whole, reachedBlack, reachedWhite;
  const Backend backend = GetParam();
  ASSERT_TRUE(MakeCall(backend, pictureCall, drawn, &p, &error)) << error;
  ASSERT_TRUE(MakeCall(backend, maskCall, mask, &pm, &error)) << error;
  ASSERT_TRUE(MakeCall(backend, pictureCall, full, &whole, &error)) << error;
  ASSERT_TRUE(
      MakeCall(backend, maskCall, Plain(full.width, full.height, 0), &reachedBlack, &error));
  ASSERT_TRUE(
      MakeCall(backend, maskCall, Plain(full.width, full.height, 0xFFFFFF), &reachedWhite, &error));
  ASSERT_EQ(p.width, pm.width);
  ASSERT_EQ(p.height, pm.height);
  EXPECT_EQ(GreyPixels(pm), 0) << "the turned mask is not black and white only";
  // The mask turned by bilinear, as the picture is: black only where every
  // pixel the picture's blend takes is opaque.
  std::ostringstream blendedCall;
  blendedCall.precision(17);
  blendedCall << "m.vor_RotateFit(" << angle << ", &cFFFFFF)";
  const Picture24 blended = MakeCall(backend, blendedCall.str(), mask, "m");
  ASSERT_EQ(blended.pixels.size(), p.pixels.size());

  const uint32_t backdrop = 0x3366CC;
  auto shown = [&](size_t i) {
    uint32_t pixel = 0;
    for (int shift : {0, 8, 16}) {
      uint32_t m = pm.pixels[i] >> shift & 0xFF, c = p.pixels[i] >> shift & 0xFF;
      uint32_t k = backdrop >> shift & 0xFF;
      pixel |= ((c * (255 - m) + k * m + 127) / 255) << shift;
    }
    return pixel;
  };
  int newArea = 0, opaque = 0;
  for (size_t i = 0; i < p.pixels.size(); ++i) {
    if (reachedBlack.pixels[i] == reachedWhite.pixels[i]) {
      ++newArea;
      EXPECT_EQ(pm.pixels[i], 0xFFFFFFu) << "the mask at pixel " << i;
      EXPECT_TRUE(WithinAShade(shown(i), backdrop))
          << "the new area shows " << std::hex << shown(i) << " at pixel " << std::dec << i;
    } else if (pm.pixels[i] == 0) {
      ++opaque;
      EXPECT_EQ(shown(i), p.pixels[i]);
      if (blended.pixels[i] == 0) {
        EXPECT_TRUE(IsPure(p.pixels[i], whole.pixels[i]))
            << "an opaque pixel unlike the picture turned, at pixel " << i;
      }
    }
  }
  EXPECT_GT(newArea, 0);
  EXPECT_GT(opaque, 0);
  // The middle of the transparent columns lands on the backdrop.
  const Point middle{(full.width - 1) / 2.0, (full.height - 1) / 2.0};
  const Point resultMiddle{(p.width - 1) / 2.0, (p.height - 1) / 2.0};
  Point at = Landing({3.5, 9.5}, middle, resultMiddle, angle);
  const size_t i = size_t(std::lround(at.y)) * p.width + size_t(std::lround(at.x));
  EXPECT_EQ(pm.pixels[i], 0xFFFFFFu) << "the mask where its transparent part lands";
  EXPECT_EQ(shown(i), backdrop);
}

INSTANTIATE_TEST_SUITE_P(Guide, MaskTurn, ::testing::ValuesIn(kBackends),
                         [](const ::testing::TestParamInfo<Backend>& info) {
                           return std::string(info.param == Backend::kPixelCore ? "core" : "dll");
                         });

// The fit recipe's own REALbasic text gives the arguments that
// vor_RotateFit works out for itself, at every angle of a sweep and for
// pictures of many shapes.
TEST(FitRecipe, GivesTheArgumentsOfVorRotateFit) {
  const std::string code = RecipeCode("fit");
  const struct {
    int32_t width, height;
  } kSizes[] = {{120, 80}, {1, 1}, {2, 3}, {7, 30}, {64, 64}, {1000, 3}, {32767, 32767}};
  for (auto size : kSizes) {
    for (double angle = -720; angle <= 720; angle += 2.5) {
      SCOPED_TRACE("a = " + std::to_string(angle) + " for " + std::to_string(size.width) + "x" +
                   std::to_string(size.height));
      ExpectSameFit(GuideFitRecipeAt(code, size.width, size.height, angle),
                    RotateFitArguments(angle, size.width, size.height));
    }
  }
}

// Every angle, through the pixel core, for pictures too small for corner
// blocks as well: nothing is cut off and the background band stays within
// 2 pixels.
TEST(FitRecipeSweep, NothingCutOffAtAnyAngle) {
  const struct {
    int32_t width, height;
  } kSizes[] = {{1, 1}, {2, 3}, {7, 5}, {16, 16}, {40, 1}, {3, 29}};
  std::string code = RecipeCode("fit"), error;
  for (auto size : kSizes) {
    Picture24 source =
        RandomPicture(size.width, size.height, uint32_t(size.width * 131 + size.height));
    for (auto& pixel : source.pixels) pixel &= 0x7F7F7F;  // never near white
    for (double angle = -360; angle < 360; angle += 7.5) {
      std::ostringstream input;
      input << "a = " << angle;
      GuideRotateArgs a;
      ASSERT_TRUE(GuideRunRecipe(code, size.width, size.height, {input.str()}, &a, &error))
          << error;
      const int32_t more = 3;
      DibHandle dest = RotateDib(DibFromPicture(source), a.spL + more, a.spT + more, size.width,
                                 size.height, a.dpW + 2 * more, a.dpH + 2 * more, a.rCx + more,
                                 a.rCy + more, a.angle, 0xFFFFFF);
      ASSERT_NE(dest, nullptr);
      Picture24 whole = PictureFromDib(dest, a.dpW + 2 * more, a.dpH + 2 * more);
      GlobalFree(dest);
      Band band = BackgroundBand(whole, 0xFFFFFF);
      EXPECT_TRUE(band.left >= more && band.right >= more && band.top >= more &&
                  band.bottom >= more)
          << size.width << "x" << size.height << " at " << angle << ": cut off";
      EXPECT_TRUE(band.left <= more + 2 && band.right <= more + 2 && band.top <= more + 2 &&
                  band.bottom <= more + 2)
          << size.width << "x" << size.height << " at " << angle << ": band over 2 pixels";
    }
  }
}

}  // namespace
