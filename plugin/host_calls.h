// The host's functions, reached by name through the resolver that the host
// hands to REALPluginMain.
//
// Every host call that registration and the methods make goes through a
// function of this file with the host function's own name and arguments;
// the one exception is RegisterPluginVersion, which REALPluginMain asks the
// resolver for itself, once, before anything else (registration.cpp).
// Each keeps the address that the resolver gave in its own cache: a call the
// host does not offer (the resolver answers 0) is skipped, a skipped call
// with a result gives 0, and a 0 answer is not remembered, so the next use
// asks again.  All host functions, and the resolver itself, are cdecl.
//
// The resolver and the caches are plain globals, used on the host's thread
// only.  Windows only: drawPicturePrimitive takes a device context.
#ifndef PT_HOST_CALLS_H
#define PT_HOST_CALLS_H

#include <cstdint>

#include "pt_windows.h"

// The host's name-to-function callback: a NUL-terminated ASCII name in, the
// host function's address or 0 out.
typedef void*(__cdecl* HostResolver)(const char* name);

// A host Picture: an opaque pointer-sized reference, never looked into;
// nil is null.
typedef struct HostPicture_* HostPicture;

// Host records, laid out in picture_bridge.h.
struct PictureDescription;
struct HostRect;

// Stores the resolver for every later host call and forgets every cached
// address, which belonged to the resolver before it.  REALPluginMain calls
// it first; with no resolver stored (null), every host call is skipped.
void HostCallsSetResolver(HostResolver resolver);

// The host calls, in the order in which the plug-in uses them.  Each passes
// its arguments unchanged.  The registration calls' results are ignored.
void PluginRegisterClassExtension(const void* classExtensionRecord);
void PluginRegisterMethod(const void* methodRecord);
// Fills the description's width and height and opens a lock on the picture
// that unlockPictureDescription closes.
void lockPictureDescription(HostPicture picture, PictureDescription* description);
void unlockPictureDescription(HostPicture picture);
// Draws the picture into `rect` of the bitmap selected into `dc`; `flags`
// is 0 in every call of this plug-in.
void drawPicturePrimitive(HDC dc, HostPicture picture, const HostRect* rect, int32_t flags);
// Gives the block to the host, which builds a new picture from it (or nil)
// and owns the block from then on.  The one-byte flag reaches the host
// widened to a full word.  Not offered: nil, and the block is untouched.
HostPicture REALBuildPictureFromDIB(HGLOBAL dib, uint8_t flag);

// Whether the host offers the call, asking the resolver as the call itself
// would (a found address is cached, a 0 answer is not).  For callers that
// must tell "not offered" from a host's own 0 or nil result.
bool HostOffersLockPictureDescription();
bool HostOffersBuildPictureFromDIB();

#endif  // PT_HOST_CALLS_H
