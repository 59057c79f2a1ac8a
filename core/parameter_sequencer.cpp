/*
 * Presents a sequencer's fields and drum cells as parameters. Names, datatypes and lists come from
 * kFields; values are passed to and from the sequencer, and setters then notify the watchers.
 */
#include "core/parameter_sequencer.h"

#include <array>

namespace {

// Rows are found by position, so their order must match parameter_sequencer::Field.
struct field_row {
  const char* name;
  int datatype;
  const char* list;
};

// "Note", "Velocity" and "Modulation" list the values they take, so that a normalised setting
// through the base lands on one of them rather than on 0 or 1.
constexpr std::array<field_row, 11> kFields{{
    {"BPM", kDatatypeDouble, ""},
    {"StepNum", kDatatypeList, "range 0,99"},
    {"StepCount", kDatatypeList, "range 1,32"},
    {"Bar", kDatatypeList, "range 0,99"},
    {"Pattern", kDatatypeList, "range -1,99"},
    {"Note", kDatatypeList, "range -1,127"},
    {"Velocity", kDatatypeList, "range 0,127"},
    {"Modulation", kDatatypeList, "range 0,127"},
    {"Mode", kDatatypeList, "Patt Mode,Song Mode"},
    {"Beat", kDatatypeBool, ""},
    {"Slide", kDatatypeBool, ""},
}};

// Guards every use of kFields: kind 2 with index 10 is "Slide", while index 11 or a drum cell has
// no row.
bool is_field(int kind, int index) {
  return kind == parameter_sequencer::kField && index >= 0 && index < static_cast<int>(kFields.size());
}

}  // namespace

std::string parameter_sequencer::get_name() const {
  if (kind_ == kDrumStep) return "DB";
  if (kind_ == kDrumRow) return "BB";
  return is_field(kind_, index_) ? kFields[index_].name : std::string();
}

// Drum cells have no row and count as doubles.
int parameter_sequencer::get_datatype() const {
  return is_field(kind_, index_) ? kFields[index_].datatype : kDatatypeDouble;
}

std::string parameter_sequencer::get_list_spec() const {
  return is_field(kind_, index_) ? kFields[index_].list : "";
}

void parameter_sequencer::set_normalized(float normalized) {
  sequencer_->SetFieldNormalized(kind_, index_, normalized);
  notify_value_changed();
}

// Text for a drum cell is dropped, yet watchers are still notified and can refresh.
void parameter_sequencer::set_text(const std::string& text) {
  if (kind_ == kField) sequencer_->SetFieldText(index_, text);
  notify_value_changed();
}
