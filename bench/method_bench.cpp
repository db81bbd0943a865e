// method_bench: whole method calls of the plug-in DLL in the substitute
// host, and how each splits between the picture round trip through GDI and
// the transform.  Windows only (run it under Wine or on Windows).
//
//   method_bench [--json FILE] [--walk rows|tiles] W H [calls] [DLL]
//
// --walk holds the linked rotation (the "transform" figure of vor_Rotate,
// not the DLL's) to whole rows or to tiles, for tuning the 32-bit code.
//
// On one W x H picture of random pixels it times vor_FlipH, vor_Rotate90,
// vor_Rotate (30 degrees clockwise about the middle, rCx = W/2, rCy = H/2,
// into a W x H picture on white), vor_Transpose, vor_Transverse and
// vor_RotateFit (30 degrees, on white, into the picture that holds all of
// it) and prints one line per method:
//
//   name seconds gdi transform to_dib to_picture draw surface copy readback rest
//
// each figure in seconds per call, the median over `calls` repetitions
// (default 5, after one untimed call of each kind).  With --json the same
// figures, named, go to FILE as well, with every repetition's whole call:
//
//   {"width": W, "height": H, "calls": N, "methods": [{"name": "vor_FlipH",
//    "median": {"seconds": ..., "gdi": ..., ..., "rest": ...},
//    "whole": [...]}, ...]}
//
// The figures:
//
// - seconds: the whole call through the DLL, made as the host makes it (the
//   registered function, found by name, called with the argument words).
// - the split: the same steps run by the same sources linked into this
//   program (same compiler, same flags), with this program's own host calls
//   pointed at the substitute host, each step timed by itself:
//     to_dib      PictureToDib: the host draws the picture into a memory
//                 context of the screen's format, GDI reads it back as a
//                 new 24-bit block;
//     transform   a lossless transform through its owner in
//                 kLosslessTransforms (LosslessDib) and the release of the
//                 working block, or RotateDib (which releases it itself),
//                 after RotateFitArguments for vor_RotateFit;
//     to_picture  DibToPicture: the host reads the new block into a picture
//                 of its own and frees it;
//     gdi         to_dib + to_picture of the same repetition.
//   Inside to_dib, the calls that take the time, each summed over the call:
//     draw        the host's drawPicturePrimitive;
//     surface     CreateDIBitmap: the black surface made from a zero block;
//     copy        CreateCompatibleBitmap and BitBlt: the drawing copied;
//     readback    GetDIBits: the copy read back into the block.
//     rest        seconds - gdi - transform within each repetition (the two
//                 routes run back to back): the call itself and the noise
//                 between two measurements.  A median of these differences
//                 is steadier than the difference of the medians when the
//                 machine's speed drifts during the run.
//
// Repetitions interleave the methods and the two routes, so that a drift of
// the machine spreads over all of them.  Before anything is timed, each
// method's picture from the DLL is compared with the one from the linked
// steps; at the end the source picture is compared with the pixels it was
// made from.  A mismatch, a nil result or an error value other than 0 ends
// the program with status 1 and no figures.  Status 2: a command line not
// understood.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "host_calls.h"
#include "host_core.h"
#include "host_methods.h"
#include "iat_hook.h"
#include "orthogonal.h"
#include "picture_bridge.h"
#include "rotate.h"
#include "trans_error.h"

namespace {

constexpr double kAngle = 30.0;
constexpr uint32_t kBackground = 0xFFFFFF;
constexpr int kDefaultCalls = 5;

// A lossless method runs its row of kLosslessTransforms; vor_Rotate takes
// its arguments as given here, vor_RotateFit from RotateFitArguments.
enum class MethodKind { kLossless, kRotate, kRotateFit };

struct MethodCase {
  const char* name;
  MethodKind kind;
  TransformMode mode;  // lossless methods only
};

const MethodCase kMethods[] = {
    {"vor_FlipH", MethodKind::kLossless, kFlipHorizontal},
    {"vor_Rotate90", MethodKind::kLossless, kRotate90},
    {"vor_Rotate", MethodKind::kRotate, 0},
    {"vor_Transpose", MethodKind::kLossless, kTranspose},
    {"vor_Transverse", MethodKind::kLossless, kTransverse},
    {"vor_RotateFit", MethodKind::kRotateFit, 0},
};
constexpr size_t kMethodCount = std::size(kMethods);

// Seconds on the performance counter.
double Now() {
  static LARGE_INTEGER frequency = {};
  if (frequency.QuadPart == 0) QueryPerformanceFrequency(&frequency);
  LARGE_INTEGER count;
  QueryPerformanceCounter(&count);
  return double(count.QuadPart) / double(frequency.QuadPart);
}

// The figures of one call by the linked steps, in the order printed.
enum Part { kGdi, kTransform, kToDib, kToPicture, kDraw, kSurface, kCopy, kReadback, kPartCount };
// The parts' names in the output, in that order.
const char* const kPartNames[kPartCount] = {"gdi",  "transform", "to_dib", "to_picture",
                                            "draw", "surface",   "copy",   "readback"};

// Time spent inside the timed calls below since the last reset.
double gInside[kPartCount];

// ---- Timed calls ------------------------------------------------------------
// The host's drawPicturePrimitive is reached through this program's
// resolver; the GDI calls of the linked bridge through this program's import
// table.  Each wrapper adds its time to its part.

typedef void(__cdecl* DrawFunction)(HDC dc, HostPicture picture, const void* rect, int32_t flags);
DrawFunction gHostDraw = nullptr;

void __cdecl TimedDraw(HDC dc, HostPicture picture, const void* rect, int32_t flags) {
  const double start = Now();
  gHostDraw(dc, picture, rect, flags);
  gInside[kDraw] += Now() - start;
}

void* __cdecl TimingResolve(const char* name) {
  void* function = HostResolve(name);
  if (function && name && std::strcmp(name, "drawPicturePrimitive") == 0) {
    gHostDraw = reinterpret_cast<DrawFunction>(function);
    return reinterpret_cast<void*>(&TimedDraw);
  }
  return function;
}

decltype(&CreateDIBitmap) gCreateDIBitmap = nullptr;
decltype(&CreateCompatibleBitmap) gCreateCompatibleBitmap = nullptr;
decltype(&BitBlt) gBitBlt = nullptr;
decltype(&GetDIBits) gGetDIBits = nullptr;

HBITMAP WINAPI TimedCreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init,
                                   const void* bits, const BITMAPINFO* info, UINT usage) {
  const double start = Now();
  HBITMAP bitmap = gCreateDIBitmap(dc, header, init, bits, info, usage);
  gInside[kSurface] += Now() - start;
  return bitmap;
}

HBITMAP WINAPI TimedCreateCompatibleBitmap(HDC dc, int width, int height) {
  const double start = Now();
  HBITMAP bitmap = gCreateCompatibleBitmap(dc, width, height);
  gInside[kCopy] += Now() - start;
  return bitmap;
}

BOOL WINAPI TimedBitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX,
                        int sourceY, DWORD rop) {
  const double start = Now();
  BOOL done = gBitBlt(dest, x, y, width, height, source, sourceX, sourceY, rop);
  gInside[kCopy] += Now() - start;
  return done;
}

int WINAPI TimedGetDIBits(HDC dc, HBITMAP bitmap, UINT first, UINT lines, LPVOID bits,
                          LPBITMAPINFO info, UINT usage) {
  const double start = Now();
  int read = gGetDIBits(dc, bitmap, first, lines, bits, info, usage);
  gInside[kReadback] += Now() - start;
  return read;
}

// Puts the wrappers into this program's import table.  False when one of
// the functions is not imported (the figures would silently be 0).
template <typename Function>
bool HookGdi(const char* name, Function replacement, Function* original) {
  *original = reinterpret_cast<Function>(
      IatHook(GetModuleHandleA(nullptr), "gdi32.dll", name, reinterpret_cast<void*>(replacement)));
  return *original != nullptr;
}

bool InstallTimedCalls() {
  HostCallsSetResolver(&TimingResolve);
  bool hooked = HookGdi("CreateDIBitmap", &TimedCreateDIBitmap, &gCreateDIBitmap);
  hooked =
      HookGdi("CreateCompatibleBitmap", &TimedCreateCompatibleBitmap, &gCreateCompatibleBitmap) &&
      hooked;
  hooked = HookGdi("BitBlt", &TimedBitBlt, &gBitBlt) && hooked;
  hooked = HookGdi("GetDIBits", &TimedGetDIBits, &gGetDIBits) && hooked;
  return hooked;
}

// ---- The two routes -----------------------------------------------------------

PixelImage RandomImage(int32_t width, int32_t height) {
  PixelImage image;
  image.width = width;
  image.height = height;
  image.pixels.resize(size_t(width) * size_t(height));
  std::mt19937 random(uint32_t(width) * 7919u + uint32_t(height));
  for (uint32_t& pixel : image.pixels) pixel = uint32_t(random()) & 0xFFFFFFu;
  return image;
}

// A Double as the host passes it: two words, the low one first.
void PushDouble(double value, std::vector<uint32_t>* words) {
  uint32_t halves[2];
  std::memcpy(halves, &value, sizeof value);
  words->push_back(halves[0]);
  words->push_back(halves[1]);
}

// The argument words after the picture.
std::vector<uint32_t> ArgumentWords(const MethodCase& method, int32_t width, int32_t height) {
  std::vector<uint32_t> words;
  if (method.kind == MethodKind::kLossless) return words;
  PushDouble(kAngle, &words);
  if (method.kind == MethodKind::kRotate) {
    PushDouble(width / 2.0, &words);
    PushDouble(height / 2.0, &words);
    for (int32_t value : {0, 0, width, height}) words.push_back(uint32_t(value));
  }
  words.push_back(kBackground);
  return words;
}

// One whole call through the DLL; the result picture, or nil.
HostPicture CallWhole(const HostMethod& method, HostPicture self,
                      const std::vector<uint32_t>& words, double* seconds) {
  const double start = Now();
  const uint32_t result = HostCallWords(method, self, words);
  *seconds = Now() - start;
  return reinterpret_cast<HostPicture>(uintptr_t(result));
}

// The method's own steps, with the linked bridge and transforms: working
// block, transform, new picture.  Fills `parts` and gives the result
// picture, or nil (the parts are then incomplete).
HostPicture CallSteps(const MethodCase& method, HostPicture self, int32_t width, int32_t height,
                      double parts[kPartCount]) {
  std::fill(gInside, gInside + kPartCount, 0.0);
  PictureDescription description;
  std::memset(&description, 0, sizeof description);
  const double start = Now();
  DibHandle working = PictureToDib(self, &description);
  const double drawn = Now();
  DibHandle result = nullptr;
  if (working) {
    switch (method.kind) {
      case MethodKind::kLossless:
        result = LosslessDib(working, description.width, description.height, method.mode);
        GlobalFree(working);
        break;
      case MethodKind::kRotate:
        result = RotateDib(working, 0, 0, description.width, description.height, width, height,
                           width / 2.0, height / 2.0, kAngle, kBackground);
        break;
      case MethodKind::kRotateFit: {
        const RotateFit a = RotateFitArguments(kAngle, description.width, description.height);
        result = RotateDib(working, a.spL, a.spT, description.width, description.height, a.dpW,
                           a.dpH, a.rCx, a.rCy, kAngle, kBackground);
        break;
      }
    }
  }
  const double transformed = Now();
  HostPicture picture = DibToPicture(result, 1);
  const double built = Now();

  std::copy(gInside, gInside + kPartCount, parts);
  parts[kToDib] = drawn - start;
  parts[kTransform] = transformed - drawn;
  parts[kToPicture] = built - transformed;
  parts[kGdi] = parts[kToDib] + parts[kToPicture];
  return picture;
}

// The size of the method's result for a width x height picture.
void ResultSize(const MethodCase& method, int32_t width, int32_t height, int32_t* resultWidth,
                int32_t* resultHeight) {
  *resultWidth = width;
  *resultHeight = height;
  if (method.kind == MethodKind::kLossless) {
    LosslessResultSize(*LosslessFind(method.mode), width, height, resultWidth, resultHeight);
  } else if (method.kind == MethodKind::kRotateFit) {
    const RotateFit a = RotateFitArguments(kAngle, width, height);
    *resultWidth = a.dpW;
    *resultHeight = a.dpH;
  }
}

bool SameImage(const PixelImage& a, const PixelImage& b) {
  return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
}

// Both routes once, untimed: the same picture of the expected size, error
// value 0 on both sides.  False with a message otherwise.
bool CheckRoutes(const MethodCase& method, const HostMethod& found, const HostMethod& errorMethod,
                 HostPicture source, int32_t width, int32_t height) {
  double wholeSeconds = 0, parts[kPartCount];
  HostPicture whole = CallWhole(found, source, ArgumentWords(method, width, height), &wholeSeconds);
  const int32_t dllError = int32_t(HostCallWords(errorMethod, nullptr, {}));
  HostPicture linked = CallSteps(method, source, width, height, parts);
  const PixelImage* a = HostPictureImage(whole);
  const PixelImage* b = HostPictureImage(linked);
  int32_t resultWidth, resultHeight;
  ResultSize(method, width, height, &resultWidth, &resultHeight);
  const bool good = a && b && dllError == kTransOK && gImageTransError == kTransOK &&
                    a->width == resultWidth && a->height == resultHeight && SameImage(*a, *b);
  if (!good) {
    std::fprintf(
        stderr, "method_bench: %s: the DLL gave %s (error %ld), the linked steps %s (error %d)%s\n",
        method.name, a ? "a picture" : "nil", long(dllError), b ? "a picture" : "nil",
        int(gImageTransError), a && b ? ", not the same picture" : "");
  }
  HostPictureFree(whole);
  HostPictureFree(linked);
  return good;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The figures of one method over the repetitions.
struct MethodSeconds {
  std::vector<double> whole;
  std::vector<double> parts[kPartCount];
};

// `calls` repetitions of every method by both routes; false when a call
// gave no picture.
bool TimeMethods(const HostMethod found[kMethodCount], HostPicture source, int32_t width,
                 int32_t height, int calls, MethodSeconds seconds[kMethodCount]) {
  for (int r = 0; r < calls; ++r) {
    for (size_t m = 0; m < kMethodCount; ++m) {
      const std::vector<uint32_t> words = ArgumentWords(kMethods[m], width, height);
      // Which route goes first alternates between repetitions.
      for (int route = 0; route < 2; ++route) {
        HostPicture result = nullptr;
        if ((route + r) % 2 == 0) {
          double whole = 0;
          result = CallWhole(found[m], source, words, &whole);
          seconds[m].whole.push_back(whole);
        } else {
          double parts[kPartCount];
          result = CallSteps(kMethods[m], source, width, height, parts);
          for (int p = 0; p < kPartCount; ++p) seconds[m].parts[p].push_back(parts[p]);
        }
        if (!result) {
          std::fprintf(stderr, "method_bench: %s gave nil\n", kMethods[m].name);
          return false;
        }
        HostPictureFree(result);
      }
    }
  }
  return true;
}

// The figures of every method as JSON (see the top of this file); false
// when the file cannot be written.
bool WriteJson(const char* path, int32_t width, int32_t height, int calls,
               const MethodSeconds seconds[kMethodCount], const double rest[kMethodCount]) {
  FILE* file = std::fopen(path, "w");
  if (!file) return false;
  std::fprintf(file, "{\"width\": %d, \"height\": %d, \"calls\": %d, \"methods\": [", int(width),
               int(height), calls);
  for (size_t m = 0; m < kMethodCount; ++m) {
    std::fprintf(file, "%s\n {\"name\": \"%s\", \"median\": {\"seconds\": %.9g", m ? "," : "",
                 kMethods[m].name, Median(seconds[m].whole));
    for (int p = 0; p < kPartCount; ++p) {
      std::fprintf(file, ", \"%s\": %.9g", kPartNames[p], Median(seconds[m].parts[p]));
    }
    std::fprintf(file, ", \"rest\": %.9g}, \"whole\": [", rest[m]);
    for (size_t r = 0; r < seconds[m].whole.size(); ++r) {
      std::fprintf(file, "%s%.9g", r ? ", " : "", seconds[m].whole[r]);
    }
    std::fprintf(file, "]}");
  }
  std::fprintf(file, "\n]}\n");
  return std::fclose(file) == 0;
}

int Usage(const char* program) {
  std::fprintf(stderr, "usage: %s [--json FILE] [--walk rows|tiles] W H [calls] [DLL]\n", program);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const char* program = argv[0];
  const char* jsonPath = nullptr;
  while (argc >= 3 &&
         (std::strcmp(argv[1], "--json") == 0 || std::strcmp(argv[1], "--walk") == 0)) {
    if (std::strcmp(argv[1], "--json") == 0) {
      jsonPath = argv[2];
    } else if (std::strcmp(argv[2], "rows") == 0 || std::strcmp(argv[2], "tiles") == 0) {
      RotateForceWalk(std::strcmp(argv[2], "rows") == 0 ? kRotateWalkRows : kRotateWalkTiles);
    } else {
      return Usage(program);
    }
    argc -= 2;
    argv += 2;
  }
  if (argc < 3 || argc > 5) return Usage(program);
  const int32_t width = int32_t(std::atol(argv[1]));
  const int32_t height = int32_t(std::atol(argv[2]));
  const int calls = argc > 3 ? std::atoi(argv[3]) : kDefaultCalls;
  const std::string dll = argc > 4 ? argv[4] : PT_PLUGIN_DLL;
  if (width < 1 || height < 1 || width > kHostRectMaxSide || height > kHostRectMaxSide ||
      calls < 1 || uint64_t(width) * uint64_t(height) > kHostMaxPixels) {
    return Usage(program);
  }

  if (!InstallTimedCalls()) {
    std::fprintf(stderr, "method_bench: this program does not import the GDI calls it times\n");
    return 1;
  }
  HostReset();
  HostPlugin plugin;
  std::string error;
  if (!HostPluginLoad(dll, &plugin, &error)) {
    std::fprintf(stderr, "method_bench: %s\n", error.c_str());
    return 1;
  }

  HostMethod found[kMethodCount];
  HostMethod errorMethod;
  bool good = HostFindMethod("vor_GetImageTransError", &errorMethod);
  for (size_t m = 0; m < kMethodCount; ++m) {
    good = HostFindMethod(kMethods[m].name, &found[m]) && good;
  }
  if (!good) std::fprintf(stderr, "method_bench: %s does not register the methods\n", dll.c_str());

  const PixelImage image = RandomImage(width, height);
  HostPicture source = HostPictureNew(image);
  for (size_t m = 0; m < kMethodCount && good; ++m) {
    good = CheckRoutes(kMethods[m], found[m], errorMethod, source, width, height);
  }
  MethodSeconds seconds[kMethodCount];
  good = good && TimeMethods(found, source, width, height, calls, seconds);

  const PixelImage* after = HostPictureImage(source);
  if (good && !(after && SameImage(*after, image))) {
    std::fprintf(stderr, "method_bench: the source picture changed\n");
    good = false;
  }
  if (good) {
    double rest[kMethodCount];
    for (size_t m = 0; m < kMethodCount; ++m) {
      std::vector<double> differences;
      for (size_t r = 0; r < seconds[m].whole.size(); ++r) {
        differences.push_back(seconds[m].whole[r] - seconds[m].parts[kGdi][r] -
                              seconds[m].parts[kTransform][r]);
      }
      rest[m] = Median(differences);
      std::printf("%s %.9g", kMethods[m].name, Median(seconds[m].whole));
      for (int p = 0; p < kPartCount; ++p) std::printf(" %.9g", Median(seconds[m].parts[p]));
      std::printf(" %.9g\n", rest[m]);
    }
    if (jsonPath && !WriteJson(jsonPath, width, height, calls, seconds, rest)) {
      std::fprintf(stderr, "method_bench: cannot write %s\n", jsonPath);
      good = false;
    }
  }
  HostPictureFree(source);
  HostPluginUnload(&plugin);
  HostReset();
  return good ? 0 : 1;
}
