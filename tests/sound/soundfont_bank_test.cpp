/*
 * Builds soundfont files in memory, loads them into SoundFontBank and checks what can be looked up
 * afterwards. LoadedBank turns a description or raw bytes into a loaded bank; choosing a bank and
 * then a program for a channel resolves the preset into zones, which GetZones lists and FindZone
 * searches. Zones of all channels share one list, so several tests check that a change to one
 * channel leaves the others alone. Files that are damaged or cannot be played must fail with a
 * message and leave nothing to look up.
 */
#include "modules/sound/soundfont_bank.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "platform/classlib/file.h"
#include "tests/support/sf2_writer.h"

namespace soundfont_bank_test {

namespace {

using namespace sf2_writer;

// A bank loaded from the bytes a writer made; load_result is Load's answer.
struct LoadedBank {
  explicit LoadedBank(const bytes& file) : data(file) {
    CMemFile f(data);
    load_result = bank.Load(f);
  }
  explicit LoadedBank(const sf2_writer::bank& b) : LoadedBank(write(b)) {}
  bytes data;
  SoundFontBank bank;
  // Starts out as a failure value, because 0 means success.
  int32_t load_result = -1;
};

// Collects the lowest and highest key of each zone of one channel. List order is kept, and the
// tests compare it, because it decides which of two overlapping zones is found.
std::vector<std::pair<int, int>> key_ranges(const SoundFontBank& b, int channel) {
  std::vector<std::pair<int, int>> out;
  for (const Jzone& z : b.GetZones())
    if (z.channel == channel)
      out.emplace_back(z.range_low(Jzone::GEN_KEY_RANGE), z.range_high(Jzone::GEN_KEY_RANGE));
  return out;
}

sample short_sample(const char* name, uint16_t type = 1) {
  sample s;
  s.name = name;
  s.data.assign(64, 1000);
  s.type = type;
  return s;
}

TEST(SoundFontBank, LoadsPresetsAndResolvesAChannelsZones) {
  LoadedBank b(sine_bank());
  ASSERT_EQ(b.load_result, 0) << b.bank.GetError();
  EXPECT_EQ(b.bank.GetPresetName(0, 0), "Sine");
  EXPECT_EQ(b.bank.GetPresetName(0, 1), "");
  // A status of 0 is a preset that can be played and 1 is one that does not exist; the ROM test
  // below shows 2.
  EXPECT_EQ(b.bank.GetPresetStatus(0, 0), 0);
  EXPECT_EQ(b.bank.GetPresetStatus(0, 5), 1);
  EXPECT_FALSE(b.bank.IsBankEmpty(0));
  EXPECT_TRUE(b.bank.IsBankEmpty(1));
  // The count includes kSamplePadding extra samples behind the 1000 of the file, while the sample
  // header still ends at 1000.
  EXPECT_EQ(b.bank.GetSampleCount(), 1000 + static_cast<int32_t>(kSamplePadding));
  EXPECT_EQ(b.bank.GetSampleHeader(0)->end, 1000u);
  EXPECT_EQ(b.bank.GetSampleHeader(2), nullptr);
  // A bank alone builds nothing; the program then builds the zones of (bank, program).
  b.bank.SetChannelBank(0, 0);
  EXPECT_TRUE(b.bank.GetZones().empty());
  b.bank.SetChannelProgram(0, 0);
  ASSERT_EQ(b.bank.GetZones().size(), 1u);
  const Jzone* z = b.bank.FindZone(0, 60, 100);
  ASSERT_NE(z, nullptr);
  EXPECT_EQ(z->GetGenerator(Jzone::GEN_SAMPLE_MODES), 1);
  EXPECT_EQ(z->GetGenerator(8), 13500);
  EXPECT_EQ(z->GetGenerator(Jzone::GEN_ATTACK_VOL_ENV), -12000);
  EXPECT_EQ(z->GetGenerator(Jzone::GEN_OVERRIDING_ROOT_KEY), -1);
  // Channel 1 was never given a program, and the zones of channel 0 must not answer for it.
  EXPECT_EQ(b.bank.FindZone(1, 60, 100), nullptr);
}

TEST(SoundFontBank, PresetRangesNarrowTheZonesOfItsInstrumentOnly) {
  sf2_writer::bank sb;
  sb.samples = {short_sample("a"), short_sample("b")};
  // A global zone (no sample) sets a coarse tune for the zones after it.
  sb.instruments.push_back({"split", {{{51, 3}}, {{43, range(0, 127)}, {53, 0}}, {{43, range(48, 60)}, {53, 1}}}});
  sb.instruments.push_back({"other", {{{43, range(0, 127)}, {53, 1}}}});
  // Generator 43 is a key range, 41 names the instrument and 53 the sample. The first preset zone
  // limits instrument 0 to keys 60 to 72; the second uses instrument 1 without a limit.
  sb.presets.push_back({"Split", 0, 0, {{{43, range(60, 72)}, {41, 0}}, {{41, 1}}}});
  sb.presets.push_back({"Two", 3, 0, {{{41, 1}}}});
  LoadedBank b(sb);
  ASSERT_EQ(b.load_result, 0) << b.bank.GetError();
  b.bank.SetChannelBank(0, 0);
  b.bank.SetChannelProgram(0, 0);
  // Each instrument range is cut to the preset range: 0-127 with 60-72 leaves 60-72, and 48-60
  // with 60-72 leaves the single key 60. The third zone comes through the unlimited preset zone
  // and keeps 0-127.
  EXPECT_EQ(key_ranges(b.bank, 0), (std::vector<std::pair<int, int>>{{60, 72}, {60, 60}, {0, 127}}));
  EXPECT_EQ(b.bank.GetZones()[0].GetGenerator(Jzone::GEN_COARSE_TUNE), 3);
  // The coarse tune of the first instrument's global zone must not carry over into the second
  // instrument.
  EXPECT_EQ(b.bank.GetZones()[2].GetGenerator(Jzone::GEN_COARSE_TUNE), 0);
  // The zone appended last wins where ranges overlap.
  EXPECT_EQ(b.bank.FindZone(0, 60, 64), &b.bank.GetZones()[2]);

  b.bank.SetChannelBank(3, 0);
  b.bank.SetChannelProgram(3, 3);
  EXPECT_EQ(key_ranges(b.bank, 3).size(), 1u);
  b.bank.SetChannelProgram(3, 0);
  // Choosing another program replaces the channel's zones. If the new ones were added to the old,
  // there would be four.
  EXPECT_EQ(key_ranges(b.bank, 3).size(), 3u);
  b.bank.SetChannelProgram(3, 9);  // absent: the channel has no zones
  EXPECT_TRUE(key_ranges(b.bank, 3).empty());
  EXPECT_EQ(key_ranges(b.bank, 0).size(), 3u);
}

TEST(SoundFontBank, GeneratorsFromSixtyUpAreIgnored) {
  sf2_writer::bank sb = sine_bank();
  // The extra generators go in front because a zone's sample generator has to stay last. {0, 7}
  // follows the two ignored ones to show that reading goes on after them.
  sb.instruments[0].zones[0].insert(sb.instruments[0].zones[0].begin(), {{60, 5}, {70, 9}, {0, 7}});
  LoadedBank b(sb);
  ASSERT_EQ(b.load_result, 0) << b.bank.GetError();
  b.bank.SetChannelBank(0, 0);
  b.bank.SetChannelProgram(0, 0);
  ASSERT_EQ(b.bank.GetZones().size(), 1u);
  // Reading a number out of range answers with generator 0, so the result is the 7 stored there
  // and not the 9 given for 70.
  EXPECT_EQ(b.bank.GetZones()[0].GetGenerator(70), 7);
  Jzone z;
  z.SetDefaults();
  z.SetGenerator(60, 1);
  // Generator 0 defaults to 0, so a 1 here would mean that the write had landed in it.
  EXPECT_EQ(z.GetGenerator(60), 0);
}

TEST(SoundFontBank, RomOnlyPresetHasStatusTwoAndItsBankCountsAsEmpty) {
  sf2_writer::bank sb;
  // 0x8000 marks a sample held in ROM and the 1 makes it mono; its data is not in the file.
  sample rom = short_sample("rom", 0x8001);
  rom.rom_start = 5000;
  rom.rom_end = 6000;
  sb.samples = {rom};
  sb.instruments.push_back({"rom", {{{53, 0}}}});
  sb.presets.push_back({"Rom", 2, 4, {{{41, 0}}}});
  LoadedBank b(sb);
  ASSERT_EQ(b.load_result, 0) << b.bank.GetError();
  // The writer takes the program before the bank, but the lookup takes the bank first.
  EXPECT_EQ(b.bank.GetPresetStatus(4, 2), 2);
  EXPECT_TRUE(b.bank.IsBankEmpty(4));
  // Before any load the answer is false, so false alone does not prove that the bank holds
  // presets.
  SoundFontBank unloaded;
  EXPECT_FALSE(unloaded.IsBankEmpty(0));
}

// Damaged banks, and banks this player cannot play, are refused with a message and hold nothing.
TEST(SoundFontBank, RefusesDamagedAndUnplayableBanks) {
  struct refusal {
    const char* what;
    std::function<bytes()> make;
  };
  // Returns a function that builds the altered file only when the loop calls it. The change is
  // captured by value because the parameter is gone by then.
  const auto with = [](std::function<void(sf2_writer::bank&)> change) {
    return [change] {
      sf2_writer::bank b = sine_bank();
      change(b);
      return write(b);
    };
  };
  // Overwrites the first match of a four-character tag with another of equal length, so chunk
  // sizes and offsets stay as they were and only the tag is wrong.
  const auto replaced = [](const char* from, const char* to) {
    return [from, to] {
      bytes b = write(sine_bank());
      for (size_t i = 0; i + 4 <= b.size(); ++i)
        if (std::equal(from, from + 4, b.begin() + static_cast<long>(i))) {
          std::copy(to, to + 4, b.begin() + static_cast<long>(i));
          break;
        }
      return b;
    };
  };
  const std::vector<refusal> cases = {
      {"a WAVE form", replaced("sfbk", "WAVE")},
      {"no sample headers", replaced("shdr", "xhdr")},
      {"no sample data", replaced("smpl", "xmpl")},
      {"a compressed sample", with([](sf2_writer::bank& b) { b.samples[0].type |= 0x10; })},
      {"an instrument that is not there", with([](sf2_writer::bank& b) {
         b.presets[0].zones[0] = {{41, 4}};
       })},
      {"a sample that is not there", with([](sf2_writer::bank& b) {
         b.instruments[0].zones[0] = {{53, 1}};
       })},
      {"a truncated file",
       [] {
         const bytes whole = write(sine_bank());
         return bytes(whole.begin(), whole.end() - 30);
       }},
      {"a sample past the data",
       [] {
         bytes b = write(sine_bank());
         // The first sample header's end (after the chunk header, its 20-byte name and its start).
         const std::string id = "shdr";
         const auto at = std::search(b.begin(), b.end(), id.begin(), id.end()) - b.begin() + 8 + 24;
         // The end is stored with its lowest byte first, so 0x7F in the third byte makes it at
         // least 0x7F0000, over eight million, against 1000 samples of data.
         b[static_cast<size_t>(at) + 2] = 0x7F;
         return b;
       }},
      {"bag indexes running backwards",
       [] {
         sf2_writer::bank sb = sine_bank();
         sb.presets.push_back({"Second", 1, 0, {{{41, 0}}}});
         bytes b = write(sb);
         // The second preset's bag index (after its name and two numbers) past the terminal's.
         const std::string name = "Second";
         // The name field takes 20 bytes and the program and bank numbers two each, which puts the
         // bag index at offset 24.
         const auto at = std::search(b.begin(), b.end(), name.begin(), name.end()) - b.begin() + 24;
         b[static_cast<size_t>(at)] = 5;
         return b;
       }},
  };
  for (const refusal& c : cases) {
    SCOPED_TRACE(c.what);
    const bytes file = c.make();
    LoadedBank b(file);
    EXPECT_NE(b.load_result, 0);
    EXPECT_FALSE(b.bank.GetError().empty());
    EXPECT_FALSE(b.bank.IsLoaded());
    // Choosing a channel's program on a refused bank must still be allowed and must build nothing.
    b.bank.SetChannelBank(0, 0);
    b.bank.SetChannelProgram(0, 0);
    EXPECT_TRUE(b.bank.GetZones().empty());
    EXPECT_EQ(b.bank.GetPresetName(0, 0), "");
  }
}

TEST(SoundFontBank, AReferenceCountShares) {
  // The count starts at 0, as two AddRef calls and one Release leave 1. The bank has to come from
  // new because the last ReleaseAndDelete deletes it.
  auto* b = new SoundFontBank;
  b->AddRef();
  b->AddRef();
  EXPECT_FALSE(b->Release());
  EXPECT_EQ(b->GetRefCount(), 1);
  SoundFontBank::ReleaseAndDelete(b);  // the last holder deletes it (the sanitizer build checks)
  SoundFontBank::ReleaseAndDelete(nullptr);
}

}  // namespace

}  // namespace soundfont_bank_test
