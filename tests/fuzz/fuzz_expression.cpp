// Fuzzes the expression evaluator: any input is a formula, evaluated for a few values of x by one
// evaluator (so that variables it assigns meet the next evaluation). Nothing may crash, read past
// the text or recurse without bound; every answer is one of the error codes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/evaluator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view formula(reinterpret_cast<const char*>(data), size);
  Evaluator evaluator;
  for (double x : {-5.0, 0.0, 2.5}) {
    if (!evaluator.evaluator_set_variable("x", x)) __builtin_trap();
    double result = 0.0;
    bool assigned = false;
    const int32_t code = evaluator.evaluator_evaluate(formula, result, assigned);
    if (code < Evaluator::kOk || code > Evaluator::kEmptyExpression) __builtin_trap();
    if (code != Evaluator::kOk && assigned) __builtin_trap();
  }
  return 0;
}
