// The demo: every method of a loaded plug-in on a sample picture (built in,
// or a picture file the user names), each result written as a .png beside
// a list of what was called, for an overview picture to be assembled from
// them.  Windows only.
#ifndef PT_HOST_DEMO_H
#define PT_HOST_DEMO_H

#include <ostream>
#include <string>

#include "pixel_image.h"

// A picture whose orientation shows at a glance: a sky that darkens
// towards the top, a sun at the top right, green ground at the bottom and a
// red letter F at the left.  docs/sample.png holds the same pixels; this
// copy lets a pthost.exe on its own show the demo.
PixelImage DemoSamplePicture();

// The smallest canvas that holds a width x height picture turned by `angle`
// degrees about its middle, with the rotation's arguments that centre it:
// the canvas is the turned picture's bounding box plus one pixel on each
// side, with an even margin so the placement is whole pixels.
struct DemoFit {
  double rCx, rCy;
  int spL, spT, dpW, dpH;
};
DemoFit DemoFitCanvas(double angle, int width, int height);

// Runs the demo with the plug-in already loaded: calls every Picture method
// the plug-in registered, in its order, on the sample (each parameter gets
// the value the demo knows for its name: Angle, rCx, rCy, spL, spT, dpW, dpH
// of a 30-degree turn into DemoFitCanvas's canvas, and Bgc white, or a
// value of the method's own in the demo's list of methods; a method with a
// parameter it has no value for is not called, and counts as a failure),
// names each result by what the demo sees in it or by what its list says,
// and writes NN-name.png files and overview.txt into `directory`: for the
// sample, then each result in order, "file<TAB>label<TAB>call<TAB>centre"
// lines, the call as the demo printed it and the centre of the turn ("x y"
// in the picture's pixels from the top left, or empty).  Then the failures a program meets. Returns
// 0 when every method did what it should.
int DemoRun(const PixelImage& sample, const std::string& directory, std::ostream& out,
            std::ostream& err);

#endif
