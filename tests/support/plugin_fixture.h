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

 public:
  // Calls a method by name with argument words (after the picture, for a
  // Picture method); the result word.
  uint32_t Call(const char* name, HostPicture self, const std::vector<uint32_t>& words = {});
  HostPicture CallPicture(const char* name, HostPicture self,
                          const std::vector<uint32_t>& words = {});
  // vor_GetImageTransError as the host reads it: a signed 32-bit Integer.
  int32_t Error();
  // One case of a row through the DLL on `self` (null: a nil picture):
  // the picture it gave, or nil, with the error value after it.
  Outcome CallCase(const MethodRow& row, const ArgCase& c, HostPicture self);

 protected:
  HostPlugin plugin_;
};

// The argument words of the rotation: Angle, rCx, rCy (two words each),
// spL, spT, dpW, dpH, Bgc.
std::vector<uint32_t> RotateWords(double angle, double rCx, double rCy, int32_t spL, int32_t spT,
                                  int32_t dpW, int32_t dpH, uint32_t bgc);
// The argument words of vor_RotateFit: Angle (two words), Bgc.
std::vector<uint32_t> RotateFitWords(double angle, uint32_t bgc);

// The words of a case's arguments after the picture: a Double two words,
// an Integer or a Color one.
std::vector<uint32_t> ArgWords(const std::vector<Arg>& args);

// Adds a failure for each way `got` differs from `expected`.
void ExpectOutcome(const Outcome& got, const Outcome& expected);
// What a call with `injected` failures made in it must give: the case's
// own picture (the failures did not matter) or its own nil, or else nil
// with -108 and a failure behind it.
void ExpectFaultedOutcome(HostPicture result, long injected, int32_t error,
                          const Outcome& expected);

#endif
