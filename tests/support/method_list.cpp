#include "method_list.h"

#include <cstring>
#include <regex>

std::vector<ArgType> DeclaredTypes(const std::string& declaration) {
  std::vector<ArgType> types;
  const size_t open = declaration.find('(');
  if (open == std::string::npos) return types;
  const std::string list = declaration.substr(open, declaration.find(')') - open);
  const std::regex parameter(R"(\w+ as (\w+))");
  for (std::sregex_iterator it(list.begin(), list.end(), parameter), end; it != end; ++it) {
    const std::string type = (*it)[1];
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
