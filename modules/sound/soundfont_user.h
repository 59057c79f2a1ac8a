// ug_soundfont_user: what both SoundFont-playing modules share. It turns a zone of the attached
// bank into sample positions, loop points and a stereo partner, steps through the sample and
// interpolates the 16-bit data. The module that inherits it owns it; render, but for attaching
// at open.
//
// Positions are indexes into the bank's sample data, checked against it when a zone is set, and
// interpolation reads zeros outside the sample, so no zone can make a read leave the data.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "engine/lookup_table.h"
#include "engine/sample_lanes.h"
#include "modules/sound/soundfont_bank.h"
#include "modules/sound/soundfont_handover.h"

// Help texts of the plugs both SoundFont modules list.
inline constexpr const char* kSoundfontFileHelp =
    "A Soundfont-2 (*.sf2) file. (Use a 'Wave In' module for wave files, *.wav)";
inline constexpr const char* kSoundfontBankHelp =
    "Provides external choice of bank. NOTE: Changing bank via external control only works while audio engine is "
    "running";
inline constexpr const char* kSoundfontPatchHelp =
    "Provides external choice of patch. NOTE: Changing patch via external control only works while audio engine "
    "is "
    "running";

class ug_soundfont_user {
 public:
  enum zone_result : int32_t { kNoZone = 0, kPlayable = 1, kRomSample = 2 };
  static constexpr int64_t kMaxIncrement = int64_t{127} << 24;

  virtual ~ug_soundfont_user();

  // Render: looks up the zone of (channel, key, velocity) and prepares its sample to play from
  // the start. A zone whose sample positions or loop lie outside the data counts as none.
  zone_result set_zone(int32_t channel, int32_t key, int32_t velocity);
  // Render: one output value at a sample index and 24-bit phase, reading zeros at and past end:
  // 8 taps around the index, weighted between the kernel rows on each side of the phase.
  float interpolate(uint32_t index, int64_t frac, uint32_t end) const {
    return interpolate_from(bank->GetSampleData(), index, frac, end);
  }
  float interpolate_from(const int16_t* data, uint32_t index, int64_t frac, uint32_t end) const {
    const float* row = kernel_.data() + ((static_cast<int32_t>(frac >> 19) & 31) << 4);
    const float f = static_cast<float>(static_cast<int32_t>(frac & 0x7FFFF)) * (1.0f / 524288.0f);
    // In 64 bits: an index near the top of its range must not wrap past the end check.
    if (index < 3 || uint64_t{index} + 4 >= end) return interpolate_near_end(index, row, f, end);
    const int16_t* p = data + index - 3;
    const lanes_f32 low = {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]),
                           static_cast<float>(p[3])};
    const lanes_f32 high = {static_cast<float>(p[4]), static_cast<float>(p[5]), static_cast<float>(p[6]),
                            static_cast<float>(p[7])};
    return weigh(low, high, row, f);
  }
  // Render: the phase step for a transposition in semitones at the engine rate.
  int64_t increment_for(double semitones, float engine_rate) const;

  // Render: one sample step; false once the primary sample has ended.
  bool advance() {
    phase += phase_increment;
    if (phase > 0xFFFFFF) {
      position += static_cast<uint32_t>(phase >> 24);
      phase &= 0xFFFFFF;
      if (position >= play_limit) return pass_limit();
    }
    return true;
  }
  // Render: the stepping state of a routine's loop, kept in locals that its stores to the output
  // cannot touch; taken with begin_steps and given back with end_steps.
  struct steps {
    int64_t phase, increment;
    uint32_t position, limit;
    const int16_t* data;
  };
  steps begin_steps() const { return {phase, phase_increment, position, play_limit, bank->GetSampleData()}; }
  void end_steps(const steps& s) {
    phase = s.phase;
    position = s.position;
  }
  // Render: advance on the loop's state; false once the primary sample has ended.
  bool step(steps& s) {
    s.phase += s.increment;
    if (s.phase > 0xFFFFFF) {
      s.position += static_cast<uint32_t>(s.phase >> 24);
      s.phase &= 0xFFFFFF;
      if (s.position >= s.limit) {
        position = s.position;
        const bool playing_on = pass_limit();
        s.position = position;
        s.limit = play_limit;
        return playing_on;
      }
    }
    return true;
  }
  // Render: a mode-3 loop keeps looping only while held.
  void set_loop_held(bool held);

  // The primary instance's flag: the last note found only a ROM sample. The GUI reads it.
  int32_t get_rom_warning() const { return rom_warning_.load(std::memory_order_relaxed); }

  // The bank's hand-over from the document; voice copies share the primary's.
  soundfont_handover& handover() { return *handover_; }
  const soundfont_handover& handover() const { return *handover_; }

  const Jzone* zone = nullptr;
  const sf_sample_header* sample_header = nullptr;
  const sf_sample_header* partner_header = nullptr;
  uint8_t loop_mode = 0;
  int64_t phase_increment = 0;
  int64_t phase = 0;
  uint32_t position = 0;
  uint32_t partner_position = 0;
  uint32_t loop_start = 0, loop_end = 0, sample_end = 0, play_limit = 0;
  uint32_t partner_end = 0;
  int32_t partner_offset = 0;
  // The zone's tuning, kept at set_zone: the bank may rebuild its zones while the note plays.
  int32_t root_key = 60;
  double tune_semitones = 0.0;  // coarseTune + (fineTune + pitch correction) / 100
  uint32_t sample_rate = 44100;
  SoundFontBank* bank = nullptr;
  const float* sinc_table = nullptr;

  // Engine start: takes the shared kernel (33 rows of 8 taps) and keeps each row beside its
  // difference to the next, for the interpolation.
  void set_sinc_table(const float* table);

 protected:
  // Engine start or render: takes an offered bank and moves this instance to the current one;
  // slot 9 of the bank plays bank 128 (drums).
  void attach_bank();
  // A voice copy plays from its primary's hand-over.
  void share_handover_of(ug_soundfont_user& primary) { handover_ = &primary.own_handover_; }
  // Render, on the primary: sets the ROM flag; true when that changed it (the module then asks the
  // GUI to refresh).
  bool store_rom_warning(bool on) {
    const int32_t value = on ? 1 : 0;
    return rom_warning_.exchange(value, std::memory_order_relaxed) != value;
  }

 private:
  bool pass_limit();
  float interpolate_near_end(uint32_t index, const float* row, float f, uint32_t end) const;
  static float weigh(lanes_f32 low, lanes_f32 high, const float* row, float f) {
    const lanes_f32 sum = low * (load_lanes(row) + f * load_lanes(row + 8)) +
                          high * (load_lanes(row + 4) + f * load_lanes(row + 12));
    return ((sum[0] + sum[1]) + (sum[2] + sum[3])) * (1.0f / 131072.0f);
  }

  soundfont_handover own_handover_;
  soundfont_handover* handover_ = &own_handover_;
  std::atomic<int32_t> rom_warning_{0};
  // Per row: the 8 taps, then the 8 differences to the next row's taps.
  alignas(16) std::array<float, 32 * 16> kernel_{};
  uint32_t loop_length_ = 0;
  bool looping_ = false;
  bool loop_held_ = false;
};
