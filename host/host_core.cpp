// The substitute host's state and the host functions it serves.
#include "host_core.h"

#include <cstring>
#include <map>
#include <set>

// Plays the host's side of the plug-in interface from one global state object. HostPluginLoad
// passes HostResolve to the DLL's entry point, the plug-in looks up the Serve functions by name,
// and its calls to them are logged, store registrations or work on pictures. A picture reference
// is the address of one of these objects and is live only while the state's set contains it, so a
// reference is looked up before it is followed. HostReset deletes the pictures and renews the
// state, and HostPluginUnload drops the registrations before the DLL they point into goes away.
struct HostPicture_ {
  PixelImage image;
  long openLocks = 0;
};

namespace {

// Everything the host remembers sits in this one object, so that HostReset can restore the
// defaults by a single assignment. A field added here is reset with the rest, but memory it owns
// through a raw pointer would need freeing there first, as the pictures do.
struct HostState {
  std::vector<std::string> asked;
  std::map<std::string, long> askedCounts;
  std::vector<std::string> calls;
  std::set<std::string> withheld;
  bool refuseBuild = false;
  bool skipDrawing = false;
  bool describeAs = false;
  int32_t describedWidth = 0;
  int32_t describedHeight = 0;
  HostRegistry registry;
  std::set<HostPicture> pictures;
  HostLockStats locks = {};
  HostCallCounts counts = {};
};

// Created on first use, so it is ready even when called from another file's static initialiser.
HostState& State() {
  static HostState state;
  return state;
}

int16_t ReadS16(const uint8_t* at) {
  int16_t value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

// A live picture, or null (counted as a bad reference).
HostPicture_* LivePicture(HostPicture picture) {
  // The pointer is only compared with the set's entries, not dereferenced, so a freed or made-up
  // reference can be tested here.
  if (State().pictures.count(picture)) return picture;
  ++State().locks.badReferences;
  return nullptr;
}

void __cdecl ServeRegisterPluginVersion(int32_t version) {
  State().calls.push_back("RegisterPluginVersion");
  State().registry.pluginVersions.push_back(version);
}

// Only the address is kept. The record has to stay readable until HostDecodeClassExtension has
// used it, which is why unloading the plug-in clears the registry.
void __cdecl ServeRegisterClassExtension(const void* record) {
  State().calls.push_back("PluginRegisterClassExtension");
  State().registry.classExtensions.push_back(record);
}

void __cdecl ServeRegisterMethod(const void* record) {
  State().calls.push_back("PluginRegisterMethod");
  State().registry.methods.push_back(record);
}

// Width at byte 8 and height at byte 12 of the 24-byte description; the
// other bytes are the host's and are not needed by this host.
void __cdecl ServeLockPictureDescription(HostPicture picture, void* description) {
  State().calls.push_back("lockPictureDescription");
  HostPicture_* live = LivePicture(picture);
  // A null description on a live picture opens no lock and is not counted; a dead reference has
  // already been counted by LivePicture.
  if (!live || !description) return;
  // Locks are counted per picture as well as in total, so that an unlock can be matched to the
  // picture it names. Locking a picture twice needs two unlocks.
  ++live->openLocks;
  ++State().locks.locks;
  ++State().locks.open;
  int32_t width = State().describeAs ? State().describedWidth : live->image.width;
  int32_t height = State().describeAs ? State().describedHeight : live->image.height;
  uint8_t* bytes = static_cast<uint8_t*>(description);
  std::memcpy(bytes + 8, &width, sizeof width);
  std::memcpy(bytes + 12, &height, sizeof height);
}

void __cdecl ServeUnlockPictureDescription(HostPicture picture) {
  State().calls.push_back("unlockPictureDescription");
  HostPicture_* live = LivePicture(picture);
  if (!live) return;
  // An unlock without a matching lock is only counted; lowering the counters would make them
  // negative and hide the imbalance.
  if (live->openLocks == 0) {
    ++State().locks.badUnlocks;
    return;
  }
  --live->openLocks;
  ++State().locks.unlocks;
  --State().locks.open;
}

// Draws the picture scaled into the rectangle (top, left, bottom, right,
// 16 bits each) of the bitmap selected into `dc`; at the picture's own
// size every pixel lands unchanged.
void __cdecl ServeDrawPicturePrimitive(HDC dc, HostPicture picture, const void* rect,
                                       int32_t flags) {
  State().calls.push_back("drawPicturePrimitive");
  HostCallCounts& counts = State().counts;
  // The call and its arguments are recorded before any check, so a draw with a dead picture or a
  // null rectangle still shows up in HostCalls.
  ++counts.draws;
  counts.lastDraw.dc = dc;
  counts.lastDraw.picture = picture;
  counts.lastDraw.rect = rect;
  counts.lastDraw.flags = flags;
  // Cleared first, so a call that is turned down below does not show the rectangle of an earlier
  // one.
  std::memset(counts.lastDraw.rectBytes, 0, sizeof counts.lastDraw.rectBytes);
  HostPicture_* live = LivePicture(picture);
  if (!live || !rect) return;
  const uint8_t* bytes = static_cast<const uint8_t*>(rect);
  std::memcpy(counts.lastDraw.rectBytes, bytes, sizeof counts.lastDraw.rectBytes);
  // Comes after the rectangle is copied, so the record is complete even when drawing is switched
  // off.
  if (State().skipDrawing) return;
  int top = ReadS16(bytes), left = ReadS16(bytes + 2);
  int bottom = ReadS16(bytes + 4), right = ReadS16(bytes + 6);
  const PixelImage& image = live->image;
  // An empty or inverted rectangle draws nothing; StretchDIBits would mirror the picture for a
  // negative width or height.
  if (right <= left || bottom <= top || image.width < 1 || image.height < 1) return;

  // 0xRRGGBB in little-endian words is exactly a 32-bit BI_RGB row; a
  // negative height makes the rows top-down, as the image holds them.
  BITMAPINFO info;
  std::memset(&info, 0, sizeof info);
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = image.width;
  info.bmiHeader.biHeight = -image.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  StretchDIBits(dc, left, top, right - left, bottom - top, 0, 0, image.width, image.height,
                image.pixels.data(), &info, DIB_RGB_COLORS, SRCCOPY);
}

// The pixels of an unlocked packed 24-bit DIB block, checked against the
// block's size; false for anything else.
bool ReadDibBlock(HGLOBAL dib, PixelImage* image) {
  SIZE_T size = GlobalSize(dib);
  // GlobalSize gives 0 for an invalid handle, so that case also ends here, before the block is
  // locked.
  if (size < sizeof(BITMAPINFOHEADER)) return false;
  const uint8_t* start = static_cast<const uint8_t*>(GlobalLock(dib));
  if (!start) return false;
  BITMAPINFOHEADER header;
  std::memcpy(&header, start, sizeof header);
  // The limits on width, height and colour count also keep the size calculation below from
  // overflowing once they have passed.
  bool valid = header.biSize == sizeof header && header.biBitCount == 24 &&
               header.biCompression == BI_RGB && header.biPlanes == 1 && header.biWidth >= 1 &&
               header.biWidth <= kHostMaxSide && header.biHeight != 0 &&
               header.biHeight >= -kHostMaxSide && header.biHeight <= kHostMaxSide &&
               header.biClrUsed <= 256;
  int32_t rows = header.biHeight < 0 ? -header.biHeight : header.biHeight;
  uint64_t stride = HostRowBytes24(uint32_t(header.biWidth));
  // A 24-bit DIB may still carry a colour table of 4-byte entries, which lies between the header
  // and the pixels and has to be skipped.
  uint64_t offset = sizeof header + 4 * uint64_t{header.biClrUsed};
  // GlobalSize may be larger than the size asked for, so the block may exceed what the picture
  // needs but not fall short. A 2 x 2 picture without a colour table has 8-byte rows and needs 40
  // + 8 * 2 = 56 bytes.
  valid = valid && offset + stride * uint64_t(rows) <= size;
  if (valid) {
    image->width = header.biWidth;
    image->height = rows;
    image->pixels.assign(size_t(header.biWidth) * size_t(rows), 0);
    for (int32_t y = 0; y < rows; ++y) {
      // Bottom-up files store the last screen row first. With 3 rows, screen row 0 is read from
      // stored row 2; a negative height means the rows are already in screen order.
      int32_t stored = header.biHeight < 0 ? y : rows - 1 - y;
      const uint8_t* row = start + offset + uint64_t(stored) * stride;
      for (int32_t x = 0; x < header.biWidth; ++x) {
        // Bytes are stored blue, green, red: 10 20 30 in hexadecimal becomes the pixel 0x302010.
        const uint8_t* bgr = row + 3 * x;
        image->pixels[size_t(y) * size_t(header.biWidth) + size_t(x)] =
            uint32_t(bgr[0]) | uint32_t(bgr[1]) << 8 | uint32_t(bgr[2]) << 16;
      }
    }
  }
  // Reached by valid and invalid blocks alike, so the lock taken above is always released before
  // the caller frees the block.
  GlobalUnlock(dib);
  return valid;
}

// Takes the block for good: it is read, then freed, whatever comes of it.
HostPicture __cdecl ServeBuildPictureFromDIB(HGLOBAL dib, uint32_t flag) {
  State().calls.push_back("REALBuildPictureFromDIB");
  HostCallCounts& counts = State().counts;
  counts.lastBuild.dib = dib;
  counts.lastBuild.flag = flag;
  counts.lastBuild.result = nullptr;
  // A null handle is recorded as the last call but not counted as a block taken, and there is
  // nothing to free.
  if (!dib) return nullptr;
  ++counts.builds;
  PixelImage image;
  bool read = ReadDibBlock(dib, &image);
  GlobalFree(dib);
  if (!read) {
    ++counts.blocksRejected;
    return nullptr;
  }
  // Tested after the block has been read and freed, so a refused build still takes the block and a
  // malformed one is still counted as rejected.
  if (State().refuseBuild) return nullptr;
  counts.lastBuild.result = HostPictureNew(image);
  return counts.lastBuild.result;
}

struct ServedCall {
  const char* name;
  void* function;
};

// The names the resolver can answer. A new host function needs an entry here, and its signature
// and __cdecl convention must match the plug-in's, since the void pointer carries no type to
// check.
const ServedCall kServedCalls[] = {
    {"RegisterPluginVersion", reinterpret_cast<void*>(&ServeRegisterPluginVersion)},
    {"PluginRegisterClassExtension", reinterpret_cast<void*>(&ServeRegisterClassExtension)},
    {"PluginRegisterMethod", reinterpret_cast<void*>(&ServeRegisterMethod)},
    {"lockPictureDescription", reinterpret_cast<void*>(&ServeLockPictureDescription)},
    {"unlockPictureDescription", reinterpret_cast<void*>(&ServeUnlockPictureDescription)},
    {"drawPicturePrimitive", reinterpret_cast<void*>(&ServeDrawPicturePrimitive)},
    {"REALBuildPictureFromDIB", reinterpret_cast<void*>(&ServeBuildPictureFromDIB)},
};

}  // namespace

void* __cdecl HostResolve(const char* name) {
  // A null name is turned away before it is recorded, because a std::string cannot be built from
  // it.
  if (!name) return nullptr;
  State().asked.push_back(name);
  ++State().askedCounts[name];
  // Withheld names are still recorded as asked; only the answer changes.
  if (State().withheld.count(name)) return nullptr;
  for (const ServedCall& call : kServedCalls) {
    if (std::strcmp(call.name, name) == 0) return call.function;
  }
  return nullptr;
}

// References held by callers are dead afterwards. Options go back to their defaults too, so
// HostWithhold and the others have to be set after the reset, not before.
void HostReset() {
  for (HostPicture picture : State().pictures) delete picture;
  State() = HostState();
}

const std::vector<std::string>& HostAskedNames() { return State().asked; }

long HostAskedCount(const char* name) {
  // Uses find because operator[] would add an entry for a name that was never asked.
  auto found = State().askedCounts.find(name);
  return found == State().askedCounts.end() ? 0 : found->second;
}

const std::vector<std::string>& HostCallLog() { return State().calls; }

void HostWithhold(const char* name, bool withheld) {
  if (withheld) {
    State().withheld.insert(name);
  } else {
    State().withheld.erase(name);
  }
}

void HostRefuseBuild(bool refuse) { State().refuseBuild = refuse; }
void HostSkipDrawing(bool skip) { State().skipDrawing = skip; }

void HostDescribeAs(bool on, int32_t width, int32_t height) {
  State().describeAs = on;
  State().describedWidth = width;
  State().describedHeight = height;
}

const HostRegistry& HostRegistered() { return State().registry; }

HostMethodInfo HostDecodeMethod(const void* methodRecord) {
  const uintptr_t* words = static_cast<const uintptr_t*>(methodRecord);
  return HostMethodInfo{reinterpret_cast<const void*>(words[0]), words[1],
                        reinterpret_cast<const char*>(words[2])};
}

HostClassInfo HostDecodeClassExtension(const void* classExtensionRecord) {
  const uintptr_t* words = static_cast<const uintptr_t*>(classExtensionRecord);
  HostClassInfo info;
  info.words.assign(words, words + 11);
  info.version = words[0];
  info.className = reinterpret_cast<const char*>(words[1]);
  const uintptr_t* methods = reinterpret_cast<const uintptr_t*>(words[9]);
  // Method records lie back to back, three words each, so record 2 starts at word 6. A null table
  // gives an empty list whatever the count says.
  for (uintptr_t i = 0; methods && i < words[10]; ++i) {
    info.methods.push_back(HostDecodeMethod(methods + 3 * i));
  }
  return info;
}

HostPicture HostPictureNew(const PixelImage& image) {
  HostPicture picture = new HostPicture_;
  picture->image = image;
  State().pictures.insert(picture);
  return picture;
}

const PixelImage* HostPictureImage(HostPicture picture) {
  return State().pictures.count(picture) ? &picture->image : nullptr;
}

void HostPictureFree(HostPicture picture) {
  // erase reports whether the reference was live, so null, unknown and already freed references
  // are ignored.
  if (State().pictures.erase(picture)) delete picture;
}

size_t HostPictureCount() { return State().pictures.size(); }

HostLockStats HostLocks() { return State().locks; }

const HostCallCounts& HostCalls() { return State().counts; }

bool HostPluginLoad(const std::string& path, HostPlugin* plugin, std::string* error) {
  typedef void(__cdecl * PluginMainFn)(HostResolver resolver);
  HMODULE module = LoadLibraryA(path.c_str());
  if (!module) {
    *error = path + ": cannot load the DLL (Windows error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  PluginMainFn pluginMain = reinterpret_cast<PluginMainFn>(
      reinterpret_cast<void*>(GetProcAddress(module, "REALPluginMain")));
  if (!pluginMain) {
    FreeLibrary(module);
    *error = path + ": the DLL has no REALPluginMain export";
    return false;
  }
  // Stored before the entry point runs, so the caller's HostPlugin already owns the module while
  // the plug-in resolves names and registers its records.
  plugin->module = module;
  plugin->path = path;
  pluginMain(&HostResolve);
  return true;
}

void HostPluginUnload(HostPlugin* plugin) {
  // Makes a second unload, or one after a failed load into a fresh HostPlugin, do nothing.
  if (!plugin->module) return;
  // Clears the whole registry, including anything registered by another plug-in that is still
  // loaded.
  State().registry = HostRegistry();
  FreeLibrary(plugin->module);
  plugin->module = nullptr;
}
