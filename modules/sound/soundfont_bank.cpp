/*
 * Loads a SoundFont 2 bank into tables and keeps a list of playable zones for the MIDI channels.
 * Load reads the chunks, decodes them, checks that their indexes fit and reserves room for zones;
 * after that, choosing a bank or program rebuilds one channel's zones, and FindZone searches them
 * by key and velocity. The data is a chain: a preset owns a range of bags, a bag a range of
 * generators, and a generator names an instrument, which leads through bags and generators of its
 * own to a sample. A range runs from one record's index to the next record's, so the tables end in
 * a terminal record.
 */
#include "modules/sound/soundfont_bank.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "modules/sound/riff_file.h"
#include "platform/classlib/file.h"

namespace {

// The field is 20 bytes long and a name that fills it has no zero at the end, so the length is
// bounded as well.
std::string fixed_name(const uint8_t* p) {
  size_t n = 0;
  while (n < 20 && p[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(p), n);
}

// One chunk the bank reads: its buffer and record count.
struct wanted_chunk {
  const char* label;
  const char* list;
  const char* id;
  // In bytes. The record count is the chunk size divided by this, rounded down, so a partial last
  // record is dropped: 80 bytes of 38-byte records count as 2.
  int32_t record_size;
  std::vector<uint8_t> data;
  int32_t count = 0;
  bool found = false;
};

// The amount is kept signed. Code that needs an instrument number, a sample number or a packed
// range casts it back to unsigned.
std::vector<sf_generator> decode_generators(const wanted_chunk& c) {
  std::vector<sf_generator> out(static_cast<size_t>(c.count));
  for (size_t i = 0; i < out.size(); ++i) {
    const uint8_t* p = c.data.data() + 4 * i;
    out[i] = {riff_le16(p), static_cast<int16_t>(riff_le16(p + 2))};
  }
  return out;
}

// Takes one 16-bit field from each record: offset 20 of the 22-byte instrument records, offset 0
// of the 4-byte bag records, whose other half is not read.
std::vector<uint16_t> decode_bag_indexes(const wanted_chunk& c, size_t record_size, size_t field_offset) {
  std::vector<uint16_t> out(static_cast<size_t>(c.count));
  for (size_t i = 0; i < out.size(); ++i) out[i] = riff_le16(c.data.data() + record_size * i + field_offset);
  return out;
}

// Indexes that must run upwards and end inside the records they index: the last index may equal
// the count only when ends_at_count is set (a generator list has no terminal record it needs).
bool indexes_fit(const std::vector<uint16_t>& indexes, size_t target_count, bool ends_at_count) {
  // Once the order is proved, testing the last index bounds all the others. Equal neighbours are
  // allowed and mean an empty range.
  for (size_t i = 1; i < indexes.size(); ++i)
    if (indexes[i] < indexes[i - 1]) return false;
  if (indexes.empty()) return true;
  return ends_at_count ? indexes.back() <= target_count : indexes.back() < target_count;
}

}  // namespace

void Jzone::SetDefaults() {
  std::fill(std::begin(generators), std::end(generators), int16_t{0});
  generators[8] = 13500;
  // These are times in timecents, 1200 to a doubling: -12000 is 2^-10 s, about 1 ms.
  for (int32_t n : {21, 23, 25, 26, 27, 28, 30, 33, 34, 35, 36, 38}) generators[n] = -12000;
  // A range packs its low end in the low byte and its high end in the high byte, so this is 0 to
  // 127.
  generators[GEN_KEY_RANGE] = static_cast<int16_t>(127 << 8);
  generators[GEN_VEL_RANGE] = static_cast<int16_t>(127 << 8);
  generators[46] = -1;
  generators[47] = -1;
  generators[GEN_OVERRIDING_ROOT_KEY] = -1;
  generators[56] = 100;
}

SoundFontBank::SoundFontBank() = default;
SoundFontBank::~SoundFontBank() = default;

// FreeChunks leaves the message alone, so a failed load ends with an empty bank and its reason.
// The result 1 lets callers return this call directly.
int32_t SoundFontBank::fail(std::string message) {
  error_ = std::move(message);
  FreeChunks();
  return 1;
}

// The channels' bank and program choices are not touched, which is what lets Load rebuild their
// zones.
void SoundFontBank::FreeChunks() {
  presets_ = {};
  preset_bag_gens_ = {};
  preset_gens_ = {};
  instrument_bags_ = {};
  instrument_bag_gens_ = {};
  instrument_gens_ = {};
  sample_headers_ = {};
  samples_ = {};
  zones_.clear();
  loaded_ = false;
}

int32_t SoundFontBank::Load(CFile& file) {
  // The old contents go first, so a load that fails does not bring the earlier bank back.
  FreeChunks();
  error_.clear();
  CRiffFile riff;
  uint32_t form = 0;
  if (riff.OpenFile(file, form) != 0) return fail(riff.GetError());
  if (form != riff_fourcc("sfbk"))
    return fail("the file is not a SoundFont 2 bank (its RIFF form is not \"sfbk\")");
  wanted_chunk chunks[] = {
      {"Sample Data", "sdta", "smpl", 2, {}},           {"Preset Headers", "pdta", "phdr", 38, {}},
      {"Preset Bag Headers", "pdta", "pbag", 4, {}},    {"Preset Layers", "pdta", "pgen", 4, {}},
      {"Instruments", "pdta", "inst", 22, {}},          {"Inst Splits", "pdta", "ibag", 4, {}},
      {"Inst Split Split Gens", "pdta", "igen", 4, {}}, {"Sample Headers", "pdta", "shdr", 46, {}},
  };
  for (wanted_chunk& c : chunks) {
    riff_match m;
    m.label = c.label;
    m.list_type = riff_fourcc(c.list);
    m.chunk_id = riff_fourcc(c.id);
    // The reader writes through these pointers during ReadMatches, so the array must stay in place
    // until then.
    m.data_out = &c.data;
    m.count_out = &c.count;
    m.element_size = c.record_size;
    riff.AddMatch(m);
  }
  // The modulator chunks are never used, so they are skipped unread.
  if (riff.ReadMatches() != 0) return fail("the bank is damaged: " + riff.GetError());
  for (wanted_chunk& c : chunks) c.found = !c.data.empty();
  // The names bind by position and must keep the order of the array above.
  auto& [smpl, phdr, pbag, pgen, inst, ibag, igen, shdr] = chunks;
  for (const wanted_chunk* c : {&smpl, &pbag, &pgen, &inst, &ibag, &igen, &shdr})
    if (!c->found) return fail(std::string("the bank has no \"") + c->label + "\" chunk");

  try {
    presets_.resize(static_cast<size_t>(phdr.count));
    for (size_t i = 0; i < presets_.size(); ++i) {
      const uint8_t* p = phdr.data.data() + 38 * i;
      presets_[i] = {fixed_name(p), riff_le16(p + 20), riff_le16(p + 22), riff_le16(p + 24)};
    }
    std::vector<uint16_t> preset_bag_starts(presets_.size());
    for (size_t i = 0; i < presets_.size(); ++i) preset_bag_starts[i] = presets_[i].bag_index;
    preset_bag_gens_ = decode_bag_indexes(pbag, 4, 0);
    preset_gens_ = decode_generators(pgen);
    instrument_bags_ = decode_bag_indexes(inst, 22, 20);
    instrument_bag_gens_ = decode_bag_indexes(ibag, 4, 0);
    instrument_gens_ = decode_generators(igen);
    sample_headers_.resize(static_cast<size_t>(shdr.count));
    for (size_t i = 0; i < sample_headers_.size(); ++i) {
      const uint8_t* p = shdr.data.data() + 46 * i;
      sf_sample_header& h = sample_headers_[i];
      h.name = fixed_name(p);
      h.start = riff_le32(p + 20);
      h.end = riff_le32(p + 24);
      h.start_loop = riff_le32(p + 28);
      h.end_loop = riff_le32(p + 32);
      h.sample_rate = riff_le32(p + 36);
      h.original_pitch = p[40];
      h.pitch_correction = static_cast<int8_t>(p[41]);
      h.sample_link = riff_le16(p + 42);
      h.sample_type = riff_le16(p + 44);
    }
    samples_.resize(static_cast<size_t>(smpl.count));
    // The bytes are copied as the file stores them, low byte first, so the samples come out right
    // on a little-endian machine.
    if (!samples_.empty()) std::memcpy(samples_.data(), smpl.data.data(), samples_.size() * 2);
    smpl.data = {};

    // A bag index has to stay below the count because the bag after a range is read too, as the
    // end of its last generator range.
    if (!indexes_fit(preset_bag_starts, preset_bag_gens_.size(), false) ||
        !indexes_fit(preset_bag_gens_, preset_gens_.size(), true) ||
        !indexes_fit(instrument_bags_, instrument_bag_gens_.size(), false) ||
        !indexes_fit(instrument_bag_gens_, instrument_gens_.size(), true))
      return fail("the bank is damaged: its bag or generator indexes run backwards or past their records");
    // check_structure has already called fail, so the message is set and the tables are empty.
    if (!check_structure()) return 1;

    // Room for the largest preset on every channel, so that render never grows the zones.
    int32_t largest = 0;
    // The last header is the terminal one: it only closes the bag range of the preset before it.
    for (int32_t p = 0; p + 1 < static_cast<int32_t>(presets_.size()); ++p) {
      int32_t first = 0, last = 0, count = 0;
      if (!preset_bags(p, first, last)) continue;
      for (int32_t b = first; b < last && count < kMaxChannelZones; ++b) {
        int32_t g0 = 0, g1 = 0;
        if (!preset_gens(b, g0, g1)) continue;
        for (int32_t g = g0; g < g1; ++g)
          if (preset_gens_[static_cast<size_t>(g)].oper == Jzone::GEN_INSTRUMENT)
            count += count_instrument_zones(static_cast<uint16_t>(preset_gens_[static_cast<size_t>(g)].amount));
      }
      // The count can pass the limit within the last bag, so it is trimmed here to what
      // AddInstrumentZones would accept.
      largest = std::max(largest, std::min(count, kMaxChannelZones));
    }
    // A rebuild removes the channel's old zones before it adds new ones, so the largest preset on
    // each channel is the most that is held at once.
    zones_.reserve(static_cast<size_t>(largest) * kChannels);
  } catch (const std::bad_alloc&) {
    return fail("there is not enough memory for the bank");
  }
  loaded_ = true;
  for (int32_t ch = 0; ch < kChannels; ++ch) {
    // A reloaded bank keeps its channels' choices.
    if (slot(ch).program >= 0) RebuildChannelZones(ch, slot(ch).bank, slot(ch).program);
  }
  return 0;
}

bool SoundFontBank::check_structure() {
  const size_t instruments = instrument_bags_.size();
  const size_t samples = sample_headers_.size();
  // The last instrument is a terminal record and cannot be named: with 3 records, only 0 and 1
  // pass. The samples below follow the same rule.
  for (const sf_generator& g : preset_gens_)
    if (g.oper == Jzone::GEN_INSTRUMENT &&
        static_cast<size_t>(static_cast<uint16_t>(g.amount)) + 1 >= instruments) {
      // fail empties the list this loop walks, so the return has to follow at once.
      fail("the bank is damaged: a preset names an instrument it does not hold");
      return false;
    }
  for (const sf_generator& g : instrument_gens_)
    if (g.oper == Jzone::GEN_SAMPLE_ID && static_cast<size_t>(static_cast<uint16_t>(g.amount)) + 1 >= samples) {
      fail("the bank is damaged: an instrument names a sample it does not hold");
      return false;
    }
  for (size_t i = 0; i + 1 < samples; ++i) {
    const sf_sample_header& h = sample_headers_[i];
    if (h.sample_type & sf_sample_header::kCompressed) {
      fail("the bank holds compressed samples (a SoundFont 3 bank), which cannot be played");
      return false;
    }
    // A ROM sample's data is not in the file, so its positions are not compared with the sample
    // data.
    if (h.is_rom()) continue;
    // The end may equal the count, as it is one past the last sample.
    if (h.start > h.end || h.end > samples_.size()) {
      fail("the bank is damaged: the sample \"" + h.name + "\" lies outside the sample data");
      return false;
    }
  }
  return true;
}

const sf_sample_header* SoundFontBank::GetSampleHeader(int32_t index) const {
  if (index < 0 || index >= static_cast<int32_t>(sample_headers_.size())) return nullptr;
  return &sample_headers_[static_cast<size_t>(index)];
}

// Gives a half-open range: indexes 5 and 9 mean bags 5 to 8. The end must itself be a bag, since
// preset_gens reads the bag after the one it is given. A preset of -1, as preset_index returns for
// no match, is refused.
bool SoundFontBank::preset_bags(int32_t preset, int32_t& first, int32_t& last) const {
  if (preset < 0 || preset + 1 >= static_cast<int32_t>(presets_.size())) return false;
  first = presets_[static_cast<size_t>(preset)].bag_index;
  last = presets_[static_cast<size_t>(preset) + 1].bag_index;
  return first <= last && last < static_cast<int32_t>(preset_bag_gens_.size());
}

bool SoundFontBank::instrument_bags(int32_t instrument, int32_t& first, int32_t& last) const {
  if (instrument < 0 || instrument + 1 >= static_cast<int32_t>(instrument_bags_.size())) return false;
  first = instrument_bags_[static_cast<size_t>(instrument)];
  last = instrument_bags_[static_cast<size_t>(instrument) + 1];
  return first <= last && last < static_cast<int32_t>(instrument_bag_gens_.size());
}

// Here the end may equal the number of generators, because no generator is read at that position.
bool SoundFontBank::preset_gens(int32_t bag, int32_t& first, int32_t& last) const {
  if (bag < 0 || bag + 1 >= static_cast<int32_t>(preset_bag_gens_.size())) return false;
  first = preset_bag_gens_[static_cast<size_t>(bag)];
  last = preset_bag_gens_[static_cast<size_t>(bag) + 1];
  return first <= last && last <= static_cast<int32_t>(preset_gens_.size());
}

bool SoundFontBank::instrument_gens(int32_t bag, int32_t& first, int32_t& last) const {
  if (bag < 0 || bag + 1 >= static_cast<int32_t>(instrument_bag_gens_.size())) return false;
  first = instrument_bag_gens_[static_cast<size_t>(bag)];
  last = instrument_bag_gens_[static_cast<size_t>(bag) + 1];
  return first <= last && last <= static_cast<int32_t>(instrument_gens_.size());
}

void SoundFontBank::SetChannelProgram(int32_t channel, int32_t program) {
  channel_slot& s = slot(channel);
  const auto value = static_cast<int8_t>(program);
  // Repeating the current program costs nothing and leaves the zones as they are.
  if (s.program == value) return;
  s.program = value;
  RebuildChannelZones(channel, s.bank, s.program);
}

void SoundFontBank::SetChannelBank(int32_t channel, int32_t bank) {
  channel_slot& s = slot(channel);
  const auto value = static_cast<uint8_t>(bank);
  if (s.bank == value) return;
  s.bank = value;
  // Without a program there is no preset to look up yet; the bank is kept for when one is chosen.
  if (s.program >= 0) RebuildChannelZones(channel, s.bank, s.program);
}

// Leaves out the terminal header. If two presets share a bank and program, the first one is found.
int32_t SoundFontBank::preset_index(int32_t bank, int32_t program) const {
  for (int32_t i = 0; i + 1 < static_cast<int32_t>(presets_.size()); ++i) {
    const sf_preset_header& p = presets_[static_cast<size_t>(i)];
    if (p.bank == bank && p.preset == program) return i;
  }
  return -1;
}

// The pointer goes into the preset table and is good only until the next load.
const sf_preset_header* SoundFontBank::FindPresetHeader(int32_t bank, int32_t program) const {
  const int32_t i = preset_index(bank, program);
  return i < 0 ? nullptr : &presets_[static_cast<size_t>(i)];
}

std::string SoundFontBank::GetPresetName(int32_t bank, int32_t program) const {
  const sf_preset_header* p = FindPresetHeader(bank, program);
  return p ? p->name : std::string();
}

void SoundFontBank::RebuildChannelZones(int32_t channel, int32_t bank, int32_t program) {
  const auto ch = static_cast<int16_t>(channel & 15);
  // Erasing moves the zones behind the removed ones, those of other channels too, so a pointer
  // from FindZone must not be read after a rebuild.
  zones_.erase(std::remove_if(zones_.begin(), zones_.end(), [ch](const Jzone& z) { return z.channel == ch; }),
               zones_.end());
  int32_t first = 0, last = 0;
  if (!preset_bags(preset_index(bank, program), first, last)) return;
  int32_t channel_zones = 0;
  for (int32_t b = first; b < last; ++b) {
    int32_t g0 = 0, g1 = 0;
    if (!preset_gens(b, g0, g1)) continue;
    // Zones this preset zone's instrument appended; none until it names one.
    size_t start = zones_.size();
    // Goes backwards because the instrument is the last generator of a preset zone: its zones have
    // to be in the list before the key and velocity ranges ahead of it can narrow them. In a bag
    // that names no instrument, start stays at the end of the list and its ranges change nothing.
    for (int32_t g = g1 - 1; g >= g0; --g) {
      const sf_generator& gen = preset_gens_[static_cast<size_t>(g)];
      if (gen.oper == Jzone::GEN_INSTRUMENT) {
        start = zones_.size();
        AddInstrumentZones(ch, static_cast<uint16_t>(gen.amount), channel_zones);
      } else if (gen.oper == Jzone::GEN_KEY_RANGE || gen.oper == Jzone::GEN_VEL_RANGE) {
        const auto amount = static_cast<uint16_t>(gen.amount);
        for (size_t z = start; z < zones_.size(); ++z)
          IntersectRanges(zones_[z], gen.oper, amount & 0xFF, amount >> 8);
      }
    }
  }
}

// Adds one zone for each bag whose last generator names a sample. A bag that does not end that way
// is taken as the instrument's global zone: its values become the starting point for the bags
// after it, which may override them.
void SoundFontBank::AddInstrumentZones(int32_t channel, int32_t instrument, int32_t& channel_zones) {
  int32_t first = 0, last = 0;
  if (!instrument_bags(instrument, first, last)) return;
  Jzone templ;
  templ.SetDefaults();
  for (int32_t b = first; b < last; ++b) {
    int32_t g0 = 0, g1 = 0;
    if (!instrument_gens(b, g0, g1)) continue;
    Jzone zone = templ;
    for (int32_t g = g0; g < g1; ++g) {
      const sf_generator& gen = instrument_gens_[static_cast<size_t>(g)];
      zone.SetGenerator(gen.oper, gen.amount);
    }
    if (g1 > g0 && instrument_gens_[static_cast<size_t>(g1) - 1].oper == Jzone::GEN_SAMPLE_ID) {
      // Surplus zones are dropped: growing the list would allocate memory, and program changes
      // arrive during render.
      if (channel_zones >= kMaxChannelZones || zones_.size() == zones_.capacity()) continue;
      zone.channel = static_cast<int16_t>(channel);
      zones_.push_back(zone);
      ++channel_zones;
    } else {
      templ = zone;
    }
  }
}

// Must use the same test as AddInstrumentZones, or the room reserved in Load would not match the
// zones added.
int32_t SoundFontBank::count_instrument_zones(int32_t instrument) const {
  int32_t first = 0, last = 0, count = 0;
  if (!instrument_bags(instrument, first, last)) return 0;
  for (int32_t b = first; b < last; ++b) {
    int32_t g0 = 0, g1 = 0;
    if (instrument_gens(b, g0, g1) && g1 > g0 &&
        instrument_gens_[static_cast<size_t>(g1) - 1].oper == Jzone::GEN_SAMPLE_ID)
      ++count;
  }
  return count;
}

// 0 to 60 cut by 48 to 72 gives 48 to 60. Ranges that do not meet come out reversed, 0 to 40 cut
// by 48 to 72 giving 48 to 40, and FindZone then matches no key in them.
void SoundFontBank::IntersectRanges(Jzone& zone, int32_t number, int32_t low, int32_t high) {
  const int32_t new_low = std::max(zone.range_low(number), low);
  const int32_t new_high = std::min(zone.range_high(number), high);
  zone.SetGenerator(number, static_cast<int16_t>((new_high & 0xFF) << 8 | (new_low & 0xFF)));
}

// Render.
const Jzone* SoundFontBank::FindZone(int32_t channel, int32_t key, int32_t velocity) const {
  // Searches from the end, so where zones overlap, the one added last wins. Both ends of a range
  // are included.
  for (auto it = zones_.rbegin(); it != zones_.rend(); ++it) {
    const Jzone& z = *it;
    if (z.channel != channel) continue;
    if (key < z.range_low(Jzone::GEN_KEY_RANGE) || key > z.range_high(Jzone::GEN_KEY_RANGE)) continue;
    if (velocity < z.range_low(Jzone::GEN_VEL_RANGE) || velocity > z.range_high(Jzone::GEN_VEL_RANGE)) continue;
    return &z;
  }
  return nullptr;
}

// Later instruments replace earlier ones, so a preset's status depends on the last one it names.
int32_t SoundFontBank::status_instrument(int32_t preset) const {
  int32_t first = 0, last = 0, instrument = 0;
  if (!preset_bags(preset, first, last)) return 0;
  for (int32_t b = first; b < last; ++b) {
    int32_t g0 = 0, g1 = 0;
    if (!preset_gens(b, g0, g1)) continue;
    for (int32_t g = g0; g < g1; ++g)
      if (preset_gens_[static_cast<size_t>(g)].oper == Jzone::GEN_INSTRUMENT)
        instrument = static_cast<uint16_t>(preset_gens_[static_cast<size_t>(g)].amount);
  }
  return instrument;
}

// 0 means at least one sample with data in the file, 2 that the samples found are all in ROM, and
// 1 that none was found. One sample in the file settles it, so the search stops there.
int32_t SoundFontBank::instrument_status(int32_t instrument) const {
  int32_t first = 0, last = 0;
  bool rom_seen = false;
  if (!instrument_bags(instrument, first, last)) return 1;
  for (int32_t b = first; b < last; ++b) {
    int32_t g0 = 0, g1 = 0;
    if (!instrument_gens(b, g0, g1)) continue;
    for (int32_t g = g0; g < g1; ++g) {
      const sf_generator& gen = instrument_gens_[static_cast<size_t>(g)];
      if (gen.oper != Jzone::GEN_SAMPLE_ID) continue;
      const sf_sample_header* h = GetSampleHeader(static_cast<uint16_t>(gen.amount));
      if (!h) continue;
      if (!h->is_rom()) return 0;
      rom_seen = true;
    }
  }
  return rom_seen ? 2 : 1;
}

int32_t SoundFontBank::GetPresetStatus(int32_t bank, int32_t program) const {
  const int32_t preset = preset_index(bank, program);
  if (preset < 0) return 1;
  return instrument_status(status_instrument(preset));
}

// Looks at all instruments of the bank's presets, not just the last of each, and stops at the
// first with a sample in the file. A bank with ROM samples alone therefore counts as empty, as
// does a number no preset uses. Before a load the answer is false.
bool SoundFontBank::IsBankEmpty(int32_t bank) const {
  if (!loaded_) return false;
  for (int32_t p = 0; p + 1 < static_cast<int32_t>(presets_.size()); ++p) {
    if (presets_[static_cast<size_t>(p)].bank != bank) continue;
    int32_t first = 0, last = 0;
    if (!preset_bags(p, first, last)) continue;
    for (int32_t b = first; b < last; ++b) {
      int32_t g0 = 0, g1 = 0;
      if (!preset_gens(b, g0, g1)) continue;
      for (int32_t g = g0; g < g1; ++g) {
        const sf_generator& gen = preset_gens_[static_cast<size_t>(g)];
        if (gen.oper == Jzone::GEN_INSTRUMENT && instrument_status(static_cast<uint16_t>(gen.amount)) == 0)
          return false;
      }
    }
  }
  return true;
}
