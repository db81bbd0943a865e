// Times the five lossless transforms and the free rotation on pictures of
// random pixels, beside the same operations in OpenCV (single-threaded) and
// beside the copy limit: a new block from DibCreate filled by memcpy of the
// same bytes.  Every timed call makes its own new destination and frees it,
// as a method does, so allocation and page faults are counted on all sides.
//
//   ortho_bench [benchmark flags]   1920x1080 and 4096x4096, then a table of
//                                   ns per pixel and ratios
//   ortho_bench --plain W H [flags] one line per operation for scripts:
//                                   name ours_s opencv_s floor_s
//                                   (median seconds per call; "nan" where a
//                                   side is missing)
//   --level NAME                    our fast paths at one level instead of
//                                   the best (cpu_level.h): plain, sse2,
//                                   ssse3 or avx2; the lossless transforms
//                                   use SSSE3 and AVX2 shuffles, the
//                                   rotation SSE2 and AVX2 lanes
//   --reference                     our side by the plain reference loops
//
// Defaults added before the caller's flags (which win): 5 repetitions,
// aggregates only, repetitions of all benchmarks randomly interleaved so
// that a drift of the machine's memory bandwidth spreads over every side.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "cpu_level.h"
#include "dibutil.h"
#include "orthogonal.h"
#include "rotate.h"
#include "trans_error.h"

namespace {

constexpr double kAngle = 30.0;          // degrees, clockwise as the user sees it
constexpr uint32_t kBackground = 0xFFFFFF;

// rot30 is the whole call (a new destination each time, as a method makes
// it); rot30px is the pixel work alone, into a destination made once, on
// both sides: RotatePixels beside warpAffine into an existing cv::Mat.
enum class OperationKind { kLossless, kRotateCall, kRotatePixels };

struct Operation {
  const char* name;
  OperationKind kind;
  TransformMode mode;  // kLossless only
};

const Operation kOperations[] = {
    {"flipH", OperationKind::kLossless, kFlipHorizontal},
    {"flipV", OperationKind::kLossless, kFlipVertical},
    {"rot90", OperationKind::kLossless, kRotate90},
    {"rot180", OperationKind::kLossless, kRotate180},
    {"rot270", OperationKind::kLossless, kRotate270},
    {"rot30", OperationKind::kRotateCall, 0},
    {"rot30px", OperationKind::kRotatePixels, 0},
};

// --level's names, in cpu_level.h's order.
struct LevelName {
  const char* name;
  int level;
};
const LevelName kLevelNames[] = {
    {"plain", kLevelPlain}, {"sse2", kLevelSse2}, {"ssse3", kLevelSsse3}, {"avx2", kLevelAvx2}};

const char* NameOfLevel(int level) {
  for (const LevelName& l : kLevelNames) {
    if (l.level == level) return l.name;
  }
  return "?";
}

// One picture of random pixels, as a block for our side and as a cv::Mat
// holding the same bytes (same stride) for OpenCV's.
struct BenchPicture {
  int32_t width = 0, height = 0;
  DibHandle dib = nullptr;
  cv::Mat mat;
};

BenchPicture MakePicture(int32_t width, int32_t height) {
  BenchPicture picture;
  picture.width = width;
  picture.height = height;
  picture.dib = DibCreate(width, height, 24);
  if (!picture.dib) {
    std::fprintf(stderr, "ortho_bench: no block for %dx%d\n", width, height);
    std::exit(2);
  }
  const uint32_t stride = DibStride24(width);
  uint8_t* rows = DibLockPixels24(picture.dib, width, height);
  std::mt19937 random(uint32_t(width) * 7919u + uint32_t(height));
  for (int32_t r = 0; r < height; ++r) {
    uint8_t* row = rows + size_t(r) * stride;
    for (uint32_t b = 0; b < 3u * uint32_t(width); ++b) row[b] = uint8_t(random() >> 24);
  }
  picture.mat = cv::Mat(height, width, CV_8UC3, rows, stride).clone();
  GlobalUnlock(picture.dib);
  return picture;
}

// --reference: our side runs the plain loop instead of the fast paths, with
// the same block handling, which is how FlipDib and QuarterTurnDib worked
// before the fast paths existed.
bool gReference = false;

DibHandle ReferenceOrtho(const BenchPicture& p, TransformMode mode) {
  const bool swap = mode == kRotate90 || mode == kRotate270;
  const int32_t destWidth = swap ? p.height : p.width;
  const int32_t destHeight = swap ? p.width : p.height;
  DibHandle dest = DibCreate(destWidth, destHeight, 24);
  if (!dest) return nullptr;
  const uint8_t* from = DibLockPixels24(p.dib, p.width, p.height);
  uint8_t* to = DibLockPixels24(dest, destWidth, destHeight);
  OrthoPixelsReference(from, to, p.width, p.height, mode);
  GlobalUnlock(dest);
  GlobalUnlock(p.dib);
  return dest;
}

DibHandle OursOrtho(const BenchPicture& p, TransformMode mode) {
  if (gReference) return ReferenceOrtho(p, mode);
  return mode <= kFlipVertical ? FlipDib(p.dib, p.width, p.height, mode)
                               : QuarterTurnDib(p.dib, p.width, p.height, mode);
}

void BenchFloor(benchmark::State& state, const BenchPicture* p) {
  const size_t bytes = size_t(DibStride24(p->width)) * size_t(p->height);
  for (auto _ : state) {
    DibHandle dest = DibCreate(p->width, p->height, 24);
    if (!dest) {
      state.SkipWithError("DibCreate failed");
      break;
    }
    const uint8_t* from = DibLockPixels24(p->dib, p->width, p->height);
    uint8_t* to = DibLockPixels24(dest, p->width, p->height);
    std::memcpy(to, from, bytes);
    benchmark::DoNotOptimize(to);
    GlobalUnlock(dest);
    GlobalUnlock(p->dib);
    GlobalFree(dest);
  }
}

void BenchOursOrtho(benchmark::State& state, const BenchPicture* p, TransformMode mode) {
  for (auto _ : state) {
    DibHandle dest = OursOrtho(*p, mode);
    if (!dest) {
      state.SkipWithError("transform failed");
      break;
    }
    benchmark::DoNotOptimize(dest);
    GlobalFree(dest);
  }
}

// --reference: RotateDib's steps around the plain per-pixel loop.
DibHandle ReferenceRotateDib(DibHandle source, int32_t width, int32_t height, double rCx,
                             double rCy, double angle, uint32_t Bgc) {
  DibHandle dest = DibCreate(width, height, 24);
  if (dest) {
    const uint8_t background[3] = {uint8_t(Bgc), uint8_t(Bgc >> 8), uint8_t(Bgc >> 16)};
    const uint8_t* from = DibLockPixels24(source, width, height);
    uint8_t* to = DibLockPixels24(dest, width, height);
    RotatePixelsReference(from, to, 0, 0, width, height, width, height, rCx, rCy, angle,
                          background);
    GlobalUnlock(source);
    GlobalUnlock(dest);
  }
  GlobalFree(source);
  return dest;
}

// RotateDib releases its source, so each call gets a fresh copy made outside
// the timed span; the release of that copy is timed, with the call.
void BenchOursRotate(benchmark::State& state, const BenchPicture* p) {
  const size_t bytes = size_t(DibStride24(p->width)) * size_t(p->height);
  for (auto _ : state) {
    DibHandle copy = DibCreate(p->width, p->height, 24);
    if (!copy) {
      state.SkipWithError("DibCreate failed");
      break;
    }
    std::memcpy(DibLockPixels24(copy, p->width, p->height),
                DibLockPixels24(p->dib, p->width, p->height), bytes);
    GlobalUnlock(copy);
    GlobalUnlock(p->dib);
    auto start = std::chrono::steady_clock::now();
    DibHandle dest =
        gReference ? ReferenceRotateDib(copy, p->width, p->height, p->width / 2.0,
                                        p->height / 2.0, kAngle, kBackground)
                   : RotateDib(copy, 0, 0, p->width, p->height, p->width, p->height,
                               p->width / 2.0, p->height / 2.0, kAngle, kBackground);
    if (dest) GlobalFree(dest);
    auto stop = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
    if (!dest) {
      state.SkipWithError("RotateDib failed");
      break;
    }
  }
}

// The pixel work alone: one destination block for all iterations.
void BenchOursRotatePixels(benchmark::State& state, const BenchPicture* p) {
  DibHandle dest = DibCreate(p->width, p->height, 24);
  if (!dest) {
    state.SkipWithError("DibCreate failed");
    return;
  }
  const uint8_t background[3] = {uint8_t(kBackground), uint8_t(kBackground >> 8),
                                 uint8_t(kBackground >> 16)};
  const uint8_t* from = DibLockPixels24(p->dib, p->width, p->height);
  uint8_t* to = DibLockPixels24(dest, p->width, p->height);
  for (auto _ : state) {
    if (gReference) {
      RotatePixelsReference(from, to, 0, 0, p->width, p->height, p->width, p->height,
                            p->width / 2.0, p->height / 2.0, kAngle, background);
    } else {
      RotatePixels(from, to, 0, 0, p->width, p->height, p->width, p->height, p->width / 2.0,
                   p->height / 2.0, kAngle, background);
    }
    benchmark::DoNotOptimize(to);
  }
  GlobalUnlock(dest);
  GlobalUnlock(p->dib);
  GlobalFree(dest);
}

void BenchOpenCv(benchmark::State& state, const BenchPicture* p, const Operation* op) {
  // OpenCV's angle is counter-clockwise on the screen.
  const cv::Mat turn = cv::getRotationMatrix2D(cv::Point2f(float(p->width / 2.0), float(p->height / 2.0)),
                                               -kAngle, 1.0);
  cv::Mat kept(p->mat.size(), p->mat.type());  // kRotatePixels' one destination
  for (auto _ : state) {
    cv::Mat dest;
    if (op->kind == OperationKind::kRotatePixels) {
      cv::warpAffine(p->mat, kept, turn, p->mat.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                     cv::Scalar(255, 255, 255));
      benchmark::DoNotOptimize(kept.data);
      continue;
    }
    if (op->kind == OperationKind::kRotateCall) {
      cv::warpAffine(p->mat, dest, turn, p->mat.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                     cv::Scalar(255, 255, 255));
      benchmark::DoNotOptimize(dest.data);
      continue;
    }
    switch (op->mode) {
      case kFlipHorizontal: cv::flip(p->mat, dest, 1); break;
      case kFlipVertical: cv::flip(p->mat, dest, 0); break;
      case kRotate90: cv::rotate(p->mat, dest, cv::ROTATE_90_CLOCKWISE); break;
      case kRotate180: cv::rotate(p->mat, dest, cv::ROTATE_180); break;
      case kRotate270: cv::rotate(p->mat, dest, cv::ROTATE_90_COUNTERCLOCKWISE); break;
      default: break;
    }
    benchmark::DoNotOptimize(dest.data);
  }
}

std::string SizeName(const BenchPicture& p) {
  return std::to_string(p.width) + "x" + std::to_string(p.height);
}

void RegisterAll(const BenchPicture* p) {
  const std::string size = SizeName(*p);
  benchmark::RegisterBenchmark(("floor/" + size).c_str(), BenchFloor, p)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  for (const Operation& op : kOperations) {
    const std::string stem = std::string(op.name) + "/";
    switch (op.kind) {
      case OperationKind::kLossless:
        benchmark::RegisterBenchmark((stem + "ours/" + size).c_str(), BenchOursOrtho, p, op.mode)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        break;
      case OperationKind::kRotateCall:
        benchmark::RegisterBenchmark((stem + "ours/" + size).c_str(), BenchOursRotate, p)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
        break;
      case OperationKind::kRotatePixels:
        benchmark::RegisterBenchmark((stem + "ours/" + size).c_str(), BenchOursRotatePixels, p)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        break;
    }
    benchmark::RegisterBenchmark((stem + "opencv/" + size).c_str(), BenchOpenCv, p, &op)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
}

// Keeps the median of each benchmark, keyed by its name without the
// aggregate suffix; shows the usual console output unless `quiet`.
class MedianReporter : public benchmark::ConsoleReporter {
 public:
  explicit MedianReporter(bool quiet) : quiet_(quiet) {}

  bool ReportContext(const Context& context) override {
    return quiet_ ? true : ConsoleReporter::ReportContext(context);
  }

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
      if (median || single) {
        // GetAdjustedRealTime is in the benchmark's unit (milliseconds).
        medians_[run.run_name.function_name] = run.GetAdjustedRealTime() * 1e-3;
      }
    }
    if (!quiet_) ConsoleReporter::ReportRuns(runs);
  }

  void Finalize() override {
    if (!quiet_) ConsoleReporter::Finalize();
  }

  // Median seconds per call, or NaN when the benchmark did not run.
  double Seconds(const std::string& name) const {
    auto it = medians_.find(name);
    return it == medians_.end() ? std::nan("") : it->second;
  }

 private:
  bool quiet_;
  std::map<std::string, double> medians_;
};

void PrintPlain(const MedianReporter& reporter, const BenchPicture& p) {
  const std::string size = SizeName(p);
  const double floor = reporter.Seconds("floor/" + size);
  for (const Operation& op : kOperations) {
    std::printf("%s %.9g %.9g %.9g\n", op.name,
                reporter.Seconds(std::string(op.name) + "/ours/" + size),
                reporter.Seconds(std::string(op.name) + "/opencv/" + size), floor);
  }
}

void PrintTable(const MedianReporter& reporter, const BenchPicture& p) {
  const std::string size = SizeName(p);
  const double pixels = double(p.width) * double(p.height);
  const double floor = reporter.Seconds("floor/" + size);
  std::printf("\n%s (median of the repetitions; ns per pixel)\n", size.c_str());
  std::printf("%-8s %10s %10s %10s %12s %12s\n", "op", "ours", "opencv", "floor", "ours/floor",
              "ours/opencv");
  for (const Operation& op : kOperations) {
    const double ours = reporter.Seconds(std::string(op.name) + "/ours/" + size);
    const double opencv = reporter.Seconds(std::string(op.name) + "/opencv/" + size);
    std::printf("%-8s %10.3f %10.3f %10.3f %12.3f %12.3f\n", op.name, ours / pixels * 1e9,
                opencv / pixels * 1e9, floor / pixels * 1e9, ours / floor, ours / opencv);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args;
  args.push_back(argv[0]);
  static char repetitions[] = "--benchmark_repetitions=5";
  static char aggregates[] = "--benchmark_report_aggregates_only=true";
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  args.push_back(repetitions);
  args.push_back(aggregates);
  args.push_back(interleave);

  bool plain = false;
  int32_t plainWidth = 0, plainHeight = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--plain") == 0) {
      if (i + 2 >= argc) {
        std::fprintf(stderr, "usage: %s --plain W H [benchmark flags]\n", argv[0]);
        return 2;
      }
      plain = true;
      plainWidth = int32_t(std::atol(argv[i + 1]));
      plainHeight = int32_t(std::atol(argv[i + 2]));
      if (plainWidth <= 0 || plainHeight <= 0) {
        std::fprintf(stderr, "ortho_bench: W and H must be positive\n");
        return 2;
      }
      i += 2;
    } else if (std::strcmp(argv[i], "--reference") == 0) {
      gReference = true;
    } else if (std::strcmp(argv[i], "--level") == 0 && i + 1 < argc) {
      const char* name = argv[++i];
      int level = kLevelBest;
      for (const LevelName& l : kLevelNames) {
        if (std::strcmp(l.name, name) == 0) level = l.level;
      }
      if (level == kLevelBest) {
        std::fprintf(stderr, "ortho_bench: unknown level %s (plain, sse2, ssse3 or avx2)\n", name);
        return 2;
      }
      if (!OrthoForceLevel(level) || !RotateForceLevel(level)) {
        std::fprintf(stderr, "ortho_bench: this processor lacks level %s (best %s)\n", name,
                     NameOfLevel(CpuBestLevel()));
        return 2;
      }
    } else {
      args.push_back(argv[i]);
    }
  }
  int count = int(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 2;

  cv::setNumThreads(1);
  std::vector<BenchPicture> pictures;
  if (plain) {
    pictures.push_back(MakePicture(plainWidth, plainHeight));
  } else {
    pictures.push_back(MakePicture(1920, 1080));
    pictures.push_back(MakePicture(4096, 4096));
  }
  for (const BenchPicture& p : pictures) RegisterAll(&p);

  MedianReporter reporter(plain);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const BenchPicture& p : pictures) {
    if (plain) {
      PrintPlain(reporter, p);
    } else {
      PrintTable(reporter, p);
    }
  }
  if (!plain) {
    std::printf("\nours: %s, level %s\n", gReference ? "reference loop" : "fast paths",
                NameOfLevel(OrthoLevel()));
  }
  for (BenchPicture& p : pictures) GlobalFree(p.dib);
  benchmark::Shutdown();
  return 0;
}
