// A generic_parameter whose every answer is a plain field, for the core tests.
#pragma once

#include <string>

#include "core/generic_parameter.h"

// The initial text goes straight into text_ in the constructor, so writes starts at zero and
// counts set_text calls alone.
class TestParameter : public generic_parameter {
 public:
  TestParameter(std::string name, int datatype, std::string list_spec = "", std::string text = "")
      : name_(std::move(name)), datatype_(datatype), list_spec_(std::move(list_spec)), text_(std::move(text)) {}

  std::string get_units() const override { return {}; }
  bool has_programs() const override { return per_program; }
  bool is_shown() const override { return true; }
  bool is_editable() const override { return true; }
  std::string get_text() const override { return text_; }
  // Takes any text without checking it against datatype_ or list_spec_. A call counts even when
  // the text equals the one held, so a test can tell a redundant write from no write.
  void set_text(const std::string& text) override {
    text_ = text;
    ++writes;
  }
  std::string get_name() const override { return name_; }
  void set_name(const std::string& name) override { name_ = name; }
  int get_datatype() const override { return datatype_; }
  std::string get_list_spec() const override { return list_spec_; }
  std::string get_comment() const override { return {}; }
  std::string get_file_extension() const override { return {}; }
  bool is_filename() const override { return false; }

  // Public and not a constructor argument: a test flips it on a live object, and has_programs()
  // answers with the new value at once.
  bool per_program = false;
  int writes = 0;

 private:
  std::string name_;
  int datatype_;
  std::string list_spec_;
  std::string text_;
};
