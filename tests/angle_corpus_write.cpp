// Writes the Win32 build's AngleSinCos, the DLL's sine and cosine, for a set
// of angles, so that the explorer's WebAssembly module can be compared with
// it under Node (tests/explorer/sincos.mjs):
//   angle_corpus_write FILE
// The file: "PTSC", a 32-bit version (1) and count, then for each angle its
// double and the sine's and cosine's, little-endian.  The angles: whole and
// quarter degrees within ±10 turns, then 20,000 random ones in each of the
// ranges ±360, ±10^7, ±10^15 degrees and 10^15 to 10^308 degrees.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "rotate.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: angle_corpus_write FILE\n");
    return 2;
  }
  std::vector<double> angles;
  for (int quarter = -14400; quarter <= 14400; ++quarter) angles.push_back(quarter / 4.0);
  std::mt19937_64 random(1224);
  const double linear[][2] = {{-360.0, 360.0}, {-1e7, 1e7}, {-1e15, 1e15}};
  for (const auto& range : linear) {
    std::uniform_real_distribution<double> pick(range[0], range[1]);
    for (int i = 0; i < 20000; ++i) angles.push_back(pick(random));
  }
  std::uniform_real_distribution<double> power(15.0, 308.0);
  for (int i = 0; i < 20000; ++i) {
    angles.push_back(std::pow(10.0, power(random)) * ((random() & 1) ? -1.0 : 1.0));
  }

  std::string path = argv[1];
  if (!path.empty() && path[0] == '/') path = "Z:" + path;  // a Unix path, through Wine's Z:
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    std::fprintf(stderr, "angle_corpus_write: cannot write %s\n", argv[1]);
    return 1;
  }
  const uint32_t header[3] = {0x43535450, 1, uint32_t(angles.size())};  // "PTSC"
  bool written = std::fwrite(header, sizeof header, 1, file) == 1;
  for (double angle : angles) {
    double record[3] = {angle, 0.0, 0.0};
    AngleSinCos(angle, &record[1], &record[2]);
    written = written && std::fwrite(record, sizeof record, 1, file) == 1;
  }
  written = std::fclose(file) == 0 && written;
  if (!written) {
    std::fprintf(stderr, "angle_corpus_write: could not finish %s\n", argv[1]);
    return 1;
  }
  std::printf("%zu angles written\n", angles.size());
  return 0;
}
