// The substitute host: what REALbasic does for a plug-in, as far as this
// plug-in uses it.
//
// It serves the seven host calls by name through HostResolve, recording
// which names were asked and which calls were made; keeps what the plug-in
// registers; and holds pictures (width, height and 0xRRGGBB pixels), which
// it draws into a device context on drawPicturePrimitive and builds from a
// packed 24-bit DIB on REALBuildPictureFromDIB, taking and freeing the
// block; where it cannot hold the picture (no memory for it, a side of 0
// or over its limit) it gives nil, as REALbasic does where it builds no picture,
// and keeps a line saying so.  No host function throws into the plug-in.
// It loads a plug-in DLL by path, or serves plug-in code linked into the
// same program (give HostResolve to the plug-in's resolver setter).
//
// There is one host per process, as the resolver carries no context: all
// state below is global and used on one thread.  Windows only.
//
// The host reads the plug-in's records by their byte layout alone
// (description width at byte 8, height at 12; rectangle top, left, bottom,
// right as 16-bit fields), independently of the plug-in's declarations, and
// the blocks it is given by its own row rule (HostRowBytes24): it shares no
// code with the plug-in it judges.
#ifndef PT_HOST_CORE_H
#define PT_HOST_CORE_H

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pixel_image.h"

// The same declarations as the plug-in's side of the interface.
typedef struct HostPicture_* HostPicture;
typedef void*(__cdecl* HostResolver)(const char* name);

// The resolver handed to the plug-in: the address of the host function of
// that name, or 0 for a name the host does not know or withholds.  Every
// question is recorded.
void* __cdecl HostResolve(const char* name);

// Forgets everything: pictures (freed), registrations, records, counters
// and options.  A loaded plug-in stays loaded.
void HostReset();

// ---- What the plug-in asked and called --------------------------------

// Names passed to the resolver, in order, and how often one was asked.
const std::vector<std::string>& HostAskedNames();
long HostAskedCount(const char* name);
// Host functions called, by name, in order.
const std::vector<std::string>& HostCallLog();
// One line for each block REALBuildPictureFromDIB made no picture of, which
// a program meets as nil: "could not make a W x H result picture: " and why
// (out of memory, a side of 0 or over kHostMaxSide), or "could not make a
// result picture: " for a block that is not a packed 24-bit picture.
const std::vector<std::string>& HostUnmadePictures();

// ---- Options (test seams) ----------------------------------------------

// The resolver answers 0 for `name` while it is withheld.
void HostWithhold(const char* name, bool withheld);
// REALBuildPictureFromDIB still takes and frees each block but builds no
// picture (gives nil).
void HostRefuseBuild(bool refuse);
// drawPicturePrimitive records its arguments but draws nothing.
void HostSkipDrawing(bool skip);
// lockPictureDescription reports width x height instead of the picture's
// own size (to try sizes the host would not hold).  Off with `on` false.
void HostDescribeAs(bool on, int32_t width, int32_t height);

// ---- Registration --------------------------------------------------------

struct HostMethodInfo {
  const void* function;     // word 1
  uintptr_t second;         // word 2
  const char* declaration;  // word 3
};
struct HostClassInfo {
  uintptr_t version;                    // word 1
  const char* className;                // word 2
  std::vector<HostMethodInfo> methods;  // words 10 (records) and 11 (count)
  std::vector<uintptr_t> words;         // the 11 words read
};

struct HostRegistry {
  std::vector<int32_t> pluginVersions;  // RegisterPluginVersion arguments
  std::vector<const void*> classExtensions;
  std::vector<const void*> methods;
};
const HostRegistry& HostRegistered();

// Reads a record by its 32-bit words.  The record must be readable.
HostMethodInfo HostDecodeMethod(const void* methodRecord);
HostClassInfo HostDecodeClassExtension(const void* classExtensionRecord);

// Calling a registered method from its declaration text (argument words
// from the parameter list) is in host_methods.h.

// ---- Pictures --------------------------------------------------------------

// A new picture holding `image`'s pixels (taken) or a copy of them; the
// host keeps it until HostPictureFree or HostReset.  Null when there is no
// memory for it.
HostPicture HostPictureNew(PixelImage&& image);
HostPicture HostPictureNew(const PixelImage& image);
// The picture's pixels, or null for a reference that names no live picture.
const PixelImage* HostPictureImage(HostPicture picture);
void HostPictureFree(HostPicture picture);
size_t HostPictureCount();

// Description locks over every picture since the last reset.
struct HostLockStats {
  long locks;          // lockPictureDescription calls on live pictures
  long unlocks;        // unlockPictureDescription calls that closed a lock
  long open;           // locks not yet closed
  long badUnlocks;     // unlocks of a picture with no open lock
  long badReferences;  // calls naming no live picture (nil included)
};
HostLockStats HostLocks();

// The arguments of the last drawPicturePrimitive call.
struct HostDrawCall {
  HDC dc;
  HostPicture picture;
  const void* rect;
  uint8_t rectBytes[8];  // the record as it was during the call
  int32_t flags;
};
// The last REALBuildPictureFromDIB call.
struct HostBuildCall {
  HGLOBAL dib;
  uint32_t flag;  // the full argument word
  HostPicture result;
};
struct HostCallCounts {
  long draws;
  long builds;          // blocks taken
  long blocksRejected;  // taken blocks that were not a 24-bit picture, or an empty one
  HostDrawCall lastDraw;
  HostBuildCall lastBuild;
};
const HostCallCounts& HostCalls();

// ---- Plug-in DLLs ----------------------------------------------------------

struct HostPlugin {
  HMODULE module = nullptr;
  std::string path;
};

// Loads the DLL, finds REALPluginMain and calls it with HostResolve.
// On failure returns false with a reason, and nothing stays loaded.
bool HostPluginLoad(const std::string& path, HostPlugin* plugin, std::string* error);
// Forgets the plug-in's registrations (they point into the DLL), then
// unloads it.
void HostPluginUnload(HostPlugin* plugin);

#endif  // PT_HOST_CORE_H
