// The module's sin and cos are the plug-in DLL's: these definitions take
// the place of the C library's in the WebAssembly link, so that the pixel
// core's AngleSinCos, unchanged, gives the bits the DLL gives on an x86
// processor (x87_sincos.h), not those of wasi-libc's own sine and cosine.
#include "x87_sincos.h"

extern "C" double sin(double t) {
  double sine = 0.0, cosine = 0.0;
  X87SinCos(t, &sine, &cosine);
  return sine;
}

extern "C" double cos(double t) {
  double sine = 0.0, cosine = 0.0;
  X87SinCos(t, &sine, &cosine);
  return cosine;
}
