// A test fixture that loads the real plug-in DLL into the substitute host
// and calls its registered methods by name, as the host would.  Windows only.
#ifndef PT_TEST_PLUGIN_FIXTURE_H
#define PT_TEST_PLUGIN_FIXTURE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_core.h"
#include "host_images.h"
#include "host_methods.h"
#include "method_list.h"
#include "pictures.h"

class PluginTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Calls a method by name with argument words (after the picture, for a
  // Picture method); the result word.
  uint32_t Call(const char* name, HostPicture self, const std::vector<uint32_t>& words = {});
  HostPicture CallPicture(const char* name, HostPicture self,
                          const std::vector<uint32_t>& words = {});
  // vor_GetImageTransError as the host reads it: a signed 32-bit Integer.
  int32_t Error();

  HostPlugin plugin_;
};

// The argument words of the rotation: Angle, rCx, rCy (two words each),
// spL, spT, dpW, dpH, Bgc.
std::vector<uint32_t> RotateWords(double angle, double rCx, double rCy, int32_t spL, int32_t spT,
                                  int32_t dpW, int32_t dpH, uint32_t bgc);
// The argument words of vor_RotateFit: Angle (two words), Bgc.
std::vector<uint32_t> RotateFitWords(double angle, uint32_t bgc);

// One turn, from which a test gives every method of the list its
// arguments: all of them for vor_Rotate's kind, Angle and Bgc for
// vor_RotateFit's, none for a lossless method.
struct TurnArguments {
  double angle, rCx, rCy;
  int32_t spL, spT, dpW, dpH;
  uint32_t bgc;
};
// The words `c`'s method takes after the picture.
std::vector<uint32_t> MethodWords(const MethodCase& c, const TurnArguments& turn);
// What the pixel core makes of `picture` by `c`'s method with those words.
Picture24 MethodExpected(const MethodCase& c, const Picture24& picture, const TurnArguments& turn);
// The error value `c`'s method leaves for a nil picture: -108 for the
// lossless methods, -50 for the rotations.
int32_t MethodNilError(const MethodCase& c);

#endif
