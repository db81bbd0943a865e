// The host calls by name: one cache per call, filled from the resolver on
// first use and kept once the host has answered with an address.
#include "host_calls.h"

namespace {

// The calls that have a cache.  RegisterPluginVersion has none:
// REALPluginMain asks the resolver for it directly, once.
enum HostCall {
  kCallRegisterClassExtension,
  kCallRegisterMethod,
  kCallLockPictureDescription,
  kCallUnlockPictureDescription,
  kCallDrawPicturePrimitive,
  kCallBuildPictureFromDIB,
  kHostCallCount
};

const char* const kHostCallNames[kHostCallCount] = {
    "PluginRegisterClassExtension", "PluginRegisterMethod", "lockPictureDescription",
    "unlockPictureDescription",     "drawPicturePrimitive", "REALBuildPictureFromDIB",
};

void* gHostCallCache[kHostCallCount];

// The resolver every cache is filled from; null until REALPluginMain stores
// one.
HostResolver gHostResolver = nullptr;

typedef void(__cdecl* RegisterRecordFn)(const void* record);
typedef void(__cdecl* LockDescriptionFn)(HostPicture picture, PictureDescription* description);
typedef void(__cdecl* UnlockDescriptionFn)(HostPicture picture);
typedef void(__cdecl* DrawPictureFn)(HDC dc, HostPicture picture, const HostRect* rect,
                                     int32_t flags);
typedef HostPicture(__cdecl* BuildPictureFn)(HGLOBAL dib, uint32_t flag);

// The host function's address, or null when the host does not offer it.
// Asks the resolver only while the cache is empty.
void* HostCallAddress(HostCall call) {
  if (!gHostCallCache[call] && gHostResolver) {
    gHostCallCache[call] = gHostResolver(kHostCallNames[call]);
  }
  return gHostCallCache[call];
}

template <typename Fn>
Fn HostCallFunction(HostCall call) {
  return reinterpret_cast<Fn>(HostCallAddress(call));
}

}  // namespace

void HostCallsSetResolver(HostResolver resolver) {
  gHostResolver = resolver;
  for (void*& cached : gHostCallCache) cached = nullptr;
}

void PluginRegisterClassExtension(const void* classExtensionRecord) {
  if (RegisterRecordFn fn = HostCallFunction<RegisterRecordFn>(kCallRegisterClassExtension)) {
    fn(classExtensionRecord);
  }
}

void PluginRegisterMethod(const void* methodRecord) {
  if (RegisterRecordFn fn = HostCallFunction<RegisterRecordFn>(kCallRegisterMethod)) {
    fn(methodRecord);
  }
}

void lockPictureDescription(HostPicture picture, PictureDescription* description) {
  if (LockDescriptionFn fn = HostCallFunction<LockDescriptionFn>(kCallLockPictureDescription)) {
    fn(picture, description);
  }
}

void unlockPictureDescription(HostPicture picture) {
  if (UnlockDescriptionFn fn =
          HostCallFunction<UnlockDescriptionFn>(kCallUnlockPictureDescription)) {
    fn(picture);
  }
}

void drawPicturePrimitive(HDC dc, HostPicture picture, const HostRect* rect, int32_t flags) {
  if (DrawPictureFn fn = HostCallFunction<DrawPictureFn>(kCallDrawPicturePrimitive)) {
    fn(dc, picture, rect, flags);
  }
}

HostPicture REALBuildPictureFromDIB(HGLOBAL dib, uint8_t flag) {
  BuildPictureFn fn = HostCallFunction<BuildPictureFn>(kCallBuildPictureFromDIB);
  if (!fn) return nullptr;
  return fn(dib, uint32_t{flag});
}

bool HostOffersLockPictureDescription() {
  return HostCallAddress(kCallLockPictureDescription) != nullptr;
}

bool HostOffersBuildPictureFromDIB() {
  return HostCallAddress(kCallBuildPictureFromDIB) != nullptr;
}
