// The argument words of a call the guide writes in REALbasic, as the host
// lays them out for the method's declaration.  Windows only.
#ifndef PT_TEST_GUIDE_WORDS_H
#define PT_TEST_GUIDE_WORDS_H

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "host_methods.h"
#include "rb_code.h"

// False with a reason when an argument's type is not the parameter's (a
// Double parameter takes an Integer or a Double, an Integer parameter only
// an Integer, a Color only a Color) or the count differs.
inline bool CallWords(const HostMethod& method, const RbCall& call, std::vector<uint32_t>* words,
                      std::string* error) {
  if (call.arguments.size() != method.parameters.size()) {
    *error = "the wrong number of arguments";
    return false;
  }
  for (size_t i = 0; i < call.arguments.size(); ++i) {
    const RbValue& value = call.arguments[i];
    switch (method.parameters[i].type) {
      case HostType::kDouble: {
        if (value.type != RbType::kDouble && value.type != RbType::kInteger) break;
        uint32_t halves[2];
        std::memcpy(halves, &value.number, sizeof halves);
        words->push_back(halves[0]);
        words->push_back(halves[1]);
        continue;
      }
      case HostType::kInteger:
        if (value.type != RbType::kInteger) break;
        words->push_back(uint32_t(int32_t(value.number)));
        continue;
      case HostType::kColor:
        if (value.type != RbType::kColor) break;
        words->push_back(uint32_t(value.number));
        continue;
      default: break;
    }
    *error = method.parameters[i].name + " given " + RbTypeWithArticle(value.type);
    return false;
  }
  return true;
}

#endif
