// The counting wrappers: each checks for an injected failure, calls the
// real function, and updates the books.
#include "gdicheck.h"

#include <iterator>
#include <map>
#include <set>

#include "iat_hook.h"

namespace {

typedef HDC(WINAPI* GetDCFn)(HWND);
typedef int(WINAPI* ReleaseDCFn)(HWND, HDC);
typedef HDC(WINAPI* CreateCompatibleDCFn)(HDC);
typedef BOOL(WINAPI* DeleteDCFn)(HDC);
typedef HBITMAP(WINAPI* CreateCompatibleBitmapFn)(HDC, int, int);
typedef HBITMAP(WINAPI* CreateDIBitmapFn)(HDC, const BITMAPINFOHEADER*, DWORD, const void*,
                                          const BITMAPINFO*, UINT);
typedef BOOL(WINAPI* DeleteObjectFn)(HGDIOBJ);
typedef HGDIOBJ(WINAPI* SelectObjectFn)(HDC, HGDIOBJ);
typedef HPALETTE(WINAPI* SelectPaletteFn)(HDC, HPALETTE, BOOL);
typedef UINT(WINAPI* RealizePaletteFn)(HDC);
typedef int(WINAPI* GetDIBitsFn)(HDC, HBITMAP, UINT, UINT, LPVOID, LPBITMAPINFO, UINT);
typedef int(WINAPI* GetObjectAFn)(HANDLE, int, LPVOID);
typedef BOOL(WINAPI* BitBltFn)(HDC, int, int, int, int, HDC, int, int, DWORD);
typedef int(WINAPI* GetDeviceCapsFn)(HDC, int);
typedef HBITMAP(WINAPI* CreateDIBSectionFn)(HDC, const BITMAPINFO*, UINT, void**, HANDLE, DWORD);

struct Real {
  GetDCFn getDC;
  ReleaseDCFn releaseDC;
  CreateCompatibleDCFn createCompatibleDC;
  DeleteDCFn deleteDC;
  CreateCompatibleBitmapFn createCompatibleBitmap;
  CreateDIBitmapFn createDIBitmap;
  DeleteObjectFn deleteObject;
  SelectObjectFn selectObject;
  SelectPaletteFn selectPalette;
  RealizePaletteFn realizePalette;
  GetDIBitsFn getDIBits;
  GetObjectAFn getObjectA;
  BitBltFn bitBlt;
  GetDeviceCapsFn getDeviceCaps;
  CreateDIBSectionFn createDIBSection;
} gReal;

struct Fault {
  // Calls left until the failure, counting the failing one; 0 means nothing is armed.
  long countdown = 0;
  bool persistent = false;
  // Set once a persistent fault has struck, and makes each later call of that function fail until
  // the fault is rearmed or cleared.
  bool failing = false;
};

struct Books {
  GdiCheck counts = {};
  Fault faults[kGdiFunctionCount];
  long failed = 0;
  HDC substituteScreen = nullptr;
  std::multimap<HDC, HGDIOBJ> screenDCs;  // screen DC -> palette it came with; a
                                          // substitute may be taken twice at once
  std::map<HDC, HGDIOBJ> memoryDCs;       // memory DC -> bitmap it came with
  std::set<HGDIOBJ> bitmaps;
};

Books& TheBooks() {
  static Books books;
  return books;
}

// Counts the call and says whether it is to fail.
bool Enter(GdiFunction function) {
  Books& books = TheBooks();
  ++books.counts.calls[function];
  Fault& fault = books.faults[function];
  // With countdown 3 and persistent false, the first two calls leave 2 and 1 and pass, the third
  // reaches 0 and fails, and the fourth passes because 0 no longer counts down. With persistent
  // true, the fourth and later calls fail as well.
  if (fault.failing || (fault.countdown > 0 && --fault.countdown == 0)) {
    fault.failing = fault.persistent;
    ++books.failed;
    return true;
  }
  return false;
}

// Asks GDI for the current selection of each recorded memory DC, which is why the SelectObject
// wrapper needs no bookkeeping. DCs not created through the wrapper are not searched.
bool SelectedInMemoryDC(HGDIOBJ object) {
  for (auto& entry : TheBooks().memoryDCs) {
    if (GetCurrentObject(entry.first, OBJ_BITMAP) == object) return true;
  }
  return false;
}

HDC WINAPI CountedGetDC(HWND window) {
  // A refused call returns before the real function and the books, as in the other wrappers: it
  // appears in calls but changes no handle total.
  if (Enter(kGdiGetDC)) return nullptr;
  Books& books = TheBooks();
  // The substitute stands in only for the whole screen, a null window; a DC for a real window
  // still comes from the system.
  HDC dc = (!window && books.substituteScreen) ? books.substituteScreen : gReal.getDC(window);
  if (dc) {
    // The palette is noted at the moment of taking, so the release can tell whether the caller put
    // it back.
    books.screenDCs.emplace(dc, GetCurrentObject(dc, OBJ_PAL));
    books.counts.screenDCs = long(books.screenDCs.size());
  }
  return dc;
}

int WINAPI CountedReleaseDC(HWND window, HDC dc) {
  if (Enter(kGdiReleaseDC)) return 0;
  Books& books = TheBooks();
  auto taken = books.screenDCs.equal_range(dc);
  if (taken.first != taken.second) {
    auto found = std::prev(taken.second);  // the latest taking is given back first
    // Must be read before the DC is given back, while the handle can still be queried.
    if (GetCurrentObject(dc, OBJ_PAL) != found->second) ++books.counts.palettesNotRestored;
    books.screenDCs.erase(found);
    books.counts.screenDCs = long(books.screenDCs.size());
  }
  // The substitute did not come from the real GetDC, so it is not handed to the real ReleaseDC,
  // and 1 reports success. The test for a null dc matters when no substitute is set: null would
  // otherwise equal substituteScreen and be reported as released.
  if (dc && dc == books.substituteScreen) return 1;
  return gReal.releaseDC(window, dc);
}

HDC WINAPI CountedCreateCompatibleDC(HDC dc) {
  if (Enter(kGdiCreateCompatibleDC)) return nullptr;
  HDC memory = gReal.createCompatibleDC(dc);
  if (memory) {
    Books& books = TheBooks();
    // A new memory DC already has a default bitmap selected; that handle is the one expected back
    // at deletion.
    books.memoryDCs[memory] = GetCurrentObject(memory, OBJ_BITMAP);
    books.counts.memoryDCs = long(books.memoryDCs.size());
  }
  return memory;
}

BOOL WINAPI CountedDeleteDC(HDC dc) {
  if (Enter(kGdiDeleteDC)) return FALSE;
  Books& books = TheBooks();
  auto found = books.memoryDCs.find(dc);
  if (found != books.memoryDCs.end()) {
    // Compared before the real DeleteDC, after which the selection can no longer be asked for.
    if (GetCurrentObject(dc, OBJ_BITMAP) != found->second) ++books.counts.dcsDeletedHoldingBitmap;
    books.memoryDCs.erase(found);
    books.counts.memoryDCs = long(books.memoryDCs.size());
  }
  return gReal.deleteDC(dc);
}

void NoteBitmap(HBITMAP bitmap) {
  if (!bitmap) return;
  Books& books = TheBooks();
  books.bitmaps.insert(bitmap);
  books.counts.bitmaps = long(books.bitmaps.size());
}

HBITMAP WINAPI CountedCreateCompatibleBitmap(HDC dc, int width, int height) {
  if (Enter(kGdiCreateCompatibleBitmap)) return nullptr;
  HBITMAP bitmap = gReal.createCompatibleBitmap(dc, width, height);
  NoteBitmap(bitmap);
  return bitmap;
}

HBITMAP WINAPI CountedCreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init,
                                     const void* bits, const BITMAPINFO* info, UINT usage) {
  if (Enter(kGdiCreateDIBitmap)) return nullptr;
  HBITMAP bitmap = gReal.createDIBitmap(dc, header, init, bits, info, usage);
  NoteBitmap(bitmap);
  return bitmap;
}

BOOL WINAPI CountedDeleteObject(HGDIOBJ object) {
  if (Enter(kGdiDeleteObject)) return FALSE;
  Books& books = TheBooks();
  // Only bitmaps made through the two creating wrappers are in the set; other objects, such as
  // palettes, go straight to the real function.
  if (books.bitmaps.count(object)) {
    if (SelectedInMemoryDC(object)) ++books.counts.deletesWhileSelected;
    books.bitmaps.erase(object);
    books.counts.bitmaps = long(books.bitmaps.size());
  }
  return gReal.deleteObject(object);
}

HGDIOBJ WINAPI CountedSelectObject(HDC dc, HGDIOBJ object) {
  if (Enter(kGdiSelectObject)) return nullptr;
  return gReal.selectObject(dc, object);
}

HPALETTE WINAPI CountedSelectPalette(HDC dc, HPALETTE palette, BOOL forceBackground) {
  if (Enter(kGdiSelectPalette)) return nullptr;
  if (forceBackground) ++TheBooks().counts.forcedPaletteSelections;
  return gReal.selectPalette(dc, palette, forceBackground);
}

UINT WINAPI CountedRealizePalette(HDC dc) {
  if (Enter(kGdiRealizePalette)) return GDI_ERROR;
  return gReal.realizePalette(dc);
}

int WINAPI CountedGetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits,
                            LPBITMAPINFO info, UINT usage) {
  if (Enter(kGdiGetDIBits)) return 0;
  // GetDIBits requires that the bitmap not be selected into a DC, so such a read is counted but
  // still carried out.
  if (SelectedInMemoryDC(bitmap)) ++TheBooks().counts.readsWhileSelected;
  return gReal.getDIBits(dc, bitmap, start, lines, bits, info, usage);
}

int WINAPI CountedGetObjectA(HANDLE object, int size, LPVOID buffer) {
  if (Enter(kGdiGetObjectA)) return 0;
  return gReal.getObjectA(object, size, buffer);
}

BOOL WINAPI CountedBitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy,
                          DWORD rop) {
  if (Enter(kGdiBitBlt)) return FALSE;
  return gReal.bitBlt(dest, x, y, width, height, source, sx, sy, rop);
}

// A failed query gives 0, as the real one does for an index it lacks.
int WINAPI CountedGetDeviceCaps(HDC dc, int index) {
  if (Enter(kGdiGetDeviceCaps)) return 0;
  if (dc && dc == TheBooks().substituteScreen && (index == BITSPIXEL || index == PLANES)) {
    BITMAP selected;
    if (!gReal.getObjectA(GetCurrentObject(dc, OBJ_BITMAP), sizeof selected, &selected)) return 0;
    return index == PLANES ? 1 : selected.bmPlanes * selected.bmBitsPixel;
  }
  return gReal.getDeviceCaps(dc, index);
}

HBITMAP WINAPI CountedCreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits,
                                       HANDLE section, DWORD offset) {
  if (Enter(kGdiCreateDIBSection)) {
    if (bits) *bits = nullptr;
    return nullptr;
  }
  HBITMAP bitmap = gReal.createDIBSection(dc, info, usage, bits, section, offset);
  NoteBitmap(bitmap);
  return bitmap;
}

struct HookEntry {
  GdiFunction function;
  const char* dll;
  const char* name;
  void* wrapper;
  void** real;
};

template <typename Fn>
void** RealSlot(Fn* slot) {
  return reinterpret_cast<void**>(slot);
}

const HookEntry kHooks[kGdiFunctionCount] = {
    {kGdiGetDC, "USER32.dll", "GetDC", reinterpret_cast<void*>(&CountedGetDC),
     RealSlot(&gReal.getDC)},
    {kGdiReleaseDC, "USER32.dll", "ReleaseDC", reinterpret_cast<void*>(&CountedReleaseDC),
     RealSlot(&gReal.releaseDC)},
    {kGdiCreateCompatibleDC, "GDI32.dll", "CreateCompatibleDC",
     reinterpret_cast<void*>(&CountedCreateCompatibleDC), RealSlot(&gReal.createCompatibleDC)},
    {kGdiDeleteDC, "GDI32.dll", "DeleteDC", reinterpret_cast<void*>(&CountedDeleteDC),
     RealSlot(&gReal.deleteDC)},
    {kGdiCreateCompatibleBitmap, "GDI32.dll", "CreateCompatibleBitmap",
     reinterpret_cast<void*>(&CountedCreateCompatibleBitmap),
     RealSlot(&gReal.createCompatibleBitmap)},
    {kGdiCreateDIBitmap, "GDI32.dll", "CreateDIBitmap",
     reinterpret_cast<void*>(&CountedCreateDIBitmap), RealSlot(&gReal.createDIBitmap)},
    {kGdiDeleteObject, "GDI32.dll", "DeleteObject", reinterpret_cast<void*>(&CountedDeleteObject),
     RealSlot(&gReal.deleteObject)},
    {kGdiSelectObject, "GDI32.dll", "SelectObject", reinterpret_cast<void*>(&CountedSelectObject),
     RealSlot(&gReal.selectObject)},
    {kGdiSelectPalette, "GDI32.dll", "SelectPalette",
     reinterpret_cast<void*>(&CountedSelectPalette), RealSlot(&gReal.selectPalette)},
    {kGdiRealizePalette, "GDI32.dll", "RealizePalette",
     reinterpret_cast<void*>(&CountedRealizePalette), RealSlot(&gReal.realizePalette)},
    {kGdiGetDIBits, "GDI32.dll", "GetDIBits", reinterpret_cast<void*>(&CountedGetDIBits),
     RealSlot(&gReal.getDIBits)},
    {kGdiGetObjectA, "GDI32.dll", "GetObjectA", reinterpret_cast<void*>(&CountedGetObjectA),
     RealSlot(&gReal.getObjectA)},
    {kGdiBitBlt, "GDI32.dll", "BitBlt", reinterpret_cast<void*>(&CountedBitBlt),
     RealSlot(&gReal.bitBlt)},
    {kGdiGetDeviceCaps, "GDI32.dll", "GetDeviceCaps",
     reinterpret_cast<void*>(&CountedGetDeviceCaps), RealSlot(&gReal.getDeviceCaps)},
    {kGdiCreateDIBSection, "GDI32.dll", "CreateDIBSection",
     reinterpret_cast<void*>(&CountedCreateDIBSection), RealSlot(&gReal.createDIBSection)},
};

// The real functions come from the system DLLs themselves, never from an
// import slot that may already hold a wrapper.
void ResolveReal() {
  static bool resolved = false;
  if (resolved) return;
  resolved = true;
  for (const HookEntry& hook : kHooks) {
    HMODULE system = GetModuleHandleA(hook.dll);
    // The library is never freed, so the addresses taken from it stay valid for the wrappers.
    if (!system) system = LoadLibraryA(hook.dll);
    *hook.real = reinterpret_cast<void*>(GetProcAddress(system, hook.name));
  }
}

}  // namespace

const char* GdiFunctionName(GdiFunction function) {
  return function >= 0 && function < kGdiFunctionCount ? kHooks[function].name : "?";
}

void GdiCheckInstall(HMODULE module) {
  ResolveReal();
  for (const HookEntry& hook : kHooks) IatHook(module, hook.dll, hook.name, hook.wrapper);
}

// Returns a copy, so a snapshot taken earlier does not move with later calls.
GdiCheck GdiCheckRead() { return TheBooks().counts; }

// Makes the n-th call from now fail, n being 1 for the very next. Only this function's fault is
// replaced; faults armed for others remain, though the shared tally of failed calls starts again
// at 0.
void GdiCheckFailAt(GdiFunction function, long n, bool persistent) {
  Fault& fault = TheBooks().faults[function];
  fault.countdown = n;
  fault.persistent = persistent;
  fault.failing = false;
  TheBooks().failed = 0;
}

void GdiCheckClearFaults() {
  for (Fault& fault : TheBooks().faults) fault = Fault();
  TheBooks().failed = 0;
}

long GdiCheckFailedCalls() { return TheBooks().failed; }

// Null goes back to the real screen. A substitute should stay set until its last release, since
// CountedReleaseDC recognises it by comparing with the current value.
void GdiCheckSubstituteScreen(HDC dc) { TheBooks().substituteScreen = dc; }
