/*
 * Turns declaration texts such as "name( p as T ) as R" into callable methods and calls them with
 * arguments given as text. HostMethods decodes the registry and parses each declaration;
 * HostFindMethod searches that list by name. HostCallMethod checks the argument count, has
 * HostArgumentWords turn each text into 32-bit words and hands them to HostCallWords, which makes
 * the cdecl call. The method list is rebuilt on each request, so a method registered later appears
 * in the next lookup.
 */
#include "host_methods.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

std::string Trim(const std::string& text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// Names match in exact letter case. Any other name gives kUnknown, which the parser treats as a
// failure, so a new type needs a line here, in HostTypeName and in HostArgumentWords.
HostType TypeFromName(const std::string& name) {
  if (name == "Picture") return HostType::kPicture;
  if (name == "Double") return HostType::kDouble;
  if (name == "Integer") return HostType::kInteger;
  if (name == "Color") return HostType::kColor;
  return HostType::kUnknown;
}

// "x as T" -> ("x", T).  False when " as " is missing.
bool SplitAs(const std::string& text, std::string* name, HostType* type) {
  size_t as = text.find(" as ");
  if (as == std::string::npos) return false;
  *name = Trim(text.substr(0, as));
  *type = TypeFromName(Trim(text.substr(as + 4)));
  return !name->empty() && *type != HostType::kUnknown;
}

bool IsIdentifier(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  }
  return true;
}

}  // namespace

const char* HostTypeName(HostType type) {
  switch (type) {
    case HostType::kNone: return "(nothing)";
    case HostType::kPicture: return "Picture";
    case HostType::kDouble: return "Double";
    case HostType::kInteger: return "Integer";
    case HostType::kColor: return "Color";
    default: return "?";
  }
}

// Fills a local object and assigns *method only on success, so a refused text leaves the caller's
// object as it was. "f(a as Double) as Picture" has its brackets at 1 and 13, which leaves the 11
// characters "a as Double" as the parameter list and "as Picture" as the tail.
bool HostParseDeclaration(const std::string& text, HostMethod* method) {
  HostMethod parsed;
  parsed.declaration = text;
  std::string rest = text;
  size_t open = rest.find('(');
  std::string head;
  if (open != std::string::npos) {
    size_t close = rest.find(')', open);
    if (close == std::string::npos) return false;
    head = Trim(rest.substr(0, open));
    std::string list = rest.substr(open + 1, close - open - 1);
    size_t start = 0;
    // A blank list, as in "f( )", skips the loop and means no parameters. Going on while start
    // equals the size catches a trailing comma: "a as Double," leaves an empty last piece, which
    // SplitAs refuses.
    while (start <= list.size() && !Trim(list).empty()) {
      size_t comma = list.find(',', start);
      std::string one =
          list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
      HostParameter parameter;
      if (!SplitAs(one, &parameter.name, &parameter.type)) return false;
      parsed.parameters.push_back(parameter);
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    rest = rest.substr(close + 1);
    std::string tail = Trim(rest);
    if (!tail.empty()) {
      if (tail.compare(0, 3, "as ") != 0) return false;
      parsed.result = TypeFromName(Trim(tail.substr(3)));
      if (parsed.result == HostType::kUnknown) return false;
    }
  } else {
    size_t as = rest.find(" as ");
    head = Trim(as == std::string::npos ? rest : rest.substr(0, as));
    if (as != std::string::npos) {
      parsed.result = TypeFromName(Trim(rest.substr(as + 4)));
      if (parsed.result == HostType::kUnknown) return false;
    }
  }
  if (!IsIdentifier(head)) return false;
  parsed.name = head;
  *method = parsed;
  return true;
}

std::vector<HostMethod> HostMethods() {
  std::vector<HostMethod> methods;
  const HostRegistry& registry = HostRegistered();
  for (const void* record : registry.classExtensions) {
    HostClassInfo info = HostDecodeClassExtension(record);
    bool picture = info.className && std::strcmp(info.className, "Picture") == 0;
    for (const HostMethodInfo& entry : info.methods) {
      HostMethod method;
      if (!entry.declaration || !HostParseDeclaration(entry.declaration, &method)) continue;
      // Set after parsing, since HostParseDeclaration overwrites the whole object and would reset
      // both fields.
      method.pictureMethod = picture;
      method.function = entry.function;
      methods.push_back(method);
    }
  }
  for (const void* record : registry.methods) {
    HostMethodInfo entry = HostDecodeMethod(record);
    HostMethod method;
    if (!entry.declaration || !HostParseDeclaration(entry.declaration, &method)) continue;
    // pictureMethod keeps its default false, so HostCallWords passes no self word to a global
    // method.
    method.function = entry.function;
    methods.push_back(method);
  }
  return methods;
}

// Letter case counts, and the first match wins, so a class extension's method hides a global one
// of the same name. On false *method is untouched.
bool HostFindMethod(const std::string& name, HostMethod* method) {
  for (const HostMethod& candidate : HostMethods()) {
    if (candidate.name == name) {
      *method = candidate;
      return true;
    }
  }
  return false;
}

namespace {

// Only the text is lowered, so the prefix must be given in lower case.
bool StartsWith(const std::string& text, const char* prefix) {
  size_t length = std::strlen(prefix);
  if (text.size() < length) return false;
  for (size_t i = 0; i < length; ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

// The characters of `text` from `from` on as one hexadecimal number: from
// `fewest` to `most` digits and nothing else (no sign, no space).
bool ReadHexDigits(const std::string& text, size_t from, size_t fewest, size_t most,
                   uint32_t* value) {
  // Callers have already matched a two-character prefix, so from never exceeds the size and the
  // subtraction cannot wrap.
  size_t count = text.size() - from;
  if (count < fewest || count > most) return false;
  uint32_t read = 0;
  for (size_t i = from; i < text.size(); ++i) {
    if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
    char c = char(std::tolower(static_cast<unsigned char>(text[i])));
    read = read << 4 | uint32_t(c <= '9' ? c - '0' : c - 'a' + 10);
  }
  *value = read;
  return true;
}

// A Color as REALbasic writes it, &cRRGGBB (six digits), or the 32-bit
// colour value in hexadecimal, &hRRGGBB or 0xRRGGBB (one to eight digits).
// Nothing else: a bare number would be ambiguous (000080 is navy in hex,
// eighty in decimal), so it is refused.
bool ReadColor(const std::string& text, uint32_t* value) {
  if (StartsWith(text, "&c")) return ReadHexDigits(text, 2, 6, 6, value);
  if (StartsWith(text, "&h") || StartsWith(text, "0x")) return ReadHexDigits(text, 2, 1, 8, value);
  return false;
}

// Decimal, or hexadecimal after 0x; a leading 0 is decimal, not octal.
bool ReadInteger(const std::string& text, int32_t* value) {
  const char* start = text.c_str();
  // The sign is stepped over just to look for 0x; strtoll reads sign and prefix itself, so "-0x10"
  // gives -16.
  size_t sign = text.size() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
  int base = StartsWith(text.substr(sign), "0x") ? 16 : 10;
  char* end = nullptr;
  errno = 0;
  long long read = std::strtoll(start, &end, base);
  // Refuses empty text, trailing characters and values out of range. long long is wider than
  // int32_t, so 0xFFFFFFFF reads as 4294967295 and is refused rather than becoming -1.
  if (end == start || *end != '\0' || errno || read < INT32_MIN || read > INT32_MAX) return false;
  *value = int32_t(read);
  return true;
}

}  // namespace

const char kHostColorForms[] = "&cRRGGBB, &hRRGGBB or 0xRRGGBB";

// Appends to *words, so calls made in parameter order build the whole argument list; a refused
// text appends nothing. A break leads to the common message at the end, while a Color writes its
// own.
bool HostArgumentWords(HostType type, const std::string& text, std::vector<uint32_t>* words,
                       std::string* error) {
  switch (type) {
    case HostType::kDouble: {
      const char* start = text.c_str();
      char* end = nullptr;
      double value = std::strtod(start, &end);
      if (end == start || *end != '\0') break;
      // 30.0 is 0x403E000000000000, so the words are 0x00000000 and then 0x403E0000.
      uint32_t halves[2];
      std::memcpy(halves, &value, sizeof value);
      words->push_back(halves[0]);  // low word first, as the stack holds it
      words->push_back(halves[1]);
      return true;
    }
    case HostType::kInteger: {
      int32_t value;
      if (!ReadInteger(text, &value)) break;
      words->push_back(static_cast<uint32_t>(value));
      return true;
    }
    case HostType::kColor: {
      uint32_t value;
      if (!ReadColor(text, &value)) {
        *error = "'" + text + "' is not a Color (write " + kHostColorForms + ")";
        return false;
      }
      words->push_back(value);
      return true;
    }
    // A Picture has no text form and ends here too, so HostCallMethod cannot call a method that
    // has a Picture parameter.
    default: break;
  }
  *error =
      "'" + text + "' is not " + (type == HostType::kInteger ? "an " : "a ") + HostTypeName(type);
  return false;
}

uint32_t HostCallWords(const HostMethod& method, HostPicture self,
                       const std::vector<uint32_t>& words) {
  // cdecl: the caller pushes the words and pops them again, so a function
  // of fewer parameters can be called with more words than it reads.
  constexpr size_t kMaxWords = 16;
  uint32_t w[kMaxWords] = {};
  size_t count = 0;
  // self goes first even when null, so the function receives a nil picture as a zero word. One
  // self, three Doubles and five one-word arguments take 1 + 6 + 5 = 12 of the 16 words; the rest
  // stay zero.
  if (method.pictureMethod) w[count++] = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(self));
  for (uint32_t word : words) {
    if (count < kMaxWords) w[count++] = word;
  }
  typedef uint32_t(__cdecl * WordFunction)(
      uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
      uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
  WordFunction call = reinterpret_cast<WordFunction>(const_cast<void*>(method.function));
  return call(w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8], w[9], w[10], w[11], w[12],
              w[13], w[14], w[15]);
}

bool HostCallMethod(const HostMethod& method, HostPicture self,
                    const std::vector<std::string>& arguments, uint32_t* result,
                    std::string* error) {
  if (arguments.size() != method.parameters.size()) {
    *error = method.name + " takes " + std::to_string(method.parameters.size()) + " arguments, " +
             std::to_string(arguments.size()) + " given";
    return false;
  }
  // The function is called only after every argument has been read, so on false nothing ran and
  // *result is unchanged.
  std::vector<uint32_t> words;
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (!HostArgumentWords(method.parameters[i].type, arguments[i], &words, error)) {
      *error = method.parameters[i].name + ": " + *error;
      return false;
    }
  }
  *result = HostCallWords(method, self, words);
  return true;
}
