// The real DLL under the substitute host: what REALPluginMain asks for and
// calls, and the records it hands over, word by word.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "host_core.h"
#include "method_list.h"

namespace {

// The plug-in's original methods, first and in this order, declared word
// for word as programs written for them call them.  Its own methods follow
// them (the rest of the tests' list).
const char* const kOriginalDeclarations[] = {
    "vor_FlipH as Picture",
    "vor_FlipV as Picture",
    "vor_Rotate90 as Picture",
    "vor_RotateRight as Picture",
    "vor_Rotate180 as Picture",
    "vor_Rotate270 as Picture",
    "vor_RotateLeft as Picture",
    "vor_Rotate( Angle as Double, rCx as Double, rCy as Double, spL as Integer, spT as Integer, "
    "dpW as Integer, dpH as Integer, Bgc as Color ) as Picture",
    "vor_QTRotate( Angle as Double, rCx as Double, rCy as Double, spL as Integer, spT as Integer, "
    "dpW as Integer, dpH as Integer, Bgc as Color ) as Picture",
};
// Adjacent string literals join into one entry, so the two declarations split over two lines count
// once each and the total is 9.
constexpr size_t kOriginalCount = std::size(kOriginalDeclarations);

// Loading is left to each test instead of SetUp, so that a test can first withhold names from the
// plug-in. The records stay readable only while plugin_ is loaded, since they point into the DLL's
// image.
class Registration : public ::testing::Test {
 protected:
  void SetUp() override { HostReset(); }
  // gtest runs this after a failed ASSERT too, so a test that stops early still unloads the DLL.
  void TearDown() override {
    HostPluginUnload(&plugin_);
    HostReset();
  }
  void Load() {
    std::string error;
    ASSERT_TRUE(HostPluginLoad(PT_PLUGIN_DLL, &plugin_, &error)) << error;
  }
  // Takes the image's extent from the PE headers at the module's base: e_lfanew leads to the NT
  // headers, whose SizeOfImage gives the end, itself excluded. The DLL must be loaded, as the
  // headers are read from memory.
  bool InsideDll(const void* address) {
    const BYTE* base = reinterpret_cast<const BYTE*>(plugin_.module);
    const IMAGE_NT_HEADERS* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(
        base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
    const BYTE* at = static_cast<const BYTE*>(address);
    return at >= base && at < base + nt->OptionalHeader.SizeOfImage;
  }
  HostPlugin plugin_;
};

TEST_F(Registration, AsksForThreeNamesAndCallsThemInOrder) {
  Load();
  const std::vector<std::string> kOrder = {"RegisterPluginVersion", "PluginRegisterClassExtension",
                                           "PluginRegisterMethod"};
  // Names looked up and calls made are logged separately; with nothing withheld the two lists
  // agree.
  EXPECT_EQ(HostAskedNames(), kOrder);
  EXPECT_EQ(HostCallLog(), kOrder);
  EXPECT_EQ(HostRegistered().pluginVersions, std::vector<int32_t>{5});
}

TEST_F(Registration, ClassRecordWordByWord) {
  Load();
  ASSERT_EQ(HostRegistered().classExtensions.size(), 1u);
  // The record is read as 32-bit words that also hold pointers, so this needs a 32-bit build.
  // Indexes count from 0 but messages from 1: words[9] is "word 10".
  const uint32_t* words = static_cast<const uint32_t*>(HostRegistered().classExtensions[0]);
  EXPECT_EQ(words[0], 5u);
  EXPECT_STREQ(reinterpret_cast<const char*>(words[1]), "Picture");
  for (int w = 2; w <= 8; ++w) EXPECT_EQ(words[w], 0u) << "word " << w + 1;
  EXPECT_EQ(words[10], kPictureMethodCount) << "word 11: the method count";
  // The record's tail, as far as this plug-in defines it, is zero.
  for (int w = 11; w < 32; ++w) EXPECT_EQ(words[w], 0u) << "word " << w + 1;

  const uint32_t* methods = reinterpret_cast<const uint32_t*>(words[9]);
  ASSERT_TRUE(InsideDll(methods)) << "word 10 points at the library's own records";
  // Keeps the next loop within both tables, and requires at least one method beyond the original
  // ones.
  ASSERT_GT(kPictureMethodCount, kOriginalCount);
  // Each record is three words: function, zero, declaration. Record i starts at 3 * i, so for i =
  // 1 the declaration is methods[5].
  for (size_t i = 0; i < kOriginalCount; ++i) {
    EXPECT_STREQ(reinterpret_cast<const char*>(methods[3 * i + 2]), kOriginalDeclarations[i])
        << "original record " << i + 1;
    EXPECT_STREQ(kPictureMethods[i].declaration, kOriginalDeclarations[i]) << "the tests' list";
  }
  for (size_t i = 0; i < kPictureMethodCount; ++i) {
    const MethodRow& c = kPictureMethods[i];
    const uint32_t* record = methods + 3 * i;
    EXPECT_TRUE(InsideDll(reinterpret_cast<const void*>(record[0]))) << c.method;
    EXPECT_EQ(record[1], 0u) << "second word of record " << i + 1;
    EXPECT_STREQ(reinterpret_cast<const char*>(record[2]), c.declaration);
  }
  // Two records share a function exactly when the list says so.
  auto owner = [](const MethodRow& c) {
    // Follows one link only, so sharesFunctionOf must name a row that has none itself; in a chain,
    // equal functions would get different owners.
    return std::string(c.sharesFunctionOf ? c.sharesFunctionOf : c.method);
  };
  for (size_t a = 0; a < kPictureMethodCount; ++a) {
    for (size_t b = a + 1; b < kPictureMethodCount; ++b) {
      const MethodRow& first = kPictureMethods[a];
      const MethodRow& second = kPictureMethods[b];
      // Comparing the two truths catches both an unlisted sharing and a listed one that is
      // missing.
      EXPECT_EQ(methods[3 * a] == methods[3 * b], owner(first) == owner(second))
          << first.method << " and " << second.method;
    }
  }
}

TEST_F(Registration, ErrorMethodRecord) {
  Load();
  ASSERT_EQ(HostRegistered().methods.size(), 1u);
  const uint32_t* record = static_cast<const uint32_t*>(HostRegistered().methods[0]);
  EXPECT_TRUE(InsideDll(reinterpret_cast<const void*>(record[0])));
  EXPECT_EQ(record[1], 0u);
  EXPECT_STREQ(reinterpret_cast<const char*>(record[2]), kErrorMethodDeclaration);
}

TEST_F(Registration, CallsTheHostDoesNotOfferAreSkipped) {
  const struct {
    const char* withheld;
    std::vector<std::string> calls;
  } kCases[] = {
      {"RegisterPluginVersion", {"PluginRegisterClassExtension", "PluginRegisterMethod"}},
      {"PluginRegisterClassExtension", {"RegisterPluginVersion", "PluginRegisterMethod"}},
      {"PluginRegisterMethod", {"RegisterPluginVersion", "PluginRegisterClassExtension"}},
  };
  for (const auto& c : kCases) {
    HostReset();
    // Must come before Load, because the plug-in asks for its names while loading.
    HostWithhold(c.withheld, true);
    Load();
    EXPECT_EQ(HostCallLog(), c.calls) << c.withheld << " withheld";
    EXPECT_EQ(HostAskedNames().size(), 3u) << "each name is still asked once";
    // Load reuses plugin_ in the next round, so this round's DLL goes first. After the last round
    // TearDown unloads the same plugin_ once more.
    HostPluginUnload(&plugin_);
  }
}

}  // namespace
