// Writes the rotation corpus of this build to the file named on the command
// line, for another build to compare against (rotate_corpus_test).
#include "rotate_corpus.h"

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS-FILE\n", argv[0]);
    return 2;
  }
  std::vector<CorpusRotation> corpus = CorpusMake();
  if (!CorpusWrite(argv[1], corpus)) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  std::printf("wrote %zu rotations to %s\n", corpus.size(), argv[1]);
  return 0;
}
