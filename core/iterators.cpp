/*
 * Walks parameters, the choices of an enum spec, a container's children and clones of an engine
 * object. A walk begins with First where the iterator has one here, then alternates CurrentItem
 * and Next until IsDone. The iterators over plugs and children index their lists unchecked, so
 * CurrentItem must not be called once they are done.
 */
#include "core/iterators.h"

#include "core/container.h"
#include "core/cug.h"
#include "core/plug.h"
#include "engine/interface_object.h"
#include "engine/ug_base.h"
#include "engine/utilities.h"

namespace {

// Marks the end of a comma list in the value itself, so no item of a list may have this value.
constexpr int32_t kEndOfItems = -999999;

std::string trimmed(const std::string& text) {
  const char* blanks = " \t\n\v\f\r";
  const std::size_t begin = text.find_first_not_of(blanks);
  if (begin == std::string::npos) return {};
  return text.substr(begin, text.find_last_not_of(blanks) - begin + 1);
}

}  // namespace

DualIterator::DualIterator(std::unique_ptr<ParameterIterator> first, std::unique_ptr<ParameterIterator> second)
    : first_(std::move(first)), second_(std::move(second)) {}

void DualIterator::First() {
  in_first_ = true;
  if (first_) first_->First();
  if (!first_ || first_->IsDone()) EnterSecond();
}

void DualIterator::Next() {
  if (!in_first_) {
    if (second_) second_->Next();
    return;
  }
  // No null test is needed: First leaves in_first_ set only when first_ exists and has an item.
  first_->Next();
  if (first_->IsDone()) EnterSecond();
}

bool DualIterator::IsDone() const {
  // First and Next switch over as soon as the first part runs out, so being in it means an item is
  // at hand.
  if (in_first_) return false;
  return !second_ || second_->IsDone();
}

generic_parameter* DualIterator::CurrentItem() const {
  if (in_first_) return first_->CurrentItem();
  return second_ ? second_->CurrentItem() : nullptr;
}

void DualIterator::EnterSecond() {
  in_first_ = false;
  if (second_) second_->First();
}

void it_parameter_vst::First() {
  position_ = 0;
  SkipEmpty();
}

void it_parameter_vst::Next() {
  ++position_;
  SkipEmpty();
}

void it_parameter_vst::SkipEmpty() {
  while (position_ < slots_.size() && slots_[position_] == nullptr) ++position_;
}

void it_enum_list::First() {
  range_mode_ = spec_.starts_with("range");
  if (range_mode_) {
    int32_t lowest = 0;
    int32_t highest = 0;
    get_enum_range(spec_, lowest, highest);
    range_highest_ = highest;
    SetRangeValue(lowest);
    return;
  }
  rest_ = spec_;
  // ReadNextItem adds one before anything else, so a first item without a number gets 0.
  current_.value = -1;
  ReadNextItem();
}

void it_enum_list::Next() {
  if (range_mode_) SetRangeValue(range_value_ + 1);
  else ReadNextItem();
}

bool it_enum_list::IsDone() const {
  // A range whose highest lies below its lowest is done at once.
  if (range_mode_) return range_value_ > range_highest_;
  return current_.value == kEndOfItems;
}

void it_enum_list::SetRangeValue(int64_t value) {
  range_value_ = value;
  current_.value = static_cast<int32_t>(value);
  current_.text = int_to_string(current_.value);
}

// An item without '=' takes the value after its predecessor's: "a,b=5,c" gives 0, 5 and 6. A
// trailing comma adds no item, but an empty place between two commas gives one with empty text.
void it_enum_list::ReadNextItem() {
  if (rest_.empty()) {
    current_.value = kEndOfItems;
    current_.text = "DONE";
    return;
  }
  const std::size_t comma = rest_.find(',');
  std::string item = rest_.substr(0, comma);
  rest_ = comma == std::string::npos ? std::string() : rest_.substr(comma + 1);

  // Added as unsigned, because a signed step past the largest int would be undefined.
  current_.value = static_cast<int32_t>(static_cast<uint32_t>(current_.value) + 1u);
  // The search skips the first character, so an item may itself begin with '=': "==2" has the text
  // "=" and the value 2.
  const std::size_t equals = item.find('=', 1);
  if (equals != std::string::npos) {
    current_.value = string_to_int(std::string_view(item).substr(equals + 1), 10);
    item.resize(equals);
  }
  current_.text = trimmed(item);
}

namespace {

bool stands_as_parameter(const CPlug2& plug) {
  switch (plug.GetDirection()) {
    case DR_IN:
    case DR_PARAMETER: return true;
    case DR_OUT: {
      // An output counts only when its interface row exists and is flagged renameable.
      const InterfaceObject* row = plug.GetInterfaceObject();
      return row && (row->GetFlags() & IO_RENAMEABLE);
    }
    default: return false;
  }
}

}  // namespace

void it_parameter_cug_plugs::First() {
  position_ = 0;
  SkipUnlisted();
}

void it_parameter_cug_plugs::Next() {
  ++position_;
  SkipUnlisted();
}

bool it_parameter_cug_plugs::IsDone() const { return position_ >= module_.GetPlugs().size(); }

generic_parameter* it_parameter_cug_plugs::CurrentItem() const { return module_.GetPlugs()[position_].get(); }

// position_ counts all plugs, listed or not; both First and Next must end here so that it rests on
// a listed plug or at the end.
void it_parameter_cug_plugs::SkipUnlisted() {
  const CUG::PlugList& plugs = module_.GetPlugs();
  while (position_ < plugs.size() && !stands_as_parameter(*plugs[position_])) ++position_;
}

bool it_doc_ob::IsDone() const { return position_ >= container_.GetChildren().size(); }

CDocOb* it_doc_ob::CurrentItem() const { return container_.GetChildren()[position_].get(); }

void it_ug_clones::Next() {
  // Past the last clone current_ is null and further calls do nothing.
  if (current_) current_ = current_->next_clone;
}
