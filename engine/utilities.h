// Small free functions shared across the system: flag words, sample/millisecond conversions,
// number and text conversions that ignore the process locale, file-name pieces, list specs and
// 14-bit MIDI values. Only the MIDI controller name table keeps state.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

// Returns true when the word already had the bits in the requested state (so nothing changed).
template <std::integral T>
bool set_flag_bits(T& flags, std::type_identity_t<T> bits, bool on) {
  const T before = flags;
  flags = on ? static_cast<T>(flags | bits) : static_cast<T>(flags & ~bits);
  return flags == before;
}

// Split so that a * 1000 never overflows; a rate of 0 gives 0, results saturate at the int32 limits.
int32_t samples_to_ms(int32_t samples, int32_t samples_per_second);
int32_t ms_to_samples(int32_t ms, int32_t samples_per_second);

// Big-endian file words to native order and back, in place.
void swap_big_endian32(uint32_t* words, std::size_t count);

bool is_denormal(float value);

// Both read like strtod/strtol in the "C" locale, whatever LC_NUMERIC says: leading blanks, an
// optional sign, then as much as fits; 0 when nothing fits. Integers saturate at the int32 limits.
double string_to_float(std::string_view text);
int32_t string_to_int(std::string_view text, int radix);

// True for a readable file; false for an empty name, a missing file and a folder.
bool file_exists(const std::string& file_name);

// Always terminates the buffer (unless its size is 0, when nothing is written).
void copy_string_bounded(std::string_view text, char* buffer, std::size_t buffer_size);

// The first four characters packed big-endian, padded with blanks; characters count as signed bytes.
int32_t make_four_char_code(std::string_view text);

std::string int_to_string(int32_t value);
std::string float_to_string(double value);  // six decimals, like "%f"
std::string underscores_to_spaces(std::string_view text);

// File names in patches are Windows paths: '\' and '/' both separate folders, and an extension is
// only looked for in the last path component.
std::string strip_folder(std::string_view file_name);
std::string strip_extension(std::string_view file_name);
std::string get_extension(std::string_view file_name);  // lower case, without the dot

// List specs: "range lo,hi", or comma-separated items "text[=value]", each item without a value
// counting on from the previous one (the first from 0).
void get_enum_range(std::string_view list_spec, int32_t& lowest, int32_t& highest);
std::string enum_text_of_value(std::string_view list_spec, int32_t value);

// A part above 127 is not masked: it carries into the other half.
void midi_14bit_set_low(int16_t& value, int part);
void midi_14bit_set_low(uint16_t& value, int part);
void midi_14bit_set_high(int16_t& value, int part);
void midi_14bit_set_high(uint16_t& value, int part);
float midi_14bit_to_float(int16_t value);  // 127 << 7 reads as 1.0

// Fills the 128 controller names once; safe to call from several plug-in instances at once.
void fill_controller_names();
// The filled table (fills it first when no one has yet).
const std::array<std::string, 128>& controller_names();
