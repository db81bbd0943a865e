// Runs one pthost command in-process, as the program would, and keeps what
// it printed.  Windows only.
#ifndef PT_TEST_HOST_COMMAND_H
#define PT_TEST_HOST_COMMAND_H

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "host_cli.h"

struct CommandResult {
  int code;
  std::string out, err;
};

// `args` without the program name.
inline CommandResult RunCommand(std::vector<std::string> args) {
  args.insert(args.begin(), "pthost");
  std::vector<const char*> argv;
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  std::ostringstream out, err;
  int code = HostCommandMain(int(argv.size()), argv.data(), out, err);
  return CommandResult{code, out.str(), err.str()};
}

// The bytes of a file the command wrote; none when it cannot be read.
inline std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::vector<uint8_t> bytes;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return bytes;
  int c;
  while ((c = std::fgetc(file)) != EOF) bytes.push_back(uint8_t(c));
  std::fclose(file);
  return bytes;
}

#endif
