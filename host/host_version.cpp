/*
 * Reads a file's version resource into HostVersionInfo: the fixed version number, the first
 * translation and the strings found under it. The whole resource is loaded into one buffer, and
 * each query yields a pointer into it, so the buffer must outlive their use.
 */
#include "host_version.h"

#include <windows.h>

#include <cstdio>
#include <vector>

// Strings are looked up and reported in this order; an absent or empty one is left out, so the
// result can hold fewer than seven.
const char* const kHostVersionStrings[7] = {
    "FileDescription",  "FileVersion",  "ProductName",    "ProductVersion",
    "OriginalFilename", "InternalName", "LegalCopyright",
};

bool HostReadVersion(const char* path, HostVersionInfo* info, std::string* error) {
  *info = HostVersionInfo();
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeA(path, &ignored);
  if (size == 0) {
    *error = std::string(path) + ": no version resource";
    return false;
  }
  std::vector<char> data(size);
  if (!GetFileVersionInfoA(path, 0, size, data.data())) {
    *error = std::string(path) + ": the version resource cannot be read";
    return false;
  }

  void* value = nullptr;
  UINT length = 0;
  // A missing fixed block is no error; fixedFileVersion then keeps its reset value.
  if (VerQueryValueA(data.data(), "\\", &value, &length) && length >= sizeof(VS_FIXEDFILEINFO)) {
    const VS_FIXEDFILEINFO* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    char text[48];
    // High words come first: 0x00020001 and 0x00030004 give 2.1.3.4.
    std::snprintf(text, sizeof text, "%lu.%lu.%lu.%lu",
                  static_cast<unsigned long>(HIWORD(fixed->dwFileVersionMS)),
                  static_cast<unsigned long>(LOWORD(fixed->dwFileVersionMS)),
                  static_cast<unsigned long>(HIWORD(fixed->dwFileVersionLS)),
                  static_cast<unsigned long>(LOWORD(fixed->dwFileVersionLS)));
    info->fixedFileVersion = text;
  }

  if (!VerQueryValueA(data.data(), "\\VarFileInfo\\Translation", &value, &length) ||
      length < 2 * sizeof(WORD)) {
    *error = std::string(path) + ": the version resource has no Translation";
    return false;
  }
  const WORD* pair = static_cast<const WORD*>(value);
  char translation[16];
  // Only the first pair is used; 0x0409 and 0x04b0 give "040904b0", the block name in the string
  // keys below.
  std::snprintf(translation, sizeof translation, "%04x%04x", pair[0], pair[1]);
  info->translation = translation;

  for (const char* name : kHostVersionStrings) {
    std::string key = std::string("\\StringFileInfo\\") + translation + "\\" + name;
    if (VerQueryValueA(data.data(), key.c_str(), &value, &length) && length > 0) {
      info->strings.emplace_back(name, static_cast<const char*>(value));
    }
  }
  return true;
}
