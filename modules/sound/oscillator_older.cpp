/*
 * Renders the older oscillator's table waveforms, hard sync and noise, borrowing its conversion,
 * sync and noise helpers from ug_oscillator2. A plug change refreshes the increment or the
 * wavetable set, then picks the routine that runs from there on. The table routine reads the wave
 * at a 32-bit phase, and pitch_to_increment may start a crossfade to another table, so converting
 * a pitch changes state as well as returning a value. While Sync is active, process_sync wraps the
 * table routine held in inner_routine_ and splits the stretch at resets. The table and sync
 * routines carry phase and fade state in members, so each stretch continues the last.
 */
#include "modules/sound/oscillator_older.h"

#include <algorithm>
#include <atomic>

namespace {

// The one random sequence of every older oscillator in the process, apart from the Oscillator's.
std::atomic<uint32_t> older_noise_seed{0};

// The pulse width is held inside +-98%.
constexpr float kOlderPulseLimit = 0.98f;

using O2 = ug_oscillator2;

}  // namespace

// Render.
void ug_oscillator::on_plug_state_change(uint32_t, connector* c, int32_t state) {
  const int32_t plug = c->to->GetIndex();
  // A streaming Pitch is converted sample by sample in process_table, which never writes its
  // increment back to the member; the value Pitch settles on must therefore be converted here.
  if ((plug == PN_PITCH || plug == PN_FREQ_SCALE) && state < ST_RUN && !is_noise())
    increment = pitch_to_increment(get_plug(PN_PITCH)->GetSample());
  if (plug == PN_WAVEFORM || plug == PN_SMOOTH_PEAKS) select_wavetable_set();
  choose_process_routine();
}

// Render.
uint32_t ug_oscillator::pitch_to_increment(float pitch) {
  const uint32_t inc = O2::pitch_increment(*pitch_table_, pitch, freq_scale, sample_rate_);
  // Inside the band of the last chosen table no search is needed, which keeps the per-sample calls
  // of a streaming Pitch cheap.
  if (keep_min <= inc && inc <= keep_max) return inc;
  if (!wavetable_set_ || !current_table_) return inc;
  // A fade under way keeps its outgoing table and turns towards the newest target.
  target_table_ = table_for_increment(*wavetable_set_, sets_->silent, inc);
  // Full weight means the next sample is still entirely the outgoing table, even if an earlier
  // fade was partly done.
  fade_weight_ = 1.0f;
  keep_min = keep_min_increment(*target_table_);
  keep_max = max_increment(*target_table_);
  return inc;
}

// Render.
void ug_oscillator::select_wavetable_set() {
  // An empty band, so that the next conversion searches whatever the increment.
  keep_min = 0xFFFFFFFFu;
  keep_max = 0;
  fade_weight_ = 0.0f;
  wavetable_set_ = O2::set_for_waveform(*sets_, waveform, smooth_peaks);
  if (!wavetable_set_) {
    // Noise reads no table, but the pointers stay valid, and the null set stops pitch_to_increment
    // from searching.
    current_table_ = target_table_ = sets_->sine.front().get();
    increment = 0;
    return;
  }
  // From the richest table, the conversion fades to the one that suits the pitch.
  current_table_ = target_table_ = wavetable_set_->front().get();
  // Must follow the emptied band and the table reset above: this call picks the target and sets
  // the fade weight back to 1.
  increment = pitch_to_increment(get_plug(PN_PITCH)->GetSample());
}

// Render.
void ug_oscillator::choose_process_routine() {
  if (waveform == O2::WF_WHITE_NOISE) {
    set_process_routine(&ug_oscillator::process_white_noise);
    return;
  }
  if (waveform == O2::WF_PINK_NOISE) {
    set_process_routine(&ug_oscillator::process_pink_noise);
    return;
  }
  const bool pitch_streams = get_plug(PN_PITCH)->state == ST_RUN;
  const bool pm_streams = get_plug(PN_PHASE_MOD)->state == ST_RUN;
  const bool either = pitch_streams || pm_streams;
  process_routine chosen;
  // Ramp and Pulse convert Pitch at each sample when either input streams, even if only Phase Mod
  // moves. The Pulse routines ignore Phase Mod; only the plain wave has a routine for a still
  // Pitch under a moving Phase Mod.
  switch (waveform) {
    case O2::WF_RAMP:
      chosen = either
                   ? static_cast<process_routine>(&ug_oscillator::process_table<wave_read::negated, true, true>)
                   : static_cast<process_routine>(&ug_oscillator::process_table<wave_read::negated, false, false>);
      break;
    case O2::WF_PULSE:
      chosen =
          either
              ? static_cast<process_routine>(&ug_oscillator::process_table<wave_read::pulse_fixed, true, false>)
              : static_cast<process_routine>(&ug_oscillator::process_table<wave_read::pulse_fixed, false, false>);
      break;
    default:
      if (pitch_streams)
        chosen = static_cast<process_routine>(&ug_oscillator::process_table<wave_read::plain, true, true>);
      else if (pm_streams)
        chosen = static_cast<process_routine>(&ug_oscillator::process_table<wave_read::plain, false, true>);
      else chosen = static_cast<process_routine>(&ug_oscillator::process_table<wave_read::plain, false, false>);
      break;
  }
  inner_routine_ = chosen;
  // A sync fade still running keeps process_sync in place after Sync stops, so that the fade can
  // finish.
  if (get_plug(PN_SYNC)->state == ST_STOP && sync_fade_left < 1) set_process_routine(chosen);
  else set_process_routine(&ug_oscillator::process_sync);
}

// Render.
template <ug_oscillator::wave_read Read>
inline float ug_oscillator::wave_at(const float* table, uint32_t phase, uint32_t pulse_offset) {
  const float value = read_wave(table, phase);
  // A pulse is the difference of two saw reads; the unsigned subtraction wraps within one cycle.
  if constexpr (Read == wave_read::negated) return -value;
  else if constexpr (Read == wave_read::pulse_fixed) return value - read_wave(table, phase - pulse_offset);
  else return value;
}

// Render.
template <ug_oscillator::wave_read Read, bool IncrementPerSample, bool PhaseMod>
void ug_oscillator::process_table(int32_t offset, int32_t count) {
  if (count <= 0) return;
  uint32_t pulse_offset = 0;
  // A width of 0 gives an offset of 2^31, half a cycle; the limit of 0.98 leaves about 1% of a
  // cycle.
  if constexpr (Read == wave_read::pulse_fixed)
    pulse_offset = O2::pulse_offset_of(pulse_width_[offset], kOlderPulseLimit);  // for the whole stretch
  const float* const pm = phase_mod_;
  const float* const depth = pm_depth_;
  float* const out = out_;
  uint32_t ph = phase;
  uint32_t inc = increment;
  float last_pm = last_phase_mod;
  auto advance = [&](int32_t i) {
    if constexpr (PhaseMod) {
      // With a depth of 1, a Phase Mod rise of 0.5 moves the phase back by 2^30, a quarter cycle,
      // on top of the increment.
      ph += inc + O2::phase_mod_shift(last_pm, pm[i], depth[i]);
      last_pm = pm[i];
    } else {
      ph += inc;
    }
  };
  const int32_t end = offset + count;
  int32_t i = offset;
  // A streaming Pitch may start a fade at any sample; a fixed increment only fades to its end.
  for (; i < end; ++i) {
    // Converted before the tables are read, since the call may change the target and restart the
    // fade for this very sample.
    if constexpr (IncrementPerSample) inc = pitch_to_increment(pitch_[i]);
    else if (!(fade_weight_ > 0.0f)) break;
    float value = wave_at<Read>(current_table_->GetEntries(), ph, pulse_offset);
    if (fade_weight_ > 0.0f) {
      const float w = fade_weight_;
      value = wave_at<Read>(target_table_->GetEntries(), ph, pulse_offset) * (1.0f - w) + value * w;
      fade_weight_ = w - kTableFadeStep;
      if (!(fade_weight_ > 0.0f)) {
        fade_weight_ = 0.0f;
        current_table_ = target_table_;
      }
    }
    out[i] = value;
    advance(i);
  }
  // Fetched only after the loop above, because a fade that ends there swaps current_table_.
  const float* const table = current_table_->GetEntries();
  for (; i < end; ++i) {
    out[i] = wave_at<Read>(table, ph, pulse_offset);
    advance(i);
  }
  phase = ph;
  // Without PhaseMod the history stays put, so the next routine that follows Phase Mod applies the
  // whole difference at its first sample.
  if constexpr (PhaseMod) last_phase_mod = last_pm;
}

// Render.
void ug_oscillator::process_sync(int32_t offset, int32_t count) {
  O2::run_sync(
      sync_, sync_flag, offset, count,
      [this](int32_t i, int32_t n) {
        if (sync_fade_left > 0) process_sync_fade(i, n);
        else call_inner_routine(i, n);
      },
      [this] {
        const uint32_t reset = O2::sync_reset_phase(waveform);
        // Modulo one cycle, the distance from the new phase back to the old: 0xC0000000 reset to
        // 0x40000000 gives 0x80000000. It has to be taken before phase is overwritten.
        sync_jump = phase - reset;
        phase = reset;
        sync_fade_left = kSyncFadeLength;
        sync_fade_weight_ = 1.0f;
      });
  // Once Sync has stopped and the fade is spent, this hands over to the table routine directly.
  if (sync_fade_left == 0 && get_plug(PN_SYNC)->state == ST_STOP) choose_process_routine();
}

// Render. Only the phase goes back between the two renderings: the Phase Mod history and a table
// fade run on through both.
void ug_oscillator::process_sync_fade(int32_t offset, int32_t count) {
  if (count <= 0) return;
  const int32_t n = std::min(count, sync_fade_left);
  float unsynced[kSyncFadeLength];
  const uint32_t saved_phase = phase;
  phase += sync_jump;  // the wave as it would have run without the reset
  call_inner_routine(offset, n);
  // The second rendering overwrites the same output samples, so the first is set aside here.
  std::copy_n(out_ + offset, n, unsynced);
  phase = saved_phase;
  call_inner_routine(offset, n);
  // From a weight of 1.0 the unsynced wave enters at 0.8, then 0.6; the weight persists when a
  // stretch ends in mid-fade.
  O2::mix_fade(out_ + offset, n, unsynced, sync_fade_weight_, 0.2f);
  sync_fade_left -= n;
  if (count > n) call_inner_routine(offset + n, count - n);
}

// Render.
void ug_oscillator::process_white_noise(int32_t offset, int32_t count) {
  O2::render_white_noise(older_noise_seed, out_ + offset, count);
}

// Render.
void ug_oscillator::process_pink_noise(int32_t offset, int32_t count) {
  // The seed is common to the class, while the filter state belongs to this oscillator.
  O2::render_pink_noise(older_noise_seed, pink_state_, out_ + offset, count);
}
