// Times the lossless transforms (every row of kLosslessTransforms), the
// free rotation and the straightening's search for its rectangle on
// pictures of random pixels, beside the same operations in OpenCV (single-threaded) and
// beside the copy limit: a new block from DibCreate filled by memcpy of the
// same bytes.  Every timed call makes its own new destination and frees it,
// as a method does, so allocation and page faults are counted on all sides.
//
//   ortho_bench [flags]             1920x1080 and 4096x4096
//   ortho_bench --size W H [flags]  one picture of W x H
//
// Google Benchmark's own output: the console, and with
// --benchmark_out=FILE --benchmark_out_format=json the JSON that the report
// (tools/bench_report.py) reads.  Benchmarks are named OP/SIDE/WxH (SIDE
// ours, opencv; OP floor has no side); the JSON's context holds pt_path
// (fast or reference) and pt_level, what our side ran.
//   --level NAME                    our fast paths at one level instead of
//                                   the best (cpu_level.h): plain, sse2,
//                                   ssse3 or avx2; the lossless transforms
//                                   use SSSE3 and AVX2 shuffles, the
//                                   rotation SSE2 and AVX2 lanes
//   --walk rows|tiles               the rotation's destination always in
//                                   whole rows or always in tiles (the
//                                   default chooses by size)
//   --reference                     our side by the plain reference loops
//   --release-first                 the rotation's call: each result
//                                   released before the next call's source
//                                   copy is made (see BenchOursRotate)
//   --write-picture W H FILE        writes the W x H picture the benchmarks
//                                   use to FILE and exits: its pixel bytes,
//                                   3 W a row, rows in memory order, as the
//                                   cv::Mat holds them (bench/pillow_bench.py
//                                   times Pillow on the same bytes)
//
// Defaults added before the caller's flags (which win): 5 repetitions,
// aggregates only, repetitions of all benchmarks randomly interleaved so
// that a drift of the machine's memory bandwidth spreads over every side.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <random>
#include <string>
#include <vector>

#include "cpu_level.h"
#include "dibutil.h"
#include "orthogonal.h"
#include "resample.h"
#include "rotate.h"
#include "trans_error.h"

namespace {

constexpr double kAngle = 30.0;  // degrees, clockwise as the user sees it
constexpr uint32_t kBackground = 0xFFFFFF;

// Each lossless transform is named as in kLosslessTransforms.  rot30 is the
// whole call (a new destination each time, as a method makes it); rot30px
// is the pixel work alone, into a destination made once, on both sides:
// RotatePixels beside warpAffine into an existing cv::Mat.  Each run of
// rot30px makes one untimed call first, so that no timed call pays for the
// first touch of the destination's fresh pages (about 30 ms at 4096 x 4096
// on a virtual machine).  near30px and cubic30px are rot30px with the
// nearest and bicubic resampling (RotatePixelsWith) beside warpAffine with
// INTER_NEAREST and INTER_CUBIC.
enum class RotationKind { kCall, kPixels };

struct Rotation {
  const char* name;
  RotationKind kind;
  int32_t resample;  // ResampleKind
  int openCvFlag;    // warpAffine's interpolation
};

const Rotation kRotations[] = {
    {"rot30", RotationKind::kCall, kResampleBilinear, cv::INTER_LINEAR},
    {"rot30px", RotationKind::kPixels, kResampleBilinear, cv::INTER_LINEAR},
    {"near30px", RotationKind::kPixels, kResampleNearest, cv::INTER_NEAREST},
    {"cubic30px", RotationKind::kPixels, kResampleBicubic, cv::INTER_CUBIC},
};

// OpenCV's peer of each lossless transform: the call that gives the same
// picture on the screen.  A transform of the table without a peer here
// stops the program, rather than being left out of the figures.
struct OpenCvPeer {
  TransformMode mode;
  void (*run)(const cv::Mat& from, cv::Mat& to);
};

const OpenCvPeer kOpenCvPeers[] = {
    {kFlipHorizontal, [](const cv::Mat& from, cv::Mat& to) { cv::flip(from, to, 1); }},
    {kFlipVertical, [](const cv::Mat& from, cv::Mat& to) { cv::flip(from, to, 0); }},
    {kRotate90,
     [](const cv::Mat& from, cv::Mat& to) { cv::rotate(from, to, cv::ROTATE_90_CLOCKWISE); }},
    {kRotate180, [](const cv::Mat& from, cv::Mat& to) { cv::rotate(from, to, cv::ROTATE_180); }},
    {kRotate270, [](const cv::Mat& from,
                    cv::Mat& to) { cv::rotate(from, to, cv::ROTATE_90_COUNTERCLOCKWISE); }},
    {kTranspose, [](const cv::Mat& from, cv::Mat& to) { cv::transpose(from, to); }},
    {kTransverse,
     [](const cv::Mat& from, cv::Mat& to) {
       cv::Mat transposed;
       cv::transpose(from, transposed);
       cv::flip(transposed, to, -1);
     }},
};

const OpenCvPeer* OpenCvPeerOf(TransformMode mode) {
  for (const OpenCvPeer& peer : kOpenCvPeers) {
    if (peer.mode == mode) return &peer;
  }
  return nullptr;
}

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

// --write-picture: the picture's rows as the cv::Mat holds them, packed.
int WritePicture(int32_t width, int32_t height, const char* path) {
  if (width <= 0 || height <= 0) {
    std::fprintf(stderr, "ortho_bench: W and H must be positive\n");
    return 2;
  }
  BenchPicture picture = MakePicture(width, height);
  const size_t rowBytes = 3 * size_t(width);
  std::FILE* file = std::fopen(path, "wb");
  bool written = file != nullptr;
  for (int32_t r = 0; written && r < height; ++r) {
    written = std::fwrite(picture.mat.ptr(r), 1, rowBytes, file) == rowBytes;
  }
  if (file && std::fclose(file) != 0) written = false;
  GlobalFree(picture.dib);
  if (!written) {
    std::fprintf(stderr, "ortho_bench: cannot write %s\n", path);
    return 1;
  }
  return 0;
}

// --reference: our side runs the plain loop instead of the fast paths, with
// the same block handling, which is how FlipDib and QuarterTurnDib worked
// before the fast paths existed.
bool gReference = false;
std::string gWalk = "auto";  // --walk

DibHandle ReferenceOrtho(const BenchPicture& p, TransformMode mode) {
  int32_t destWidth, destHeight;
  LosslessResultSize(*LosslessFind(mode), p.width, p.height, &destWidth, &destHeight);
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
  return LosslessDib(p.dib, p.width, p.height, mode);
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

// A copy of the picture's block, made outside the timed spans, for
// RotateDib to release.
DibHandle CopyOfPicture(const BenchPicture& p) {
  const size_t bytes = size_t(DibStride24(p.width)) * size_t(p.height);
  DibHandle copy = DibCreate(p.width, p.height, 24);
  if (!copy) return nullptr;
  std::memcpy(DibLockPixels24(copy, p.width, p.height), DibLockPixels24(p.dib, p.width, p.height),
              bytes);
  GlobalUnlock(copy);
  GlobalUnlock(p.dib);
  return copy;
}

// RotateDib releases its source, so each call gets a copy of its own.  The
// timed spans are the call (with that release) and the release of its
// result.  By default the next call's copy is made while the result is
// still held, as a program holds its last picture while it makes the next
// source: the blocks of one call are then the ones the last call freed, as
// OpenCV's `cv::Mat` of each call is.  --release-first releases the result
// before the copy is made, so that natively glibc finds two freed blocks at
// the top of its heap, hands them back to the system and gives the next
// call fresh pages.
bool gReleaseFirst = false;

DibHandle OursRotateDib(DibHandle copy, const BenchPicture& p) {
  if (gReference) {
    return ReferenceRotateDib(copy, p.width, p.height, p.width / 2.0, p.height / 2.0, kAngle,
                              kBackground);
  }
  return RotateDib(copy, 0, 0, p.width, p.height, p.width, p.height, p.width / 2.0, p.height / 2.0,
                   kAngle, kBackground);
}

void BenchOursRotate(benchmark::State& state, const BenchPicture* p) {
  using Clock = std::chrono::steady_clock;
  DibHandle copy = CopyOfPicture(*p);
  for (auto _ : state) {
    if (!copy) {
      state.SkipWithError("DibCreate failed");
      break;
    }
    const auto callStart = Clock::now();
    DibHandle dest = OursRotateDib(copy, *p);
    const auto callStop = Clock::now();
    copy = nullptr;
    if (!dest) {
      state.SkipWithError("RotateDib failed");
      break;
    }
    if (!gReleaseFirst) copy = CopyOfPicture(*p);
    const auto releaseStart = Clock::now();
    GlobalFree(dest);
    const auto releaseStop = Clock::now();
    if (gReleaseFirst) copy = CopyOfPicture(*p);
    state.SetIterationTime(
        std::chrono::duration<double>((callStop - callStart) + (releaseStop - releaseStart))
            .count());
  }
  if (copy) GlobalFree(copy);
}

// The pixel work alone: one destination block for all iterations.
void BenchOursRotatePixels(benchmark::State& state, const BenchPicture* p,
                           const Rotation* rotation) {
  DibHandle dest = DibCreate(p->width, p->height, 24);
  if (!dest) {
    state.SkipWithError("DibCreate failed");
    return;
  }
  const uint8_t background[3] = {uint8_t(kBackground), uint8_t(kBackground >> 8),
                                 uint8_t(kBackground >> 16)};
  const uint8_t* from = DibLockPixels24(p->dib, p->width, p->height);
  uint8_t* to = DibLockPixels24(dest, p->width, p->height);
  const auto rotate = [&] {
    if (gReference) {
      RotatePixelsWithReference(from, to, 0, 0, p->width, p->height, p->width, p->height,
                                p->width / 2.0, p->height / 2.0, kAngle, background,
                                rotation->resample);
    } else {
      RotatePixelsWith(from, to, 0, 0, p->width, p->height, p->width, p->height, p->width / 2.0,
                       p->height / 2.0, kAngle, background, rotation->resample);
    }
    benchmark::DoNotOptimize(to);
  };
  rotate();  // untimed: the destination's pages are touched before the timed calls
  for (auto _ : state) rotate();
  GlobalUnlock(dest);
  GlobalUnlock(p->dib);
  GlobalFree(dest);
}

// The straightening's search for its rectangle alone (StraightenArguments),
// for one resampling kind: no pixels, so no peer and no floor.  Its goal is
// set against the rotation's own time (rot30px).
void BenchOursStraightenSearch(benchmark::State& state, const BenchPicture* p, int32_t kind) {
  for (auto _ : state) {
    RotateFit a;
    const bool found = StraightenArguments(kAngle, p->width, p->height, kind, &a);
    benchmark::DoNotOptimize(found);
    benchmark::DoNotOptimize(a);
  }
}

void BenchOpenCvLossless(benchmark::State& state, const BenchPicture* p, const OpenCvPeer* peer) {
  for (auto _ : state) {
    cv::Mat dest;
    peer->run(p->mat, dest);
    benchmark::DoNotOptimize(dest.data);
  }
}

void BenchOpenCvRotate(benchmark::State& state, const BenchPicture* p, const Rotation* rotation) {
  // OpenCV's angle is counter-clockwise on the screen.
  const cv::Mat turn = cv::getRotationMatrix2D(
      cv::Point2f(float(p->width / 2.0), float(p->height / 2.0)), -kAngle, 1.0);
  cv::Mat kept(p->mat.size(), p->mat.type());     // kPixels' one destination
  if (rotation->kind == RotationKind::kPixels) {  // untimed, as on our side
    cv::warpAffine(p->mat, kept, turn, p->mat.size(), rotation->openCvFlag, cv::BORDER_CONSTANT,
                   cv::Scalar(255, 255, 255));
  }
  for (auto _ : state) {
    if (rotation->kind == RotationKind::kPixels) {
      cv::warpAffine(p->mat, kept, turn, p->mat.size(), rotation->openCvFlag, cv::BORDER_CONSTANT,
                     cv::Scalar(255, 255, 255));
      benchmark::DoNotOptimize(kept.data);
      continue;
    }
    cv::Mat dest;
    cv::warpAffine(p->mat, dest, turn, p->mat.size(), rotation->openCvFlag, cv::BORDER_CONSTANT,
                   cv::Scalar(255, 255, 255));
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
  for (const LosslessTransform& t : kLosslessTransforms) {
    const std::string stem = std::string(t.name) + "/";
    benchmark::RegisterBenchmark((stem + "ours/" + size).c_str(), BenchOursOrtho, p, t.mode)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark((stem + "opencv/" + size).c_str(), BenchOpenCvLossless, p,
                                 OpenCvPeerOf(t.mode))
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  for (const Rotation& rotation : kRotations) {
    const std::string stem = std::string(rotation.name) + "/";
    if (rotation.kind == RotationKind::kCall) {
      benchmark::RegisterBenchmark((stem + "ours/" + size).c_str(), BenchOursRotate, p)
          ->Unit(benchmark::kMillisecond)
          ->UseManualTime();
    } else {
      benchmark::RegisterBenchmark((stem + "ours/" + size).c_str(), BenchOursRotatePixels, p,
                                   &rotation)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
    }
    benchmark::RegisterBenchmark((stem + "opencv/" + size).c_str(), BenchOpenCvRotate, p, &rotation)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  // The search's rows, one per resampling kind (0 nearest, 1 bilinear, 2 bicubic).
  const char* const searches[] = {"straighten30nearest", "straighten30bilinear",
                                  "straighten30bicubic"};
  for (int32_t kind = 0; kind < 3; ++kind) {
    benchmark::RegisterBenchmark((std::string(searches[kind]) + "/ours/" + size).c_str(),
                                 BenchOursStraightenSearch, p, kind)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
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

  int32_t width = 0, height = 0;  // 0: both standard sizes
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--write-picture") == 0) {
      if (i + 3 >= argc) {
        std::fprintf(stderr, "usage: %s --write-picture W H FILE\n", argv[0]);
        return 2;
      }
      return WritePicture(int32_t(std::atol(argv[i + 1])), int32_t(std::atol(argv[i + 2])),
                          argv[i + 3]);
    }
    if (std::strcmp(argv[i], "--size") == 0) {
      if (i + 2 >= argc) {
        std::fprintf(stderr, "usage: %s --size W H [benchmark flags]\n", argv[0]);
        return 2;
      }
      width = int32_t(std::atol(argv[i + 1]));
      height = int32_t(std::atol(argv[i + 2]));
      if (width <= 0 || height <= 0) {
        std::fprintf(stderr, "ortho_bench: W and H must be positive\n");
        return 2;
      }
      i += 2;
    } else if (std::strcmp(argv[i], "--reference") == 0) {
      gReference = true;
    } else if (std::strcmp(argv[i], "--release-first") == 0) {
      gReleaseFirst = true;
    } else if (std::strcmp(argv[i], "--walk") == 0 && i + 1 < argc) {
      const std::string walk = argv[++i];
      if (walk != "rows" && walk != "tiles") {
        std::fprintf(stderr, "ortho_bench: --walk rows or --walk tiles\n");
        return 2;
      }
      RotateForceWalk(walk == "rows" ? kRotateWalkRows : kRotateWalkTiles);
      gWalk = walk;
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

  // What the report needs to know about this run, in the JSON's context.
  benchmark::AddCustomContext("pt_path", gReference ? "reference" : "fast");
  benchmark::AddCustomContext("pt_level", NameOfLevel(OrthoLevel()));
  benchmark::AddCustomContext("pt_walk", gWalk);
  benchmark::AddCustomContext("pt_release_first", gReleaseFirst ? "yes" : "no");
  benchmark::AddCustomContext("pt_best_level", NameOfLevel(CpuBestLevel()));
  benchmark::AddCustomContext("pt_opencv", CV_VERSION);

  for (const LosslessTransform& t : kLosslessTransforms) {
    if (!OpenCvPeerOf(t.mode)) {
      std::fprintf(stderr, "ortho_bench: no OpenCV peer for %s (kOpenCvPeers)\n", t.name);
      return 2;
    }
  }
  cv::setNumThreads(1);
  std::vector<BenchPicture> pictures;
  if (width > 0) {
    pictures.push_back(MakePicture(width, height));
  } else {
    pictures.push_back(MakePicture(1920, 1080));
    pictures.push_back(MakePicture(4096, 4096));
  }
  for (const BenchPicture& p : pictures) RegisterAll(&p);

  benchmark::RunSpecifiedBenchmarks();
  for (BenchPicture& p : pictures) GlobalFree(p.dib);
  benchmark::Shutdown();
  return 0;
}
