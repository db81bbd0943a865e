/*
 * Builds a reproducible set of random image rotations and moves it to and from one binary file.
 * Making a case draws its geometry, background and source pixels, records the bits of the angle's
 * sine and cosine, and runs the rotation to obtain the expected rows. The writer packs the cases
 * into memory and saves them at once; the reader loads the whole file and checks the header, sizes
 * and kind before using them. Reader and writer share a fixed field order with no tags, so both
 * must change together.
 */
#include "rotate_corpus.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>

#include "dibutil.h"
#include "resample.h"
#include "rotate.h"

namespace {

constexpr char kMagic[4] = {'P', 'T', 'R', 'C'};
// CorpusRead refuses any other number, so a change of layout needs a new one here.
constexpr uint32_t kVersion = 2;
constexpr int32_t kLargestSide = 4096;  // a sanity bound for reading

// Bytes of a whole picture, row padding included: 1003 x 700 has rows of 3009 + 3 bytes, so 3012 *
// 700 = 2,108,400.
size_t RowsSize(int32_t width, int32_t height) {
  return size_t(DibStride24(width)) * size_t(height);
}

// Angles of several kinds: arbitrary doubles (whose sine and cosine the two
// C libraries may round differently), whole and half degrees, the quarter
// turns, and large ones.
double MakeAngle(std::mt19937& random) {
  static const double kNamed[] = {0, 90, -90, 180, -180, 270, 360, 30, 45, -45, 200, 1234.5};
  switch (random() % 10) {
    case 0: return kNamed[random() % (sizeof kNamed / sizeof kNamed[0])];
    // The cast comes before the subtraction so that the result can be negative: 0 to 1440 becomes
    // -720 to 720.
    case 1: return double(int32_t(random() % 1441) - 720);
    case 2: return double(int32_t(random() % 2881) - 1440) / 2.0;
    case 3: return std::uniform_real_distribution<double>(-1e6, 1e6)(random);
    default: return std::uniform_real_distribution<double>(-720.0, 720.0)(random);
  }
}

// Half the draws are quarter pixels from -1 to size + 1: for size 10 the remainder is 0 to 48,
// less 4 is -4 to 44, and a quarter of that is -1 to 11.
double MakeCentre(std::mt19937& random, int32_t size) {
  if (random() % 2) return double(int32_t(random() % uint32_t(4 * size + 9)) - 4) / 4.0;
  return std::uniform_real_distribution<double>(-3.0, size + 3.0)(random);
}

void Put(std::vector<uint8_t>* out, const void* bytes, size_t size) {
  const uint8_t* from = static_cast<const uint8_t*>(bytes);
  out->insert(out->end(), from, from + size);
}

// A cursor over `bytes`, which must outlive it. A failed Get leaves both `at` and the target
// untouched.
struct Reader {
  const std::vector<uint8_t>& bytes;
  size_t at = 0;
  bool Get(void* to, size_t size) {
    // An empty vector's data() may be null, which memcpy must not be given even for no bytes.
    if (size == 0) return true;
    // `at` never passes the end, so this difference cannot wrap, whereas `at + size` could.
    if (size > bytes.size() - at) return false;
    std::memcpy(to, bytes.data() + at, size);
    at += size;
    return true;
  }
};

// One random case of `kind`, rotated by this build.
CorpusRotation CorpusMakeOne(std::mt19937& random, int32_t kind) {
  // The order of the draws is part of the corpus: one more or one fewer changes the rest of this
  // case and the cases after it.
  CorpusRotation r;
  r.kind = kind;
  r.srcW = int32_t(1 + random() % 24);
  r.srcH = int32_t(1 + random() % 24);
  r.dpW = int32_t(1 + random() % 28);
  r.dpH = int32_t(1 + random() % 28);
  r.spL = int32_t(random() % 13) - 6;
  r.spT = int32_t(random() % 13) - 6;
  r.rCx = MakeCentre(random, r.dpW);
  r.rCy = MakeCentre(random, r.dpH);
  r.Angle = MakeAngle(random);
  for (uint8_t& byte : r.background) byte = uint8_t(random());
  r.source.resize(RowsSize(r.srcW, r.srcH));
  for (uint8_t& byte : r.source) byte = uint8_t(random());
  double sine, cosine;
  AngleSinCos(r.Angle, &sine, &cosine);
  r.sineBits = CorpusBits(sine);
  r.cosineBits = CorpusBits(cosine);
  CorpusRotate(r, &r.dest);
  return r;
}

}  // namespace

// Comparing bits is stricter than comparing doubles: 0.0 and -0.0 count as different, and a NaN
// matches itself.
uint64_t CorpusBits(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

double CorpusDouble(uint64_t bits) {
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

void CorpusRotate(const CorpusRotation& r, std::vector<uint8_t>* dest) {
  // The source in a buffer of exactly its size, so that AddressSanitizer
  // would see a read past it.
  std::unique_ptr<uint8_t[]> source(new uint8_t[r.source.size()]);
  if (!r.source.empty()) std::memcpy(source.get(), r.source.data(), r.source.size());
  // Clears what an earlier case left in a reused vector, so a byte the rotation does not write is
  // 0.
  dest->assign(RowsSize(r.dpW, r.dpH), 0);
  RotatePixelsWith(source.get(), dest->data(), r.spL, r.spT, r.srcW, r.srcH, r.dpW, r.dpH, r.rCx,
                   r.rCy, r.Angle, r.background, r.kind);
}

std::vector<CorpusRotation> CorpusMake() {
  struct KindCount {
    int32_t kind;
    int count;
  };
  static const KindCount kKinds[] = {
      {kResampleBilinear, 2500}, {kResampleNearest, 1500}, {kResampleBicubic, 1500}};
  // One engine runs through all three kinds, so changing the bilinear count also changes the
  // nearest and bicubic cases.
  std::mt19937 random(314159);
  std::vector<CorpusRotation> corpus;
  for (const KindCount& k : kKinds) {
    for (int i = 0; i < k.count; ++i) corpus.push_back(CorpusMakeOne(random, k.kind));
  }
  return corpus;
}

bool CorpusWrite(const std::string& path, const std::vector<CorpusRotation>& corpus) {
  std::vector<uint8_t> out;
  Put(&out, kMagic, sizeof kMagic);
  Put(&out, &kVersion, sizeof kVersion);
  uint32_t count = uint32_t(corpus.size());
  Put(&out, &count, sizeof count);
  for (const CorpusRotation& r : corpus) {
    // Each case takes 28 + 40 + 3 = 71 bytes before its rows. CorpusRead picks these values out by
    // index.
    const int32_t sizes[7] = {r.srcW, r.srcH, r.dpW, r.dpH, r.spL, r.spT, r.kind};
    const uint64_t doubles[5] = {CorpusBits(r.rCx), CorpusBits(r.rCy), CorpusBits(r.Angle),
                                 r.sineBits, r.cosineBits};
    Put(&out, sizes, sizeof sizes);
    Put(&out, doubles, sizeof doubles);
    Put(&out, r.background, sizeof r.background);
    Put(&out, r.source.data(), r.source.size());
    Put(&out, r.dest.data(), r.dest.size());
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
  // Closing comes first so that the file is closed even after a short write; it also flushes, so
  // it can fail by itself.
  return std::fclose(file) == 0 && written;
}

bool CorpusRead(const std::string& path, std::vector<CorpusRotation>* corpus, std::string* error) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    *error = "cannot open " + path;
    return false;
  }
  std::vector<uint8_t> bytes;
  uint8_t chunk[65536];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
    bytes.insert(bytes.end(), chunk, chunk + got);
  std::fclose(file);

  Reader in{bytes};
  char magic[4];
  uint32_t version, count;
  if (!in.Get(magic, 4) || std::memcmp(magic, kMagic, 4) != 0 || !in.Get(&version, 4) ||
      version != kVersion || !in.Get(&count, 4)) {
    *error = path + " is not a rotation corpus of this version";
    return false;
  }
  // The caller's vector is emptied only once the header has passed. A failure further on leaves
  // the cases read so far in it.
  corpus->clear();
  for (uint32_t i = 0; i < count; ++i) {
    CorpusRotation r;
    int32_t sizes[7];
    uint64_t doubles[5];
    if (!in.Get(sizes, sizeof sizes) || !in.Get(doubles, sizeof doubles) ||
        !in.Get(r.background, sizeof r.background)) {
      *error = path + " ends inside case " + std::to_string(i);
      return false;
    }
    // Only the four sides are bounded, before they size any buffer: a negative one would turn into
    // a huge size_t. The placements that follow may be negative.
    for (int k = 0; k < 4; ++k) {
      if (sizes[k] < 0 || sizes[k] > kLargestSide) {
        *error = path + ": case " + std::to_string(i) + " has an impossible size";
        return false;
      }
    }
    r.srcW = sizes[0];
    r.srcH = sizes[1];
    r.dpW = sizes[2];
    r.dpH = sizes[3];
    r.spL = sizes[4];
    r.spT = sizes[5];
    r.kind = sizes[6];
    if (!ResampleKindValid(r.kind)) {
      *error = path + ": case " + std::to_string(i) + " has no resampling kind";
      return false;
    }
    r.rCx = CorpusDouble(doubles[0]);
    r.rCy = CorpusDouble(doubles[1]);
    r.Angle = CorpusDouble(doubles[2]);
    r.sineBits = doubles[3];
    r.cosineBits = doubles[4];
    r.source.resize(RowsSize(r.srcW, r.srcH));
    r.dest.resize(RowsSize(r.dpW, r.dpH));
    if (!in.Get(r.source.data(), r.source.size()) || !in.Get(r.dest.data(), r.dest.size())) {
      *error = path + " ends inside the rows of case " + std::to_string(i);
      return false;
    }
    corpus->push_back(std::move(r));
  }
  // Catches a count lower than the number of cases stored; one that is too high runs out of bytes
  // in the loop.
  if (in.at != bytes.size()) {
    *error = path + " has bytes after its last case";
    return false;
  }
  return true;
}
