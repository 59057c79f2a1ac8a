// What a container needs of a child that keeps one value per program (a panel control): the
// value of any program as text, and copying one program's value over others. The child owns the
// values; the container only reads and writes them by program number. The signatures are the
// panel control's own, so that a control takes this interface on as a base without further change.
#pragma once

#include <string>
#include <string_view>

class program_values {
 public:
  virtual ~program_values() = default;
  virtual std::string GetValueText(int program) = 0;
  // A program outside the child's range is ignored.
  virtual void SetValueText(int program, const std::string& text) = 0;
  // A value read from stored program memory (a host's chunk), seen where it lies: a child with a
  // range keeps the value within it, and a text that names no value leaves the program as it was.
  virtual void LoadValueText(int program, std::string_view text) { SetValueText(program, std::string(text)); }
  virtual void CopyValueToPrograms(int source_program, int first, int last) = 0;
};
