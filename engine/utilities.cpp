/*
 * Converts between numbers, text, times and packed MIDI values, and takes file names and list
 * specs apart. The number parsers are lenient: they skip leading blanks, stop at the first
 * character that does not fit and saturate instead of failing. A list spec is either "range" with
 * two bounds or a comma-separated list of items, and the enum functions choose read_range or
 * for_each_item accordingly. The one piece of shared state is the controller name table, filled
 * once through the same item walker before controller_names hands it out.
 */
#include "engine/utilities.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdio>
#include <limits>

#include "platform/os/clock.h"
#include "platform/os/once.h"

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_separator(char c) { return c == '\\' || c == '/'; }

int32_t saturate_to_int32(int64_t value) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Where the last path component starts; a '.' before it belongs to a folder name.
std::size_t last_component_start(std::string_view file_name) {
  for (std::size_t i = file_name.size(); i > 0; --i)
    if (is_separator(file_name[i - 1])) return i;
  return 0;
}

// Position of the dot that starts the extension, or npos. In "v1.2/kick" the last dot lies before
// the component start at 5, so there is no extension.
std::size_t extension_dot(std::string_view file_name) {
  const std::size_t dot = file_name.rfind('.');
  if (dot == std::string_view::npos || dot < last_component_start(file_name)) return std::string_view::npos;
  return dot;
}

bool is_range_spec(std::string_view list_spec) { return list_spec.starts_with("range"); }

void read_range(std::string_view list_spec, int32_t& lowest, int32_t& highest) {
  // Skips the word "range" itself. string_to_int stops at the comma, so "range 0,10" gives 0 and
  // 10; without a comma both bounds get the same number.
  const std::string_view bounds = list_spec.substr(5);
  lowest = string_to_int(bounds, 10);
  const std::size_t comma = bounds.find(',');
  highest = string_to_int(comma == std::string_view::npos ? bounds : bounds.substr(comma + 1), 10);
}

// Calls visit(text, value) for each item of an item-form list spec, in order, until it returns true.
// The text is the item as written, without its "=value". Counting wraps like the 32-bit
// arithmetic it stands for instead of overflowing.
template <class Visit>
void for_each_item(std::string_view list_spec, Visit visit) {
  // One below the first implicit value: "Off,On=5,Auto" yields 0, 5 and 6, each plain item
  // counting on from the one before.
  int32_t value = -1;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = list_spec.find(',', start);
    const std::string_view item =
        list_spec.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    // The search starts at the second character, so an item may begin with '=' as its text: "==3"
    // is the text "=" with value 3.
    const std::size_t equals = item.find('=', 1);
    std::string_view text = item;
    if (equals != std::string_view::npos) {
      value = string_to_int(item.substr(equals + 1), 10);
      text = item.substr(0, equals);
    } else {
      value = static_cast<int32_t>(static_cast<uint32_t>(value) + 1u);
    }
    // The test comes after the visit, so even an empty spec visits one empty item, with value 0.
    if (visit(text, value) || comma == std::string_view::npos) return;
    start = comma + 1;
  }
}

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

std::array<std::string, 128>& controller_table() {
  static std::array<std::string, 128> table;
  return table;
}

}  // namespace

int32_t samples_to_ms(int32_t samples, int32_t samples_per_second) {
  if (samples_per_second == 0) return 0;
  // Whole seconds and the remainder are converted separately in 64 bits: 72000 samples at 48000
  // give 1 * 1000 + 24000 * 1000 / 48000 = 1500. Fractions of a millisecond are dropped.
  const int64_t a = samples;
  const int64_t b = samples_per_second;
  return saturate_to_int32(a / b * 1000 + a % b * 1000 / b);
}

int32_t ms_to_samples(int32_t ms, int32_t samples_per_second) {
  return saturate_to_int32(os::ms_to_samples(ms, samples_per_second));
}

// Swaps in place on little-endian machines and does nothing on big-endian ones. A swap undoes
// itself, so the same call serves for reading and for writing.
void swap_big_endian32(uint32_t* words, std::size_t count) {
  if constexpr (std::endian::native == std::endian::little) {
    for (std::size_t i = 0; i < count; ++i) words[i] = __builtin_bswap32(words[i]);
  }
}

bool is_denormal(float value) {
  // Testing the bits gives the same answer even when the processor treats denormals as zero in
  // arithmetic. Zero has an empty mantissa and does not count.
  const uint32_t bits = std::bit_cast<uint32_t>(value);
  return (bits & 0x7F800000u) == 0 && (bits & 0x007FFFFFu) != 0;
}

double string_to_float(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && is_blank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

  // Find the longest decimal number here, and the decimal order of its first significant digit
  // so that an out-of-range result can be told apart as overflow or underflow.
  const std::size_t start = i;
  std::size_t digits = 0;
  int64_t order = 0;
  bool significant = false;
  while (i < text.size() && is_digit(text[i])) {
    if (text[i] != '0') significant = true;
    // Together with the count below, the number is 0.d... * 10^order: "123.4" has order 3, "0.001"
    // has order -2.
    if (significant) ++order;
    ++digits;
    ++i;
  }
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && is_digit(text[i])) {
      if (!significant) {
        if (text[i] != '0') significant = true;
        else --order;
      }
      ++digits;
      ++i;
    }
  }
  if (digits == 0) return 0.0;
  int64_t exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    bool exponent_negative = false;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) exponent_negative = text[j++] == '-';
    // An 'e' without digits after it is not part of the number, so "2e+" reads as 2.
    if (j < text.size() && is_digit(text[j])) {
      while (j < text.size() && is_digit(text[j])) {
        // The cap keeps a long run of exponent digits from overflowing, and is still far beyond
        // what a double can hold.
        exponent = std::min<int64_t>(exponent * 10 + (text[j] - '0'), 100000);
        ++j;
      }
      if (exponent_negative) exponent = -exponent;
      i = j;
    }
  }

  double value = 0.0;
  // from_chars accepts neither blanks nor a leading '+', hence the start after the sign. It also
  // ignores the locale, so the decimal point is always '.'.
  const auto result = std::from_chars(text.data() + start, text.data() + i, value, std::chars_format::general);
  // from_chars leaves value untouched here, so the order decides: "1e400" has 1 + 400 > 0 and
  // becomes infinity, "0.001e-400" has -402 and becomes 0.
  if (result.ec == std::errc::result_out_of_range)
    value = order + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  return negative ? -value : value;
}

int32_t string_to_int(std::string_view text, int radix) {
  if (radix < 2 || radix > 36) return 0;
  std::size_t i = 0;
  while (i < text.size() && is_blank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    // 36 is no digit in any accepted radix, so any other character ends the number: "12abc" is 12
    // in radix 10. A "0x" prefix is not skipped; "0x1F" in radix 16 gives 0.
    int digit = 36;
    if (is_digit(c)) digit = c - '0';
    else if (c >= 'a' && c <= 'z') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'Z') digit = c - 'A' + 10;
    if (digit >= radix) break;
    // The cap lies outside the int32 range for either sign, so the final clamp still saturates,
    // while the next multiplication stays well within 64 bits.
    value = std::min<int64_t>(value * radix + digit, int64_t{1} << 32);
  }
  return saturate_to_int32(negative ? -value : value);
}

void copy_string_bounded(std::string_view text, char* buffer, std::size_t buffer_size) {
  if (!buffer || buffer_size == 0) return;
  // One byte is kept for the terminator: a buffer of 8 takes at most 7 characters and longer text
  // is cut.
  const std::size_t length = std::min(text.size(), buffer_size - 1);
  std::copy_n(text.data(), length, buffer);
  buffer[length] = '\0';
}

int32_t make_four_char_code(std::string_view text) {
  uint32_t code = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    const signed char c = i < text.size() ? static_cast<signed char>(text[i]) : ' ';
    // The first character ends up in the top byte and short text is padded with spaces: "AB" gives
    // 0x41422020. Characters from 0x80 up are added as negative numbers and so take one from the
    // byte above.
    code = code * 256u + static_cast<uint32_t>(static_cast<int32_t>(c));
  }
  return static_cast<int32_t>(code);
}

std::string int_to_string(int32_t value) {
  char buffer[16];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// Writes no terminator. If the text does not fit it returns first, which callers see as an empty
// result.
char* write_fixed(char* first, char* last, double value, int decimals) {
  const auto result = std::to_chars(first, last, value, std::chars_format::fixed, decimals);
  return result.ec == std::errc() ? result.ptr : first;
}

std::string float_to_string(double value, int decimals) {
  char buffer[400];  // the widest double in fixed notation has 309 digits before the point
  // With at most 60 decimals the longest text is 1 + 309 + 1 + 60 = 371 characters, so the buffer
  // is large enough for every double.
  decimals = std::clamp(decimals, 0, 60);
  return std::string(buffer, write_fixed(buffer, buffer + sizeof buffer, value, decimals));
}

std::string underscores_to_spaces(std::string_view text) {
  std::string result(text);
  std::replace(result.begin(), result.end(), '_', ' ');
  return result;
}

std::string strip_folder(std::string_view file_name) {
  return std::string(file_name.substr(last_component_start(file_name)));
}

std::string strip_extension(std::string_view file_name) {
  // Without an extension the npos passes through as the length and the whole name is kept. Folders
  // stay too: "kits/a.wav" becomes "kits/a".
  return std::string(file_name.substr(0, extension_dot(file_name)));
}

std::string get_extension(std::string_view file_name) {
  const std::size_t dot = extension_dot(file_name);
  if (dot == std::string_view::npos) return {};
  std::string extension(file_name.substr(dot + 1));
  for (char& c : extension)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return extension;
}

void get_enum_range(std::string_view list_spec, int32_t& lowest, int32_t& highest) {
  // The bounds start crossed over so that the items pull them into place: "a,b=5,c" ends with 0
  // and 6.
  lowest = 99999999;
  highest = -99999999;
  if (is_range_spec(list_spec)) {
    read_range(list_spec, lowest, highest);
    return;
  }
  for_each_item(list_spec, [&](std::string_view, int32_t value) {
    lowest = std::min(lowest, value);
    highest = std::max(highest, value);
    return false;
  });
}

// A range spec returns the number without checking it against the bounds. In an item list the
// first match wins, and an unknown value gives an empty string.
std::string enum_text_of_value(std::string_view list_spec, int32_t value) {
  if (is_range_spec(list_spec)) return int_to_string(value);
  std::string found;
  for_each_item(list_spec, [&](std::string_view text, int32_t item_value) {
    if (item_value != value) return false;
    found = text;
    return true;
  });
  return found;
}

// Replaces bits 0 to 6 and keeps bits 7 to 13: 0x2000 with part 5 becomes 0x2005. The part is
// added unmasked, so it must be 0 to 127 or it spills into the high half.
void midi_14bit_set_low(int16_t& value, int part) { value = static_cast<int16_t>((value & 0x3F80) + part); }

void midi_14bit_set_low(uint16_t& value, int part) { value = static_cast<uint16_t>((value & 0x3F80) + part); }

void midi_14bit_set_high(int16_t& value, int part) { value = static_cast<int16_t>((part << 7) + (value & 0x7F)); }

void midi_14bit_set_high(uint16_t& value, int part) {
  value = static_cast<uint16_t>((part << 7) + (value & 0x7F));
}

// A high part of 127 with a low part of 0, 16256, maps to 1.0; the full 16383 comes out slightly
// above, at about 1.0078.
float midi_14bit_to_float(int16_t value) { return value * 0.000061515748f; }

void fill_controller_names() {
  // Module constructors of several plug-in instances may get here at once.
  static os::once_flag filled;
  filled.run([] {
    auto& table = controller_table();
    for (int i = 0; i < 128; ++i) {
      std::string number = int_to_string(i);
      // Each entry first gets its number padded to three places, such as "  7", which remains for
      // controllers the list does not name.
      table[i] = std::string(3 - std::min<std::size_t>(3, number.size()), ' ') + number;
    }
    for_each_item(kMidiControllerList, [&](std::string_view text, int32_t value) {
      // The bounds check protects the table index, since the values come from the list's text.
      if (value >= 0 && value < 128) table[value] = trim_blanks(text);
      return false;
    });
  });
}

const std::array<std::string, 128>& controller_names() {
  fill_controller_names();
  return controller_table();
}
