// The host calls by name: each asks the resolver while its cache is empty,
// keeps an address once it has one, skips a call the host does not offer
// (a result then being nil), and passes its arguments through unchanged.
#include "host_calls.h"

#include <gtest/gtest.h>

#include <cstring>

#include "host_core.h"
#include "memcheck.h"
#include "picture_bridge.h"

namespace {

// What the calls of the table are given.
struct CallArguments {
  // The fixture refills this structure before each test: the picture and context are real ones,
  // the rectangle spans the picture's 3 x 2 pixels, and the rest is zero.
  HostPicture picture = nullptr;
  PictureDescription description = {};
  HostRect rect = {};
  HDC dc = nullptr;
  // Stands in for a registration record. The tests compare its address, so the words stay zero.
  long recordWords[12] = {};
};
// Shared by all the Invoke functions, because they take no parameters and need somewhere to find
// their arguments.
CallArguments gArgs;

// Each row makes one call of one wrapper and says whether the host saw it.
struct CallCase {
  const char* name;
  // The wrappers differ in signature. Hiding each behind a function without parameters lets one
  // table, and one set of tests, cover them all.
  void (*invoke)();
};

void InvokeRegisterClassExtension() { PluginRegisterClassExtension(gArgs.recordWords); }
void InvokeRegisterMethod() { PluginRegisterMethod(gArgs.recordWords); }
void InvokeLock() { lockPictureDescription(gArgs.picture, &gArgs.description); }
void InvokeUnlock() { unlockPictureDescription(gArgs.picture); }
void InvokeDraw() { drawPicturePrimitive(gArgs.dc, gArgs.picture, &gArgs.rect, 0); }
// A fresh block each time; when the host did not take it, it is freed here.
void InvokeBuild() {
  DibHandle dib = DibCreate(2, 1, 24);
  // The counter, not the result, tells whether the host was reached: a host that refuses to build
  // also returns nil but has already taken the block, and freeing it again here would be a double
  // free.
  long before = HostCalls().builds;
  HostPicture made = REALBuildPictureFromDIB(dib, 1);
  if (HostCalls().builds == before) {
    EXPECT_EQ(made, nullptr) << "a skipped call with a result gives nil";
    GlobalFree(dib);
  }
}

const CallCase kCalls[] = {
    {"PluginRegisterClassExtension", InvokeRegisterClassExtension},
    {"PluginRegisterMethod", InvokeRegisterMethod},
    {"lockPictureDescription", InvokeLock},
    {"unlockPictureDescription", InvokeUnlock},
    {"drawPicturePrimitive", InvokeDraw},
    {"REALBuildPictureFromDIB", InvokeBuild},
};

// googletest finds this by argument-dependent lookup and prints the call's name in place of the
// raw bytes of the row.
void PrintTo(const CallCase& c, std::ostream* out) { *out << c.name; }

long HostSaw(const char* name) {
  long seen = 0;
  // The comparison is by content and adds 1 for a match and 0 otherwise.
  for (const std::string& call : HostCallLog()) seen += call == name;
  return seen;
}

class HostCallFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    HostReset();
    // Storing a resolver also empties the address cache, so each test starts with nothing cached
    // whatever ran before it.
    HostCallsSetResolver(&HostResolve);
    PixelImage image;
    image.width = 3;
    image.height = 2;
    // One value for each of the 3 * 2 = 6 pixels.
    image.pixels.assign(6, 0x123456);
    gArgs = CallArguments();
    gArgs.picture = HostPictureNew(image);
    gArgs.dc = CreateCompatibleDC(nullptr);
    HostSetRect(&gArgs.rect, 0, 0, 3, 2);
  }
  void TearDown() override {
    DeleteDC(gArgs.dc);
    // This drops the cached addresses too, so no later test can call through an address found in
    // this one.
    HostCallsSetResolver(nullptr);
    HostReset();
  }
};

// The parameter comes in through a separate interface, so that HostCallFixture itself stays usable
// by the plain TEST_F cases below.
class HostCallCache : public HostCallFixture, public ::testing::WithParamInterface<CallCase> {};

TEST_P(HostCallCache, AsksOnceWhenTheHostAnswersWithAnAddress) {
  const CallCase& c = GetParam();
  for (int i = 0; i < 3; ++i) c.invoke();
  EXPECT_EQ(HostAskedCount(c.name), 1) << c.name << ": a found address is kept";
  EXPECT_EQ(HostSaw(c.name), 3) << c.name << ": every call reaches the host";
  EXPECT_EQ(HostAskedNames().size(), 1u) << "no other name is asked";
}

TEST_P(HostCallCache, AsksAgainAfterAZeroAnswerAndSkipsTheCall) {
  const CallCase& c = GetParam();
  // A withheld name still has its questions counted, but is answered with null.
  HostWithhold(c.name, true);
  c.invoke();
  c.invoke();
  EXPECT_EQ(HostAskedCount(c.name), 2) << c.name << ": a 0 answer is not remembered";
  EXPECT_EQ(HostSaw(c.name), 0) << c.name << ": a call not offered is skipped";

  // Two questions were asked while the name was withheld. The next call asks a third time and
  // keeps the address, and the last call uses it, hence 3 questions but 2 calls seen.
  HostWithhold(c.name, false);
  c.invoke();
  c.invoke();
  EXPECT_EQ(HostAskedCount(c.name), 3) << c.name << ": asked once more, then kept";
  EXPECT_EQ(HostSaw(c.name), 2);
}

TEST_P(HostCallCache, WithoutAResolverEveryCallIsSkipped) {
  const CallCase& c = GetParam();
  HostCallsSetResolver(nullptr);
  c.invoke();
  EXPECT_TRUE(HostAskedNames().empty());
  EXPECT_TRUE(HostCallLog().empty());
}

TEST_P(HostCallCache, StoringAResolverForgetsTheCachedAddresses) {
  const CallCase& c = GetParam();
  c.invoke();
  // It is the same resolver as before, yet storing it must still clear the cache, so the second
  // call asks again and the count is 2.
  HostCallsSetResolver(&HostResolve);
  c.invoke();
  EXPECT_EQ(HostAskedCount(c.name), 2) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Calls, HostCallCache, ::testing::ValuesIn(kCalls));

// The arguments arrive as given: the same pointers, picture and context, the
// literal 0 flags of drawing and the build flag as a whole word.
TEST_F(HostCallFixture, PassesItsArgumentsUnchanged) {
  PluginRegisterClassExtension(&gArgs.recordWords[0]);
  // Word 3 rather than word 0, so the two registrations carry different addresses and a mix-up
  // would show.
  PluginRegisterMethod(&gArgs.recordWords[3]);
  ASSERT_EQ(HostRegistered().classExtensions.size(), 1u);
  EXPECT_EQ(HostRegistered().classExtensions[0], &gArgs.recordWords[0]);
  ASSERT_EQ(HostRegistered().methods.size(), 1u);
  EXPECT_EQ(HostRegistered().methods[0], &gArgs.recordWords[3]);

  // The filler ensures that the 3 and 2 read below were written by the lock and are not left over
  // from earlier contents.
  std::memset(&gArgs.description, 0xAA, sizeof gArgs.description);
  lockPictureDescription(gArgs.picture, &gArgs.description);
  EXPECT_EQ(gArgs.description.width, 3);
  EXPECT_EQ(gArgs.description.height, 2);
  unlockPictureDescription(gArgs.picture);
  EXPECT_EQ(HostLocks().locks, 1);
  EXPECT_EQ(HostLocks().open, 0);

  HostSetRect(&gArgs.rect, 1, 2, 3, 4);
  drawPicturePrimitive(gArgs.dc, gArgs.picture, &gArgs.rect, 0);
  const HostDrawCall& draw = HostCalls().lastDraw;
  EXPECT_EQ(draw.dc, gArgs.dc);
  EXPECT_EQ(draw.picture, gArgs.picture);
  EXPECT_EQ(draw.rect, &gArgs.rect);
  EXPECT_EQ(draw.flags, 0);

  // Read before the block is created, so that creating it (+1) and the host taking it (-1) must
  // cancel out.
  MemCheck before = MemCheckRead();
  DibHandle dib = DibCreate(2, 1, 24);
  HostPicture made = REALBuildPictureFromDIB(dib, 1);
  const HostBuildCall& build = HostCalls().lastBuild;
  EXPECT_EQ(build.dib, dib);
  EXPECT_EQ(build.flag, 1u) << "the one-byte flag, widened to a word";
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(build.result, made) << "the host's picture is returned as it is";
  EXPECT_EQ(MemCheckRead().liveBlocks, before.liveBlocks) << "the host took the block";
}

TEST_F(HostCallFixture, OnlyTheNamesOfTheCallsMadeAreAsked) {
  InvokeLock();
  InvokeUnlock();
  InvokeLock();
  InvokeUnlock();
  // Four calls but two questions: the second lock and unlock use the addresses kept from the
  // first.
  const std::vector<std::string> expected = {"lockPictureDescription", "unlockPictureDescription"};
  EXPECT_EQ(HostAskedNames(), expected);
}

}  // namespace
