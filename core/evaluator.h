// A small arithmetic language for formulas the user types: double precision, the constants pi
// and e, 22 functions, variables a formula may assign, and the process's environment variables
// (a name that begins with "_"). Each Evaluator keeps its own variables and parser state, so two
// plug-in instances evaluating at once on two GUI threads never share any; the owner (a formula
// control) evaluates on one thread at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

class Evaluator {
 public:
  enum error_code : int32_t {
    kOk = 0,
    kSyntaxError = 1,
    kUnbalancedParenthesis = 2,
    kDivisionByZero = 3,
    kUnknownVariable = 4,
    kTooManyVariables = 5,
    kUnknownFunction = 6,
    kWrongArgumentCount = 7,
    kMissingArgument = 8,
    kEmptyExpression = 9,
  };

  static constexpr int kMaxVariables = 50;
  static constexpr std::size_t kMaxNameLength = 15;
  // The longest expression read; characters beyond it are not seen.
  static constexpr std::size_t kMaxExpressionLength = 299;
  static constexpr std::size_t kMaxTokenLength = 31;
  // Parentheses, signs and function calls nest at most this deep; deeper is a syntax error, so
  // that no formula can exhaust the stack.
  static constexpr int kMaxDepth = 64;

  // Empties the variable table.
  Evaluator();

  // Removes any variable of that name, then stores it in the first free slot; false when all
  // slots are taken. The name is stored as given, cut to kMaxNameLength.
  bool evaluator_set_variable(std::string_view name, double value);
  // The code of the first error, kOk on success. result is 0 before parsing and holds whatever
  // was computed when an error stops the evaluation; assigned tells an assignment ("y=3").
  int32_t evaluator_evaluate(std::string_view expression, double& result, bool& assigned);

  // The text of an error code; empty for kOk and for codes outside the table.
  static std::string_view error_text(int32_t code);

 private:
  enum class token_type { kDelimiter, kName, kNumber, kEnd };
  using name_text = std::array<char, kMaxNameLength + 1>;
  struct variable {
    name_text name{};
    double value = 0.0;
  };

  void next_token();
  // The next character of the text after the current token, blanks skipped; 0 at the end.
  char peek_after_blanks() const;
  bool token_is(char delimiter) const;
  std::string_view token() const { return {token_.data(), token_length_}; }

  // The grammar's levels, lowest precedence first.
  // True when the expression was an assignment.
  bool assignment(double& result);
  void sum(double& result);
  void product(double& result);
  void power(double& result);
  void sign(double& result);
  void operand(double& result);
  void function_call(std::string_view name, double& result);
  void name_value(std::string_view name, double& result);

  variable* find_variable(std::string_view name);
  void remove_variable(std::string_view name);
  bool store_variable(std::string_view name, double value);
  void fail(int32_t code) {
    if (error_ == kOk) error_ = code;
  }

  std::array<variable, kMaxVariables> variables_{};
  std::array<char, kMaxExpressionLength + 1> text_{};
  std::size_t length_ = 0;
  std::size_t position_ = 0;
  std::array<char, kMaxTokenLength + 1> token_{};
  std::size_t token_length_ = 0;
  token_type type_ = token_type::kEnd;
  int32_t error_ = kOk;
  int depth_ = 0;
};
