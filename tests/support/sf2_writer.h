// Writes small SoundFont 2 banks for tests, fuzz seeds and fixture patches: presets, instruments
// and samples given as plain lists, laid out with the terminal records and sample padding a bank
// carries.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/riff_writer.h"

namespace sf2_writer {

using riff_writer::bytes;
// One generator: its number and amount.
using gen = std::pair<uint16_t, int16_t>;
using gens = std::vector<gen>;

inline int16_t range(int low, int high) { return static_cast<int16_t>((high & 0xFF) << 8 | (low & 0xFF)); }

struct sample {
  std::string name = "sample";
  std::vector<int16_t> data;
  uint32_t loop_start = 0, loop_end = 0;  // within data
  uint32_t rate = 44100;
  uint8_t pitch = 69;
  int8_t correction = 0;
  uint16_t link = 0;
  uint16_t type = 1;  // mono
  // A ROM sample's offsets are kept as given (they point into ROM, not the data written).
  uint32_t rom_start = 0, rom_end = 0;
};
// A zone: its generators in file order (an instrument zone that plays ends with sampleID 53, a
// preset zone with instrument 41).
struct instrument {
  std::string name = "instrument";
  std::vector<gens> zones;
};
struct preset {
  std::string name = "preset";
  uint16_t number = 0, bank = 0;
  std::vector<gens> zones;
};
struct bank {
  std::vector<preset> presets;
  std::vector<instrument> instruments;
  std::vector<sample> samples;
};

// Samples are followed by 46 zero samples each, as banks have them.
constexpr uint32_t kSamplePadding = 46;

inline bytes write(const bank& b) {
  using namespace riff_writer;
  bytes smpl, phdr, pbag, pmod, pgen, inst, ibag, imod, igen, shdr;
  auto add_gens = [](bytes& bag_chunk, bytes& gen_chunk, const std::vector<gens>& zones, uint16_t& bag_index) {
    for (const gens& zone : zones) {
      put_u16(bag_chunk, static_cast<uint16_t>(gen_chunk.size() / 4));
      put_u16(bag_chunk, 0);
      for (const gen& g : zone) {
        put_u16(gen_chunk, g.first);
        put_u16(gen_chunk, static_cast<uint16_t>(g.second));
      }
      ++bag_index;
    }
  };
  uint16_t preset_bag = 0;
  for (const preset& p : b.presets) {
    put_name(phdr, p.name, 20);
    put_u16(phdr, p.number);
    put_u16(phdr, p.bank);
    put_u16(phdr, preset_bag);
    put_u32(phdr, 0);
    put_u32(phdr, 0);
    put_u32(phdr, 0);
    add_gens(pbag, pgen, p.zones, preset_bag);
  }
  put_name(phdr, "EOP", 20);
  for (int i = 0; i < 3; ++i) put_u16(phdr, i == 2 ? preset_bag : 0);
  for (int i = 0; i < 3; ++i) put_u32(phdr, 0);
  put_u16(pbag, static_cast<uint16_t>(pgen.size() / 4));
  put_u16(pbag, 0);
  for (int i = 0; i < 2; ++i) put_u16(pgen, 0);

  uint16_t inst_bag = 0;
  for (const instrument& in : b.instruments) {
    put_name(inst, in.name, 20);
    put_u16(inst, inst_bag);
    add_gens(ibag, igen, in.zones, inst_bag);
  }
  put_name(inst, "EOI", 20);
  put_u16(inst, inst_bag);
  put_u16(ibag, static_cast<uint16_t>(igen.size() / 4));
  put_u16(ibag, 0);
  for (int i = 0; i < 2; ++i) put_u16(igen, 0);

  uint32_t at = 0;
  for (const sample& s : b.samples) {
    const bool rom = (s.type & 0x8000) != 0;
    const uint32_t start = rom ? s.rom_start : at;
    const uint32_t end = rom ? s.rom_end : at + static_cast<uint32_t>(s.data.size());
    put_name(shdr, s.name, 20);
    put_u32(shdr, start);
    put_u32(shdr, end);
    put_u32(shdr, start + s.loop_start);
    put_u32(shdr, start + s.loop_end);
    put_u32(shdr, s.rate);
    shdr.push_back(s.pitch);
    shdr.push_back(static_cast<uint8_t>(s.correction));
    put_u16(shdr, s.link);
    put_u16(shdr, s.type);
    if (rom) continue;
    for (int16_t v : s.data) put_u16(smpl, static_cast<uint16_t>(v));
    for (uint32_t i = 0; i < kSamplePadding; ++i) put_u16(smpl, 0);
    at = end + kSamplePadding;
  }
  put_name(shdr, "EOS", 20);
  shdr.resize(shdr.size() + 26, 0);
  // A bank with no sample data still carries the padding of its terminal sample.
  if (smpl.empty()) smpl.resize(2 * kSamplePadding, 0);

  bytes ifil;
  put_u16(ifil, 2);
  put_u16(ifil, 1);
  return riff("sfbk",
              {list("INFO", {chunk("ifil", ifil), chunk("INAM", text_data(std::string("Test Bank") + '\0'))}),
               list("sdta", {chunk("smpl", smpl)}),
               list("pdta", {chunk("phdr", phdr), chunk("pbag", pbag), chunk("pmod", bytes(10, 0)),
                             chunk("pgen", pgen), chunk("inst", inst), chunk("ibag", ibag),
                             chunk("imod", bytes(10, 0)), chunk("igen", igen), chunk("shdr", shdr)})});
}

// A bank of one preset (bank 0, program 0, "Sine") on one instrument zone playing a looped
// sine of period 100 samples, at full scale, over every key and velocity; the root key 69.
inline bank sine_bank(int16_t amplitude = 32767) {
  bank b;
  sample s;
  s.name = "sine";
  for (int i = 0; i < 1000; ++i)
    s.data.push_back(static_cast<int16_t>(amplitude * std::sin(2.0 * 3.14159265358979 * i / 100.0)));
  s.loop_start = 100;
  s.loop_end = 900;
  b.samples.push_back(s);
  b.instruments.push_back({"sine", {{{54, 1}, {53, 0}}}});
  b.presets.push_back({"Sine", 0, 0, {{{41, 0}}}});
  return b;
}

// The sine bank with a second preset of bank 0, "Soft" (program 1), whose sample is the sine at a
// quarter of its amplitude.
inline bank two_preset_bank() {
  bank b = sine_bank();
  sample soft = b.samples[0];
  soft.name = "soft";
  for (int16_t& v : soft.data) v = static_cast<int16_t>(v / 4);
  b.samples.push_back(soft);
  b.instruments.push_back({"soft", {{{54, 1}, {53, 1}}}});
  b.presets.push_back({"Soft", 1, 0, {{{41, 1}}}});
  return b;
}

}  // namespace sf2_writer
