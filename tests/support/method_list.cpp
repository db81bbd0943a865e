/*
 * Cross-checks each row of the hand-written method table against its own declaration text, since
 * the expectation functions index a case's arguments without testing how many there are. The
 * declaration is parsed into a list of types, which must equal the types of each case in number
 * and order. The first mismatch ends the walk and becomes the message.
 */
#include "method_list.h"

#include <cstring>

std::vector<ArgType> DeclaredTypes(const std::string& declaration) {
  // "( Name as Type, Name as Type ) as Picture": each " as " inside the
  // brackets is followed by a type.
  std::vector<ArgType> types;
  const size_t open = declaration.find('(');
  const size_t close = declaration.find(')');
  if (open == std::string::npos || close == std::string::npos) return types;
  const std::string list = declaration.substr(open, close - open);
  // The list stops before ')', so the result type is left out: "( Tag as Integer ) as Picture"
  // gives one kInteger. Without brackets the early return gives no types, which matches the empty
  // case of kNoArguments.
  for (size_t at = list.find(" as "); at != std::string::npos; at = list.find(" as ", at + 1)) {
    const std::string type = list.substr(at + 4, list.find_first_of(" ,)", at + 4) - at - 4);
    types.push_back(type == "Double"    ? ArgType::kDouble
                    : type == "Integer" ? ArgType::kInteger
                                        : ArgType::kColor);
  }
  return types;
}

std::string MethodListProblem() {
  for (const MethodRow& row : kPictureMethods) {
    const std::string of = std::string("the row of ") + row.method;
    if (row.cases.empty()) return of + " has no argument case";
    if (!row.expect) return of + " has no expectation";
    if (!row.demoWords || !*row.demoWords) return of + " has no words for the demo";
    if (std::strncmp(row.declaration, row.method, std::strlen(row.method)) != 0) {
      return of + " has a declaration of another method: " + row.declaration;
    }
    const std::vector<ArgType> declared = DeclaredTypes(row.declaration);
    for (const ArgCase& c : row.cases) {
      std::vector<ArgType> given;
      for (const Arg& a : c.args) given.push_back(a.type);
      if (given != declared) {
        return of + " has a case (" + c.what + ") whose arguments are not its declaration's";
      }
    }
  }
  return "";
}
