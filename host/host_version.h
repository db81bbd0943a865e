// Reading a module's version resource through Windows' own service
// (GetFileVersionInfo, VerQueryValue), as Explorer's Properties shows it.
#ifndef PT_HOST_VERSION_H
#define PT_HOST_VERSION_H

#include <string>
#include <utility>
#include <vector>

struct HostVersionInfo {
  std::string fixedFileVersion;  // VS_FIXEDFILEINFO's file version, "a.b.c.d"
  std::string translation;       // the first language/code page pair, "040904b0"
  // The strings of that translation, in kHostVersionStrings' order; a
  // string the resource lacks is absent.
  std::vector<std::pair<std::string, std::string>> strings;
};

// The names read, in the order they are printed.
extern const char* const kHostVersionStrings[7];

// Reads the version resource of the file at `path`; false with the reason
// when it has none or it cannot be read (no Translation, which Windows
// needs to show any string, counts as none).
bool HostReadVersion(const char* path, HostVersionInfo* info, std::string* error);

#endif
