// Counting and failing the GDI and USER calls of a module under test.
//
// The wrappers go into the import table of each module given to
// GdiCheckInstall (the test program itself, or a plug-in DLL it loaded), so
// that module's calls reach the real gdi32/user32 through a wrapper that
// counts them, can make call N of a chosen function fail, and keeps track
// of the device contexts and bitmaps made.  Calls of other modules are not
// seen.  Calls that the test program makes itself are counted like any
// other: read the counters before and after the call under test.
// Windows only.
#ifndef PT_TEST_GDICHECK_H
#define PT_TEST_GDICHECK_H

#include <windows.h>

enum GdiFunction {
  kGdiGetDC,
  kGdiReleaseDC,
  kGdiCreateCompatibleDC,
  kGdiDeleteDC,
  kGdiCreateCompatibleBitmap,
  kGdiCreateDIBitmap,
  kGdiDeleteObject,
  kGdiSelectObject,
  kGdiSelectPalette,
  kGdiRealizePalette,
  kGdiGetDIBits,
  kGdiGetObjectA,
  kGdiBitBlt,
  kGdiGetDeviceCaps,
  kGdiCreateDIBSection,
  kGdiFunctionCount
};

const char* GdiFunctionName(GdiFunction function);

// Hooks every function above in `module`'s import table (those it
// imports).  Installing again in a module already hooked changes nothing;
// in a module loaded anew (at the same address, too) it hooks the new
// table.
void GdiCheckInstall(HMODULE module);

struct GdiCheck {
  long calls[kGdiFunctionCount];  // calls made, failed ones included
  long memoryDCs;                 // CreateCompatibleDC results not yet deleted
  long screenDCs;                 // GetDC results not yet released
  long bitmaps;                   // CreateCompatibleBitmap/CreateDIBitmap/CreateDIBSection
                                  // results not deleted
  long forcedPaletteSelections;   // SelectPalette with bForceBackground set
  long palettesNotRestored;       // screen DCs released holding another palette than they came with
  long readsWhileSelected;        // GetDIBits of a bitmap selected into a live memory DC
  long deletesWhileSelected;      // DeleteObject of a bitmap selected into a live memory DC
  long dcsDeletedHoldingBitmap;   // memory DCs deleted without their first bitmap put back
};
GdiCheck GdiCheckRead();

// Counting from now, call n of `function` fails (returns its failure value
// without reaching the real function); with `persistent`, every later call
// of it fails too.  n = 0 turns that function's failure off.  Failing a
// release function leaks the real object: use it knowingly.
void GdiCheckFailAt(GdiFunction function, long n, bool persistent = false);
// Turns every injected failure off.
void GdiCheckClearFaults();
// Failures injected since the last GdiCheckFailAt or GdiCheckClearFaults.
long GdiCheckFailedCalls();

// While `dc` is set, GetDC(NULL) gives `dc` instead of the screen's context,
// ReleaseDC of it releases nothing (it stays the caller's), and
// GetDeviceCaps of it reports the depth of the bitmap selected into it as
// BITSPIXEL and 1 as PLANES, as a screen of that depth would: a memory DC
// holding a low-colour DIB section stands in for a low-colour screen.
// Null gives the real screen back.
void GdiCheckSubstituteScreen(HDC dc);

#endif
