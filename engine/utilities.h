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

// Always terminates the buffer (unless its size is 0, when nothing is written).
void copy_string_bounded(std::string_view text, char* buffer, std::size_t buffer_size);

// The first four characters packed big-endian, padded with blanks; characters count as signed bytes.
int32_t make_four_char_code(std::string_view text);

std::string int_to_string(int32_t value);
// Fixed notation with the given decimals, like "%.*f" in the "C" locale whatever LC_NUMERIC says.
std::string float_to_string(double value, int decimals = 6);
// The same into [first, last) without allocating (render may call it); the end of the text, or
// first when it does not fit.
char* write_fixed(char* first, char* last, double value, int decimals);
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

// Render: where a gate's run from sample i ends: the first sample before end whose level (above 0
// is high; a NaN gate counts as low) differs from high, else end.
inline int32_t gate_run_end(const float* gate, int32_t i, int32_t end, bool high) {
  if (high) {
    while (i < end && gate[i] > 0.0f) ++i;
  } else {
    while (i < end && !(gate[i] > 0.0f)) ++i;
  }
  return i;
}

// The controller list of the "Type" and "MIDI Controller ID" plugs: the source of the controller
// names. Items count on from the previous value; 98 and 100 are not offered.
inline constexpr const char* kMidiControllerList =
    "0 - Bank Select,1 - Mod Wheel,2 - Breath,3,4 - Foot pedal,5 - Portamento Time,"
    "6 - Data Entry Slider,7 - Volume,8 - Balance,9,10 - Pan,11 - Expression,"
    "12 - Effect 1 Control,13 - Effect 2 Control,14,15,16 - General Purpose Slider,"
    "17 - General Purpose Slider,18 - General Purpose Slider,19 - General Purpose Slider,"
    "20,21,22,23,24,25,26,27,28,29,30,31,32,33 - Mod Wheel LSB=33,34 - Breath LSB,35 - LSB,"
    "36 - Foot LSB,37 - Portamento Time LSB,38 - Data Entry Slider LSB,39 - Volume LSB,"
    "40 - Balance LSB,41,42 - Pan LSB=42,43 - Expression LSB,44 - Effect 1 LSB,45 - Effect 2 LSB,"
    "46,47,48 - General Purpose LSB=48,49 - General Purpose LSB,50 - General Purpose LSB,"
    "51 - General Purpose LSB,52,53,54,55,56,57,58,59,60,61,62,63,64 - Hold Pedal=64,"
    "65 - Portamento,66 - Sustenuto,67 - Soft pedal,68 - Legato,69 - Hold 2 Pedal,"
    "70 - Sound Variation,71 - Sound Timbre,72 - Release Time,73 - Attack Time,"
    "74 - Sound Brightness,75 - Sound Control,76 - Sound Control,77 - Sound Control,"
    "78 - Sound Control,79 - Sound Control,80 - General Purpose button,"
    "81 - General Purpose button,82 - General Purpose button,83 - General Purpose button,"
    "84,85,86,87,88,89,90,91 - Effects Level,92 - Tremelo Level,93 - Chorus Level,"
    "94 - Celeste level,95 - phaser level,96 - Data button Increment,97 - data button decrement,"
    "98/99 - NRPN=99,100/101 - RPN=101,102=102,103,104,105,106,107,108,109,110,111,112,113,114,"
    "115,116,117,118,119,120 - All sound off,121 - All controllers off,"
    "122 - local keybord on/off,123 - All notes off,124 - Omni Off,125 - Omni on,"
    "126 - Monophonic,127 - Polyphonic";

// Fills the 128 controller names once; safe to call from several plug-in instances at once.
void fill_controller_names();
// The filled table (fills it first when no one has yet).
const std::array<std::string, 128>& controller_names();
