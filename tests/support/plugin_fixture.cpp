/*
 * Runs plug-in methods through the substitute host and supplies the pixel core's results to hold
 * them against. Arguments travel as a flat list of 32-bit words that Call passes to HostCallWords.
 * MethodWords and MethodExpected switch on the same kind and read the same TurnArguments, so both
 * sides get the same turn.
 */
#include "plugin_fixture.h"

#include <cstring>

#include "memcheck.h"
#include "pixel_core.h"

void PluginTest::SetUp() {
  HostReset();
  std::string error;
  // A failed load returns from SetUp here, before plugin_.module is used; GoogleTest still runs
  // TearDown.
  ASSERT_TRUE(HostPluginLoad(PT_PLUGIN_DLL, &plugin_, &error)) << error;
  // Blocks the DLL allocates and the host frees are counted on both sides.
  MemCheckInstall(plugin_.module);
}

void PluginTest::TearDown() {
  HostPluginUnload(&plugin_);
  HostReset();
}

uint32_t PluginTest::Call(const char* name, HostPicture self, const std::vector<uint32_t>& words) {
  HostMethod method;
  if (!HostFindMethod(name, &method)) {
    // This failure is not fatal: the test goes on with 0, which CallPicture turns into a null
    // picture.
    ADD_FAILURE() << name << " is not registered";
    return 0;
  }
  return HostCallWords(method, self, words);
}

HostPicture PluginTest::CallPicture(const char* name, HostPicture self,
                                    const std::vector<uint32_t>& words) {
  return reinterpret_cast<HostPicture>(static_cast<uintptr_t>(Call(name, self, words)));
}

int32_t PluginTest::Error() {
  // The cast restores the sign: the word 0xFFFFFF94 reads as -108.
  return static_cast<int32_t>(Call("vor_GetImageTransError", nullptr));
}

namespace {

void PushDouble(double value, std::vector<uint32_t>* words) {
  uint32_t halves[2];
  // Copies the bits unconverted; on little-endian x86 the low half comes first, so 1.0 gives
  // 0x00000000, then 0x3FF00000.
  std::memcpy(halves, &value, sizeof value);
  words->push_back(halves[0]);
  words->push_back(halves[1]);
}

}  // namespace

std::vector<uint32_t> RotateWords(double angle, double rCx, double rCy, int32_t spL, int32_t spT,
                                  int32_t dpW, int32_t dpH, uint32_t bgc) {
  std::vector<uint32_t> words;
  // The order is the method's parameter order: six words here, four integers, then bgc, eleven in
  // all.
  for (double value : {angle, rCx, rCy}) PushDouble(value, &words);
  for (int32_t value : {spL, spT, dpW, dpH}) words.push_back(static_cast<uint32_t>(value));
  words.push_back(bgc);
  return words;
}

std::vector<uint32_t> RotateFitWords(double angle, uint32_t bgc) {
  std::vector<uint32_t> words;
  PushDouble(angle, &words);
  words.push_back(bgc);
  return words;
}

std::vector<uint32_t> MethodWords(const MethodCase& c, const TurnArguments& turn) {
  switch (c.kind) {
    case MethodKind::kLossless: return {};
    case MethodKind::kRotate:
      return RotateWords(turn.angle, turn.rCx, turn.rCy, turn.spL, turn.spT, turn.dpW, turn.dpH,
                         turn.bgc);
    case MethodKind::kRotateFit: return RotateFitWords(turn.angle, turn.bgc);
  }
  return {};
}

Picture24 MethodExpected(const MethodCase& c, const Picture24& picture, const TurnArguments& turn) {
  switch (c.kind) {
    // Only the lossless kind uses c.mode; the rotations ignore it.
    case MethodKind::kLossless: return PixelCoreOrtho(picture, c.mode);
    case MethodKind::kRotate:
      return PixelCoreRotate(picture, turn.angle, turn.rCx, turn.rCy, turn.spL, turn.spT, turn.dpW,
                             turn.dpH, turn.bgc);
    case MethodKind::kRotateFit: return PixelCoreRotateFit(picture, turn.angle, turn.bgc);
  }
  return {};
}

int32_t MethodNilError(const MethodCase& c) { return c.kind == MethodKind::kLossless ? -108 : -50; }
