/*
 * Turns a bank's zone into checked play positions and steps through them. Attaching moves the
 * instance to the handover's current bank; set_zone then fills in the positions, loop, partner and
 * tuning that the stepping and interpolation read. Stepping calls pass_limit only at play_limit,
 * which is the loop end at first and the sample end once looping stops. The kernel must be set
 * before anything is interpolated.
 */
#include "modules/sound/soundfont_user.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/lookup_table.h"

ug_soundfont_user::~ug_soundfont_user() { SoundFontBank::ReleaseAndDelete(std::exchange(bank, nullptr)); }

void ug_soundfont_user::attach_bank() {
  handover_->take_offer();
  handover_->sync(bank);
  // The old zone points into the bank just given up, which may now be deleted.
  zone = nullptr;
  if (bank) bank->SetChannelBank(9, 128);
}

void ug_soundfont_user::set_loop_held(bool held) {
  loop_held_ = held;
  // Reads loop_length_ and loop_mode, so both must be set first; modes 1 and 2 ignore held.
  looping_ = loop_length_ > 0 && (loop_mode == 1 || loop_mode == 2 || (loop_mode == 3 && held));
}

// Render.
bool ug_soundfont_user::pass_limit() {
  if (looping_) {
    // Subtracting the length keeps the overshoot. With a loop from 100 to 110, position 112
    // becomes 102, while 135 becomes 125, still too far, and the remainder brings it to 105.
    position -= loop_length_;
    // A step longer than the loop still lands inside it.
    if (position >= play_limit) position = loop_start + (position - loop_start) % loop_length_;
    return true;
  }
  // With looping over, the limit moves from the loop end to the sample end, so the tail after the
  // loop still plays.
  play_limit = sample_end;
  return position < sample_end;
}

// Render.
ug_soundfont_user::zone_result ug_soundfont_user::set_zone(int32_t channel, int32_t key, int32_t velocity) {
  zone = nullptr;
  sample_header = partner_header = nullptr;
  if (!bank) return kNoZone;
  const Jzone* z = bank->FindZone(channel, key, velocity);
  if (!z) return kNoZone;
  // The cast keeps sample numbers above 32767 from turning negative.
  const sf_sample_header* primary =
      bank->GetSampleHeader(static_cast<uint16_t>(z->GetGenerator(Jzone::GEN_SAMPLE_ID)));
  if (!primary) return kNoZone;
  if (primary->is_rom()) {
    // Positions keep their earlier values here, so only kPlayable allows stepping.
    zone = z;
    sample_header = primary;
    return kRomSample;
  }
  const sf_sample_header* partner = nullptr;
  if (!(primary->sample_type & sf_sample_header::kMono)) {
    partner = bank->GetSampleHeader(primary->sample_link);
    // A partner in ROM or a sample linked to itself is dropped, and the primary plays alone.
    if (partner && (partner->is_rom() || partner == primary)) partner = nullptr;
    // The primary is always the right sample of a pair.
    if (partner && (primary->sample_type & sf_sample_header::kLeft)) std::swap(primary, partner);
  }
  const int64_t data = bank->GetSampleCount();
  // Summed in 64 bits so that negative offsets show up in the checks instead of wrapping: coarse 2
  // and fine 100 add 65636.
  const auto at = [z](uint32_t base, int32_t fine, int32_t coarse) {
    return static_cast<int64_t>(base) + z->GetGenerator(fine) + int64_t{32768} * z->GetGenerator(coarse);
  };
  const int64_t start = at(primary->start, Jzone::GEN_START_OFFSET, Jzone::GEN_START_COARSE);
  const int64_t end = at(primary->end, Jzone::GEN_END_OFFSET, Jzone::GEN_END_COARSE);
  int64_t lstart = at(primary->start_loop, Jzone::GEN_STARTLOOP_OFFSET, Jzone::GEN_STARTLOOP_COARSE);
  int64_t lend = at(primary->end_loop, Jzone::GEN_ENDLOOP_OFFSET, Jzone::GEN_ENDLOOP_COARSE);
  if (start < 0 || end <= start || end > data) return kNoZone;
  loop_mode = static_cast<uint8_t>(z->GetGenerator(Jzone::GEN_SAMPLE_MODES) & 3);
  // Without bit 0 the loop end generators are ignored and the limit is the sample end.
  if (!(loop_mode & 1)) lend = end;
  // A loop outside the sample plays as no loop.
  if (lstart < start || lend <= lstart || lend > end) {
    loop_mode = 0;
    // Equal points make the loop length 0, which keeps looping_ false, and put play_limit at the
    // sample end.
    lstart = lend = end;
  }
  position = static_cast<uint32_t>(start);
  sample_end = static_cast<uint32_t>(end);
  loop_start = static_cast<uint32_t>(lstart);
  loop_end = static_cast<uint32_t>(lend);
  play_limit = std::min(loop_end, sample_end);
  loop_length_ = loop_end - loop_start;
  set_loop_held(true);
  phase = 0;
  partner_offset = 0;
  partner_end = 0;
  if (partner && partner->end <= data && partner->start <= partner->end) {
    // The partner starts with the same zone offset as the primary: starts of 1000 and 5000 with an
    // offset of 20 give positions 1020 and 5020.
    partner_offset = static_cast<int32_t>(static_cast<int64_t>(partner->start) - primary->start);
    partner_position = static_cast<uint32_t>(start + partner_offset);
    partner_end = partner->end;
    partner_header = partner;
  }
  sample_header = primary;
  sample_rate = primary->sample_rate;
  const int32_t override_root = z->GetGenerator(Jzone::GEN_OVERRIDING_ROOT_KEY);
  // A negative override means none is set, so the sample's own pitch is used.
  root_key = override_root >= 0 ? override_root : primary->original_pitch;
  tune_semitones = z->GetGenerator(Jzone::GEN_COARSE_TUNE) +
                   (z->GetGenerator(Jzone::GEN_FINE_TUNE) + primary->pitch_correction) * 0.01;
  zone = z;
  return kPlayable;
}

// Render.
int64_t ug_soundfont_user::increment_for(double semitones, float engine_rate) const {
  if (!(engine_rate > 0.0f)) return 0;
  // The step has 24 fraction bits: 12 semitones up at equal rates gives 2.0, or 33554432.
  const double step = std::exp2(semitones / 12.0) * sample_rate / engine_rate * 16777216.0;
  if (!(step > 0.0)) return 0;
  return step >= static_cast<double>(kMaxIncrement) ? kMaxIncrement : static_cast<int64_t>(step);
}

void ug_soundfont_user::set_sinc_table(const float* table) {
  sinc_table = table;
  for (int32_t row = 0; row < 32; ++row)
    for (int32_t k = 0; k < kSincTaps; ++k) {
      const float t0 = table[row * kSincTaps + k];
      kernel_[static_cast<size_t>(row * 16 + k)] = t0;
      // Row 31 reads row 32 of the table, hence its extra row. Storing differences lets weigh
      // blend two rows with one multiply and add per tap.
      kernel_[static_cast<size_t>(row * 16 + 8 + k)] = table[(row + 1) * kSincTaps + k] - t0;
    }
}

// Render: the taps near the ends of the sample data, zeros outside [0, end).
float ug_soundfont_user::interpolate_near_end(uint32_t index, const float* row, float f, uint32_t end) const {
  const int16_t* data = bank->GetSampleData();
  float s[kSincTaps];
  for (int k = 0; k < kSincTaps; ++k) {
    // The taps run from index - 3 to index + 4; index 1 starts at -2, so its first two taps read
    // as zero.
    const int64_t i = static_cast<int64_t>(index) - 3 + k;
    s[k] = i >= 0 && i < end ? data[i] : 0.0f;
  }
  return weigh(load_lanes(s), load_lanes(s + 4), row, f);
}
