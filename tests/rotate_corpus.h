// A corpus of rotations shared between builds, of every resampling kind:
// the native build writes the arguments, the kind, the source rows, its
// sine and cosine bits and its destination rows; another build (the Win32 one, under Wine) reads
// them back, rotates the same sources and compares.  Little-endian binary, one file.
#ifndef PT_TEST_ROTATE_CORPUS_H
#define PT_TEST_ROTATE_CORPUS_H

#include <cstdint>
#include <string>
#include <vector>

struct CorpusRotation {
  int32_t srcW = 0, srcH = 0, dpW = 0, dpH = 0, spL = 0, spT = 0;
  int32_t kind = 1;  // ResampleKind
  double rCx = 0, rCy = 0, Angle = 0;
  uint8_t background[3] = {0, 0, 0};
  uint64_t sineBits = 0, cosineBits = 0;  // AngleSinCos(Angle) of the writing build
  std::vector<uint8_t> source;            // srcH rows of DibStride24(srcW) bytes
  std::vector<uint8_t> dest;              // dpH rows of DibStride24(dpW) bytes
};

// The same corpus every time: random sources, sizes, centres, placements
// and angles, bilinear first, then nearest, then bicubic, with sine, cosine
// and destination from this build.
std::vector<CorpusRotation> CorpusMake();

// Rotates `r.source` with this build (RotatePixelsWith, r.kind) into `dest`
// (sized here).
void CorpusRotate(const CorpusRotation& r, std::vector<uint8_t>* dest);

bool CorpusWrite(const std::string& path, const std::vector<CorpusRotation>& corpus);
// False when the file is missing or malformed; `error` says which.
bool CorpusRead(const std::string& path, std::vector<CorpusRotation>* corpus, std::string* error);

uint64_t CorpusBits(double value);
double CorpusDouble(uint64_t bits);

#endif
