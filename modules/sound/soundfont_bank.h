// SoundFontBank: one SoundFont 2 bank held in memory, samples included, with the resolved zones of
// the preset each of 16 channels plays. The document module that loads it and every DSP module
// that plays from it share it by reference count; the last holder deletes it.
//
// Loading and the preset queries run on the GUI side (or at engine start) and read only the
// chunks, which never change after loading. The zones change only on the thread that plays them
// (render once a twin holds the bank), within room reserved at loading, so a rebuild never
// allocates.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class CFile;

// One resolved zone: its channel and the 60 generator values by SoundFont generator number.
struct Jzone {
  enum : int32_t {
    kGenerators = 60,
    GEN_START_OFFSET = 0,
    GEN_END_OFFSET = 1,
    GEN_STARTLOOP_OFFSET = 2,
    GEN_ENDLOOP_OFFSET = 3,
    GEN_START_COARSE = 4,
    GEN_END_COARSE = 12,
    GEN_ATTACK_VOL_ENV = 34,
    GEN_DECAY_VOL_ENV = 36,
    GEN_SUSTAIN_VOL_ENV = 37,
    GEN_RELEASE_VOL_ENV = 38,
    GEN_INSTRUMENT = 41,
    GEN_KEY_RANGE = 43,
    GEN_VEL_RANGE = 44,
    GEN_STARTLOOP_COARSE = 45,
    GEN_ENDLOOP_COARSE = 50,
    GEN_COARSE_TUNE = 51,
    GEN_FINE_TUNE = 52,
    GEN_SAMPLE_ID = 53,
    GEN_SAMPLE_MODES = 54,
    GEN_OVERRIDING_ROOT_KEY = 58,
  };

  void SetDefaults();
  // A number above 59 reads generator 0.
  int16_t GetGenerator(int32_t number) const {
    return generators[number >= 0 && number < kGenerators ? number : 0];
  }
  // Numbers outside 0-59 are ignored.
  void SetGenerator(int32_t number, int16_t value) {
    if (number >= 0 && number < kGenerators) generators[number] = value;
  }
  // A range generator's bounds: low byte lower, high byte upper.
  int32_t range_low(int32_t number) const { return static_cast<uint16_t>(GetGenerator(number)) & 0xFF; }
  int32_t range_high(int32_t number) const { return static_cast<uint16_t>(GetGenerator(number)) >> 8; }

  int16_t channel = 0;
  int16_t generators[kGenerators] = {};
};

// The records of the file, as the bank reads them out of its chunk buffers.
struct sf_preset_header {
  std::string name;  // up to 20 characters
  uint16_t preset = 0, bank = 0, bag_index = 0;
};
struct sf_sample_header {
  enum : uint16_t { kMono = 1, kRight = 2, kLeft = 4, kCompressed = 0x10, kRom = 0x8000 };
  std::string name;
  uint32_t start = 0, end = 0, start_loop = 0, end_loop = 0, sample_rate = 0;
  uint8_t original_pitch = 0;
  int8_t pitch_correction = 0;
  uint16_t sample_link = 0, sample_type = 0;
  bool is_rom() const { return (sample_type & kRom) != 0; }
};
struct sf_generator {
  uint16_t oper = 0;
  int16_t amount = 0;
};

class SoundFontBank {
 public:
  static constexpr int32_t kChannels = 16;
  // The most zones one channel holds; a preset that resolves to more plays its first ones.
  static constexpr int32_t kMaxChannelZones = 4096;

  // One channel's choice. The enabled flag is set by the GUI while render reads it.
  struct channel_slot {
    int8_t program = -1;  // -1: none
    uint8_t bank = 255;
    std::atomic<uint8_t> enabled{1};
  };

  SoundFontBank();
  ~SoundFontBank();
  SoundFontBank(const SoundFontBank&) = delete;
  SoundFontBank& operator=(const SoundFontBank&) = delete;

  // GUI or engine start: reads the whole bank from an open file. 0 on success; otherwise 1, and
  // GetError says why (not a RIFF "sfbk" file, damaged, compressed samples, chunks missing).
  int32_t Load(CFile& file);
  const std::string& GetError() const { return error_; }
  // Frees the chunks; the bank then holds no presets and plays nothing.
  void FreeChunks();

  // Reference counting: the holder that brings the count to 0 deletes the bank.
  void AddRef() { refcount_.fetch_add(1, std::memory_order_relaxed); }
  // Answers true when the count reached 0; the caller then deletes the bank.
  bool Release() { return refcount_.fetch_sub(1, std::memory_order_acq_rel) == 1; }
  // Engine stop or GUI: releases and deletes at 0. Null is ignored.
  static void ReleaseAndDelete(SoundFontBank* bank) {
    if (bank && bank->Release()) delete bank;
  }
  int32_t GetRefCount() const { return refcount_.load(std::memory_order_relaxed); }

  // The thread that plays the bank (see above): set a channel's program or bank and rebuild its
  // zones when the value changed (a bank alone builds nothing until a program is set).
  void SetChannelProgram(int32_t channel, int32_t program);
  void SetChannelBank(int32_t channel, int32_t bank);
  int32_t GetChannelProgram(int32_t channel) const { return slot(channel).program; }
  int32_t GetChannelBank(int32_t channel) const { return slot(channel).bank; }
  // GUI writes, render reads.
  void SetChannelEnabled(int32_t channel, bool on) {
    slot(channel).enabled.store(on ? 1 : 0, std::memory_order_relaxed);
  }
  bool IsChannelEnabled(int32_t channel) const {
    return slot(channel).enabled.load(std::memory_order_relaxed) != 0;
  }

  // Render: the zone to play, searched from the last; null when none.
  const Jzone* FindZone(int32_t channel, int32_t key, int32_t velocity) const;
  const std::vector<Jzone>& GetZones() const { return zones_; }

  // Checked access to the records; null or empty past the end.
  int32_t GetSampleCount() const { return static_cast<int32_t>(samples_.size()); }
  const int16_t* GetSampleData() const { return samples_.data(); }
  const sf_sample_header* GetSampleHeader(int32_t index) const;

  // GUI queries for the panels.
  const sf_preset_header* FindPresetHeader(int32_t bank, int32_t program) const;
  std::string GetPresetName(int32_t bank, int32_t program) const;
  // 0 plays, 1 absent or without a sample, 2 only ROM samples.
  int32_t GetPresetStatus(int32_t bank, int32_t program) const;
  // True when no preset of the bank reaches a playable sample; false when nothing is loaded.
  bool IsBankEmpty(int32_t bank) const;
  bool IsLoaded() const { return loaded_; }

  // Chains banks that render gave up, for the GUI to delete (soundfont_handover).
  SoundFontBank* next_retired = nullptr;

 private:
  channel_slot& slot(int32_t channel) { return slots_[static_cast<size_t>(channel) & 15]; }
  const channel_slot& slot(int32_t channel) const { return slots_[static_cast<size_t>(channel) & 15]; }
  int32_t fail(std::string message);
  bool check_structure();
  void RebuildChannelZones(int32_t channel, int32_t bank, int32_t program);
  void AddInstrumentZones(int32_t channel, int32_t instrument, int32_t& channel_zones);
  static void IntersectRanges(Jzone& zone, int32_t number, int32_t low, int32_t high);
  // The bag range [first, last) of a preset or instrument record.
  bool preset_bags(int32_t preset, int32_t& first, int32_t& last) const;
  bool instrument_bags(int32_t instrument, int32_t& first, int32_t& last) const;
  // The generator range [first, last) of a preset or instrument bag.
  bool preset_gens(int32_t bag, int32_t& first, int32_t& last) const;
  bool instrument_gens(int32_t bag, int32_t& first, int32_t& last) const;
  int32_t preset_index(int32_t bank, int32_t program) const;
  // The instrument of a preset for the status query: the last zone with one wins, else 0.
  int32_t status_instrument(int32_t preset) const;
  // 0 a playable sample, 2 only ROM samples, 1 no sample at all.
  int32_t instrument_status(int32_t instrument) const;
  int32_t count_instrument_zones(int32_t instrument) const;

  // The records, decoded from the chunks and checked against each other at loading. Each record
  // list but the samples ends with the file's terminal record.
  std::vector<sf_preset_header> presets_;
  std::vector<uint16_t> preset_bag_gens_;  // pbag wGenNdx
  std::vector<sf_generator> preset_gens_;
  std::vector<uint16_t> instrument_bags_;      // inst wInstBagNdx
  std::vector<uint16_t> instrument_bag_gens_;  // ibag wInstGenNdx
  std::vector<sf_generator> instrument_gens_;
  std::vector<sf_sample_header> sample_headers_;
  std::vector<int16_t> samples_;
  bool loaded_ = false;

  std::array<channel_slot, kChannels> slots_;
  std::atomic<int32_t> refcount_{0};
  std::vector<Jzone> zones_;
  std::string error_;
};
