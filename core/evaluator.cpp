/*
 * Computes a formula by recursive descent, straight from the text with no tree in between.
 * evaluator_evaluate puts the lowered text into text_, and next_token cuts one token at a time
 * into token_ and type_. Each grammar level starts with its first token current and stops on the
 * first token it does not use; sum calls product, then power, sign and operand, which returns to
 * assignment for what parentheses hold. The first error stays in error_ and makes the levels
 * return, while variables_ carries values from one evaluation to the next.
 */
#include "core/evaluator.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/utilities.h"

namespace {

struct function_entry {
  const char* name;
  int arguments;
  double (*compute)(double, double);
};

// Names must be in lower case, because the formula text is lowered before the lookup, and no
// longer than kMaxNameLength, where next_token cuts them.
constexpr function_entry kFunctions[] = {
    {"sin", 1, [](double x, double) { return std::sin(x); }},
    {"cos", 1, [](double x, double) { return std::cos(x); }},
    {"tan", 1, [](double x, double) { return std::tan(x); }},
    {"asin", 1, [](double x, double) { return std::asin(x); }},
    {"acos", 1, [](double x, double) { return std::acos(x); }},
    {"atan", 1, [](double x, double) { return std::atan(x); }},
    {"sinh", 1, [](double x, double) { return std::sinh(x); }},
    {"cosh", 1, [](double x, double) { return std::cosh(x); }},
    {"tanh", 1, [](double x, double) { return std::tanh(x); }},
    {"exp", 1, [](double x, double) { return std::exp(x); }},
    {"log", 1, [](double x, double) { return std::log(x); }},
    {"log10", 1, [](double x, double) { return std::log10(x); }},
    {"sqrt", 1, [](double x, double) { return std::sqrt(x); }},
    {"floor", 1, [](double x, double) { return std::floor(x); }},
    {"ceil", 1, [](double x, double) { return std::ceil(x); }},
    {"abs", 1, [](double x, double) { return std::fabs(x); }},
    {"hypot", 2, [](double x, double y) { return std::hypot(x, y); }},
    {"deg", 1, [](double x, double) { return x * 57.29577951308232; }},
    {"rad", 1, [](double x, double) { return x * 0.017453292519943295; }},
    {"sgn", 1, [](double x, double) { return x >= 0.0 ? 1.0 : -1.0; }},
    {"min", 2, [](double x, double y) { return std::min(x, y); }},
    {"max", 2, [](double x, double y) { return std::max(x, y); }},
};

struct constant_entry {
  const char* name;
  double value;
};
constexpr constant_entry kConstants[] = {{"pi", 3.141592653589793}, {"e", 2.718281828459045}};

// Indexed by error_code, so the order must follow that enum: kDivisionByZero is 3 and picks the
// fourth text.
constexpr const char* kErrorTexts[] = {
    "",
    "Syntax error",
    "Unbalanced parenthesis",
    "Division by zero",
    "Unknown variable",
    "Maximum variables exceeded",
    "Unrecognised funtion",
    "Wrong number of arguments to funtion",
    "Missing an argument",
    "Empty expression",
};

// Larger than the two arguments a function takes at most, so a call with one too many is still
// parsed and reported as kWrongArgumentCount.
constexpr int kMaxArguments = 4;

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// strchr also finds the NUL that ends its list, so a NUL is excluded first.
bool is_delimiter(char c) { return c != '\0' && std::strchr("+-*/%^=(),", c) != nullptr; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

Evaluator::Evaluator() = default;

std::string_view Evaluator::error_text(int32_t code) {
  if (code < 0 || code >= static_cast<int32_t>(std::size(kErrorTexts))) return {};
  return kErrorTexts[code];
}

bool Evaluator::evaluator_set_variable(std::string_view name, double value) {
  remove_variable(name);
  return store_variable(name, value);
}

Evaluator::variable* Evaluator::find_variable(std::string_view name) {
  name = name.substr(0, kMaxNameLength);
  // Free slots hold an empty name, so an empty name would match one of them.
  if (name.empty()) return nullptr;
  for (variable& v : variables_)
    if (name == v.name.data()) return &v;
  return nullptr;
}

void Evaluator::remove_variable(std::string_view name) {
  if (variable* v = find_variable(name)) *v = variable{};
}

bool Evaluator::store_variable(std::string_view name, double value) {
  name = name.substr(0, kMaxNameLength);
  // Only a new name needs a free slot; with all 50 taken, existing variables can still change.
  if (variable* v = find_variable(name)) {
    v->value = value;
    return true;
  }
  for (variable& v : variables_) {
    if (v.name[0] != '\0') continue;
    // Clearing the whole array leaves a NUL after the name: at most 15 characters go into 16
    // places.
    v.name = {};
    std::copy(name.begin(), name.end(), v.name.begin());
    v.value = value;
    return true;
  }
  return false;
}

int32_t Evaluator::evaluator_evaluate(std::string_view expression, double& result, bool& assigned) {
  length_ = std::min(expression.size(), kMaxExpressionLength);
  for (std::size_t i = 0; i < length_; ++i) text_[i] = lower(expression[i]);
  // A NUL inside the text ends it, as it would end the copy of a C string.
  length_ = std::find(text_.begin(), text_.begin() + length_, '\0') - text_.begin();
  text_[length_] = '\0';
  position_ = 0;
  error_ = kOk;
  depth_ = 0;
  result = 0.0;
  assigned = false;
  next_token();
  if (error_ != kOk) return error_;
  if (type_ == token_type::kEnd) return kEmptyExpression;
  const bool was_assignment = assignment(result);
  if (error_ != kOk) return error_;
  assigned = was_assignment;
  return kOk;
}

void Evaluator::next_token() {
  token_length_ = 0;
  token_[0] = '\0';
  while (position_ < length_ && is_blank(text_[position_])) ++position_;
  if (position_ >= length_) {
    type_ = token_type::kEnd;
    return;
  }
  const char c = text_[position_];
  // Characters past keep are read but dropped, so an overlong name stays one token. Two names that
  // share their first 15 characters are therefore the same variable.
  const auto take_run = [&](auto belongs, std::size_t keep) {
    while (position_ < length_ && belongs(text_[position_])) {
      if (token_length_ < keep) token_[token_length_++] = text_[position_];
      ++position_;
    }
    token_[token_length_] = '\0';
  };
  if (is_delimiter(c)) {
    type_ = token_type::kDelimiter;
    token_[token_length_++] = c;
    token_[token_length_] = '\0';
    ++position_;
  } else if (is_digit(c) || c == '.') {
    type_ = token_type::kNumber;
    take_run([](char k) { return is_digit(k) || k == '.'; }, kMaxTokenLength);
  } else if (is_letter(c) || c == '_') {
    type_ = token_type::kName;
    take_run([](char k) { return is_letter(k) || is_digit(k) || k == '_'; }, kMaxNameLength);
  } else {
    type_ = token_type::kEnd;
    fail(kSyntaxError);
  }
  while (position_ < length_ && is_blank(text_[position_])) ++position_;
}

char Evaluator::peek_after_blanks() const {
  std::size_t at = position_;
  while (at < length_ && is_blank(text_[at])) ++at;
  return at < length_ ? text_[at] : '\0';
}

bool Evaluator::token_is(char delimiter) const {
  return type_ == token_type::kDelimiter && token_length_ == 1 && token_[0] == delimiter;
}

bool Evaluator::assignment(double& result) {
  if (error_ != kOk) return false;
  // Each parenthesis and each function argument comes back through here, so this one counter
  // bounds the recursion. Error paths may leave it raised, since the next evaluation resets it.
  if (++depth_ > kMaxDepth) {
    fail(kSyntaxError);
    return false;
  }
  if (type_ == token_type::kName && peek_after_blanks() == '=') {
    // A copy, because token() is a view of token_, which the next_token calls below overwrite.
    const std::string name(token());
    next_token();  // the "="
    next_token();
    if (error_ != kOk) return false;
    // Nothing after the "=" deletes the variable: "y=" gives 0 and counts as an assignment.
    if (type_ == token_type::kEnd) {
      remove_variable(name);
      result = 0.0;
    } else {
      sum(result);
      if (error_ == kOk && !store_variable(name, result)) fail(kTooManyVariables);
    }
    --depth_;
    return true;
  }
  sum(result);
  --depth_;
  return false;
}

// The loop groups operators of this level from the left: "8-3-2" becomes 5-2 and gives 3.
void Evaluator::sum(double& result) {
  product(result);
  while (error_ == kOk && (token_is('+') || token_is('-'))) {
    const char op = token_[0];
    next_token();
    double right = 0.0;
    product(right);
    if (error_ != kOk) return;
    result = op == '+' ? result + right : result - right;
  }
}

void Evaluator::product(double& result) {
  power(result);
  while (error_ == kOk && (token_is('*') || token_is('/') || token_is('%'))) {
    const char op = token_[0];
    next_token();
    double right = 0.0;
    power(right);
    if (error_ != kOk) return;
    // The zero test guards both / and %, and catches -0.0 too. The result of % takes the sign of
    // the left operand: "-7%4" gives -3.
    if (op == '*') {
      result *= right;
    } else if (right == 0.0) {
      fail(kDivisionByZero);
      return;
    } else {
      result = op == '/' ? result / right : std::fmod(result, right);
    }
  }
}

// The sign belongs to the base, as sign runs first: "-2^2" squares -2 and gives 4. The exponent
// may have its own sign, so "2^-1" gives 0.5.
void Evaluator::power(double& result) {
  sign(result);
  if (error_ != kOk || !token_is('^')) return;
  next_token();
  double exponent = 0.0;
  sign(exponent);
  if (error_ == kOk) result = std::pow(result, exponent);
}

void Evaluator::sign(double& result) {
  if (error_ != kOk) return;
  char op = 0;
  if (token_is('+') || token_is('-')) {
    op = token_[0];
    next_token();
  }
  operand(result);
  if (error_ == kOk && op == '-') result = -result;
}

void Evaluator::operand(double& result) {
  if (error_ != kOk) return;
  if (token_is('(')) {
    next_token();
    if (token_is(')')) {
      fail(kMissingArgument);
      return;
    }
    // Going back to the lowest level lets an assignment stand inside a larger formula: "(y=3)+1"
    // stores 3 in y and gives 4, while assigned stays false because the outermost expression is a
    // sum.
    assignment(result);
    if (error_ != kOk) return;
    if (!token_is(')')) {
      fail(kUnbalancedParenthesis);
      return;
    }
    next_token();
    return;
  }
  if (type_ == token_type::kNumber) {
    result = string_to_float(token());
    next_token();
    return;
  }
  if (type_ == token_type::kName) {
    const std::string name(token());
    if (peek_after_blanks() == '(') {
      function_call(name, result);
      return;
    }
    name_value(name, result);
    if (error_ == kOk) next_token();
    return;
  }
  fail(kSyntaxError);
}

// Entered with the name as the current token and "(" next. In "min(3,5)" the first argument's
// assignment stops on the comma, which the next_token at the top of the loop steps past; the
// second stops on ")", count is 2 and the result is 3.
void Evaluator::function_call(std::string_view name, double& result) {
  const function_entry* function = nullptr;
  for (const function_entry& f : kFunctions)
    if (name == f.name) function = &f;
  if (!function) {
    fail(kUnknownFunction);
    return;
  }
  next_token();  // the "("
  std::array<double, kMaxArguments> arguments{};
  int count = 0;
  do {
    next_token();
    if (error_ != kOk) return;
    if (token_is(')') || token_is(',')) {
      fail(kMissingArgument);
      return;
    }
    assignment(arguments[count++]);
    if (error_ != kOk) return;
  } while (token_is(',') && count < kMaxArguments);
  next_token();  // the ")" after the last argument, unchecked
  if (error_ != kOk) return;
  if (count != function->arguments) {
    fail(kWrongArgumentCount);
    return;
  }
  result = function->compute(arguments[0], arguments[1]);
}

// Variables come before the constants, so "pi=3" hides pi until "pi=" removes the variable. A name
// beginning with "_" reaches neither table: the rest of it is looked up in the environment.
void Evaluator::name_value(std::string_view name, double& result) {
  if (name.front() == '_') {
    const std::string variable_name(name.substr(1));
    if (const char* text = std::getenv(variable_name.c_str())) {
      result = string_to_float(text);
      return;
    }
    fail(kUnknownVariable);
    return;
  }
  if (variable* v = find_variable(name)) {
    result = v->value;
    return;
  }
  for (const constant_entry& c : kConstants) {
    if (name == c.name) {
      result = c.value;
      return;
    }
  }
  fail(kUnknownVariable);
}
