/*
 * Default behaviour shared by parameters, built on their text form: normalised values, display
 * texts and genes are converted by datatype to or from what get_text and set_text carry. The range
 * of a list comes from its enum spec. For breeding, create_array makes a gp_array that points back
 * to its parameter; randomize fills it through the parameter's randomize_array, breed mixes two
 * elements into a third, and apply writes one back with set_text. A datatype without a case of its
 * own is left as it is.
 */
#include "core/generic_parameter.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

#include "engine/utilities.h"

namespace {

constexpr double kRandomMax = 32767.0;

// 0..32767. Per thread, so that instances breeding on different threads share no state.
int next_random() {
  // The state wraps modulo 2^32 and its bits 16 to 30 are the result. Each thread starts from 1,
  // so its first number is (214013 + 2531011) >> 16 = 41.
  thread_local uint32_t state = 1;
  state = state * 214013u + 2531011u;
  return static_cast<int>((state >> 16) & 0x7FFF);
}

// Both ends are reached: 0 gives 0.0 and 32767 gives exactly 1.0.
double random_fraction() { return next_random() / kRandomMax; }

// A random value of the parameter's range, as a list gene.
int16_t random_list_value(const generic_parameter& parameter) {
  const int lowest = parameter.get_min();
  const int highest = parameter.get_max();
  if (lowest == highest) return static_cast<int16_t>(lowest);
  // The added half turns truncation into rounding: for 0..3 a fraction of 0.5 gives 2, and 1.0
  // gives 3.5, cut to 3.
  return static_cast<int16_t>(static_cast<int>(random_fraction() * (highest - lowest) + lowest + 0.5));
}

std::atomic<default_control_maker> installed_default_control_maker{nullptr};

// The word must be given in small letters: setting bit 0x20 lowers an ASCII capital of the text,
// and the word is compared as it stands.
bool starts_without_case(std::string_view text, std::string_view word) {
  if (text.size() < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i)
    if ((text[i] | 0x20) != word[i]) return false;
  return true;
}

}  // namespace

void set_default_control_maker(default_control_maker maker) { installed_default_control_maker = maker; }

CVisualOb* generic_parameter::create_default_control() {
  // Read once, so that the null test and the call see the same pointer even if a maker is
  // installed in between.
  const default_control_maker maker = installed_default_control_maker;
  return maker ? maker(*this) : nullptr;
}

double read_value_number(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  const bool negative = i < text.size() && text[i] == '-';
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  const std::string_view word = text.substr(i);
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  // Just the start of the word is compared, so "-Infinity" gives minus infinity as "-inf" does.
  // Other texts go to string_to_float whole, with their sign.
  if (starts_without_case(word, "inf")) return negative ? -kInfinity : kInfinity;
  if (starts_without_case(word, "nan")) return std::numeric_limits<double>::quiet_NaN();
  return string_to_float(text);
}

double clamp_value(double value, double end_a, double end_b) {
  if (std::isnan(value)) return value;
  // std::clamp needs its bounds in order, hence the sorting: 12 with the ends 10 and -10 gives 10.
  return std::clamp(value, std::min(end_a, end_b), std::max(end_a, end_b));
}

// The derived part is already destroyed here, so a watcher told of this must not ask the parameter
// for its text, name or other pure virtuals.
generic_parameter::~generic_parameter() { NotifyAll(kNotifyGoingAway, 0); }

float generic_parameter::get_normalized() const {
  switch (get_datatype()) {
    case kDatatypeList: {
      const double value = string_to_float(get_text());
      const int lowest = get_min();
      const int highest = get_max();
      if (highest == lowest) return 0.0f;
      // In 2..6 the value 3 gives 0.25. Going through double keeps the width of a very wide range
      // from overflowing int; a range of one value was answered above, before it could divide by
      // zero.
      return static_cast<float>((value - lowest) / (static_cast<double>(highest) - lowest));
    }
    case kDatatypeDouble: return static_cast<float>(string_to_float(get_text()) * 0.1);  // 10 V is 1.0
    case kDatatypeBool: return get_text() == "1" ? 1.0f : 0.0f;
    default: return 0.0f;
  }
}

namespace {

// The list value a normalised value names: anything but NaN lands within int, whatever the host
// sent.
int32_t list_value_of(const generic_parameter& parameter, float normalized) {
  int32_t lowest = 0;
  int32_t highest = 0;
  get_enum_range(parameter.get_list_spec(), lowest, highest);
  // Floor, unlike a cast, also rounds negative values properly: -2..2 at 0.1 gives floor(-1.1) =
  // -2. The result isn't held to the list's range, so 1.5 on 0..4 gives 6. fmax and fmin keep the
  // cast defined, and turn the NaN of an infinite input on a range of zero width into the lowest
  // int.
  const double value = std::floor((static_cast<double>(highest) - lowest) * normalized + lowest + 0.5);
  return static_cast<int32_t>(
      std::fmin(std::fmax(value, std::numeric_limits<int32_t>::min()), std::numeric_limits<int32_t>::max()));
}

}  // namespace

void generic_parameter::set_normalized(float normalized) {
  switch (get_datatype()) {
    case kDatatypeList:
      if (!std::isnan(normalized)) set_text(int_to_string(list_value_of(*this, normalized)));
      break;
    case kDatatypeBool: set_text(normalized > 0.5f ? "1" : "0"); break;
    default: break;
  }
}

std::string generic_parameter::get_display_text() const {
  switch (get_datatype()) {
    case kDatatypeList: return enum_text_of_value(get_list_spec(), string_to_int(get_text(), 10));
    case kDatatypeBool: return get_text() == "1" ? "true" : "false";
    default: return get_text();
  }
}

std::string generic_parameter::get_display_text_of(float normalized) const {
  switch (get_datatype()) {
    case kDatatypeList:
      if (std::isnan(normalized)) break;
      return enum_text_of_value(get_list_spec(), list_value_of(*this, normalized));
    case kDatatypeBool: return normalized > 0.5f ? "true" : "false";
    default: break;
  }
  // Reached where set_normalized would store nothing, so the text of the present value is the
  // answer.
  return get_display_text();
}

int generic_parameter::get_min() const {
  int32_t lowest = 0;
  int32_t highest = 0;
  get_enum_range(get_list_spec(), lowest, highest);
  return lowest;
}

int generic_parameter::get_max() const {
  int32_t lowest = 0;
  int32_t highest = 0;
  get_enum_range(get_list_spec(), lowest, highest);
  return highest;
}

void generic_parameter::randomize_array(gp_array& genes) {
  switch (genes.datatype()) {
    case kDatatypeList:
      for (int16_t& gene : genes.int16_values()) gene = random_list_value(*this);
      break;
    case kDatatypeDouble:
      for (double& gene : genes.double_values()) gene = random_fraction() * 10.0;
      break;
    default: break;
  }
}

std::unique_ptr<gp_array> generic_parameter::create_array(int count) {
  return std::make_unique<gp_array>(this, count, get_datatype());
}

// A negative count becomes 0 before it can turn into a huge size. For a datatype without storage
// count_ stays as given while every span is empty, so code must choose by datatype before
// indexing.
gp_array::gp_array(generic_parameter* owner, int count, int datatype)
    : owner_(owner), count_(count < 0 ? 0 : count), datatype_(datatype) {
  const auto size = static_cast<std::size_t>(count_);
  switch (datatype_) {
    case kDatatypeList: storage_ = std::vector<int16_t>(size); break;
    case kDatatypeText: storage_ = std::vector<std::string>(size); break;
    case kDatatypeDouble: storage_ = std::vector<double>(size); break;
    case kDatatypeBool: storage_ = std::vector<uint8_t>(size); break;
    case kDatatypeAudio: storage_ = std::vector<int32_t>(size); break;
    default: break;
  }
}

void gp_array::randomize() {
  if (owner_) owner_->randomize_array(*this);
}

void gp_array::breed(int child, int parent_a, int parent_b) {
  if (!holds(child) || !holds(parent_a) || !holds(parent_b)) return;
  switch (datatype_) {
    case kDatatypeList: {
      std::span<int16_t> genes = int16_values();
      genes[child] = random_fraction() > 0.5 ? genes[parent_a] : genes[parent_b];
      // About one time in 4096 a list gene is drawn afresh, which can bring in a value neither
      // parent has.
      if ((next_random() & 0xFFF) == 0 && owner_) genes[child] = random_list_value(*owner_);
      break;
    }
    case kDatatypeDouble: {
      std::span<double> genes = double_values();
      const double inherited = random_fraction() > 0.5 ? genes[parent_a] : genes[parent_b];
      // A double gene drifts by at most 0.0025 either way and isn't clamped.
      genes[child] = inherited + (random_fraction() - 0.5) * 0.005;
      break;
    }
    default: break;
  }
}

void gp_array::apply(int index) {
  if (!owner_ || !holds(index)) return;
  switch (datatype_) {
    case kDatatypeList: owner_->set_text(int_to_string(int16_values()[index])); break;
    case kDatatypeDouble: owner_->set_text(float_to_string(double_values()[index])); break;
    default: break;
  }
}
