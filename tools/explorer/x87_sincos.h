// The sine and cosine that the plug-in DLL's runtime gives, computed
// without an x87 unit, for the WebAssembly module of the explorer page.
//
// In the DLL the compiler merges the rotation's sin and cos into the
// runtime's sincos, which runs the x87 FSINCOS instruction (after an FPREM1
// reduction by 2 pi when the argument is 2^63 or more).  This is a model of
// that instruction on the processors measured: the argument reduced by pi
// rounded to 66 bits, exactly; the sine and cosine of the reduced value to
// about 100 bits; each rounded to a 64-bit significand, as the x87 unit
// holds it, and then to a double, as sincos stores it.
//
// Plain C++ with 64-bit integers and doubles: it gives the same bits on
// every target with IEEE doubles rounding to nearest.
#pragma once

// sine and cosine of t (radians) as the DLL's sincos(t) gives them; NaN for
// an infinite or NaN t.
void X87SinCos(double t, double* sine, double* cosine);
