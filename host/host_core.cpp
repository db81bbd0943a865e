// The substitute host's state and the host functions it serves.
#include "host_core.h"

#include <cstring>
#include <map>
#include <new>
#include <set>
#include <utility>

#include "host_memory.h"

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
  std::vector<std::string> unmade;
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

// The host functions are called from the plug-in, so nothing they do may
// throw: what they keep is kept by these, which note a failure for want of
// memory instead.
template <typename T, typename Value>
void Keep(std::vector<T>* list, Value value) {
  try {
    list->emplace_back(value);
  } catch (const std::bad_alloc&) {
    HostMemoryNoteFailure();
  }
}

void Record(const char* call) { Keep(&State().calls, call); }

void __cdecl ServeRegisterPluginVersion(int32_t version) {
  Record("RegisterPluginVersion");
  Keep(&State().registry.pluginVersions, version);
}

void __cdecl ServeRegisterClassExtension(const void* record) {
  Record("PluginRegisterClassExtension");
  Keep(&State().registry.classExtensions, record);
}

void __cdecl ServeRegisterMethod(const void* record) {
  Record("PluginRegisterMethod");
  Keep(&State().registry.methods, record);
}

// Width at byte 8 and height at byte 12 of the 24-byte description; the
// other bytes are the host's and are not needed by this host.
void __cdecl ServeLockPictureDescription(HostPicture picture, void* description) {
  Record("lockPictureDescription");
  HostPicture_* live = LivePicture(picture);
  if (!live || !description) return;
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
  Record("unlockPictureDescription");
  HostPicture_* live = LivePicture(picture);
  if (!live) return;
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
  Record("drawPicturePrimitive");
  HostCallCounts& counts = State().counts;
  ++counts.draws;
  counts.lastDraw.dc = dc;
  counts.lastDraw.picture = picture;
  counts.lastDraw.rect = rect;
  counts.lastDraw.flags = flags;
  std::memset(counts.lastDraw.rectBytes, 0, sizeof counts.lastDraw.rectBytes);
  HostPicture_* live = LivePicture(picture);
  if (!live || !rect) return;
  const uint8_t* bytes = static_cast<const uint8_t*>(rect);
  std::memcpy(counts.lastDraw.rectBytes, bytes, sizeof counts.lastDraw.rectBytes);
  if (State().skipDrawing) return;
  int top = ReadS16(bytes), left = ReadS16(bytes + 2);
  int bottom = ReadS16(bytes + 4), right = ReadS16(bytes + 6);
  const PixelImage& image = live->image;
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

// What a block handed to the build call held.
enum class BlockOutcome { kPicture, kNotAPicture, kEmpty, kTooLarge, kNoMemory };

// The picture an unlocked packed 24-bit DIB block holds.  Its header must
// describe a 24-bit picture of at least one pixel whose rows fit in the
// block; then its sides must be within kHostMaxSide, and the host must
// have memory for its pixels.  The size read is given back whenever the
// header is one.
BlockOutcome ReadDibBlock(HGLOBAL dib, PixelImage* image, int64_t* width, int64_t* rows) {
  SIZE_T size = GlobalSize(dib);
  if (size < sizeof(BITMAPINFOHEADER)) return BlockOutcome::kNotAPicture;
  const uint8_t* start = static_cast<const uint8_t*>(GlobalLock(dib));
  if (!start) return BlockOutcome::kNotAPicture;
  BITMAPINFOHEADER header;
  std::memcpy(&header, start, sizeof header);
  *width = header.biWidth;
  *rows = header.biHeight < 0 ? -int64_t{header.biHeight} : int64_t{header.biHeight};
  // In 64 bits: the widest row times the most rows a header can name fits.
  uint64_t stride = header.biWidth >= 1 ? HostRowBytes24(uint32_t(header.biWidth)) : 0;
  uint64_t offset = sizeof header + 4 * uint64_t{header.biClrUsed};
  BlockOutcome outcome = BlockOutcome::kPicture;
  if (header.biSize != sizeof header || header.biBitCount != 24 || header.biCompression != BI_RGB ||
      header.biPlanes != 1 || header.biWidth < 0 || header.biClrUsed > 256) {
    outcome = BlockOutcome::kNotAPicture;
  } else if (header.biWidth == 0 || header.biHeight == 0) {
    outcome = BlockOutcome::kEmpty;
  } else if (offset + stride * uint64_t(*rows) > size) {
    outcome = BlockOutcome::kNotAPicture;
  } else if (*width > kHostMaxSide || *rows > kHostMaxSide) {
    outcome = BlockOutcome::kTooLarge;
  } else if (!HostAllocate(&image->pixels, size_t(*width) * size_t(*rows))) {
    outcome = BlockOutcome::kNoMemory;
  }
  if (outcome == BlockOutcome::kPicture) {
    image->width = header.biWidth;
    image->height = int32_t(*rows);
    for (int32_t y = 0; y < image->height; ++y) {
      int32_t stored = header.biHeight < 0 ? y : image->height - 1 - y;
      const uint8_t* row = start + offset + uint64_t(stored) * stride;
      for (int32_t x = 0; x < image->width; ++x) {
        const uint8_t* bgr = row + 3 * x;
        image->pixels[size_t(y) * size_t(image->width) + size_t(x)] =
            uint32_t(bgr[0]) | uint32_t(bgr[1]) << 8 | uint32_t(bgr[2]) << 16;
      }
    }
  }
  GlobalUnlock(dib);
  return outcome;
}

// Keeps the line for a block the host made no picture of, for the command
// line to print.  Called from the plug-in, so nothing it does may throw.
void NoteUnmade(BlockOutcome outcome, int64_t width, int64_t rows) {
  try {
    std::string picture =
        "a " + std::to_string(width) + " x " + std::to_string(rows) + " result picture: ";
    std::string line;
    switch (outcome) {
      case BlockOutcome::kNotAPicture:
        line = "a result picture: the block handed over is not a packed 24-bit picture";
        break;
      case BlockOutcome::kEmpty: line = picture + "a picture has at least 1 pixel a side"; break;
      case BlockOutcome::kTooLarge:
        line = picture + "pthost holds at most " + std::to_string(kHostMaxSide) + " pixels a side";
        break;
      default: line = picture + "out of memory"; break;
    }
    State().unmade.push_back("could not make " + line);
  } catch (const std::bad_alloc&) {
    HostMemoryNoteFailure();
  }
}

// Takes the block for good: it is read, then freed, whatever comes of it.
// A block the host cannot make a picture of gives nil, as REALbasic gives
// no picture where it cannot build one, and leaves a line saying why.
HostPicture __cdecl ServeBuildPictureFromDIB(HGLOBAL dib, uint32_t flag) {
  Record("REALBuildPictureFromDIB");
  HostCallCounts& counts = State().counts;
  counts.lastBuild.dib = dib;
  counts.lastBuild.flag = flag;
  counts.lastBuild.result = nullptr;
  if (!dib) return nullptr;
  ++counts.builds;
  PixelImage image;
  int64_t width = 0, rows = 0;
  BlockOutcome outcome = ReadDibBlock(dib, &image, &width, &rows);
  GlobalFree(dib);
  if (outcome == BlockOutcome::kNotAPicture || outcome == BlockOutcome::kEmpty) {
    ++counts.blocksRejected;
  }
  if (outcome != BlockOutcome::kPicture) {
    NoteUnmade(outcome, width, rows);
    return nullptr;
  }
  if (State().refuseBuild) return nullptr;
  HostPicture result = HostPictureNew(std::move(image));
  if (!result) NoteUnmade(BlockOutcome::kNoMemory, width, rows);
  counts.lastBuild.result = result;
  return result;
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
  if (!name) return nullptr;
  try {
    State().asked.push_back(name);
    ++State().askedCounts[name];
  } catch (const std::bad_alloc&) {
    HostMemoryNoteFailure();
  }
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

const std::vector<std::string>& HostUnmadePictures() { return State().unmade; }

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

HostPicture HostPictureNew(PixelImage&& image) {
  HostPicture picture = new (std::nothrow) HostPicture_;
  if (!picture) {
    HostMemoryNoteFailure();
    return nullptr;
  }
  try {
    State().pictures.insert(picture);
  } catch (const std::bad_alloc&) {
    delete picture;
    HostMemoryNoteFailure();
    return nullptr;
  }
  picture->image = std::move(image);
  return picture;
}

HostPicture HostPictureNew(const PixelImage& image) {
  PixelImage copy;
  if (!HostImageCopy(image, &copy)) return nullptr;
  return HostPictureNew(std::move(copy));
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
