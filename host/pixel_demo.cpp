// Mirrors and turns a small built-in picture with the plug-in's pixel core
// and prints each result, one letter a pixel, top row first.
#include <cstdio>
#include <cstring>

#include "orthogonal.h"
#include "trans_error.h"

namespace {

// Runs one 5 x 3 letter picture through five transforms, each starting from the same source block
// rather than from the previous result. PictureDib builds that block, PrintDib shows it and each
// result, and main frees them and turns any failure into exit code 1.
const char* const kPicture[] = {"ABCDE", "FGHIJ", "KLMNO"};
constexpr int32_t kWidth = 5;
constexpr int32_t kHeight = 3;

// Each letter is stored as a pixel whose blue byte is the letter itself.
DibHandle PictureDib() {
  DibHandle dib = DibCreate(kWidth, kHeight, 24);
  if (!dib) return nullptr;
  uint8_t* rows = DibLockPixels24(dib, kWidth, kHeight);
  for (int32_t y = 0; y < kHeight; ++y) {
    // Rows are stored bottom-up, so the top line of letters goes last: y = 0 lands in stored row
    // 2, y = 2 in row 0.
    uint8_t* row = rows + size_t(kHeight - 1 - y) * DibStride24(kWidth);
    for (int32_t x = 0; x < kWidth; ++x) {
      row[3 * x] = uint8_t(kPicture[y][x]);
      row[3 * x + 1] = 0;
      row[3 * x + 2] = 0;
    }
  }
  GlobalUnlock(dib);
  return dib;
}

void PrintDib(const char* title, DibHandle dib, int32_t width, int32_t height) {
  std::printf("%s (%d x %d):\n", title, width, height);
  const uint8_t* rows = DibLockPixels24(dib, width, height);
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = rows + size_t(height - 1 - y) * DibStride24(width);
    std::printf("   ");
    for (int32_t x = 0; x < width; ++x) std::printf(" %c", row[3 * x]);
    std::printf("\n");
  }
  GlobalUnlock(dib);
}

}  // namespace

int main() {
  DibHandle source = PictureDib();
  if (!source) return 1;
  PrintDib("original", source, kWidth, kHeight);
  const struct {
    const char* name;
    TransformMode mode;
  } kModes[] = {{"mirrored left to right", kFlipHorizontal},
                {"mirrored top to bottom", kFlipVertical},
                {"quarter turn clockwise", kRotate90},
                {"half turn", kRotate180},
                {"quarter turn counter-clockwise", kRotate270}};
  int failures = 0;
  for (auto m : kModes) {
    // A quarter turn exchanges the sides, 5 x 3 becoming 3 x 5, and PrintDib needs the new sides
    // to find the rows.
    bool swap = m.mode == kRotate90 || m.mode == kRotate270;
    // Relies on the enum's order: both flips must compare no greater than kFlipVertical, and the
    // turns greater.
    DibHandle dest = m.mode <= kFlipVertical ? FlipDib(source, kWidth, kHeight, m.mode)
                                             : QuarterTurnDib(source, kWidth, kHeight, m.mode);
    if (!dest) {
      std::printf("%s: failed, error %d\n", m.name, gImageTransError);
      // Counted rather than returned at once, so the remaining modes still run.
      ++failures;
      continue;
    }
    PrintDib(m.name, dest, swap ? kHeight : kWidth, swap ? kWidth : kHeight);
    GlobalFree(dest);
  }
  GlobalFree(source);
  return failures ? 1 : 0;
}
