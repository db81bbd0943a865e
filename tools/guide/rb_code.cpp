/*
 * Interprets a small Basic-like language line by line and records method calls on pictures instead
 * of carrying them out. RbRun feeds lines to RunLine, which splits them into tokens and hands them
 * to the Select Case, Dim or assignment code; RbEvaluate uses the same tokenizer and Parser for
 * one expression. The shared state is RbScope: variables under lower-case names, a growing list of
 * pictures that values refer to by index, and the recorded calls. Callers put pictures and inputs
 * into the scope before running. The first error stops the run, and what was stored until then
 * stays in the scope.
 */
#include "rb_code.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace {

// Names ignore case because variable keys and compared words pass through here. The cast is needed
// because tolower is undefined for negative char values.
std::string Lower(const std::string& text) {
  std::string lower = text;
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// Hex and color literals are separate kinds because one yields an Integer and the other a Color.
enum class TokenKind { kNumber, kName, kColor, kHex, kSymbol, kEnd };

// A default Token is the end marker that closes a token list. The number is set only for number,
// color and hex literals.
struct Token {
  TokenKind kind = TokenKind::kEnd;
  std::string text;  // the name, the symbol, or the literal as written
  double number = 0;
};

// A name cannot start with a digit, so "2x" splits into the number 2 and the name x.
bool IsNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Splits one line into tokens; a ' outside a literal starts a comment.
bool Tokenize(const std::string& line, std::vector<Token>* tokens, std::string* error) {
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '\'') {
      // Leaves the loop rather than the function, so the end token is still added and a line
      // holding only a comment becomes an empty statement.
      break;
    } else if (std::isdigit(static_cast<unsigned char>(c)) ||
               (c == '.' && i + 1 < line.size() &&
                std::isdigit(static_cast<unsigned char>(line[i + 1])))) {
      // digits [. digits] [e [+|-] digits], nothing else (no hex, no inf)
      size_t j = i;
      auto digits = [&]() {
        while (j < line.size() && std::isdigit(static_cast<unsigned char>(line[j]))) ++j;
      };
      digits();
      if (j < line.size() && line[j] == '.') {
        ++j;
        digits();
      }
      if (j < line.size() && (line[j] == 'e' || line[j] == 'E')) {
        // Remembers where the e stands so that it can be given back: in "2em" no digits follow, so
        // the number ends at 2 and "em" becomes a name.
        size_t mark = j++;
        if (j < line.size() && (line[j] == '+' || line[j] == '-')) ++j;
        size_t first = j;
        digits();
        if (j == first) j = mark;  // not an exponent after all
      }
      Token token;
      token.kind = TokenKind::kNumber;
      token.text = line.substr(i, j - i);
      token.number = std::strtod(token.text.c_str(), nullptr);
      tokens->push_back(token);
      i = j;
    } else if (c == '&' && i + 1 < line.size() &&
               (line[i + 1] == 'c' || line[i + 1] == 'C' || line[i + 1] == 'h' ||
                line[i + 1] == 'H')) {
      bool color = line[i + 1] == 'c' || line[i + 1] == 'C';
      size_t j = i + 2;
      while (j < line.size() && std::isxdigit(static_cast<unsigned char>(line[j]))) ++j;
      size_t digits = j - (i + 2);
      // A color needs exactly six digits and a hex number one to eight, so the value fits the 32
      // bits that unsigned long has at least.
      if (digits == 0 || digits > 8 || (color && digits != 6)) {
        *error = "bad literal " + line.substr(i, j - i);
        return false;
      }
      Token token;
      token.kind = color ? TokenKind::kColor : TokenKind::kHex;
      token.text = line.substr(i, j - i);
      // Skips the two prefix characters: &cFF8000 gives 16744448.
      token.number = double(std::strtoul(line.substr(i + 2, digits).c_str(), nullptr, 16));
      tokens->push_back(token);
      i = j;
    } else if (IsNameStart(c)) {
      size_t j = i;
      while (j < line.size() && IsNameChar(line[j])) ++j;
      Token token;
      token.kind = TokenKind::kName;
      token.text = line.substr(i, j - i);
      tokens->push_back(token);
      i = j;
    } else if (std::string("+-*/\\(),=.").find(c) != std::string::npos) {
      Token token;
      token.kind = TokenKind::kSymbol;
      token.text = std::string(1, c);
      tokens->push_back(token);
      ++i;
    } else {
      *error = std::string("unexpected character '") + c + "'";
      return false;
    }
  }
  // The Parser relies on this end token: looking ahead past the list returns it, and Next stops on
  // it.
  tokens->push_back(Token());
  return true;
}

// Infinity equals its own floor, so the finite test is what keeps it out.
bool IsWhole(double value) { return std::isfinite(value) && value == std::floor(value); }
// Compared as doubles, which hold both limits exactly, so a value can be tested before it is
// narrowed.
bool FitsInt32(double value) { return value >= -2147483648.0 && value <= 2147483647.0; }

RbValue Number(RbType type, double number) {
  RbValue value;
  value.type = type;
  value.number = number;
  return value;
}

bool IsNumeric(const RbValue& value) {
  return value.type == RbType::kInteger || value.type == RbType::kDouble;
}

// Converts `value` for storing as `type`; false with a reason.
bool ConvertTo(RbType type, const RbValue& value, RbValue* result, std::string* error) {
  // An Integer widens to Double without a check, since a double holds 32-bit whole numbers
  // exactly.
  if (type == RbType::kDouble && IsNumeric(value)) {
    *result = Number(RbType::kDouble, value.number);
    return true;
  }
  if (type == RbType::kInteger && value.type == RbType::kInteger) {
    *result = value;
    return true;
  }
  if (type == RbType::kInteger && value.type == RbType::kDouble) {
    // Nothing is rounded: 96.0 becomes the Integer 96 and 96.5 is refused. This is how the Double
    // from Floor or Ceil can be stored in an Integer variable.
    if (!IsWhole(value.number) || !FitsInt32(value.number)) {
      std::ostringstream message;
      // With fewer digits a value such as 29.999999999999996 would print as 30 and the message
      // would make no sense.
      message.precision(17);
      message << "the Double " << value.number << " is not a whole 32-bit number";
      *error = message.str();
      return false;
    }
    *result = Number(RbType::kInteger, value.number);
    return true;
  }
  // Covers Color to Color and Picture to Picture. A Picture value carries an index, so both
  // variables then refer to the same entry.
  if (type == value.type) {
    *result = value;
    return true;
  }
  *error = RbTypeWithArticle(value.type) + " where " + RbTypeWithArticle(type) + " is needed";
  return false;
}

// Evaluates while it parses, by recursive descent from Expression through Term and Unary to
// Primary, so reading a call also records it in the scope. It keeps a reference to the tokens,
// which must outlive it and end with the end token.
class Parser {
 public:
  Parser(const std::vector<Token>& tokens, RbScope* scope) : tokens_(tokens), scope_(scope) {}

  // Expression stops at the first token it cannot use, so callers test this afterwards to refuse
  // leftovers.
  bool AtEnd() const { return Peek().kind == TokenKind::kEnd; }
  const Token& Peek(size_t ahead = 0) const {
    size_t at = position_ + ahead;
    return at < tokens_.size() ? tokens_[at] : tokens_.back();
  }
  bool IsSymbol(const char* symbol, size_t ahead = 0) const {
    return Peek(ahead).kind == TokenKind::kSymbol && Peek(ahead).text == symbol;
  }
  // The word must be passed in lower case, since only the token is lowered.
  bool IsWord(const char* word, size_t ahead = 0) const {
    return Peek(ahead).kind == TokenKind::kName && Lower(Peek(ahead).text) == word;
  }
  // Returns the current token and then advances, except on the end token, where it stays.
  const Token& Next() { return tokens_[position_ < tokens_.size() - 1 ? position_++ : position_]; }

  // Consumes the symbol only when it matches.
  bool Expect(const char* symbol, std::string* error) {
    if (IsSymbol(symbol)) {
      Next();
      return true;
    }
    *error = std::string("expected '") + symbol + "'";
    return false;
  }

  // expression := term (('+' | '-') term)*
  bool Expression(RbValue* value, std::string* error) {
    if (!Term(value, error)) return false;
    // Looping rather than recursing groups from the left: 10 - 4 - 3 is (10 - 4) - 3 = 3.
    while (IsSymbol("+") || IsSymbol("-")) {
      char op = Next().text[0];
      RbValue right;
      if (!Term(&right, error)) return false;
      // The left operand and the result are the same object here. Arithmetic copies both numbers
      // before it writes.
      if (!Arithmetic(op, *value, right, value, error)) return false;
    }
    return true;
  }

 private:
  // term := unary (('*' | '/') unary)*  |  unary '\' unary
  bool Term(RbValue* value, std::string* error) {
    if (!Unary(value, error)) return false;
    bool multiplied = false, divided = false;
    while (IsSymbol("*") || IsSymbol("/") || IsSymbol("\\")) {
      char op = Next().text[0];
      if (op == '\\') {
        if (multiplied || divided) {
          *error = "\\ mixed with * or / or another \\ without parentheses";
          return false;
        }
        divided = true;
      } else {
        if (divided) {
          *error = "\\ mixed with * or / without parentheses";
          return false;
        }
        multiplied = true;
      }
      RbValue right;
      if (!Unary(&right, error)) return false;
      if (!Arithmetic(op, *value, right, value, error)) return false;
    }
    return true;
  }

  // Calls itself, so repeated minus signs work. The sign applies to its operand before Term
  // multiplies, and the type stays as it was.
  bool Unary(RbValue* value, std::string* error) {
    if (IsSymbol("-")) {
      Next();
      if (!Unary(value, error)) return false;
      if (!IsNumeric(*value)) {
        *error = "minus of " + RbTypeWithArticle(value->type);
        return false;
      }
      value->number = -value->number;
      return true;
    }
    return Primary(value, error);
  }

  bool Primary(RbValue* value, std::string* error) {
    const Token& token = Peek();
    switch (token.kind) {
      case TokenKind::kNumber: {
        Next();
        // The spelling decides the type: 30 is an Integer, while 30.0 and 3e1 are Doubles.
        bool integral = token.text.find_first_of(".eE") == std::string::npos;
        if (integral && !FitsInt32(token.number)) {
          *error = "the Integer " + token.text + " does not fit 32 bits";
          return false;
        }
        *value = Number(integral ? RbType::kInteger : RbType::kDouble, token.number);
        return true;
      }
      case TokenKind::kHex:
        Next();
        *value = Number(RbType::kInteger, token.number);
        return true;
      case TokenKind::kColor:
        Next();
        *value = Number(RbType::kColor, token.number);
        return true;
      case TokenKind::kName: return NameOrCall(value, error);
      case TokenKind::kSymbol:
        if (token.text == "(") {
          Next();
          if (!Expression(value, error)) return false;
          return Expect(")", error);
        }
        *error = "unexpected '" + token.text + "'";
        return false;
      default: *error = "an expression is missing"; return false;
    }
  }

  // "()" gives no arguments. After a comma another expression is required, so "(1,)" fails.
  bool Arguments(std::vector<RbValue>* arguments, std::string* error) {
    if (!Expect("(", error)) return false;
    if (IsSymbol(")")) {
      Next();
      return true;
    }
    for (;;) {
      RbValue argument;
      if (!Expression(&argument, error)) return false;
      arguments->push_back(argument);
      if (IsSymbol(")")) {
        Next();
        return true;
      }
      if (!Expect(",", error)) return false;
    }
  }

  // Results are Doubles even for an Integer argument: Abs(-3) is the Double 3. Such a result must
  // go through an Integer variable before GuideRotateArgsOf accepts it for an Integer parameter.
  bool Function(const std::string& name, RbValue* value, std::string* error) {
    std::vector<RbValue> arguments;
    if (!Arguments(&arguments, error)) return false;
    if (arguments.size() != 1 || !IsNumeric(arguments[0])) {
      *error = name + " takes one number";
      return false;
    }
    double x = arguments[0].number;
    std::string lower = Lower(name);
    // Floor is the fallback of this chain, so a function added to the list in NameOrCall needs its
    // own case here.
    double result = lower == "abs"    ? std::fabs(x)
                    : lower == "sin"  ? std::sin(x)
                    : lower == "cos"  ? std::cos(x)
                    : lower == "ceil" ? std::ceil(x)
                                      : std::floor(x);
    *value = Number(RbType::kDouble, result);
    return true;
  }

  bool NameOrCall(RbValue* value, std::string* error) {
    std::string name = Next().text;
    std::string lower = Lower(name);
    // Function names are tested before variables, so a variable with one of these names cannot be
    // read in an expression.
    if (lower == "abs" || lower == "sin" || lower == "cos" || lower == "ceil" || lower == "floor") {
      return Function(name, value, error);
    }
    auto found = scope_->variables.find(lower);
    if (found == scope_->variables.end()) {
      *error = "unknown name " + name;
      return false;
    }
    // Without a dot the value is copied. For a Picture this copies the index, not the entry.
    if (!IsSymbol(".")) {
      *value = found->second;
      return true;
    }
    Next();
    if (Peek().kind != TokenKind::kName) {
      *error = "a name must follow " + name + ".";
      return false;
    }
    std::string member = Next().text;
    if (found->second.type != RbType::kPicture) {
      *error = name + " is not a Picture";
      return false;
    }
    int index = found->second.picture;
    // A copy, because the pushes below can move the elements of the vector.
    const RbPicture picture = scope_->pictures[size_t(index)];
    std::string memberLower = Lower(member);
    if (memberLower == "width" || memberLower == "height") {
      // Among the functions here only RbSetPicture marks a size as known; a mask inherits the mark
      // from its picture.
      if (picture.nil || !picture.known) {
        *error = name + (picture.nil ? " is Nil" : " has a size only the plug-in knows");
        return false;
      }
      *value = Number(RbType::kInteger, memberLower == "width" ? picture.width : picture.height);
      return true;
    }
    if (memberLower == "mask") {
      // The picture's mask: a picture of its own, of the same size.
      if (picture.nil) {
        *error = name + " is Nil";
        return false;
      }
      // Reading the mask adds a new entry each time, with the size copied and maskOf pointing back
      // to the picture's index.
      RbPicture mask = picture;
      mask.maskOf = index;
      scope_->pictures.push_back(mask);
      value->type = RbType::kPicture;
      value->picture = int(scope_->pictures.size() - 1);
      return true;
    }
    // A member other than width, height or mask is taken for a plug-in method and kept in its
    // written spelling. The parentheses may be left out, which records a call without arguments.
    RbCall call;
    call.method = member;
    call.receiver = index;
    if (IsSymbol("(") && !Arguments(&call.arguments, error)) return false;
    // Added after the arguments are evaluated, so in a.f(b.g(1)) the call g is recorded before f.
    scope_->calls.push_back(call);
    // The result becomes a new picture entry, so it can be assigned to a Picture variable. A
    // further dot directly after the call is not read here and ends up as a leftover token.
    scope_->pictures.push_back(RbPicture());
    value->type = RbType::kPicture;
    value->picture = int(scope_->pictures.size() - 1);
    return true;
  }

  bool Arithmetic(char op, const RbValue& left, const RbValue& right, RbValue* result,
                  std::string* error) {
    if (!IsNumeric(left) || !IsNumeric(right)) {
      *error = std::string("'") + op + "' of " + RbTypeWithArticle(left.type) + " and " +
               RbTypeWithArticle(right.type);
      return false;
    }
    // The result stays an Integer only when both sides are Integers and the operator is not '/'.
    bool integers = left.type == RbType::kInteger && right.type == RbType::kInteger;
    double a = left.number, b = right.number;
    if (op == '\\') {
      if (!integers) {
        *error = "\\ takes two Integers";
        return false;
      }
      if (b == 0) {
        *error = "\\ by zero";
        return false;
      }
      *result = Number(RbType::kInteger, std::trunc(a / b));
      return true;
    }
    double value = op == '+' ? a + b : op == '-' ? a - b : op == '*' ? a * b : a / b;
    // A '/' gives a Double even for two Integers, so 6 / 3 is the Double 2.
    if (op == '/' || !integers) {
      *result = Number(RbType::kDouble, value);
      return true;
    }
    // The sum or product was formed as a double, so an overflow shows up here instead of wrapping:
    // 65536 * 65536 is refused.
    if (!FitsInt32(value)) {
      *error = "an Integer result outside 32 bits";
      return false;
    }
    *result = Number(RbType::kInteger, value);
    return true;
  }

  const std::vector<Token>& tokens_;
  size_t position_ = 0;
  RbScope* scope_;
};

// The type is written only when the word is known.
bool TypeFromWord(const std::string& word, RbType* type) {
  std::string lower = Lower(word);
  if (lower == "integer")
    *type = RbType::kInteger;
  else if (lower == "double")
    *type = RbType::kDouble;
  else if (lower == "color")
    *type = RbType::kColor;
  else if (lower == "picture")
    *type = RbType::kPicture;
  else
    return false;
  return true;
}

// Dim NAME As TYPE [= EXPR]
bool RunDim(Parser& parser, RbScope* scope, std::string* error) {
  // Skips the word Dim, which RunLine has already recognized.
  parser.Next();
  if (parser.Peek().kind != TokenKind::kName || !parser.IsWord("as", 1)) {
    *error = "expected Dim NAME As TYPE";
    return false;
  }
  std::string name = parser.Next().text;
  parser.Next();
  RbType type;
  if (parser.Peek().kind != TokenKind::kName || !TypeFromWord(parser.Next().text, &type)) {
    *error = "unknown type for " + name;
    return false;
  }
  RbValue value = Number(type, 0);
  // A Picture variable starts with a Nil entry of its own, so reading its size or mask fails until
  // something is assigned.
  if (type == RbType::kPicture) {
    scope->pictures.push_back(RbPicture());
    scope->pictures.back().nil = true;
    value.picture = int(scope->pictures.size() - 1);
  }
  if (parser.IsSymbol("=")) {
    parser.Next();
    // Evaluated before the name is stored, so the expression cannot see the variable being
    // declared, only an earlier one of that name.
    RbValue assigned;
    if (!parser.Expression(&assigned, error)) return false;
    if (!ConvertTo(type, assigned, &value, error)) return false;
  }
  // A second Dim of the same name replaces both the value and the type.
  scope->variables[Lower(name)] = value;
  return true;
}

// NAME = EXPR, into a variable that exists
bool RunAssignment(Parser& parser, RbScope* scope, std::string* error) {
  std::string name = parser.Next().text;
  // The entry found stays valid while the right side is evaluated, since expressions do not add
  // variables.
  auto found = scope->variables.find(Lower(name));
  if (found == scope->variables.end()) {
    *error = name + " is not declared";
    return false;
  }
  parser.Next();
  RbValue assigned;
  if (!parser.Expression(&assigned, error)) return false;
  // The variable keeps its declared type and the new value is converted to it. If that fails, the
  // old value remains.
  return ConvertTo(found->second.type, assigned, &found->second, error);
}

// Where a Select Case block stands while its lines are run: outside any,
// or inside one, with whether a branch has been taken and whether the
// current branch is the one.
struct RbSelect {
  bool inside = false;
  double value = 0;
  // Once set, this stays true until the block ends, while running changes from branch to branch.
  bool taken = false;
  bool running = false;
};

// Select Case EXPR, Case N [, N...], Case Else (or Else), End Select: only
// the lines of the first branch whose numbers hold the value run.  Returns
// true when the line was one of these (`done` then says whether it was
// understood).
bool RunSelectLine(Parser& parser, RbSelect* select, bool* done, std::string* error) {
  *done = false;
  if (parser.IsWord("select") && parser.IsWord("case", 1)) {
    parser.Next();
    parser.Next();
    if (select->inside) {
      *error = "Select Case inside Select Case";
      return true;
    }
    RbValue value;
    // Returning true with done still false means the line was a Select Case line but failed.
    // RunLine passes that on as an error.
    if (!parser.Expression(&value, error)) return true;
    if (!IsNumeric(value)) {
      *error = "Select Case of " + RbTypeWithArticle(value.type);
      return true;
    }
    *select = RbSelect();
    // No branch is running yet, so lines between Select Case and the first Case are skipped.
    select->inside = true;
    select->value = value.number;
    *done = true;
    return true;
  }
  if (parser.IsWord("end") && parser.IsWord("select", 1)) {
    parser.Next();
    parser.Next();
    if (!select->inside) {
      *error = "End Select without Select Case";
      return true;
    }
    *select = RbSelect();
    *done = true;
    return true;
  }
  // "Case Else" is two words and "Else" one, so the number of tokens to skip depends on this.
  const bool caseElse = parser.IsWord("case") && parser.IsWord("else", 1);
  if (parser.IsWord("else") || caseElse) {
    parser.Next();
    if (caseElse) parser.Next();
    if (!select->inside) {
      *error = "Else outside Select Case";
      return true;
    }
    // Runs only if no earlier branch did. Marking it taken afterwards keeps a later Case from
    // running.
    select->running = !select->taken;
    select->taken = true;
    *done = true;
    return true;
  }
  if (!parser.IsWord("case")) return false;
  parser.Next();
  if (!select->inside) {
    *error = "Case outside Select Case";
    return true;
  }
  bool match = false;
  // The whole list is read even after a match, so a later item that is not a number is still an
  // error. With the value 90, "Case 0, 90" matches on its second number.
  for (;;) {
    RbValue value;
    if (!parser.Expression(&value, error)) return true;
    if (!IsNumeric(value)) {
      *error = "Case of " + RbTypeWithArticle(value.type);
      return true;
    }
    match = match || value.number == select->value;
    if (!parser.IsSymbol(",")) break;
    parser.Next();
  }
  // Must come before taken is updated, or the first matching branch would see itself as already
  // taken and not run.
  select->running = match && !select->taken;
  select->taken = select->taken || match;
  *done = true;
  return true;
}

// Runs one statement. The select state belongs to RbRun and carries over from line to line.
bool RunLine(const std::string& line, RbScope* scope, RbSelect* select, std::string* error) {
  std::vector<Token> tokens;
  // Comes before the branch test, so a line in a skipped branch must still split into valid
  // tokens.
  if (!Tokenize(line, &tokens, error)) return false;
  Parser parser(tokens, scope);
  if (parser.AtEnd()) return true;
  bool done;
  // Asked first, even inside a skipped branch, because the Case, Else and End Select lines there
  // must still be noticed.
  if (RunSelectLine(parser, select, &done, error)) {
    // the branch lines themselves are below
  } else if (select->inside && !select->running) {
    return true;  // a line of a branch not taken
  } else if (parser.IsWord("dim")) {
    done = RunDim(parser, scope, error);
  } else if (parser.Peek().kind == TokenKind::kName && parser.IsSymbol("=", 1)) {
    done = RunAssignment(parser, scope, error);
  } else {
    *error = "not a statement";
    return false;
  }
  // Catches extra tokens after a complete statement, as in "x = 1 2". When done is false the
  // reason is already set and must not be overwritten.
  if (done && !parser.AtEnd()) {
    *error = "unexpected '" + parser.Peek().text + "' at the end";
    return false;
  }
  return done;
}

}  // namespace

// Gives "an Integer" but "a Double", "a Color" or "a Picture", for use inside messages.
std::string RbTypeWithArticle(RbType type) {
  return std::string(type == RbType::kInteger ? "an " : "a ") + RbTypeName(type);
}

const char* RbTypeName(RbType type) {
  switch (type) {
    case RbType::kInteger: return "Integer";
    case RbType::kDouble: return "Double";
    case RbType::kColor: return "Color";
    case RbType::kPicture: return "Picture";
  }
  return "?";
}

// The entry is added first because the variable stores its index. Setting a name again adds
// another entry and leaves the old one, so indexes held elsewhere stay valid.
void RbSetPicture(RbScope* scope, const std::string& name, int32_t width, int32_t height) {
  RbPicture picture;
  picture.known = true;
  picture.width = width;
  picture.height = height;
  scope->pictures.push_back(picture);
  RbValue value;
  value.type = RbType::kPicture;
  value.picture = int(scope->pictures.size() - 1);
  scope->variables[Lower(name)] = value;
}

// The variable exists but stands for no picture, so reading its width, height or mask is an error.
void RbSetNilPicture(RbScope* scope, const std::string& name) {
  RbPicture picture;
  picture.nil = true;
  scope->pictures.push_back(picture);
  RbValue value;
  value.type = RbType::kPicture;
  value.picture = int(scope->pictures.size() - 1);
  scope->variables[Lower(name)] = value;
}

// Creates or replaces the variable, which takes the type of the value. A Picture value must carry
// an index into this same scope.
void RbSetValue(RbScope* scope, const std::string& name, const RbValue& value) {
  scope->variables[Lower(name)] = value;
}

bool RbRun(const std::string& code, RbScope* scope, std::string* error) {
  std::istringstream lines(code);
  std::string line;
  int number = 0;
  // Lives outside the loop because a Select Case block spans several lines.
  RbSelect select;
  while (std::getline(lines, line)) {
    ++number;
    // Kept apart from *error so that the line number and text can be put in front of it.
    std::string reason;
    if (!RunLine(line, scope, &select, &reason)) {
      *error = "line " + std::to_string(number) + " (" + line + "): " + reason;
      return false;
    }
  }
  // Only the end of the code can show that a block was left open.
  if (select.inside) {
    *error = "Select Case without End Select";
    return false;
  }
  return true;
}

// The scope is not const because a call or a mask inside the expression adds entries to it. An
// empty expression fails as missing.
bool RbEvaluate(const std::string& expression, RbScope* scope, RbValue* value, std::string* error) {
  std::vector<Token> tokens;
  std::string reason;
  if (!Tokenize(expression, &tokens, &reason)) {
    *error = expression + ": " + reason;
    return false;
  }
  Parser parser(tokens, scope);
  if (!parser.Expression(value, &reason)) {
    *error = expression + ": " + reason;
    return false;
  }
  // Text after a complete expression is refused, so "30 40" does not pass as 30. By then value has
  // already been written.
  if (!parser.AtEnd()) {
    *error = expression + ": unexpected '" + parser.Peek().text + "'";
    return false;
  }
  return true;
}
