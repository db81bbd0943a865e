// pthost's own allocations that grow with a picture, each failing in turn
// through its seam, on every command that makes one: reading a file,
// building a result from the real plug-in's block, writing a file, the
// demo's pictures.  Whatever fails, the command ends with one line on
// stderr naming what could not be made and exit status 4: no abort, no
// block left behind, no file written.  A result of a size the host does
// not hold is Nil, 0 with one line too, and status 0.
#include <gtest/gtest.h>
#include <windows.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "host_command.h"
#include "host_core.h"
#include "host_memory.h"
#include "memcheck.h"

namespace {

// A 3 x 2 32-bit BMP file, top-down.
void WriteInput(const std::string& path) {
  const std::vector<uint8_t> file = {
      'B', 'M', 78,   0,    0,    0,    0, 0, 0,  0, 54, 0, 0, 0, 40,   0,    0,    0, 3, 0,
      0,   0,   0xFE, 0xFF, 0xFF, 0xFF, 1, 0, 32, 0, 0,  0, 0, 0, 24,   0,    0,    0, 0, 0,
      0,   0,   0,    0,    0,    0,    0, 0, 0,  0, 0,  0, 0, 0, 0x03, 0x02, 0x01, 0, 6, 5,
      4,   0,   9,    8,    7,    0,    3, 2, 1,  0, 6,  5, 4, 0, 9,    8,    7,    0};
  std::FILE* out = std::fopen(path.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  std::fwrite(file.data(), 1, file.size(), out);
  std::fclose(out);
}

// Arguments and lines name the files as {IN} (the 3 x 2 picture), {LARGE}
// (the 12 x 8 one), {OUT} and {DIR}, each the row's own, so that rows may
// run side by side.
struct FaultCommand {
  const char* what;
  std::vector<std::string> args;
  // The line on stderr when allocation n fails, for n = 1, 2, ... in turn,
  // and what is then printed on stdout; none for the demo, whose count
  // follows the plug-in's methods.
  std::vector<std::pair<std::string, std::string>> failures;
};

const char kReadLine[] =
    "pthost: {IN}: could not make a 3 x 2 picture to read it into: out of memory\n";
const char kWriteLine[] =
    "pthost: {OUT}: could not make 2 rows of 3 pixels to write it from: out of memory\n";

const FaultCommand kCommands[] = {
    {"copy", {"copy", "{IN}", "{OUT}"}, {{kReadLine, ""}, {kWriteLine, ""}}},
    {"run",
     {"run", PT_PLUGIN_DLL, "{IN}", "vor_Rotate", "30", "2", "1.5", "0", "0", "3", "2", "0xFFFFFF",
      "{OUT}"},
     {{kReadLine, ""},
      {"pthost: could not make a 3 x 2 result picture: out of memory\n",
       "vor_Rotate -> nil\nvor_GetImageTransError -> 0\n"},
      {kWriteLine, "vor_Rotate -> picture 3 x 2\nvor_GetImageTransError -> 0\n"}}},
    // The fit recipe's 7 x 6 for a 3 x 2 picture at 45 degrees.
    {"run, a result of another size",
     {"run", PT_PLUGIN_DLL, "{IN}", "vor_RotateFit", "45", "0xFFFFFF"},
     {{kReadLine, ""},
      {"pthost: could not make a 7 x 6 result picture: out of memory\n",
       "vor_RotateFit -> nil\nvor_GetImageTransError -> 0\n"}}},
    {"demo", {"demo", PT_PLUGIN_DLL, "{DIR}"}, {}},
    {"demo of a file", {"demo", PT_PLUGIN_DLL, "{DIR}", "{LARGE}"}, {}},
};

void PrintTo(const FaultCommand& c, std::ostream* out) { *out << c.what; }

bool Exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A 12 x 8 24-bit BMP file of one colour, bottom-up: large enough for
// every method the demo calls (vor_Straighten keeps 6 x 4 of it).
void WriteLargeInput(const std::string& path) {
  const int32_t width = 12, height = 8, rowBytes = 36;  // 3 x 12, a multiple of 4
  const uint32_t size = 54 + rowBytes * height;
  std::vector<uint8_t> file(size, 0x40);
  const uint8_t header[54] = {'B',
                              'M',
                              uint8_t(size),
                              uint8_t(size >> 8),
                              0,
                              0,
                              0,
                              0,
                              0,
                              0,
                              54,
                              0,
                              0,
                              0,
                              40,
                              0,
                              0,
                              0,
                              uint8_t(width),
                              0,
                              0,
                              0,
                              uint8_t(height),
                              0,
                              0,
                              0,
                              1,
                              0,
                              24,
                              0};
  std::memcpy(file.data(), header, sizeof header);
  std::FILE* out = std::fopen(path.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  std::fwrite(file.data(), 1, file.size(), out);
  std::fclose(out);
}

std::string RowName(const FaultCommand& c) {
  std::string name = c.what;
  for (char& ch : name) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
}

class HostFaults : public ::testing::TestWithParam<FaultCommand> {
 protected:
  void SetUp() override {
    // Loaded here first, so that the commands' loads find it and its
    // blocks are counted.
    plugin_ = LoadLibraryA(PT_PLUGIN_DLL);
    ASSERT_NE(plugin_, nullptr);
    MemCheckInstall(plugin_);
    const std::string base = ::testing::TempDir() + "pthost_faults_" + RowName(GetParam());
    in_ = base + "_in.bmp";
    large_ = base + "_large.bmp";
    out_ = base + "_out.png";
    dir_ = base + "_demo";
    WriteInput(in_);
    WriteLargeInput(large_);
  }
  void TearDown() override {
    HostMemoryFailAt(0);
    std::remove(in_.c_str());
    std::remove(large_.c_str());
    std::remove(out_.c_str());
    FreeLibrary(plugin_);
  }
  std::string Fill(std::string text) const {
    const std::pair<const char*, const std::string*> kNames[] = {
        {"{IN}", &in_}, {"{LARGE}", &large_}, {"{OUT}", &out_}, {"{DIR}", &dir_}};
    for (const auto& name : kNames) {
      for (size_t at; (at = text.find(name.first)) != std::string::npos;) {
        text.replace(at, std::strlen(name.first), *name.second);
      }
    }
    return text;
  }
  std::vector<std::string> Args() const {
    std::vector<std::string> args;
    for (const std::string& arg : GetParam().args) args.push_back(Fill(arg));
    return args;
  }
  HMODULE plugin_ = nullptr;
  std::string in_, large_, out_, dir_;
};

TEST_P(HostFaults, EachAllocationFailingEndsInOneLineAndStatus4) {
  const FaultCommand& c = GetParam();
  const std::vector<std::string> args = Args();
  HostMemoryFailAt(0);
  CommandResult clean = RunCommand(args);
  ASSERT_EQ(clean.code, 0) << clean.err;
  const long allocations = HostMemoryAllocations();
  ASSERT_GT(allocations, 0);
  if (!c.failures.empty()) {
    EXPECT_EQ(allocations, long(c.failures.size())) << "one row for each allocation";
  }
  for (long n = 1; n <= allocations; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n));
    std::remove(out_.c_str());
    MemCheck before = MemCheckRead();
    HostMemoryFailAt(n);
    CommandResult result = RunCommand(args);
    EXPECT_EQ(result.code, 4) << result.err;
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "one line: " << result.err;
    EXPECT_EQ(result.err.rfind("pthost: ", 0), 0u) << result.err;
    EXPECT_NE(result.err.find("could not make "), std::string::npos) << result.err;
    EXPECT_NE(result.err.find(": out of memory\n"), std::string::npos) << result.err;
    if (size_t(n) <= c.failures.size()) {
      EXPECT_EQ(result.err, Fill(c.failures[size_t(n) - 1].first));
      EXPECT_EQ(result.out, c.failures[size_t(n) - 1].second);
    }
    EXPECT_FALSE(Exists(out_)) << "no file left begun";
    EXPECT_EQ(MemCheckRead().liveBlocks, before.liveBlocks) << "every block freed";
    EXPECT_EQ(HostPictureCount(), 0u);
  }
  HostMemoryFailAt(allocations + 1);
  CommandResult beyond = RunCommand(args);
  EXPECT_EQ(beyond.code, 0) << "no allocation left to fail: " << beyond.err;
}

class HostFaultsLimit : public ::testing::Test {
 protected:
  void SetUp() override {
    in_ = ::testing::TempDir() + "pthost_faults_limit_in.bmp";
    WriteInput(in_);
  }
  void TearDown() override { std::remove(in_.c_str()); }
  std::string in_;
};

INSTANTIATE_TEST_SUITE_P(Commands, HostFaults, ::testing::ValuesIn(kCommands),
                         [](const ::testing::TestParamInfo<FaultCommand>& info) {
                           return RowName(info.param);
                         });

// A result of a side over the host's limit of 32767 pixels, or of 0: the
// plug-in makes its block, the host builds no picture from it, and the
// program meets Nil with the value 0, as where REALbasic builds none; the
// command did what was asked (status 0) and says why in one line.
TEST_F(HostFaultsLimit, AResultOfASideOver32767Or0IsNilZeroAndOneLine) {
  const struct {
    const char* width;
    int code;
    std::string out, err;
  } kCases[] = {
      {"32768", 0, "vor_Rotate -> nil\nvor_GetImageTransError -> 0\n",
       "pthost: could not make a 32768 x 1 result picture: pthost holds at most 32767 pixels a "
       "side\n"},
      {"32767", 0, "vor_Rotate -> picture 32767 x 1\nvor_GetImageTransError -> 0\n", ""},
      {"0", 0, "vor_Rotate -> nil\nvor_GetImageTransError -> 0\n",
       "pthost: could not make a 0 x 1 result picture: a picture has at least 1 pixel a side\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.width);
    CommandResult result = RunCommand({"run", PT_PLUGIN_DLL, in_, "vor_Rotate", "30", "1", "1", "0",
                                       "0", c.width, "1", "0xFFFFFF"});
    EXPECT_EQ(result.code, c.code);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
  }
}

}  // namespace
