// Calling the plug-in's registered methods as the host does: the
// declaration text gives the method's name, its parameter types and its
// result type; the arguments go to the method's function as 32-bit words
// (a picture 1 word, Double 2, Integer 1, Color 1), cdecl.  Windows only.
#ifndef PT_HOST_METHODS_H
#define PT_HOST_METHODS_H

#include <cstdint>
#include <string>
#include <vector>

#include "host_core.h"

enum class HostType { kNone, kPicture, kDouble, kInteger, kColor, kUnknown };

struct HostParameter {
  std::string name;
  HostType type;
};

struct HostMethod {
  std::string name;
  std::vector<HostParameter> parameters;
  HostType result = HostType::kNone;
  bool pictureMethod = false;  // registered in the Picture extension
  const void* function = nullptr;
  std::string declaration;
};

// Reads "name( p as T, ... ) as R", "name as R" or "name"; false for a text
// that is none of these.
bool HostParseDeclaration(const std::string& text, HostMethod* method);

// Every method registered so far: the class extensions' methods first, in
// their order, then the global methods.
std::vector<HostMethod> HostMethods();
// The registered method of that name, or false.
bool HostFindMethod(const std::string& name, HostMethod* method);

// One argument as text: a Double ("30", "-1.5e3", "nan"); an Integer,
// decimal or hexadecimal after 0x ("-7", "010" is ten, "0x10" sixteen); a
// Color, "&cRRGGBB" as REALbasic writes it (six hexadecimal digits), or the
// 32-bit colour value as "&hRRGGBB" or "0xRRGGBB" (one to eight digits),
// any letter case; a bare number is no Color.  False with a reason for
// anything else.
bool HostArgumentWords(HostType type, const std::string& text, std::vector<uint32_t>* words,
                       std::string* error);

// The forms of a Color, for messages: "&cRRGGBB, &hRRGGBB or 0xRRGGBB".
extern const char kHostColorForms[];

// Calls the method with `self` (for a Picture method) and the argument
// words, which must match its parameters, and gives back the result word:
// a picture reference or an Integer.
uint32_t HostCallWords(const HostMethod& method, HostPicture self,
                       const std::vector<uint32_t>& words);

// Parses `arguments` for the method's parameters and calls it.  False with
// a reason when the count or a value does not fit.
bool HostCallMethod(const HostMethod& method, HostPicture self,
                    const std::vector<std::string>& arguments, uint32_t* result,
                    std::string* error);

const char* HostTypeName(HostType type);

#endif
