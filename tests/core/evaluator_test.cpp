/*
 * These tests fix the grammar, error codes, variables and limits of the formula evaluator.
 * Formulas mostly pass through the evaluate helper, which gathers the returned code and the two
 * output arguments into one outcome. Variables live in the Evaluator object and last from one
 * evaluation to the next, so the order of calls within a test matters, and tests that need a clean
 * start create their own. Several expected values differ from ordinary mathematical notation and
 * are part of the behaviour that formulas rely on here.
 */
#include "core/evaluator.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace evaluator_test {

namespace {

struct outcome {
  int32_t code;
  double result;
  bool assigned;
};

// The outcome starts zeroed, so a result or flag the evaluator leaves alone reads as 0 or false.
outcome evaluate(Evaluator& e, const std::string& text) {
  outcome o{};
  o.code = e.evaluator_evaluate(text, o.result, o.assigned);
  return o;
}

struct value_case {
  const char* text;
  double expected;
};

TEST(Evaluator, ComputesPrecedenceFunctionsAndConstants) {
  // A leading sign binds before the power, so -2^2 is (-2)^2 = 4. Only one power is taken, so
  // 2^3^2 stops at 2^3 = 8, just as "1 2" stops at 1 and "1.5.7" at 1.5 without an error. The
  // remainder takes the sign of the left operand (-7%3 is -1), and sgn(0) counts as positive.
  const value_case cases[] = {
      {"2+3*4", 14},
      {"(2+3)*4", 20},
      {"2^3^2", 8},
      {"-2^2", 4},
      {"7%3", 1},
      {"-7%3", -1},
      {"10-4-3", 3},
      {"8/2/2", 2},
      {"sgn(0)", 1},
      {"sgn(-0.5)", -1},
      {"deg(pi)", 180},
      {"rad(180)", 3.141592653589793},
      {"PI", 3.141592653589793},
      {"e", 2.718281828459045},
      {"hypot(3, 4)", 5},
      {"min(2,-1)", -1},
      {"max (2,-1)", 2},
      {"abs(-3)", 3},
      {"floor(-1.5)", -2},
      {"ceil(1.2)", 2},
      {"log10(1000)", 3},
      {"sqrt(16)", 4},
      {"exp(0)", 1},
      {"1 2", 1},
      {"1.5.7", 1.5},
      {" \t4 ", 4},
      {"(1)+sin(0)", 1},
      {"cos(0)*tanh(0)", 0},
  };
  Evaluator e;
  for (const value_case& c : cases) {
    const outcome o = evaluate(e, c.text);
    EXPECT_EQ(o.code, 0) << c.text;
    // The tolerance is there for functions such as log10 and deg, whose results may be off by a
    // rounding step.
    EXPECT_NEAR(o.result, c.expected, 1e-12) << c.text;
    EXPECT_FALSE(o.assigned) << c.text;
  }
}

TEST(Evaluator, ReportsEachErrorCode) {
  struct error_case {
    const char* text;
    int32_t code;
  };
  // Blanks alone count as an empty expression. One sign is accepted but two in a row are a syntax
  // error. The last case depends on the process environment having no variable that matches the
  // name.
  const error_case cases[] = {
      {"1/0", Evaluator::kDivisionByZero},
      {"5%0", Evaluator::kDivisionByZero},
      {"()", Evaluator::kMissingArgument},
      {"(1+2", Evaluator::kUnbalancedParenthesis},
      {"foo(1)", Evaluator::kUnknownFunction},
      {"min(1)", Evaluator::kWrongArgumentCount},
      {"sin(1,2,3,4,5)", Evaluator::kWrongArgumentCount},
      {"max(,1)", Evaluator::kMissingArgument},
      {"", Evaluator::kEmptyExpression},
      {" \t ", Evaluator::kEmptyExpression},
      {"#", Evaluator::kSyntaxError},
      {"2*#", Evaluator::kSyntaxError},
      {"--2", Evaluator::kSyntaxError},
      {"q+1", Evaluator::kUnknownVariable},
      {"_RV_SURELY_UNSET", Evaluator::kUnknownVariable},
  };
  Evaluator e;
  for (const error_case& c : cases) {
    const outcome o = evaluate(e, c.text);
    EXPECT_EQ(o.code, c.code) << c.text;
    EXPECT_FALSE(o.assigned) << c.text;
  }
  EXPECT_EQ(Evaluator::error_text(Evaluator::kUnknownFunction), "Unrecognised funtion");
  // A code that has no message gives an empty text.
  EXPECT_EQ(Evaluator::error_text(42), "");
}

TEST(Evaluator, DefaultFormulaNeedsTheVariableX) {
  Evaluator e;
  EXPECT_EQ(evaluate(e, "5 * sin(x/PI)").code, Evaluator::kUnknownVariable);
  ASSERT_TRUE(e.evaluator_set_variable("x", 0.0));
  // sin(0) is exactly 0, so this result can be compared without a tolerance.
  EXPECT_EQ(evaluate(e, "5 * sin(x/PI)").result, 0.0);
  // Setting x again replaces its value: -5 / PI is about -1.5915, and 5 times its sine is about
  // -4.9989.
  ASSERT_TRUE(e.evaluator_set_variable("x", -5.0));
  EXPECT_NEAR(evaluate(e, "5 * sin(x/PI)").result, 5 * std::sin(-5 / 3.141592653589793), 1e-12);
}

TEST(Evaluator, AssignmentsStoreRemoveAndRunOutOfSlots) {
  Evaluator e;
  const outcome set = evaluate(e, "Y = 3");
  EXPECT_EQ(set.code, 0);
  EXPECT_EQ(set.result, 3);
  EXPECT_TRUE(set.assigned);
  // The name was stored from "Y" and is found as "y", because case does not matter in names.
  EXPECT_EQ(evaluate(e, "y*2").result, 6);
  // An assignment with nothing after the '=' removes the variable. It still reports success and
  // counts as an assignment.
  const outcome removed = evaluate(e, "y=");
  EXPECT_EQ(removed.code, 0);
  EXPECT_TRUE(removed.assigned);
  EXPECT_EQ(evaluate(e, "y").code, Evaluator::kUnknownVariable);

  // Removing y above freed its slot. If it still held one, the last round of this loop would fail
  // with kTooManyVariables.
  for (int i = 0; i < Evaluator::kMaxVariables; ++i)
    ASSERT_EQ(evaluate(e, "v" + std::to_string(i) + "=" + std::to_string(i)).code, 0) << i;
  EXPECT_EQ(evaluate(e, "v49").result, 49);
  EXPECT_EQ(evaluate(e, "v0=7").code, 0);  // an existing variable takes its new value
  EXPECT_EQ(evaluate(e, "w=1").code, Evaluator::kTooManyVariables);
  // Setting a variable directly meets the same limit, but reports it by returning false.
  EXPECT_FALSE(e.evaluator_set_variable("w", 1));

  // A new evaluator starts with no variables.
  Evaluator fresh;
  EXPECT_EQ(evaluate(fresh, "v0").code, Evaluator::kUnknownVariable);
}

TEST(Evaluator, ReadsEnvironmentVariablesAndCutsLongNames) {
  ::setenv("rv_eval_test", "2.5", 1);
  Evaluator e;
  // The leading underscore sends the lookup to the environment, and the rest of the name is
  // matched in lower case. That is why the variable was set as rv_eval_test; 2.5 * 2 gives 5.
  EXPECT_EQ(evaluate(e, "_RV_EVAL_TEST*2").result, 5);  // names are read lower-cased
  // Names are cut to 15 characters after being read: both spellings are one variable.
  EXPECT_EQ(evaluate(e, "abcdefghijklmnopq=4").code, 0);
  // The first 15 characters, a to o, are the same in both names, so the differing ends "pq" and
  // "ZZZ" are cut away.
  EXPECT_EQ(evaluate(e, "abcdefghijklmnoZZZ").result, 4);
}

TEST(Evaluator, LongAndDeepFormulasAreBoundedErrors) {
  Evaluator e;
  // Beyond the longest expression nothing is read: the closing parenthesis is lost.
  const std::string long_sum = "(1" + std::string(Evaluator::kMaxExpressionLength - 2, ' ') + ")";
  // "(1" and the spaces fill exactly kMaxExpressionLength characters, so the ')' is the first one
  // past the limit.
  EXPECT_EQ(evaluate(e, long_sum).code, Evaluator::kUnbalancedParenthesis);
  EXPECT_EQ(evaluate(e, std::string(40, '9') + "+1").code, 0);  // a long number is cut, not overrun

  const std::string deep = std::string(100, '(') + "1" + std::string(100, ')');
  // A depth of 100 is refused while the 20 levels below are accepted, so the limit lies between
  // the two.
  EXPECT_EQ(evaluate(e, deep).code, Evaluator::kSyntaxError);
  const std::string nested = std::string(20, '(') + "1" + std::string(20, ')');
  EXPECT_EQ(evaluate(e, nested).result, 1);
  std::string calls;
  for (int i = 0; i < 70; ++i) calls += "sin(";
  // The calls are never closed, yet the code is kSyntaxError and not kUnbalancedParenthesis: the
  // depth limit is met before the missing parentheses are.
  EXPECT_EQ(evaluate(e, calls + "0").code, Evaluator::kSyntaxError);
  // The explicit length of 4 keeps the NUL and "+5" in the string. Without it the constructor
  // would stop at the NUL and nothing would be tested.
  EXPECT_EQ(evaluate(e, std::string("1\0+5", 4)).result, 1);  // a NUL ends the text
}

TEST(Evaluator, EvaluatorsOnTwoThreadsKeepTheirOwnVariables) {
  // Failures are counted through a pointer and checked after the join. Doubling is exact in
  // floating point, so r can be compared with 2 * x directly.
  const auto run = [](double x, double* failures) {
    Evaluator e;
    for (int i = 0; i < 2000; ++i) {
      e.evaluator_set_variable("x", x);
      double r = 0;
      bool assigned = false;
      if (e.evaluator_evaluate("x*2", r, assigned) != 0 || r != 2 * x) *failures += 1;
    }
  };
  double failures_a = 0, failures_b = 0;
  std::thread a(run, 1.0, &failures_a);
  std::thread b(run, -3.0, &failures_b);
  a.join();
  b.join();
  EXPECT_EQ(failures_a + failures_b, 0);
}

}  // namespace

}  // namespace evaluator_test
