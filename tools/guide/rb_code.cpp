/*
 * Interprets a small Basic dialect, enough to run a guide's recipe code and learn which plug-in
 * calls it makes. Prepare tokenizes and classifies the lines and checks how blocks nest;
 * Interpreter then walks ranges of lines and puts a Parser on a line's tokens each time it runs,
 * which computes values while it parses, with no syntax tree. The caller's RbScope holds the
 * state: variables by lower-case name, pictures and streams by index. A method called on a picture
 * is recorded in scope->calls, not performed, and yields a new picture. Errors travel up as false
 * with a reason.
 */
#include "rb_code.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <utility>

namespace {

// Names and keywords are compared through this, which makes the language blind to case. The cast
// matters: tolower of a negative char is undefined.
std::string Lower(const std::string& text) {
  std::string lower = text;
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// Colour and hex literals are separate kinds because the first gives a Color and the second an
// Integer, and those do not mix in arithmetic.
enum class TokenKind { kNumber, kName, kColor, kHex, kString, kSymbol, kEnd };

// A default Token is the end mark that Tokenize puts after a line's last token.
struct Token {
  TokenKind kind = TokenKind::kEnd;
  std::string text;  // the name, the symbol, a string's characters, or the literal as written
  double number = 0;
};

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
      break;
    } else if (c == '"') {
      // "text", with "" for a quote inside
      Token token;
      token.kind = TokenKind::kString;
      size_t j = i + 1;
      // The doubled quote is tested before the closing one. In "a""b" the pair adds one quote and
      // reading goes on, giving a"b.
      for (;;) {
        if (j >= line.size()) {
          *error = "a string is not closed";
          return false;
        }
        if (line[j] == '"' && j + 1 < line.size() && line[j + 1] == '"') {
          token.text += '"';
          j += 2;
        } else if (line[j] == '"') {
          ++j;
          break;
        } else {
          token.text += line[j++];
        }
      }
      tokens->push_back(token);
      i = j;
    } else if (std::isdigit(static_cast<unsigned char>(c)) ||
               (c == '.' && i + 1 < line.size() &&
                std::isdigit(static_cast<unsigned char>(line[i + 1])))) {
      // digits [. digits] [e [+|-] digits], nothing else (no hex, no inf)
      size_t j = i;
      // Moves j over a run of digits, which may be empty: "5." is one number, and its point makes
      // it a Double in Primary.
      auto digits = [&]() {
        while (j < line.size() && std::isdigit(static_cast<unsigned char>(line[j]))) ++j;
      };
      digits();
      if (j < line.size() && line[j] == '.') {
        ++j;
        digits();
      }
      if (j < line.size() && (line[j] == 'e' || line[j] == 'E')) {
        // Remembers where the e stands. Without digits after it, j goes back there and the e
        // starts a name: "3end" gives the number 3 and the name end.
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
      // Eight hex digits are the most that fit 32 bits, so strtoul's result below is exact in a
      // double. A colour needs exactly six.
      if (digits == 0 || digits > 8 || (color && digits != 6)) {
        *error = "bad literal " + line.substr(i, j - i);
        return false;
      }
      Token token;
      token.kind = color ? TokenKind::kColor : TokenKind::kHex;
      token.text = line.substr(i, j - i);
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
    } else if ((c == '<' || c == '>') && i + 1 < line.size() &&
               (line[i + 1] == '=' || (c == '<' && line[i + 1] == '>'))) {
      // Tried before the single characters, or "<=" would come out as "<" and "=".
      Token token;
      token.kind = TokenKind::kSymbol;
      token.text = line.substr(i, 2);
      tokens->push_back(token);
      i += 2;
    } else if (std::string("+-*/\\(),=.<>").find(c) != std::string::npos) {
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
  // The end mark lets Parser look ahead without testing for an empty line. A line that is blank or
  // just a comment holds nothing else, and that is how Classify knows it.
  tokens->push_back(Token());
  return true;
}

// isfinite comes first because an infinity equals its own floor.
bool IsWhole(double value) { return std::isfinite(value) && value == std::floor(value); }
// Both limits are exact in a double, and a NaN fails the comparisons.
bool FitsInt32(double value) { return value >= -2147483648.0 && value <= 2147483647.0; }

// Integers, Doubles, Colors and Booleans (0 or 1) all keep their value in number; a double holds
// any 32-bit integer exactly.
RbValue Number(RbType type, double number) {
  RbValue value;
  value.type = type;
  value.number = number;
  return value;
}

RbValue Text(const std::string& text) {
  RbValue value;
  value.type = RbType::kString;
  value.text = text;
  return value;
}

// Color and Boolean are left out although they keep their value in number too, so arithmetic and
// ordering refuse them.
bool IsNumeric(const RbValue& value) {
  return value.type == RbType::kInteger || value.type == RbType::kDouble;
}

// The value a variable of `type` starts with: 0, False, "", or Nil.
RbValue Default(RbType type, RbScope* scope) {
  RbValue value = Number(type, 0);
  if (type == RbType::kPicture) {
    // Each Nil picture gets an entry of its own in pictures, so the value carries a usable index.
    // A stream's Nil is a negative index instead and needs no entry.
    scope->pictures.push_back(RbPicture());
    scope->pictures.back().nil = true;
    value.picture = int(scope->pictures.size() - 1);
  }
  return value;
}

// Converts `value` for storing as `type`; false with a reason.
bool ConvertTo(RbType type, const RbValue& value, RbScope* scope, RbValue* result,
               std::string* error) {
  // The order of the cases matters: number conversions first, then Nil, then equal types. *result
  // is written on success alone, so a failed assignment leaves the variable as it was.
  if (type == RbType::kDouble && IsNumeric(value)) {
    *result = Number(RbType::kDouble, value.number);
    return true;
  }
  // Nothing is rounded here: 3.0 is stored as 3, and 2.5 is refused. This is how the Double that
  // Ceil or Floor gives gets into an Integer variable.
  if (type == RbType::kInteger && value.type == RbType::kDouble) {
    if (!IsWhole(value.number) || !FitsInt32(value.number)) {
      std::ostringstream message;
      // With the default six digits, 2.9999999999999996 would print as 3 and the message would
      // make no sense.
      message.precision(17);
      message << "the Double " << value.number << " is not a whole 32-bit number";
      *error = message.str();
      return false;
    }
    *result = Number(RbType::kInteger, value.number);
    return true;
  }
  if (value.type == RbType::kNil && (type == RbType::kPicture || type == RbType::kBinaryStream)) {
    *result = Default(type, scope);
    return true;
  }
  // Pictures and streams are copied by index, so after an assignment both names mean the same one.
  if (type == value.type) {
    *result = value;
    return true;
  }
  *error = RbTypeWithArticle(value.type) + " where " + RbTypeWithArticle(type) + " is needed";
  return false;
}

// *type is left untouched when the word is no type.
bool TypeFromWord(const std::string& word, RbType* type) {
  static const std::pair<const char*, RbType> kTypes[] = {
      {"integer", RbType::kInteger},
      {"double", RbType::kDouble},
      {"color", RbType::kColor},
      {"boolean", RbType::kBoolean},
      {"string", RbType::kString},
      {"picture", RbType::kPicture},
      {"binarystream", RbType::kBinaryStream},
  };
  for (const auto& [name, t] : kTypes) {
    if (Lower(word) == name) {
      *type = t;
      return true;
    }
  }
  return false;
}

// Takes a lower-case name. Define asks it too, to refuse a function that would take a built-in's
// name.
bool IsBuiltIn(const std::string& lower) {
  for (const char* name : {"abs", "sin", "cos", "ceil", "floor", "str"}) {
    if (lower == name) return true;
  }
  return false;
}

// Parser and Interpreter need each other: an expression may call a function, and a function's
// lines need parsers. The Parser members that need the full Interpreter are defined after it.
class Interpreter;

// A recursive-descent parser over one line, with a method for each level of precedence, from Or
// (loosest) through And, comparison, sum, term and minus to a single value. Evaluating has effects
// at once: a ReadByte moves its stream and a plug-in call is recorded, even if a later part of the
// line then fails.
class Parser {
 public:
  Parser(const std::vector<Token>& tokens, Interpreter* run, RbScope* scope)
      : tokens_(tokens), run_(run), scope_(scope) {}

  bool AtEnd() const { return Peek().kind == TokenKind::kEnd; }
  // Looking past the end gives the end mark, so tokens_ must not be empty; Tokenize sees to that.
  const Token& Peek(size_t ahead = 0) const {
    size_t at = position_ + ahead;
    return at < tokens_.size() ? tokens_[at] : tokens_.back();
  }
  bool IsSymbol(const char* symbol, size_t ahead = 0) const {
    return Peek(ahead).kind == TokenKind::kSymbol && Peek(ahead).text == symbol;
  }
  // The word must be given in lower case, as just the token's text is lowered.
  bool IsWord(const char* word, size_t ahead = 0) const {
    return Peek(ahead).kind == TokenKind::kName && Lower(Peek(ahead).text) == word;
  }
  // Stays on the end mark once there, so a surplus Next at the end of a line is harmless. The
  // reference points into tokens_ and outlives later moves.
  const Token& Next() { return tokens_[position_ < tokens_.size() - 1 ? position_++ : position_]; }

  // On a mismatch nothing is consumed, so the parser still stands at the offending token.
  bool Expect(const char* symbol, std::string* error) {
    if (IsSymbol(symbol)) {
      Next();
      return true;
    }
    *error = std::string("expected '") + symbol + "'";
    return false;
  }
  // word is the lower-case form to match, spelled the form for the message.
  bool ExpectWord(const char* word, const char* spelled, std::string* error) {
    if (IsWord(word)) {
      Next();
      return true;
    }
    *error = std::string("expected ") + spelled;
    return false;
  }

  // expression := conjunction ('Or' conjunction)*
  bool Expression(RbValue* value, std::string* error) {
    return Logical("or", &Parser::Conjunction, value, error);
  }

  // A Boolean expression: an If's or ElseIf's condition.
  bool Condition(bool* holds, std::string* error) {
    RbValue value;
    if (!Expression(&value, error)) return false;
    if (value.type != RbType::kBoolean) {
      *error = "a condition that is " + RbTypeWithArticle(value.type) + ", not a Boolean";
      return false;
    }
    *holds = value.number != 0;
    return true;
  }

 private:
  // Below Or, so "a Or b And c" means a Or (b And c).
  bool Conjunction(RbValue* value, std::string* error) {
    return Logical("and", &Parser::Comparison, value, error);
  }

  // Both sides are evaluated: the code never leans on And or Or stopping
  // early.
  bool Logical(const char* word, bool (Parser::*operand)(RbValue*, std::string*), RbValue* value,
               std::string* error) {
    // operand is the next tighter level, which lets one loop serve both words. An operand with no
    // word after it passes through with whatever type it has; the Boolean check applies when the
    // word is there.
    if (!(this->*operand)(value, error)) return false;
    while (IsWord(word)) {
      Next();
      RbValue right;
      if (!(this->*operand)(&right, error)) return false;
      if (value->type != RbType::kBoolean || right.type != RbType::kBoolean) {
        *error = std::string(word == std::string("or") ? "Or" : "And") + " of " +
                 RbTypeWithArticle(value->type) + " and " + RbTypeWithArticle(right.type);
        return false;
      }
      bool either = word == std::string("or");
      bool result = either ? (value->number != 0 || right.number != 0)
                           : (value->number != 0 && right.number != 0);
      *value = Number(RbType::kBoolean, result);
    }
    return true;
  }

  // Inside an expression "=" compares. The "=" of an assignment, a For or a Dim is consumed by the
  // statement before it asks for an expression.
  bool IsComparison() const {
    for (const char* symbol : {"=", "<>", "<", ">", "<=", ">="}) {
      if (IsSymbol(symbol)) return true;
    }
    return false;
  }

  // comparison := sum [('=' | '<>' | '<' | '>' | '<=' | '>=') sum]
  bool Comparison(RbValue* value, std::string* error) {
    if (!Sum(value, error)) return false;
    if (!IsComparison()) return true;
    std::string op = Next().text;
    RbValue right;
    if (!Sum(&right, error)) return false;
    // "a < b < c" would compare a Boolean with a number, so it gets a reason of its own.
    if (IsComparison()) {
      *error = "a comparison chained to another";
      return false;
    }
    bool equal = op == "=", unequal = op == "<>";
    bool result = false;
    // Both sides are doubles here, so an Integer and a Double compare by value: 2 = 2.0 holds.
    if (IsNumeric(*value) && IsNumeric(right)) {
      double a = value->number, b = right.number;
      result = op == "="    ? a == b
               : op == "<>" ? a != b
               : op == "<"  ? a < b
               : op == ">"  ? a > b
               : op == "<=" ? a <= b
                            : a >= b;
    } else if ((equal || unequal) && value->type == RbType::kString &&
               right.type == RbType::kString) {
      // For "<>" equal is false, which turns the comparison round.
      result = (value->text == right.text) == equal;
    } else if ((equal || unequal) &&
               (value->type == RbType::kPicture || value->type == RbType::kBinaryStream) &&
               right.type == RbType::kNil) {
      // Nil is accepted on the right side alone: "pic = Nil" works, "Nil = pic" ends in the error
      // below.
      bool nil = value->type == RbType::kPicture
                     ? value->picture < 0 || scope_->pictures[size_t(value->picture)].nil
                     : value->stream < 0;
      result = nil == equal;
    } else {
      *error = "'" + op + "' of " + RbTypeWithArticle(value->type) + " and " +
               RbTypeWithArticle(right.type);
      return false;
    }
    *value = Number(RbType::kBoolean, result);
    return true;
  }

  // sum := term (('+' | '-') term)*
  bool Sum(RbValue* value, std::string* error) {
    if (!Term(value, error)) return false;
    while (IsSymbol("+") || IsSymbol("-")) {
      char op = Next().text[0];
      RbValue right;
      if (!Term(&right, error)) return false;
      // Plus joins when both sides are Strings. A String and a number fall through to Arithmetic,
      // which refuses them.
      if (op == '+' && value->type == RbType::kString && right.type == RbType::kString) {
        value->text += right.text;
        continue;
      }
      // *value is both the left operand and the result, so Arithmetic has to read its operands
      // before it writes.
      if (!Arithmetic(op, *value, right, value, error)) return false;
    }
    return true;
  }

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

  // Calls itself for a repeated minus, so --3 is 3. It binds tighter than "*", and the operand's
  // type is kept.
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
        // A point or an exponent makes a literal a Double even when its value is whole: 3 is an
        // Integer, while 3.0 and 1e2 are Doubles.
        bool integral = token.text.find_first_of(".eE") == std::string::npos;
        // The literal is checked before Unary applies a minus, so 2147483648 is refused behind a
        // minus as well.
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
      case TokenKind::kString:
        Next();
        *value = Text(token.text);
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

  // Consumes both parentheses, and "()" gives no arguments. After a comma an expression must
  // follow, so "(1,)" fails at the closing parenthesis.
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

  bool BuiltIn(const std::string& name, RbValue* value, std::string* error) {
    std::vector<RbValue> arguments;
    if (!Arguments(&arguments, error)) return false;
    std::string lower = Lower(name);
    // Handled first, since it is the one built-in that gives a String and the one that refuses a
    // Double.
    if (lower == "str") {
      if (arguments.size() != 1 || arguments[0].type != RbType::kInteger) {
        *error = "Str takes one Integer here (its digits for a Double are the host's own)";
        return false;
      }
      *value = Text(std::to_string(int64_t(arguments[0].number)));
      return true;
    }
    if (arguments.size() != 1 || !IsNumeric(arguments[0])) {
      *error = name + " takes one number";
      return false;
    }
    double x = arguments[0].number;
    // The last case stands for whatever name is left, at present floor. A name added to IsBuiltIn
    // without a case here would quietly act as Floor. Results are Doubles, even Abs of an Integer.
    double result = lower == "abs"    ? std::fabs(x)
                    : lower == "sin"  ? std::sin(x)
                    : lower == "cos"  ? std::cos(x)
                    : lower == "ceil" ? std::ceil(x)
                                      : std::floor(x);
    *value = Number(RbType::kDouble, result);
    return true;
  }

  bool NameOrCall(RbValue* value, std::string* error);
  bool StreamMember(const std::string& name, const RbValue& stream, const std::string& member,
                    RbValue* value, std::string* error);

  bool Arithmetic(char op, const RbValue& left, const RbValue& right, RbValue* result,
                  std::string* error) {
    if (!IsNumeric(left) || !IsNumeric(right)) {
      *error = std::string("'") + op + "' of " + RbTypeWithArticle(left.type) + " and " +
               RbTypeWithArticle(right.type);
      return false;
    }
    // An Integer result needs Integers on both sides; one Double makes the result a Double.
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
    // "/" gives a Double even for Integers that divide evenly: 6 / 3 is the Double 2.
    if (op == '/' || !integers) {
      *result = Number(RbType::kDouble, value);
      return true;
    }
    // The sum or product was computed as a double, so it can't wrap and is tested afterwards:
    // 46341 * 46341 is 2147488281, above 2147483647, and is refused.
    if (!FitsInt32(value)) {
      *error = "an Integer result outside 32 bits";
      return false;
    }
    *result = Number(RbType::kInteger, value);
    return true;
  }

  // A reference, not a copy: the token list must outlive the parser.
  const std::vector<Token>& tokens_;
  size_t position_ = 0;
  Interpreter* run_;
  RbScope* scope_;
};

// What a line is, by its first words.
enum class LineKind {
  // A line with no tokens but the end mark, so a comment line too.
  kBlank,
  kStatement,
  kFunction,
  kEndFunction,
  // An If with nothing after Then, which needs an End If; kIfLine has its statement on the same
  // line and opens no block.
  kIfBlock,
  kIfLine,
  kElseIf,
  kElse,
  kEndIf,
  kFor,
  kNext,
  kSelect,
  kCase,
  kCaseElse,
  kEndSelect,
};

// Takes the word in lower case. A string or symbol with the same text does not match.
bool IsWordToken(const Token& token, const char* word) {
  return token.kind == TokenKind::kName && Lower(token.text) == word;
}

// Looks at the leading words and, for an If, at what follows Then. A line it can't place, such as
// a lone "End", becomes a statement and is refused when it runs.
LineKind Classify(const std::vector<Token>& t) {
  if (t.size() < 2) return LineKind::kBlank;
  auto word = [&](size_t i, const char* w) { return i < t.size() && IsWordToken(t[i], w); };
  if (word(0, "function")) return LineKind::kFunction;
  if (word(0, "end") && word(1, "function")) return LineKind::kEndFunction;
  if (word(0, "end") && word(1, "if")) return LineKind::kEndIf;
  if (word(0, "end") && word(1, "select")) return LineKind::kEndSelect;
  if (word(0, "next")) return LineKind::kNext;
  if (word(0, "for")) return LineKind::kFor;
  if (word(0, "select") && word(1, "case")) return LineKind::kSelect;
  // Must come before the plain Case test, which would take this line as well.
  if (word(0, "case") && word(1, "else")) return LineKind::kCaseElse;
  if (word(0, "case")) return LineKind::kCase;
  if (word(0, "else")) return LineKind::kElse;
  if (word(0, "elseif")) return LineKind::kElseIf;
  if (word(0, "if")) {
    // The first Then on the line decides. The word inside a string literal is no name token and
    // does not count.
    for (size_t i = 1; i + 1 < t.size(); ++i) {
      if (IsWordToken(t[i], "then")) {
        return t[i + 1].kind == TokenKind::kEnd ? LineKind::kIfBlock : LineKind::kIfLine;
      }
    }
    return LineKind::kIfBlock;  // its missing Then is reported when it runs
  }
  return LineKind::kStatement;
}

// kIfLine is left out, as it has no End If. Prepare and BlockParts count depth by this and Closes,
// so a new kind of block has to be added to both, and to CloserOf.
bool Opens(LineKind kind) {
  return kind == LineKind::kFunction || kind == LineKind::kIfBlock || kind == LineKind::kFor ||
         kind == LineKind::kSelect;
}

bool Closes(LineKind kind) {
  return kind == LineKind::kEndFunction || kind == LineKind::kEndIf || kind == LineKind::kNext ||
         kind == LineKind::kEndSelect;
}

// For kinds that Opens accepts; anything else would fall to End Select.
LineKind CloserOf(LineKind opener) {
  switch (opener) {
    case LineKind::kFunction: return LineKind::kEndFunction;
    case LineKind::kIfBlock: return LineKind::kEndIf;
    case LineKind::kFor: return LineKind::kNext;
    default: return LineKind::kEndSelect;
  }
}

// Takes an opener or its closer, so that a stray closer can name the opener it lacks: "Next
// without For".
const char* OpenerName(LineKind kind) {
  switch (kind) {
    case LineKind::kFunction:
    case LineKind::kEndFunction: return "Function";
    case LineKind::kIfBlock:
    case LineKind::kEndIf: return "If";
    case LineKind::kFor:
    case LineKind::kNext: return "For";
    default: return "Select Case";
  }
}

const char* CloserName(LineKind kind) {
  switch (kind) {
    case LineKind::kFunction:
    case LineKind::kEndFunction: return "End Function";
    case LineKind::kIfBlock:
    case LineKind::kEndIf: return "End If";
    case LineKind::kFor:
    case LineKind::kNext: return "Next";
    default: return "End Select";
  }
}

// Lines of code, tokenized and classified once.
struct Code {
  // lines, tokens and kinds run in parallel: index i means the same line in all three.
  std::vector<std::string> lines;
  std::vector<std::vector<Token>> tokens;
  std::vector<LineKind> kinds;
  // The number of lines[0] in the text the code came from, so that errors in a function's body
  // give the line of the whole text.
  int firstLine = 1;
  const RbFunction* function = nullptr;  // the function this is the body of, or null
  // Holds a value once didReturn is true.
  RbValue returned;
  // Set by a successful Return. RunRange and RunFor test it, which is how a Return leaves any
  // depth of blocks.
  bool didReturn = false;
};

// i counts from 0. RunRange recognises an error that already has its place by the "line " this
// starts with, so the two must change together.
std::string Where(const Code& code, size_t i) {
  return "line " + std::to_string(code.firstLine + int(i)) + " (" + code.lines[i] + ")";
}

// Tokenizes and classifies every line, and checks that the blocks nest:
// each closer closes the block last opened, each ElseIf, Else and Case
// stands directly in its block, Select Case is never inside another, and
// Function only at the top level of code that is not itself a function.
bool Prepare(const std::string& text, Code* code, std::string* error) {
  std::istringstream split(text);
  std::string line;
  while (std::getline(split, line)) code->lines.push_back(line);
  // One entry for each block still open. Its line is kept for the message about a block that is
  // not closed.
  struct Open {
    LineKind kind;
    size_t line;
    bool sawElse;
    bool sawCase;
  };
  std::vector<Open> open;
  for (size_t i = 0; i < code->lines.size(); ++i) {
    std::vector<Token> tokens;
    // Empty means the line is in order. The checks below put their complaint here, and one test
    // after them reports it.
    std::string reason;
    if (!Tokenize(code->lines[i], &tokens, &reason)) {
      *error = Where(*code, i) + ": " + reason;
      return false;
    }
    LineKind kind = Classify(tokens);
    code->tokens.push_back(tokens);
    code->kinds.push_back(kind);
    // Points into open, so it is used before the push and pop at the end of the loop.
    Open* top = open.empty() ? nullptr : &open.back();
    // Comments and blank lines may stand before the first Case, and so may End Select, which makes
    // an empty Select Case legal. Else is let through because it can serve as Case Else.
    if (top && top->kind == LineKind::kSelect && !top->sawCase && kind != LineKind::kBlank &&
        kind != LineKind::kCase && kind != LineKind::kCaseElse && kind != LineKind::kElse &&
        kind != LineKind::kEndSelect) {
      reason = "a statement before the Select Case's first Case";
    } else if (kind == LineKind::kFunction && (top || code->function)) {
      reason = "Function inside a block or a function: functions stand at the top level";
    } else if (kind == LineKind::kSelect) {
      // Looks through all the open blocks, not just the innermost: a Select Case in a For in a
      // Select Case is refused too.
      for (const Open& o : open) {
        if (o.kind == LineKind::kSelect) reason = "Select Case inside Select Case";
      }
    } else if (Closes(kind) && (!top || CloserOf(top->kind) != kind)) {
      reason = std::string(CloserName(kind)) + " without " + OpenerName(kind);
    } else if (kind == LineKind::kElseIf || kind == LineKind::kElse) {
      // ElseIf belongs to an If alone, while Else may also end a Select Case.
      bool inIf = top && top->kind == LineKind::kIfBlock;
      bool inSelect = top && top->kind == LineKind::kSelect && kind == LineKind::kElse;
      if (!inIf && !inSelect) {
        reason = kind == LineKind::kElse ? "Else outside If or Select Case" : "ElseIf outside If";
      } else if (top->sawElse) {
        reason = "a branch after Else";
      }
      if (reason.empty() && kind == LineKind::kElse) top->sawElse = true;
      // A plain Else counts as a branch, so the statements after it are not taken for ones before
      // the first Case.
      if (reason.empty() && inSelect) top->sawCase = true;
    } else if (kind == LineKind::kCase || kind == LineKind::kCaseElse) {
      if (!top || top->kind != LineKind::kSelect) {
        reason = "Case outside Select Case";
      } else if (top->sawElse) {
        reason = "a branch after Case Else";
      } else {
        top->sawCase = true;
        top->sawElse = kind == LineKind::kCaseElse;
      }
    }
    if (!reason.empty()) {
      *error = Where(*code, i) + ": " + reason;
      return false;
    }
    // Pushed after the checks, so that an opener is judged by the block around it. The pop below
    // has an entry to remove, because an unmatched closer was refused above.
    if (Opens(kind)) open.push_back({kind, i, false, false});
    if (Closes(kind)) open.pop_back();
  }
  // Names the innermost open block, the one whose closer was expected next.
  if (!open.empty()) {
    *error = Where(*code, open.back().line) + ": " + OpenerName(open.back().kind) + " without " +
             CloserName(open.back().kind);
    return false;
  }
  return true;
}

// The lines of the block that opens at `open` which stand directly in it
// (its ElseIf, Else and Case lines), and its closing line.
void BlockParts(const Code& code, size_t open, std::vector<size_t>* parts, size_t* close) {
  // Counts nested blocks. The branches and the closer found at depth 0 are this block's own; those
  // of inner blocks are passed over.
  int depth = 0;
  for (size_t i = open + 1; i < code.kinds.size(); ++i) {
    LineKind kind = code.kinds[i];
    if (Opens(kind)) {
      ++depth;
    } else if (Closes(kind)) {
      if (depth == 0) {
        *close = i;
        return;
      }
      --depth;
    } else if (depth == 0 && (kind == LineKind::kElseIf || kind == LineKind::kElse ||
                              kind == LineKind::kCase || kind == LineKind::kCaseElse)) {
      parts->push_back(i);
    }
  }
  *close = code.kinds.size();  // not reached: Prepare checked every block is closed
}

// Runs Code that Prepare has accepted; the block methods rely on its checks and do not repeat
// them. RunRange handles a range of lines and hands blocks to RunIf, RunFor and RunSelect, which
// call RunRange for their bodies. The depth passed along counts blocks, while depth_ counts
// function calls.
class Interpreter {
 public:
  explicit Interpreter(RbScope* scope) : scope_(scope) {}

  // Runs the code's lines: its functions are registered first, then its
  // other lines run in order.
  bool RunTop(Code* code, std::string* error) {
    // Registering first lets code call a function that stands below it. i jumps over the body,
    // which runs on a call.
    for (size_t i = 0; i < code->kinds.size(); ++i) {
      if (code->kinds[i] != LineKind::kFunction) continue;
      size_t close = 0;
      std::vector<size_t> parts;
      BlockParts(*code, i, &parts, &close);
      if (!Define(*code, i, close, error)) return false;
      i = close;
    }
    return RunRange(code, 0, code->kinds.size(), 0, error);
  }

  // Calls one of the code's functions with its arguments.
  bool Call(const std::string& lower, const std::vector<RbValue>& arguments, RbValue* result,
            std::string* error) {
    // at throws for an unknown name; NameOrCall has looked the function up before it calls.
    const RbFunction& function = scope_->functions.at(lower);
    if (arguments.size() != function.parameters.size()) {
      *error = function.name + " takes " + std::to_string(function.parameters.size()) +
               " arguments, not " + std::to_string(arguments.size());
      return false;
    }
    // Ends a recursion that does not stop with a message, before it can use up the native stack.
    if (depth_ >= 64) {
      *error = "functions called 64 deep";
      return false;
    }
    // The arguments are converted into this map before the swap, so a bad one is reported with the
    // caller's variables still in place.
    std::map<std::string, RbValue> locals;
    for (size_t i = 0; i < arguments.size(); ++i) {
      const auto& [name, type] = function.parameters[i];
      if (!ConvertTo(type, arguments[i], scope_, &locals[name], error)) {
        *error = function.name + "'s " + name + ": " + *error;
        return false;
      }
    }
    Code body;
    body.firstLine = function.firstLine;
    body.function = &function;
    std::string reason, joined;
    // The body is stored as text and prepared anew for each call, which gives each call its own
    // returned and didReturn.
    for (const std::string& line : function.body) joined += line + "\n";
    bool ran = Prepare(joined, &body, &reason);
    // The function sees its parameters and its own Dims, not the caller's variables. Pictures,
    // streams and recorded calls sit elsewhere in the scope and stay shared.
    scope_->variables.swap(locals);
    ++depth_;
    ran = ran && RunRange(&body, 0, body.kinds.size(), 0, &reason);
    --depth_;
    // Runs after a failure as well; without it the caller would be left with the function's
    // variables.
    scope_->variables.swap(locals);
    if (!ran) {
      *error = "in " + function.name + ", " + reason;
      return false;
    }
    // A Return that was not reached, for instance in a branch that did not hold, ends here.
    if (!body.didReturn) {
      *error = function.name + " ended without Return";
      return false;
    }
    *result = body.returned;
    return true;
  }

 private:
  // Function NAME(P As TYPE, ...) As TYPE on line `open`, its body up to `close`.
  bool Define(const Code& code, size_t open, size_t close, std::string* error) {
    Parser parser(code.tokens[open], this, scope_);
    RbFunction function;
    std::string reason;
    parser.Next();
    // good goes false at the first thing out of place and stops the tests after it. One message
    // for the whole line then replaces any reason from Expect.
    bool good = parser.Peek().kind == TokenKind::kName;
    if (good) function.name = parser.Next().text;
    good = good && parser.Expect("(", &reason);
    while (good && !parser.IsSymbol(")")) {
      // A comma is due before each parameter but the first.
      if (!function.parameters.empty()) good = parser.Expect(",", &reason);
      RbType type;
      if (good && parser.Peek().kind == TokenKind::kName && parser.IsWord("as", 1)) {
        std::string name = Lower(parser.Next().text);
        parser.Next();
        good = parser.Peek().kind == TokenKind::kName && TypeFromWord(parser.Next().text, &type);
        if (good) function.parameters.push_back({name, type});
      } else {
        good = false;
      }
    }
    good = good && parser.Expect(")", &reason) && parser.ExpectWord("as", "As TYPE", &reason) &&
           parser.Peek().kind == TokenKind::kName &&
           TypeFromWord(parser.Next().text, &function.result) && parser.AtEnd();
    std::string lower = Lower(function.name);
    if (!good) {
      reason = "expected Function NAME(P As TYPE, ...) As TYPE";
    } else if (IsBuiltIn(lower) || scope_->functions.count(lower)) {
      // Built-ins are looked up before functions, so a function named like one could not be
      // reached. Functions stay in the scope after a run, so running the same definitions again in
      // it ends here too.
      reason = "a second function named " + function.name;
    }
    if (!reason.empty()) {
      *error = Where(code, open) + ": " + reason;
      return false;
    }
    // The lines between the Function line and End Function, without either.
    function.body.assign(code.lines.begin() + long(open) + 1, code.lines.begin() + long(close));
    function.firstLine = code.firstLine + int(open) + 1;
    scope_->functions[lower] = function;
    return true;
  }

  // Runs lines [begin, end) at block depth `depth` (0: the top level of
  // the code or of a function), until they end or a Return.
  bool RunRange(Code* code, size_t begin, size_t end, int depth, std::string* error) {
    for (size_t i = begin; i < end && !code->didReturn; ++i) {
      // A bound on the whole run, with loops and function bodies counted together, so that code
      // that loops on and on ends with a reason.
      if (++steps_ > 10000000) {
        *error = Where(*code, i) + ": ran 10 million lines";
        return false;
      }
      LineKind kind = code->kinds[i];
      if (kind == LineKind::kBlank) continue;
      std::vector<size_t> parts;
      // For a plain line close stays i and the jump below does nothing. For a block it is the
      // closing line, so its body is not run a second time.
      size_t close = i;
      if (Opens(kind)) BlockParts(*code, i, &parts, &close);
      std::string reason;
      bool ran = true;
      switch (kind) {
        case LineKind::kFunction: break;  // defined before the lines ran
        case LineKind::kIfBlock: ran = RunIf(code, i, parts, close, depth, &reason); break;
        case LineKind::kFor: ran = RunFor(code, i, close, depth, &reason); break;
        case LineKind::kSelect: ran = RunSelect(code, i, parts, close, depth, &reason); break;
        case LineKind::kIfLine: ran = RunIfLine(code, i, depth, &reason); break;
        case LineKind::kStatement: {
          Parser parser(code->tokens[i], this, scope_);
          ran = RunSimple(code, &parser, depth, &reason);
          break;
        }
        default: reason = "out of place"; ran = false;  // Prepare lets none through
      }
      if (!ran) {
        // A failure inside a block names its own line; add this one only
        // for a failure of the line itself.
        *error = reason.compare(0, 5, "line ") == 0 ? reason : Where(*code, i) + ": " + reason;
        return false;
      }
      i = close;
    }
    return true;
  }

  bool RunIf(Code* code, size_t open, const std::vector<size_t>& parts, size_t close, int depth,
             std::string* error) {
    // A branch runs from the line after its start to the next start, or to End If for the last
    // one.
    std::vector<size_t> starts = {open};
    starts.insert(starts.end(), parts.begin(), parts.end());
    for (size_t b = 0; b < starts.size(); ++b) {
      size_t at = starts[b];
      size_t until = b + 1 < starts.size() ? starts[b + 1] : close;
      bool holds = true;
      if (code->kinds[at] != LineKind::kElse) {
        Parser parser(code->tokens[at], this, scope_);
        parser.Next();
        std::string reason;
        // The comma operator sets the reason inside the test and then yields true, so text after
        // Then fails like the other two cases.
        if (!parser.Condition(&holds, &reason) || !parser.ExpectWord("then", "Then", &reason) ||
            (!parser.AtEnd() && (reason = "text after Then", true))) {
          *error = Where(*code, at) + ": " + reason;
          return false;
        }
      }
      // The first branch that holds ends the search, so the conditions after it are not evaluated.
      if (holds) return RunRange(code, at + 1, until, depth + 1, error);
    }
    return true;
  }

  bool RunIfLine(Code* code, size_t i, int depth, std::string* error) {
    Parser parser(code->tokens[i], this, scope_);
    parser.Next();
    bool holds = false;
    if (!parser.Condition(&holds, error) || !parser.ExpectWord("then", "Then", error)) return false;
    // The statement after Then is not parsed when the condition fails, so a mistake in it shows up
    // when the condition first holds.
    if (!holds) return true;
    // The same parser goes on behind Then. The depth is one more, which makes a Dim here refused
    // as in a block.
    return RunSimple(code, &parser, depth + 1, error);
  }

  bool RunFor(Code* code, size_t open, size_t close, int depth, std::string* error) {
    Parser parser(code->tokens[open], this, scope_);
    parser.Next();
    if (parser.Peek().kind != TokenKind::kName || !parser.IsSymbol("=", 1)) {
      *error = "expected For NAME = FIRST To LAST";
      return false;
    }
    std::string name = Lower(parser.Next().text);
    parser.Next();
    // The variable has to be declared beforehand; a For does not create it.
    auto found = scope_->variables.find(name);
    if (found == scope_->variables.end() || found->second.type != RbType::kInteger) {
      *error = "the For variable " + name + " is not a declared Integer";
      return false;
    }
    // Both ends are evaluated once, before the first turn. Changes the body makes to variables
    // used in them do not move the end.
    RbValue first, last;
    if (!parser.Expression(&first, error) || !parser.ExpectWord("to", "To", error) ||
        !parser.Expression(&last, error)) {
      return false;
    }
    if (!parser.AtEnd()) {
      *error = "text after the For's last value (no Step here)";
      return false;
    }
    if (first.type != RbType::kInteger || last.type != RbType::kInteger) {
      *error = "a For's ends must be Integers";
      return false;
    }
    // v is a double, so stepping past 2147483647 does not wrap. With first above last the body
    // does not run.
    for (double v = first.number; v <= last.number; ++v) {
      scope_->variables[name].number = v;
      if (!RunRange(code, open + 1, close, depth + 1, error)) return false;
      if (code->didReturn) return true;
      // The body may assign the loop variable, and counting goes on from what it holds: set to 5,
      // the next turn has 6.
      v = scope_->variables[name].number;
    }
    return true;
  }

  bool RunSelect(Code* code, size_t open, const std::vector<size_t>& parts, size_t close, int depth,
                 std::string* error) {
    Parser parser(code->tokens[open], this, scope_);
    // Two steps, over Select and over Case.
    parser.Next();
    parser.Next();
    RbValue value;
    if (!parser.Expression(&value, error)) return false;
    if (!IsNumeric(value)) {
      *error = "Select Case of " + RbTypeWithArticle(value.type);
      return false;
    }
    if (!parser.AtEnd()) {
      *error = "unexpected '" + parser.Peek().text + "' at the end";
      return false;
    }
    for (size_t b = 0; b < parts.size(); ++b) {
      size_t at = parts[b];
      size_t until = b + 1 < parts.size() ? parts[b + 1] : close;
      // Case Else and Else match whatever the value is; Prepare made sure that no branch comes
      // after them.
      bool match = code->kinds[at] != LineKind::kCase;  // Case Else, Else
      if (!match) {
        Parser line(code->tokens[at], this, scope_);
        line.Next();
        std::string reason;
        // Goes through the whole list even after a match, so a bad entry behind the matching one
        // is still reported. The Case lines below a match are not evaluated.
        for (;;) {
          RbValue number;
          if (!line.Expression(&number, &reason)) break;
          if (!IsNumeric(number)) {
            reason = "Case of " + RbTypeWithArticle(number.type);
            break;
          }
          // Compared as doubles, so Case 2 matches the Double 2.0.
          match = match || number.number == value.number;
          if (!line.IsSymbol(",")) break;
          line.Next();
        }
        if (reason.empty() && !line.AtEnd()) reason = "unexpected '" + line.Peek().text + "'";
        if (!reason.empty()) {
          *error = Where(*code, at) + ": " + reason;
          return false;
        }
      }
      if (match) return RunRange(code, at + 1, until, depth + 1, error);
    }
    return true;
  }

  // One simple statement, from the parser's place to the line's end.
  bool RunSimple(Code* code, Parser* parser, int depth, std::string* error) {
    bool done = false;
    if (parser->IsWord("dim")) {
      // Code has one map of variables, with no scope for a block, so a declaration belongs to the
      // code or function as a whole.
      if (depth > 0) {
        *error = "Dim inside a block: declare it before the If, For or Select Case";
        return false;
      }
      done = RunDim(parser, error);
    } else if (parser->IsWord("return")) {
      parser->Next();
      if (!code->function) {
        *error = "Return outside a function";
        return false;
      }
      RbValue value;
      done = parser->Expression(&value, error) &&
             ConvertTo(code->function->result, value, scope_, &code->returned, error);
      // Set after the value has been converted to the declared result type, so a failed Return
      // does not count as one.
      code->didReturn = done;
    } else if (parser->Peek().kind == TokenKind::kName && parser->IsSymbol("=", 1)) {
      done = RunAssignment(parser, error);
    } else if (parser->Peek().kind == TokenKind::kName && parser->IsSymbol(".", 1) &&
               parser->Peek(2).kind == TokenKind::kName) {
      // Just for streams. A plug-in call must stand inside an expression, such as the right side
      // of an assignment; alone on a line it is refused in RunMember.
      done = RunMember(parser, error);
    } else {
      *error = "not a statement";
      return false;
    }
    // Checked here once for all statements, so the methods above may stop after what they
    // understand.
    if (done && !parser->AtEnd()) {
      *error = "unexpected '" + parser->Peek().text + "' at the end";
      return false;
    }
    return done;
  }

  // Dim NAME As TYPE [= EXPR]
  bool RunDim(Parser* parser, std::string* error) {
    parser->Next();
    if (parser->Peek().kind != TokenKind::kName || !parser->IsWord("as", 1)) {
      *error = "expected Dim NAME As TYPE";
      return false;
    }
    std::string name = parser->Next().text;
    parser->Next();
    RbType type;
    if (parser->Peek().kind != TokenKind::kName || !TypeFromWord(parser->Next().text, &type)) {
      *error = "unknown type for " + name;
      return false;
    }
    // Made even when an initial value follows, so an initialised Picture leaves one unused Nil
    // entry in pictures.
    RbValue value = Default(type, scope_);
    if (parser->IsSymbol("=")) {
      parser->Next();
      RbValue assigned;
      if (!parser->Expression(&assigned, error)) return false;
      if (!ConvertTo(type, assigned, scope_, &value, error)) return false;
    }
    // Stored last, so the initial value can't refer to the new variable. A second Dim of a name
    // replaces the first, whatever its type was.
    scope_->variables[Lower(name)] = value;
    return true;
  }

  // NAME = EXPR, into a variable that exists
  bool RunAssignment(Parser* parser, std::string* error) {
    std::string name = parser->Next().text;
    auto found = scope_->variables.find(Lower(name));
    if (found == scope_->variables.end()) {
      *error = name + " is not declared";
      return false;
    }
    parser->Next();
    RbValue assigned;
    if (!parser->Expression(&assigned, error)) return false;
    // A variable keeps its declared type through assignments; the value is converted to it.
    RbType type = found->second.type;
    return ConvertTo(type, assigned, scope_, &scope_->variables[Lower(name)], error);
  }

  // STREAM.Position = EXPR, STREAM.Close
  bool RunMember(Parser* parser, std::string* error) {
    std::string name = parser->Next().text;
    parser->Next();
    std::string member = Lower(parser->Next().text);
    auto found = scope_->variables.find(Lower(name));
    if (found == scope_->variables.end() || found->second.type != RbType::kBinaryStream) {
      *error = name + " is not a BinaryStream";
      return false;
    }
    if (found->second.stream < 0) {
      *error = name + " is Nil";
      return false;
    }
    // A reference into the scope. The expression below may move a stream's position, but running
    // code adds no streams, so the reference stays good.
    RbStream& stream = scope_->streams[size_t(found->second.stream)];
    if (member == "close") {
      stream.closed = true;
      return true;
    }
    if (member != "position" || !parser->Expect("=", error)) {
      // For Position, Expect has already given its reason. This relies on the caller passing in an
      // empty error, as RunRange does.
      if (error->empty()) *error = name + "." + member + " is not a statement";
      return false;
    }
    RbValue at;
    if (!parser->Expression(&at, error)) return false;
    if (at.type != RbType::kInteger || at.number < 0) {
      *error = "a Position that is not an Integer of 0 or more";
      return false;
    }
    // May lie at or past the end; that is reported by the ReadByte that follows, not here.
    stream.position = int64_t(at.number);
    return true;
  }

  RbScope* scope_;
  int depth_ = 0;
  // Counts lines for the life of the Interpreter, which is one RbRun or one RbEvaluate.
  long steps_ = 0;
};

// Tries literals, then built-ins, then variables, then functions, so a variable hides a function
// of the same name.
bool Parser::NameOrCall(RbValue* value, std::string* error) {
  std::string name = Next().text;
  std::string lower = Lower(name);
  if (lower == "true" || lower == "false") {
    *value = Number(RbType::kBoolean, lower == "true");
    return true;
  }
  if (lower == "nil") {
    *value = Number(RbType::kNil, 0);
    return true;
  }
  if (IsBuiltIn(lower)) return BuiltIn(name, value, error);
  auto found = scope_->variables.find(lower);
  if (found == scope_->variables.end() && scope_->functions.count(lower)) {
    std::vector<RbValue> arguments;
    // The parentheses may be left out; Call then checks that the function takes no arguments.
    if (IsSymbol("(") && !Arguments(&arguments, error)) return false;
    return run_->Call(lower, arguments, value, error);
  }
  if (found == scope_->variables.end()) {
    *error = "unknown name " + name;
    return false;
  }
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
  if (found->second.type == RbType::kBinaryStream) {
    return StreamMember(name, found->second, Lower(member), value, error);
  }
  if (found->second.type != RbType::kPicture) {
    *error = name + " is not a Picture";
    return false;
  }
  int index = found->second.picture;
  // A copy, because pictures grows further down and may move its elements.
  const RbPicture picture = scope_->pictures[size_t(index)];
  std::string memberLower = Lower(member);
  if (memberLower == "width" || memberLower == "height") {
    // A picture given through RbSetPicture has a size. One that a recorded call made has none, as
    // the plug-in did not run.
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
    // Copying takes over the size, and maskOf links back to the picture. Each reading of Mask
    // appends a new entry, so two readings give two indices.
    RbPicture mask = picture;
    mask.maskOf = index;
    scope_->pictures.push_back(mask);
    value->type = RbType::kPicture;
    value->picture = int(scope_->pictures.size() - 1);
    return true;
  }
  // Any other member counts as a plug-in method. Its name is kept as written and not checked, so
  // judging it is left to whoever reads the calls.
  RbCall call;
  call.method = member;
  call.receiver = index;
  // The arguments come before the recording, so a call nested in them stands earlier in calls, and
  // a bad argument leaves this call out.
  if (IsSymbol("(") && !Arguments(&call.arguments, error)) return false;
  scope_->calls.push_back(call);
  // A fresh entry for the result, so it can be assigned and serve as the receiver of a later call.
  scope_->pictures.push_back(RbPicture());
  value->type = RbType::kPicture;
  value->picture = int(scope_->pictures.size() - 1);
  return true;
}

bool Parser::StreamMember(const std::string& name, const RbValue& stream, const std::string& member,
                          RbValue* value, std::string* error) {
  if (stream.stream < 0) {
    *error = name + " is Nil";
    return false;
  }
  // The value holds just an index, so this reference makes a ReadByte move the stream for all
  // names that share it.
  RbStream& s = scope_->streams[size_t(stream.stream)];
  // Comes before the members are told apart, so Position and Length fail on a closed stream too.
  if (s.closed) {
    *error = name + " is closed";
    return false;
  }
  const int64_t length = int64_t(s.bytes.size());
  if (member == "position" || member == "length") {
    *value = Number(RbType::kInteger, double(member == "position" ? s.position : length));
    return true;
  }
  if (member != "readbyte") {
    *error = name + "." + member + " is not a BinaryStream read here";
    return false;
  }
  if (s.position >= length) {
    *error = name + ".ReadByte at " + std::to_string(s.position) + ", at or past the end (" +
             std::to_string(length) + " bytes)";
    return false;
  }
  // The cast gives 0 to 255 whether or not char is signed, and the position moves on by one.
  int byte = static_cast<unsigned char>(s.bytes[size_t(s.position++)]);
  ++s.reads;
  // With signed bytes, 200 becomes 200 - 256 = -56, while 127 stays.
  if (s.signedBytes && byte > 127) byte -= 256;
  *value = Number(RbType::kInteger, byte);
  return true;
}

}  // namespace

// Integer is the one type name that starts with a vowel.
std::string RbTypeWithArticle(RbType type) {
  return std::string(type == RbType::kInteger ? "an " : "a ") + RbTypeName(type);
}

const char* RbTypeName(RbType type) {
  switch (type) {
    case RbType::kInteger: return "Integer";
    case RbType::kDouble: return "Double";
    case RbType::kColor: return "Color";
    case RbType::kBoolean: return "Boolean";
    case RbType::kString: return "String";
    case RbType::kPicture: return "Picture";
    case RbType::kBinaryStream: return "BinaryStream";
    case RbType::kNil: return "Nil";
  }
  return "?";
}

// Appends an entry even when the name exists. The old entry stays, so indices in recorded calls
// keep their meaning.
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

// The name is declared as a Picture, so it can be compared with Nil and assigned to, but its size
// can't be read.
void RbSetNilPicture(RbScope* scope, const std::string& name) {
  RbPicture picture;
  picture.nil = true;
  scope->pictures.push_back(picture);
  RbValue value;
  value.type = RbType::kPicture;
  value.picture = int(scope->pictures.size() - 1);
  scope->variables[Lower(name)] = value;
}

// With signedBytes, ReadByte gives -128 to 127 instead of 0 to 255.
void RbSetStream(RbScope* scope, const std::string& name, const std::string& bytes,
                 bool signedBytes) {
  RbStream stream;
  stream.bytes = bytes;
  stream.signedBytes = signedBytes;
  scope->streams.push_back(stream);
  RbValue value;
  value.type = RbType::kBinaryStream;
  value.stream = int(scope->streams.size() - 1);
  scope->variables[Lower(name)] = value;
}

// Stores the value as it is, with no conversion to the type the name had before. A picture or
// stream in it must be an index of this same scope.
void RbSetValue(RbScope* scope, const std::string& name, const RbValue& value) {
  scope->variables[Lower(name)] = value;
}

// The whole text is prepared before any line runs, so a bad token or a nesting error leaves the
// scope unchanged. After an error at run time the scope keeps what was done up to then.
bool RbRun(const std::string& code, RbScope* scope, std::string* error) {
  Code lines;
  if (!Prepare(code, &lines, error)) return false;
  Interpreter run(scope);
  return run.RunTop(&lines, error);
}

bool RbEvaluate(const std::string& expression, RbScope* scope, RbValue* value, std::string* error) {
  std::vector<Token> tokens;
  std::string reason;
  if (!Tokenize(expression, &tokens, &reason)) {
    *error = expression + ": " + reason;
    return false;
  }
  // A fresh Interpreter, so the limits on lines and call depth start again with each expression,
  // while the functions come from the scope.
  Interpreter run(scope);
  Parser parser(tokens, &run, scope);
  if (!parser.Expression(value, &reason)) {
    *error = expression + ": " + reason;
    return false;
  }
  // By now the expression has been evaluated, so a call it recorded stays in the scope even when
  // trailing text makes this fail.
  if (!parser.AtEnd()) {
    *error = expression + ": unexpected '" + parser.Peek().text + "'";
    return false;
  }
  return true;
}
