// The sine and cosine that a 32-bit x86 program gets from the processor's
// fsincos instruction through mingw's sincos (which GCC makes of a sin and
// a cos of the same value), computed in IEEE doubles and whole numbers: for
// builds with no x87 unit (the explorer's WebAssembly module), so that they
// turn pictures as the DLL does.
//
// The model: an argument of 2^63 or more is first reduced by mingw's step,
// the exact remainder by twice the processor's own pi (64 bits); the value
// is then reduced exactly by the nearest multiple of pi/2 with pi rounded
// to 66 bits, as the processor does; sine and cosine of what remains are
// summed as double-doubles, rounded to 64 bits (the x87's extended result)
// and then to a double.  Measured against the instruction itself, on one
// processor: every whole degree from -360 to 360, every multiple of 90
// degrees tried and all but about 6 in a million other angles give the same
// bits (tests/x87_sincos_test.cpp); the rest differ in the last bit, where
// the processor's own result lies within a hair of a rounding boundary.
#ifndef PT_X87_SINCOS_H
#define PT_X87_SINCOS_H

// sin t and cos t, as fsincos gives them; not a number for an infinite t
// (the x87's negative quiet NaN) and t itself for a NaN t.
void X87SinCos(double t, double* sine, double* cosine);

#endif
