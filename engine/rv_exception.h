// The one exception of the system's own: graph building throws it to carry a feedback path (code
// 1) out to the application, which reports it and leaves the engine stopped.
#pragma once

#include <cstdint>
#include <exception>

class ug_base;

enum : int32_t { RV_EXCEPTION_FEEDBACK = 1 };

class RvException : public std::exception {
 public:
  RvException(int32_t error_code, ug_base* first_module, ug_base* second_module)
      : code(error_code), first(first_module), second(second_module) {}
  const char* what() const noexcept override { return "RvException"; }

  int32_t code;
  // For a feedback path: a module on the loop and the module it feeds back into.
  ug_base* first;
  ug_base* second;
};
