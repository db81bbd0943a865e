// Writes the bits of AngleSinCos, as this build computes them, for a fixed
// set of angles: the corpus that tests/explorer/angles.mjs holds the
// explorer's module against.  Run from the Win32 build under Wine, it is
// the DLL's own sine and cosine.  Each record is three little-endian 64-bit
// words, the angle's bits, the sine's and the cosine's, after a header of
// "PTAB", a version (1) and the number of records in each of the sets
// below, in this order: whole degrees from -360 to 360; multiples of 90
// degrees up to 90 x 10^6 each way (every 97th); tenths of a degree within
// 360; random angles within 360, 10^7 and 10^15 degrees.
//   angle_bits OUT.bin
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "rotate.h"

namespace {

void Put64(std::vector<uint8_t>* out, uint64_t value) {
  for (int i = 0; i < 8; ++i) out->push_back(uint8_t(value >> (8 * i)));
}

void Put32(std::vector<uint8_t>* out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out->push_back(uint8_t(value >> (8 * i)));
}

uint64_t Bits(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: angle_bits OUT.bin\n");
    return 2;
  }
  std::vector<std::vector<double>> sets(6);
  for (int degree = -360; degree <= 360; ++degree) sets[0].push_back(degree);
  for (long quarter = -1000000; quarter <= 1000000; quarter += 97)
    sets[1].push_back(90.0 * quarter);
  for (int tenth = -3600; tenth <= 3600; ++tenth) sets[2].push_back(tenth / 10.0);
  std::mt19937_64 random(20261224);
  const double spans[3] = {360.0, 1e7, 1e15};
  for (int k = 0; k < 3; ++k) {
    std::uniform_real_distribution<double> uniform(-spans[k], spans[k]);
    for (int i = 0; i < 10000; ++i) sets[3 + k].push_back(uniform(random));
  }
  std::vector<uint8_t> out = {'P', 'T', 'A', 'B'};
  Put32(&out, 1);
  for (const auto& set : sets) Put32(&out, uint32_t(set.size()));
  for (const auto& set : sets) {
    for (double angle : set) {
      double sine, cosine;
      AngleSinCos(angle, &sine, &cosine);
      Put64(&out, Bits(angle));
      Put64(&out, Bits(sine));
      Put64(&out, Bits(cosine));
    }
  }
  std::FILE* file = std::fopen(argv[1], "wb");
  if (!file || std::fwrite(out.data(), 1, out.size(), file) != out.size() ||
      std::fclose(file) != 0) {
    std::fprintf(stderr, "angle_bits: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
