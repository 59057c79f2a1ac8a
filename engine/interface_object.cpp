/*
 * Creates, sets and frees a plug's value through an untyped pointer, with the datatype choosing
 * the C++ type, and reads or checks descriptor rows. The switches in allocate, parse and
 * free_storage must agree on the type for each datatype, so a new datatype needs a case in all
 * three.
 */
#include "engine/interface_object.h"

#include <vector>

#include "engine/sample_block.h"
#include "engine/utilities.h"

// Overwrites the pointer without freeing it, so storage from an earlier allocate has to go through
// free_storage first.
void sVariable::allocate(int32_t datatype) {
  datatype_ = datatype;
  switch (datatype) {
    case DT_ENUM: variable_ = new int16_t(0); break;
    case DT_TEXT: variable_ = new std::string; break;
    case DT_DOUBLE: variable_ = new double(0.0); break;
    case DT_BOOL: variable_ = new uint8_t(0); break;
    case DT_FSAMPLE: variable_ = new USampBlock; break;
    case DT_FLOAT: variable_ = new float(0.0f); break;
    default: variable_ = nullptr; break;
  }
}

void sVariable::parse(std::string_view text) {
  if (!variable_) return;
  switch (datatype_) {
    case DT_ENUM: *static_cast<int16_t*>(variable_) = static_cast<int16_t>(string_to_int(text, 10)); break;
    case DT_TEXT: *static_cast<std::string*>(variable_) = std::string(text); break;
    case DT_DOUBLE: *static_cast<double*>(variable_) = string_to_float(text); break;
    case DT_BOOL: *static_cast<uint8_t*>(variable_) = string_to_int(text, 10) != 0 ? 1 : 0; break;
    case DT_FSAMPLE:
      // A text of "5" fills the block with 0.5.
      static_cast<USampBlock*>(variable_)->Fill(static_cast<float>(string_to_float(text) * 0.1));
      break;
    case DT_FLOAT: *static_cast<float*>(variable_) = static_cast<float>(string_to_float(text)); break;
    default: break;
  }
}

// Only for storage made by allocate: a row that points at a module's member does not own it, and
// delete would be undefined there. The pointer is nulled, so a second call does nothing.
void sVariable::free_storage() {
  switch (datatype_) {
    case DT_ENUM: delete static_cast<int16_t*>(variable_); break;
    case DT_TEXT: delete static_cast<std::string*>(variable_); break;
    case DT_DOUBLE: delete static_cast<double*>(variable_); break;
    case DT_BOOL: delete static_cast<uint8_t*>(variable_); break;
    case DT_FSAMPLE: delete static_cast<USampBlock*>(variable_); break;
    case DT_FLOAT: delete static_cast<float*>(variable_); break;
    default: break;
  }
  variable_ = nullptr;
}

// A run of spaces and commas is one separator, so "10, 0, 10, 0" gives four items, while "range
// 0,10" gives three and falls back to the default.
std::array<double, 4> InterfaceObject::GetRange() const {
  std::vector<std::string_view> items;
  std::string_view rest = list_text_;
  auto is_delimiter = [](char c) { return c == ' ' || c == ','; };
  while (!rest.empty()) {
    std::size_t i = 0;
    while (i < rest.size() && !is_delimiter(rest[i])) ++i;
    if (i > 0) items.push_back(rest.substr(0, i));
    rest.remove_prefix(i);
    while (!rest.empty() && is_delimiter(rest.front())) rest.remove_prefix(1);
  }
  if (items.size() != 4) return {100, 0, 10, 0};
  std::array<double, 4> range{};
  for (std::size_t k = 0; k < 4; ++k) range[k] = string_to_int(items[k], 10);
  return range;
}

int32_t find_misnumbered_row(const std::vector<InterfaceObject>& rows) {
  bool behind_template = false;
  for (size_t i = 0; i < rows.size(); ++i) {
    const int32_t number = rows[i].GetPlugNumber();
    if (number >= 0 && (number != static_cast<int32_t>(i) || behind_template)) return static_cast<int32_t>(i);
    // Updated after the check, so a template row may itself declare its position; only numbered
    // rows after it are reported.
    behind_template = behind_template || (rows[i].GetFlags() & IO_TEMPLATE) != 0;
  }
  return -1;
}
