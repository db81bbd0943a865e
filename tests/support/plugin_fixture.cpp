/*
 * Runs plug-in methods from a freshly loaded DLL in each test and judges what comes back. Typed
 * arguments are flattened into 32-bit words, a method is looked up by name and called with them,
 * and its result word is read as a number or a picture handle. The error value comes from a second
 * method call, so it has to be fetched before another method runs.
 */
#include "plugin_fixture.h"

#include <cstring>

#include "memcheck.h"
#include "pixel_core.h"

void PluginTest::SetUp() {
  HostReset();
  std::string error;
  // A failed load leaves SetUp here, so the test body is skipped, but TearDown still runs.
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
    ADD_FAILURE() << name << " is not registered";
    // CallPicture turns this 0 into a null handle, the same as a nil result; only the recorded
    // failure tells them apart.
    return 0;
  }
  return HostCallWords(method, self, words);
}

HostPicture PluginTest::CallPicture(const char* name, HostPicture self,
                                    const std::vector<uint32_t>& words) {
  return reinterpret_cast<HostPicture>(static_cast<uintptr_t>(Call(name, self, words)));
}

int32_t PluginTest::Error() {
  return static_cast<int32_t>(Call("vor_GetImageTransError", nullptr));
}

Outcome PluginTest::CallCase(const MethodRow& row, const ArgCase& c, HostPicture self) {
  HostPicture result = CallPicture(row.method, self, ArgWords(c.args));
  // The 0 given to Nil is a placeholder, replaced by the real error value on the next line.
  Outcome got = result ? Made(PictureOf(*HostPictureImage(result))) : Nil(0);
  got.error = Error();
  HostPictureFree(result);
  return got;
}

void ExpectOutcome(const Outcome& got, const Outcome& expected) {
  EXPECT_EQ(got.nil, expected.nil) << (expected.nil ? "nil expected" : "a picture expected");
  EXPECT_EQ(got.error, expected.error) << "the error value";
  // Without a picture on both sides there are no pixels to compare.
  if (got.nil || expected.nil) return;
  EXPECT_EQ(got.picture.width, expected.picture.width);
  EXPECT_EQ(got.picture.height, expected.picture.height);
  EXPECT_EQ(got.picture.pixels, expected.picture.pixels) << "pixels";
}

void ExpectFaultedOutcome(HostPicture result, long injected, int32_t error,
                          const Outcome& expected) {
  if (result) {
    EXPECT_FALSE(expected.nil) << "a picture where the case gives nil";
    EXPECT_EQ(error, 0);
    EXPECT_EQ(HostPictureImage(result)->pixels, expected.picture.pixels)
        << "a failure that did not stop the method must not change its result";
  } else if (!(expected.nil && error == expected.error)) {
    // An expected nil with its own error value, such as -50, passes without reaching here,
    // whatever `injected` is.
    EXPECT_GT(injected, 0) << "nil without a fault";
    EXPECT_EQ(error, -108);
  }
}

namespace {

void PushDouble(double value, std::vector<uint32_t>* words) {
  uint32_t halves[2];
  // The low half comes first on x86: 1.0 gives 0, then 0x3FF00000.
  std::memcpy(halves, &value, sizeof value);
  words->push_back(halves[0]);
  words->push_back(halves[1]);
}

}  // namespace

std::vector<uint32_t> RotateWords(double angle, double rCx, double rCy, int32_t spL, int32_t spT,
                                  int32_t dpW, int32_t dpH, uint32_t bgc) {
  std::vector<uint32_t> words;
  // Three doubles, four integers and the colour make 6 + 4 + 1 = 11 words.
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

std::vector<uint32_t> ArgWords(const std::vector<Arg>& args) {
  std::vector<uint32_t> words;
  for (const Arg& a : args) {
    if (a.type == ArgType::kDouble) {
      PushDouble(a.value, &words);
    } else if (a.type == ArgType::kInteger) {
      // Negative integers keep their bit pattern: -1 becomes 0xFFFFFFFF.
      words.push_back(static_cast<uint32_t>(WholeOf(a)));
    } else {
      words.push_back(ColourOf(a));
    }
  }
  return words;
}
