#include "modules/sound/oscillator.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>

#include "engine/sample_block.h"
#include "engine/sample_lanes.h"

namespace {

// The one random sequence of every noise oscillator in the process. Each call takes the seed and
// writes it back, so engines on other threads interleave (or repeat) values but never tear it.
std::atomic<uint32_t> noise_seed{0};

void fill_pitch_entries(ULookup_Integer& table, float rate, bool single_precision_sum) {
  table.SetSize(kWavetableEntries);
  for (int32_t i = 0; i < kWavetableEntries; ++i) {
    // The increment of 8 V + i/512 V, that is 3520 Hz x 2^(i/512).
    double sum = i * static_cast<double>(0.0001953125f) + static_cast<double>(0.8f);
    if (single_precision_sum) sum = static_cast<float>(sum);
    const double volts = sum * 10.0 - 5.0;
    const double value = std::exp2(volts) * 440.0 * 4294967296.0 / rate + 0.5;
    // No rate (or one too low for the table's fixed point) saturates instead of overflowing.
    table.SetValue(i, value < 2147483647.0 ? static_cast<int32_t>(value) : 2147483647);
  }
  table.SetFilled(true);
}

// The table routines with a steady increment render four or eight samples at a time
// (sample_lanes.h), with the operations of one. Close reads take the entries of lanes that lie
// near each other in fewer loads (load_close_neighbours).
template <class Lanes, bool Close = false, class F = typename Lanes::f32, class I = typename Lanes::i32,
          class U = typename Lanes::u32>
RV_LANE_CODE void read_wave_lanes(const float* table, const U& phase, F& value) {
  const U index = phase >> 23;
  // Below 2^23, so the signed conversion is the same as the unsigned one.
  const F fraction =
      __builtin_convertvector(__builtin_convertvector(phase & 0x7FFFFFu, I), F) * (1.0f / 8388608.0f);
  F at, next;
  if constexpr (Close) Lanes::load_close_neighbours(table, kWavetableEntries, index, at, next);
  else Lanes::load_neighbours(table, index, at, next);
  value = (1.0f - fraction) * at + fraction * next;
}

// The pulse width is held inside +-99%.
constexpr float kPulseLimit = 0.99f;

template <class Lanes, class F = typename Lanes::f32, class I = typename Lanes::i32, class U = typename Lanes::u32>
RV_LANE_CODE void pulse_offset_lanes(const F& width, U& offset) {
  F w = width > -0.99f ? width : -0.99f;  // a NaN takes -0.99 too
  w = w < 0.99f ? w : 0.99f;
  if constexpr (Lanes::kCount == 8) {
    // 1 - w lies between 2^-7 and 2, so (1 - w) 2^31 is its significand shifted left by 1 to 8
    // places: the same whole number in five operations, with the shift by lane that AVX2 has.
    const U bits = (U)(1.0f - w);
    offset = ((bits & 0x7FFFFFu) | 0x800000u) << ((bits >> 23) - 119u);
  } else {
    const F v = (1.0f - w) * 2147483648.0f;
    // v lies between 0.01 and 1.99 times 2^31: from 2^31 on it is a whole number and converts
    // after taking 2^31 away (which is exact).
    const I high = v >= 2147483648.0f;
    const F reduced = high ? v - 2147483648.0f : v;
    const U whole = __builtin_convertvector(__builtin_convertvector(reduced, I), U);
    offset = whole + (__builtin_convertvector(high, U) & 0x80000000u);
  }
}

// The steady-increment table loop a lane count at a time from out[i] while one remains before
// end; gives the phase after the last sample written and leaves i after it.
template <ug_oscillator2::wave_read Read, class Lanes, bool Close = false>
RV_LANE_CODE uint32_t render_table_lanes(const float* table, const float* width, float* out, uint32_t fixed_offset,
                                         uint32_t ph, uint32_t inc, int32_t& i, int32_t end) {
  using R = ug_oscillator2::wave_read;
  using F = typename Lanes::f32;
  using U = typename Lanes::u32;
  U lane_phase;
  for (int32_t k = 0; k < Lanes::kCount; ++k) lane_phase[k] = ph + static_cast<uint32_t>(k) * inc;
  const uint32_t step = static_cast<uint32_t>(Lanes::kCount) * inc;
  int32_t k = i;
  for (; k + Lanes::kCount <= end; k += Lanes::kCount) {
    F value;
    read_wave_lanes<Lanes, Close>(table, lane_phase, value);
    if constexpr (Read == R::negated) {
      value = -value;
    } else if constexpr (Read != R::plain) {
      U offset;
      if constexpr (Read == R::pulse_fixed) {
        offset = U{} + fixed_offset;
      } else {
        F w;
        Lanes::load(width + k, w);
        pulse_offset_lanes<Lanes>(w, offset);
      }
      F earlier;
      read_wave_lanes<Lanes, Close>(table, lane_phase - offset, earlier);
      value = value - earlier;
    }
    Lanes::store(out + k, value);
    lane_phase += step;
  }
  i = k;
  return lane_phase[0];
}

#if RV_HAS_WIDE_LANES
template <ug_oscillator2::wave_read Read>
RV_WIDE_LANES uint32_t render_table_wide(const float* table, const float* width, float* out, uint32_t fixed_offset,
                                         uint32_t ph, uint32_t inc, int32_t& i, int32_t end) {
  // Below one entry per sample (under 86 Hz at 44.1 kHz: LFOs, the lowest notes) the eight lanes
  // of a read span at most eight entries, but where the phase wraps or nears the table's end;
  // choosing once per call keeps the per-read test predictable.
  if (inc < (1u << 23))
    return render_table_lanes<Read, eight_lanes, true>(table, width, out, fixed_offset, ph, inc, i, end);
  return render_table_lanes<Read, eight_lanes>(table, width, out, fixed_offset, ph, inc, i, end);
}
#endif

inline float noise_value(uint32_t seed) { return std::bit_cast<float>(0x3F800000u | (seed & 0x7FFFFFu)) - 1.5f; }

}  // namespace

const ULookup_Integer* ug_oscillator_base::shared_pitch_table(ug_base& module, float sample_rate) {
  return shared_pitch_table(module, sample_rate, kPitchTableName, false);
}

const ULookup_Integer* ug_oscillator_base::shared_pitch_table(ug_base& module, float sample_rate, const char* name,
                                                              bool single_precision_sum) {
  return module.create_shared_lookup_int(name, table_size_for_rate(sample_rate), [=](ULookup_Integer& table) {
    fill_pitch_entries(table, sample_rate, single_precision_sum);
  });
}

const oscillator_wavetables* ug_oscillator_base::shared_wavetables(ug_base& module) {
  // The sets depend on no sample rate: size -1.
  return module.create_shared_table<oscillator_wavetables>(oscillator_wavetables::kTableName, -1,
                                                           [](oscillator_wavetables& sets) { sets.build(); });
}

void ug_oscillator_base::list_interface(std::vector<InterfaceObject>& rows) {
  rows.push_back(plug_row(PN_PITCH, "Pitch")
                     .in()
                     .audio(&pitch_)
                     .value("5")
                     .list("100, 0, 10, 0")
                     .flags(IO_POLYPHONIC_INPUT)
                     .help("1 Volt per Octave, 5V = Middle A"));
  rows.push_back(plug_row(PN_PULSE_WIDTH, "Pulse Width")
                     .in()
                     .audio(&pulse_width_)
                     .value("5")
                     .flags(IO_POLYPHONIC_INPUT)
                     .help(pulse_width_help_));
  rows.push_back(plug_row(PN_WAVEFORM, "Waveform")
                     .in()
                     .choice(&waveform)
                     .value("1")
                     .list("Sine, Saw, Ramp, Triangle, Pulse,White Noise,Pink Noise")
                     .flags(IO_POLYPHONIC_INPUT)
                     .help("Selects different wave shapes"));
  rows.push_back(plug_row(PN_AUDIO_OUT, "Audio Out").out().audio(&out_).value("0"));
  rows.push_back(plug_row(PN_SYNC, "Sync")
                     .in()
                     .audio(&sync_)
                     .value("0")
                     .list("100, 0, 5, -5")
                     .flags(IO_POLYPHONIC_INPUT)
                     .help("Syncs this Oscillator to an external signal, usually another oscillator to "
                           "produce a gnarly sound."));
  rows.push_back(plug_row(PN_PHASE_MOD, "Phase Mod")
                     .in()
                     .audio(&phase_mod_)
                     .value("0")
                     .list("100, 0, 10, 0")
                     .flags(IO_POLYPHONIC_INPUT)
                     .help("Varies the phase (-5 to +5 Volts), used for yamaha style frequency "
                           "modulation.  Don't work on Pulse waveform."));
  rows.push_back(plug_row(PN_FREQ_SCALE, "Freq Scale")
                     .parameter()
                     .choice(&freq_scale)
                     .value("0")
                     .list("1 Volt/Octave, 1 Volt/kHz ")
                     .help("Switches between 1 Volt per Octave or 1 Volt per kHz response."));
  rows.push_back(plug_row(PN_PM_DEPTH, "PM Depth")
                     .in()
                     .audio(&pm_depth_)
                     .value("5")
                     .list("100, 0, 20, 0")
                     .flags(IO_POLYPHONIC_INPUT)
                     .help("Varies the phase modulation depth (0 to 20 Volts)"));
  rows.push_back(
      plug_row(PN_SMOOTH_PEAKS, "Smooth Peaks (Gibbs Effect)")
          .parameter()
          .boolean(&smooth_peaks)
          .value("1")
          .help("Improves the Wave Appearance by rolling off upper harmonics, reduces wave 'brightness' though."));
}

void ug_oscillator_base::open() {
  sample_rate_ = get_sample_rate();
  pitch_table_ = shared_pitch_table(*this, sample_rate_, pitch_table_name_, single_precision_sum_);
  sets_ = shared_wavetables(*this);
  // The document side gives every input a value, but a module made by the engine alone may have none.
  feed_unwired_audio_inputs();
  ug_base::open();
  select_wavetable_set();
  // The state changes of the connected inputs choose again before the first sample; this covers a
  // module that receives none.
  choose_process_routine();
  const uint32_t now = GetClock();
  set_output_state(now, get_plug(PN_AUDIO_OUT), ST_RUN);
  run_at(now, &ug_oscillator_base::capture_start_state);
}

// Render.
void ug_oscillator_base::capture_start_state() {
  last_phase_mod = get_plug(PN_PHASE_MOD)->GetSample();
  sync_flag = get_plug(PN_SYNC)->GetSample() <= 0.0f;
}

// Render.
void ug_oscillator2::on_plug_state_change(uint32_t time, connector* c, int32_t state) {
  const int32_t plug = c->to->GetIndex();
  if ((plug == PN_PITCH || plug == PN_FREQ_SCALE) && state < ST_RUN && !is_noise()) {
    increment = pitch_to_increment(get_plug(PN_PITCH)->GetSample());
    select_table(increment);
  }
  if (plug == PN_WAVEFORM || plug == PN_SMOOTH_PEAKS) select_wavetable_set();
  choose_process_routine();
}

// Render.
uint32_t ug_oscillator_base::pitch_increment(const ULookup_Integer& table, float pitch, int16_t freq_scale,
                                             float sample_rate) {
  if (freq_scale == 0) {
    const float x = 10.0f * pitch;
    if (!(x >= -23.0f)) return 0;  // a right shift of 32 places or more (or no number at all)
    if (x >= 17.0f) return 0xFFFFFFFFu;
    int32_t octave = static_cast<int32_t>(x);
    if (static_cast<float>(octave) > x) --octave;
    const float fraction = x - static_cast<float>(octave);
    // One octave of the table (8 V to 9 V) serves every pitch through shifts.
    const uint32_t t = static_cast<uint32_t>(table.GetValueFast(fraction));
    if (octave <= 8) return t >> (8 - octave);
    const int32_t shift = octave - 8;
    return (t >> (32 - shift)) != 0 ? 0xFFFFFFFFu : t << shift;
  }
  if (!(sample_rate > 0.0f)) return 0;
  const float half_rate = sample_rate * 0.5f;
  float hz = pitch * 10000.0f;
  if (!(hz < half_rate)) hz = half_rate;
  else if (!(hz > 0.0f)) hz = 0.0f;
  return static_cast<uint32_t>(hz * 4294967296.0 / sample_rate + 0.5);
}

// Render.
void ug_oscillator2::select_table(uint32_t inc) {
  if (table_fade_left > 0) return;
  if (keep_min <= inc && inc <= keep_max) return;
  if (!wavetable_set_ || !current_table_) return;
  const Uwavetable* target = table_for_increment(*wavetable_set_, sets_->silent, inc);
  target_table_ = target;
  table_fade_left = kTableFadeLength;
  table_fade_weight_ = 1.0f;
  keep_min = keep_min_increment(*target);
  keep_max = max_increment(*target);
  // A streaming Pitch selects from inside a table routine, which hands the rest of its stretch
  // to the crossfade.
  choose_process_routine();
}

const wavetable_set* ug_oscillator2::set_for_waveform(const oscillator_wavetables& sets, int16_t waveform,
                                                      bool smooth_peaks) {
  switch (waveform) {
    case WF_SINE: return &sets.sine;
    case WF_TRIANGLE: return &sets.triangle;
    case WF_SAW:
    case WF_RAMP:
    case WF_PULSE: return smooth_peaks ? &sets.saw_smooth : &sets.saw;
    default: return nullptr;
  }
}

// Render.
void ug_oscillator2::select_wavetable_set() {
  // An empty band, so that the next selection searches whatever the increment (a band of
  // [0xFFFFFFFF, 0xFFFFFFFF] would keep the richest table at the top increment).
  keep_min = 0xFFFFFFFFu;
  keep_max = 0;
  wavetable_set_ = set_for_waveform(*sets_, waveform, smooth_peaks);
  if (!wavetable_set_) {
    current_table_ = target_table_ = sets_->sine.front().get();
    table_data_ = current_table_->GetEntries();
    increment = 0;
    return;
  }
  // From the richest table, the selection fades to the one that suits the pitch.
  current_table_ = target_table_ = wavetable_set_->front().get();
  table_data_ = current_table_->GetEntries();
  increment = pitch_to_increment(get_plug(PN_PITCH)->GetSample());
  select_table(increment);
}

template <ug_oscillator2::wave_read Read>
ug_base::process_routine ug_oscillator2::table_routine_for(bool pitch_streams, bool phase_mod) {
  if (pitch_streams) {
    return phase_mod ? static_cast<process_routine>(&ug_oscillator2::process_table<Read, true, true>)
                     : static_cast<process_routine>(&ug_oscillator2::process_table<Read, true, false>);
  }
  return phase_mod ? static_cast<process_routine>(&ug_oscillator2::process_table<Read, false, true>)
                   : static_cast<process_routine>(&ug_oscillator2::process_table<Read, false, false>);
}

// Render.
void ug_oscillator2::choose_process_routine() {
  if (waveform == WF_WHITE_NOISE) {
    set_process_routine(&ug_oscillator2::process_white_noise);
    return;
  }
  if (waveform == WF_PINK_NOISE) {
    set_process_routine(&ug_oscillator2::process_pink_noise);
    return;
  }
  const bool pitch_streams = get_plug(PN_PITCH)->state == ST_RUN;
  const bool phase_mod = get_plug(PN_PHASE_MOD)->state == ST_RUN;
  process_routine chosen;
  switch (waveform) {
    case WF_RAMP: chosen = table_routine_for<wave_read::negated>(pitch_streams, phase_mod); break;
    case WF_PULSE:
      if (get_plug(PN_PULSE_WIDTH)->state == ST_RUN) {
        chosen = table_routine_for<wave_read::pulse_per_sample>(pitch_streams, phase_mod);
      } else {
        pulse_offset = pulse_offset_of(get_plug(PN_PULSE_WIDTH)->GetSample(), kPulseLimit);
        chosen = table_routine_for<wave_read::pulse_fixed>(pitch_streams, phase_mod);
      }
      break;
    default: chosen = table_routine_for<wave_read::plain>(pitch_streams, phase_mod); break;
  }
  process_routine current = chosen;
  inner_routine_ = table_routine_ = chosen;
  if (get_plug(PN_SYNC)->state == ST_STOP && sync_fade_left < 1) {
    if (table_fade_left > 0) current = static_cast<process_routine>(&ug_oscillator2::process_table_fade);
  } else {
    current = static_cast<process_routine>(&ug_oscillator2::process_sync);
    if (table_fade_left > 0) inner_routine_ = static_cast<process_routine>(&ug_oscillator2::process_table_fade);
  }
  set_process_routine(current);
}

// Render.
inline float ug_oscillator2::pulse_value(const float* table, uint32_t phase, uint32_t offset) {
  // Two reads of the saw: a band-limited rectangle of 10 V peak to peak without DC.
  return read_wave(table, phase) - read_wave(table, phase - offset);
}

// Render.
template <ug_oscillator2::wave_read Read, bool PitchStreams, bool PhaseMod>
void ug_oscillator2::process_table(int32_t offset, int32_t count) {
  if (count <= 0) return;
  const float* const table = table_data_;
  const float* const pitch = pitch_;
  const float* const width = pulse_width_;
  const float* const pm = phase_mod_;
  const float* const depth = pm_depth_;
  float* const out = out_;
  const uint32_t fixed_offset = pulse_offset;
  uint32_t ph = phase;
  uint32_t inc = increment;
  float last_pm = last_phase_mod;
  const int32_t end = offset + count;
  int32_t i = offset;
  if constexpr (!PitchStreams && !PhaseMod) {
#if RV_HAS_WIDE_LANES
    if (count >= kWideLanes && wide_lanes_enabled())
      ph = render_table_wide<Read>(table, width, out, fixed_offset, ph, inc, i, end);
#endif
    ph = render_table_lanes<Read, four_lanes>(table, width, out, fixed_offset, ph, inc, i, end);
  }
  for (; i < end; ++i) {
    if constexpr (PitchStreams) {
      // Each sample's pitch may start the change of table, so that where the host cuts its
      // buffers never moves the crossfade.
      inc = pitch_to_increment(pitch[i]);
      if (table_fade_left == 0 && (inc < keep_min || inc > keep_max)) {
        phase = ph;
        if constexpr (PhaseMod) last_phase_mod = last_pm;
        select_table(inc);
        if (table_fade_left > 0) {
          process_table_fade(i, end - i);
          return;
        }
      }
    }
    if constexpr (Read == wave_read::plain) out[i] = read_wave(table, ph);
    else if constexpr (Read == wave_read::negated) out[i] = -read_wave(table, ph);
    else if constexpr (Read == wave_read::pulse_fixed) out[i] = pulse_value(table, ph, fixed_offset);
    else out[i] = pulse_value(table, ph, pulse_offset_of(width[i], kPulseLimit));
    if constexpr (PhaseMod) {
      ph += inc + phase_mod_shift(last_pm, pm[i], depth[i]);
      last_pm = pm[i];
    } else {
      ph += inc;
    }
  }
  phase = ph;
  if constexpr (PhaseMod) last_phase_mod = last_pm;
}

// Render.
void ug_oscillator2::mix_fade(float* out, int32_t n, const float* aside, float& weight, float step) {
  float x = weight;
  for (int32_t i = 0; i < n; ++i) {
    x -= step;
    out[i] = (1.0f - x) * out[i] + x * aside[i];
  }
  weight = x;
}

// Render.
void ug_oscillator2::process_table_fade(int32_t offset, int32_t count) {
  if (count <= 0) return;
  while (count > 0 && table_fade_left > 0) {
    const int32_t n = std::min(count, table_fade_left);
    float old[kTableFadeLength];
    const uint32_t saved_phase = phase;
    const float saved_pm = last_phase_mod;
    table_data_ = current_table_->GetEntries();
    (this->*table_routine_)(offset, n);
    std::copy_n(out_ + offset, n, old);
    phase = saved_phase;
    last_phase_mod = saved_pm;
    table_data_ = target_table_->GetEntries();
    (this->*table_routine_)(offset, n);
    // The weight runs on across calls: a fade cut by the end of a call resumes bit for bit.
    mix_fade(out_ + offset, n, old, table_fade_weight_, 0.04761905f);
    table_fade_left -= n;
    offset += n;
    count -= n;
    if (table_fade_left > 0) {
      table_data_ = current_table_->GetEntries();
      return;
    }
    // The choice deferred while fading is made at once, by the pitch of the fade's last sample,
    // so that the rest of the stretch does not play a table the pitch has left (the oscillator
    // opens on its set's richest table).
    current_table_ = target_table_;
    select_table(pitch_to_increment(pitch_[offset - 1]));
  }
  if (count > 0) (this->*table_routine_)(offset, count);
  choose_process_routine();
}

uint32_t ug_oscillator2::sync_reset_phase(int16_t waveform) {
  switch (waveform) {
    case WF_SINE: return 0;
    case WF_TRIANGLE: return 0xC0000001u;
    default: return 0x7FFFFFFFu;  // the saw and the pulse just before their midpoint
  }
}

// Render.
void ug_oscillator_base::call_inner_routine(int32_t offset, int32_t count) {
  (this->*inner_routine_)(offset, count);
}

// Render.
void ug_oscillator2::process_sync(int32_t offset, int32_t count) {
  run_sync(
      sync_, sync_flag, offset, count,
      [this](int32_t i, int32_t n) {
        if (sync_fade_left > 0) process_sync_fade(i, n);
        else call_inner_routine(i, n);
      },
      [this] {
        const uint32_t reset = sync_reset_phase(waveform);
        sync_jump = phase - reset;
        phase = reset;
        sync_fade_left = kSyncFadeLength;
        sync_fade_weight_ = 1.0f;
      });
  if (sync_fade_left == 0 && get_plug(PN_SYNC)->state == ST_STOP) choose_process_routine();
}

// Render.
void ug_oscillator2::process_sync_fade(int32_t offset, int32_t count) {
  if (count <= 0) return;
  const int32_t n = std::min(count, sync_fade_left);
  float unsynced[kSyncFadeLength];
  const uint32_t saved_phase = phase;
  const float saved_pm = last_phase_mod;
  phase += sync_jump;  // the wave as it would have run without the reset
  call_inner_routine(offset, n);
  std::copy_n(out_ + offset, n, unsynced);
  phase = saved_phase;
  last_phase_mod = saved_pm;
  call_inner_routine(offset, n);
  mix_fade(out_ + offset, n, unsynced, sync_fade_weight_, 0.2f);
  sync_fade_left -= n;
  if (count > n) call_inner_routine(offset + n, count - n);
}

// Render.
void ug_oscillator2::render_white_noise(std::atomic<uint32_t>& shared_seed, float* out, int32_t count) {
  uint32_t seed = shared_seed.load(std::memory_order_relaxed);
  for (int32_t i = 0; i < count; ++i) {
    seed = seed * 1664525u + 1013904223u;
    out[i] = noise_value(seed);
  }
  shared_seed.store(seed, std::memory_order_relaxed);
}

// Render.
void ug_oscillator2::render_pink_noise(std::atomic<uint32_t>& shared_seed, float (&state)[6], float* out,
                                       int32_t count) {
  static constexpr float kPoles[6] = {0.997f, 0.985f, 0.95f, 0.85f, 0.62f, 0.25f};
  static constexpr float kFactors[6] = {0.029591f, 0.032534f, 0.048056f, 0.090579f, 0.10899f, 0.255784f};
  float b[6];
  std::copy_n(state, 6, b);
  uint32_t seed = shared_seed.load(std::memory_order_relaxed);
  for (int32_t i = 0; i < count; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const float w = noise_value(seed);
    for (int k = 0; k < 6; ++k) b[k] = kPoles[k] * b[k] + kFactors[k] * w;
    out[i] = b[0] + b[1] + b[2] + b[3] + b[4] + b[5];
  }
  shared_seed.store(seed, std::memory_order_relaxed);
  std::copy_n(b, 6, state);
}

// Render.
void ug_oscillator2::process_white_noise(int32_t offset, int32_t count) {
  render_white_noise(noise_seed, out_ + offset, count);
}

// Render.
void ug_oscillator2::process_pink_noise(int32_t offset, int32_t count) {
  render_pink_noise(noise_seed, pink_state_, out_ + offset, count);
}
