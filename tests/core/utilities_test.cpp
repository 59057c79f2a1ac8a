/*
 * Pins down the results of the small helpers in the engine's utilities: flag bits, sample and time
 * conversion, number and text conversion, file names, list specs, 14-bit MIDI values and
 * controller names. Most tests are tables of inputs with exact results, looped over with the input
 * in the failure message. The weight is on the edges: truncation toward zero, saturation,
 * malformed text, empty strings and independence from the locale. The tests share no fixture and
 * can run in any order.
 */
#include "engine/utilities.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/comma_locale.h"

namespace utilities_test {

namespace {

// The result is true when no bit had to change. From 0x5, setting 0x4 gives true; clearing it
// gives false and leaves 0x1; clearing it again gives true.
TEST(Utilities, SetFlagBitsReportsWhetherTheWordWasAlreadySo) {
  uint32_t flags = 0x5;
  EXPECT_TRUE(set_flag_bits(flags, 0x4u, true));
  EXPECT_EQ(flags, 0x5u);
  EXPECT_FALSE(set_flag_bits(flags, 0x4u, false));
  EXPECT_EQ(flags, 0x1u);
  EXPECT_TRUE(set_flag_bits(flags, 0x4u, false));
  EXPECT_FALSE(set_flag_bits(flags, 0x12u, true));  // one of the bits was clear
  EXPECT_EQ(flags, 0x13u);

  // The same helper must also take a signed word.
  int32_t signed_flags = 0;
  EXPECT_FALSE(set_flag_bits(signed_flags, 0x100000, true));
  EXPECT_EQ(signed_flags, 0x100000);
}

// In a case, a is the count to convert and b the sample rate. Fractions are cut toward zero for
// either sign: -1500 ms at 44100 is -66150 samples, while -1500 samples are -34.01 ms and give
// -34.
TEST(Utilities, SampleAndMillisecondConversions) {
  struct Case {
    int32_t a, b, samples_to_ms, ms_to_samples;
  };
  const Case cases[] = {
      {44100, 44100, 1000, 1944810},
      {-1, 44100, 0, -44},
      {1500, 44100, 34, 66150},
      {-1500, 44100, -34, -66150},
      {2000000000, 48000, 41666666, std::numeric_limits<int32_t>::max()},  // saturates
      {5, 0, 0, 0},                                                        // a rate of 0 never divides
  };
  for (const Case& c : cases) {
    EXPECT_EQ(samples_to_ms(c.a, c.b), c.samples_to_ms) << c.a << " / " << c.b;
    EXPECT_EQ(ms_to_samples(c.a, c.b), c.ms_to_samples) << c.a << " ms at " << c.b;
  }
  // a * 1000 alone would overflow here.
  EXPECT_EQ(samples_to_ms(std::numeric_limits<int32_t>::max(), 2147483), 1000000);
  // The exact quotient is about 999.9997, so rounding to nearest would give 1000 here.
  EXPECT_EQ(samples_to_ms(2147483000, 2147483647), 999);
}

TEST(Utilities, SwapBigEndian32ReversesEachWord) {
  uint32_t words[] = {0x11223344u, 0xA0B0C0D0u, 0x000000FFu};
  swap_big_endian32(words, 2);
  EXPECT_EQ(words[0], 0x44332211u);
  EXPECT_EQ(words[1], 0xD0C0B0A0u);
  EXPECT_EQ(words[2], 0x000000FFu);  // beyond the count
}

// 1e-40 lies below the smallest normal float, about 1.18e-38, and counts as denormal. Zero of
// either sign does not, nor does min(), which is the smallest normal value itself.
TEST(Utilities, IsDenormal) {
  EXPECT_TRUE(is_denormal(1e-40f));
  EXPECT_TRUE(is_denormal(-1e-40f));
  EXPECT_TRUE(is_denormal(std::numeric_limits<float>::denorm_min()));
  EXPECT_FALSE(is_denormal(1e-30f));
  EXPECT_FALSE(is_denormal(0.0f));
  EXPECT_FALSE(is_denormal(-0.0f));
  EXPECT_FALSE(is_denormal(std::numeric_limits<float>::min()));
}

// Reading stops at the first character that cannot extend the number, and text without digits
// gives 0. An exponent needs digits to count, so "2e+" reads as 2, and a comma ends the number, so
// "1,5" reads as 1.
TEST(Utilities, StringToFloatReadsTheLongestDecimalPrefix) {
  struct Case {
    const char* text;
    double expected;
  };
  const Case cases[] = {
      {"2.5", 2.5}, {"  \t-3.25V", -3.25}, {"+.5", 0.5},   {"7.", 7.0},     {"1.5e3", 1500.0}, {"1e-2x", 0.01},
      {"2e", 2.0},  {"2e+", 2.0},          {"4E+1", 40.0}, {"", 0.0},       {"abc", 0.0},      {"-", 0.0},
      {".", 0.0},   {"1,5", 1.0},          {"0.000", 0.0}, {"1e-999", 0.0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(string_to_float(c.text), c.expected) << c.text;
  EXPECT_EQ(string_to_float("1e999"), std::numeric_limits<double>::infinity());
  // The exponent outweighs the leading zeros, and the sign survives the overflow. The next line is
  // the opposite case, which sinks to 0.
  EXPECT_EQ(string_to_float("-0.0001e99999"), -std::numeric_limits<double>::infinity());
  EXPECT_EQ(string_to_float("0.0001e-99999"), 0.0);
}

TEST(Utilities, NumberTextIgnoresTheProcessLocale) {
  const fixture::comma_locale comma;
  if (!comma.select()) GTEST_SKIP() << "no locale with a decimal comma available";
  char printed[32];
  std::snprintf(printed, sizeof printed, "%.1f", 2.5);
  EXPECT_STREQ(printed, "2,5");  // the locale is in force
  EXPECT_DOUBLE_EQ(string_to_float("2.5"), 2.5);
  EXPECT_DOUBLE_EQ(string_to_float("2,5"), 2.0);
  EXPECT_EQ(float_to_string(2.5), "2.500000");
  EXPECT_EQ(float_to_string(0.12345, 3), "0.123");
  // -2.5 is an exact tie between -2 and -3 and goes to the even digit.
  EXPECT_EQ(float_to_string(-2.5, 0), "-2");
  EXPECT_EQ(int_to_string(1234567), "1234567");
}

// Digits are read in either case until one does not fit the radix: "7FzZ" in radix 16 stops at z
// and gives 127. Values too large for 32 bits saturate, a sign must touch its digits, and a radix
// of 1 or 37 gives 0.
TEST(Utilities, StringToIntInARadix) {
  struct Case {
    const char* text;
    int radix;
    int32_t expected;
  };
  const Case cases[] = {
      {"42", 10, 42},
      {"  -17abc", 10, -17},
      {"+8", 10, 8},
      {"ff", 16, 255},
      {"7FzZ", 16, 127},
      {"101", 2, 5},
      {"", 10, 0},
      {"x1", 10, 0},
      {"- 1", 10, 0},
      {"99999999999", 10, std::numeric_limits<int32_t>::max()},
      {"-99999999999", 10, std::numeric_limits<int32_t>::min()},
      {"12", 1, 0},
      {"12", 37, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(string_to_int(c.text, c.radix), c.expected) << c.text << " radix " << c.radix;
}

TEST(Utilities, CopyStringBoundedAlwaysTerminates) {
  char buffer[28];
  std::fill(std::begin(buffer), std::end(buffer), 'x');
  // The size includes the terminator, so 28 bytes hold 27 characters: the 26 letters and the first
  // digit.
  copy_string_bounded("abcdefghijklmnopqrstuvwxyz0123", buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "abcdefghijklmnopqrstuvwxyz0");

  copy_string_bounded("", buffer, sizeof buffer);
  EXPECT_EQ(buffer[0], '\0');
  EXPECT_EQ(buffer[1], 'b');  // only the terminator is written

  copy_string_bounded("short", buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "short");

  char tiny[1] = {'x'};
  copy_string_bounded("abc", tiny, 1);
  EXPECT_EQ(tiny[0], '\0');
  copy_string_bounded("abc", tiny, 0);  // no room at all: nothing written
  EXPECT_EQ(tiny[0], '\0');
}

TEST(Utilities, MakeFourCharCodePacksBigEndianPaddedWithBlanks) {
  EXPECT_EQ(make_four_char_code("abcd"), 0x61626364);
  EXPECT_EQ(make_four_char_code("ab"), 0x61622020);
  EXPECT_EQ(make_four_char_code(""), 0x20202020);
  EXPECT_EQ(make_four_char_code("abcdef"), 0x61626364);
  // Characters above 127 count as negative bytes and borrow from the byte above.
  EXPECT_EQ(make_four_char_code("\x80"
                                "bcd"),
            static_cast<int32_t>(0x80626364u));
  // The byte 0xFF counts as -1, so 0x61000000 - 0x10000 gives 0x60FF0000 before the last two
  // characters are added. The literal is split because c and d are hex digits and would otherwise
  // join the escape.
  EXPECT_EQ(make_four_char_code("a\xFF"
                                "cd"),
            static_cast<int32_t>(0x60FF6364u));
}

TEST(Utilities, NumberToText) {
  EXPECT_EQ(int_to_string(0), "0");
  // Written as a subtraction because 2147483648 does not fit an int, so the minimum cannot be
  // written as one int literal.
  EXPECT_EQ(int_to_string(-2147483647 - 1), "-2147483648");
  EXPECT_EQ(float_to_string(2.5), "2.500000");
  EXPECT_EQ(float_to_string(-0.0000004), "-0.000000");
  EXPECT_EQ(float_to_string(2.0 / 3.0), "0.666667");
  // 1e300 has 301 digits before the point; the point and six decimals add 7.
  EXPECT_EQ(float_to_string(1e300).size(), 301u + 7u);
}

// Both slash styles separate folders, and a dot counts only after the last separator, so
// "lib/v1.2/patch" has no extension. The extension comes back in lower case without its dot, but
// the other pieces keep their case.
TEST(Utilities, FileNamePieces) {
  struct Case {
    const char* name;
    const char* folder_stripped;
    const char* extension_stripped;
    const char* extension;
  };
  const Case cases[] = {
      {"C:\\Samples\\Kick.WAV", "Kick.WAV", "C:\\Samples\\Kick", "wav"},
      {"/home/me/kick.wav", "kick.wav", "/home/me/kick", "wav"},
      {"plain.name.sf2", "plain.name.sf2", "plain.name", "sf2"},
      {"noext", "noext", "noext", ""},
      {"C:\\my.folder\\noext", "noext", "C:\\my.folder\\noext", ""},
      {"lib/v1.2/patch", "patch", "lib/v1.2/patch", ""},
      {"folder\\", "", "folder\\", ""},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(strip_folder(c.name), c.folder_stripped) << c.name;
    EXPECT_EQ(strip_extension(c.name), c.extension_stripped) << c.name;
    EXPECT_EQ(get_extension(c.name), c.extension) << c.name;
  }
  EXPECT_EQ(underscores_to_spaces("Sample_And_Hold_"), "Sample And Hold ");
}

// An item without a value takes the previous one plus 1, starting from 0. In "a=10,b,c=3,d" the
// values are 10, 11, 3 and 4, so the range is 3 to 11, and the ends need not be the first and last
// items.
TEST(ListSpec, RangeOfItemsWithExplicitValues) {
  struct Case {
    const char* spec;
    int32_t lowest, highest;
  };
  const Case cases[] = {
      {"All=-1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16", -1, 15},
      {"On=1,Off=0", 0, 1},
      {"Sine,Saw,Square", 0, 2},
      {"a=10,b,c=3,d", 3, 11},
      {"=5,b", 0, 1},  // a leading "=" is part of the text
      {"", 0, 0},
      {"a,b,", 0, 2},  // the empty item after the last comma counts
      {"range 0,16383", 0, 16383},
      {"range -5, 5", -5, 5},
      {"range 7", 7, 7},  // no comma: the one number is both ends
      {"range", 0, 0},
  };
  for (const Case& c : cases) {
    int32_t lowest = 0, highest = 0;
    get_enum_range(c.spec, lowest, highest);
    EXPECT_EQ(lowest, c.lowest) << c.spec;
    EXPECT_EQ(highest, c.highest) << c.spec;
  }
}

// A value that no item has gives an empty text. A range spec has no item texts, so the number
// itself is written out.
TEST(ListSpec, TextOfValue) {
  struct Case {
    const char* spec;
    int32_t value;
    const char* text;
  };
  const Case cases[] = {
      {"On=1,Off=0", 0, "Off"},
      {"On=1,Off=0", 1, "On"},
      {"On=1,Off=0", 2, ""},
      {"Sine, Saw", 1, " Saw"},  // blanks are kept as written
      {"a=1,b=1", 1, "a"},       // the first item with the value
      {"x=2=3", 2, "x"},
      {"range 0,7", 99, "99"},  // no range check
      {"", 0, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(enum_text_of_value(c.spec, c.value), c.text) << c.spec << " " << c.value;
}

// The low half is seven bits and the high half the seven above it. Setting the low half keeps
// 0x3F80 of the old value: 0x1234 becomes 0x1200 + 5, and then the high half 0x7F makes it 16256 +
// 5.
TEST(Utilities, Midi14BitHalves) {
  int16_t value = 0x1234;
  midi_14bit_set_low(value, 0x05);
  EXPECT_EQ(value, (0x1234 & 0x3F80) + 0x05);
  midi_14bit_set_high(value, 0x7F);
  EXPECT_EQ(value, (0x7F << 7) + 0x05);
  midi_14bit_set_low(value, 200);  // not masked: carries into the high half
  EXPECT_EQ(value, (0x7F << 7) + 200);

  uint16_t unsigned_value = 0xFFFF;
  midi_14bit_set_low(unsigned_value, 1);
  // Bits above the 14 are dropped as well: 0xFFFF & 0x3F80 is 0x3F80, plus 1.
  EXPECT_EQ(unsigned_value, 0x3F81);
  midi_14bit_set_high(unsigned_value, 2);
  EXPECT_EQ(unsigned_value, (2 << 7) + 1);

  // Full scale is the high half at 127 with a low half of 0, 127 * 128 = 16256, so a low half
  // above 0 goes slightly past 1: 16383 / 16256 is about 1.008.
  EXPECT_EQ(midi_14bit_to_float(16256), 1.0f);
  EXPECT_GT(midi_14bit_to_float(16383), 1.0f);
  EXPECT_LT(midi_14bit_to_float(16383), 1.01f);
  EXPECT_EQ(midi_14bit_to_float(0), 0.0f);
}

// Eight threads ask for the fill at once, and the names are read after all have joined.
// Controllers without a name carry their bare number, and the texts for the pairs 98/99 and
// 100/101 sit at the higher index.
TEST(Utilities, ControllerNamesFilledOnceFromSeveralThreads) {
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) threads.emplace_back([] { fill_controller_names(); });
  for (auto& thread : threads) thread.join();

  const auto& names = controller_names();
  EXPECT_EQ(names[0], "0 - Bank Select");
  EXPECT_EQ(names[3], "3");
  EXPECT_EQ(names[7], "7 - Volume");
  EXPECT_EQ(names[33], "33 - Mod Wheel LSB");
  EXPECT_EQ(names[64], "64 - Hold Pedal");
  EXPECT_EQ(names[98], " 98");
  EXPECT_EQ(names[99], "98/99 - NRPN");
  EXPECT_EQ(names[100], "100");
  EXPECT_EQ(names[101], "100/101 - RPN");
  EXPECT_EQ(names[102], "102");
  EXPECT_EQ(names[127], "127 - Polyphonic");
}

}  // namespace

}  // namespace utilities_test
