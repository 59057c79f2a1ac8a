/*
 * Each output sample is a shared cosine read at a phase bent away from the running one, less a
 * slow average that takes out the offset. The wave shapes are small constant breakpoint lists;
 * build_sequence() copies those of Wave1 and Wave2 into one array, and run() walks it, one wave
 * per cycle. Plug changes recompute the increment or rebuild the sequence, then pick one of three
 * routines: streaming pitch, fixed pitch or silence. pitch_to_increment() picks too, since it owns
 * the switch into and out of silence. open() has to fetch the tables and build the sequence before
 * a routine runs.
 */
#include "modules/sound/oscillator_pd.h"

#include <algorithm>
#include <cmath>

#include "modules/sound/oscillator.h"

namespace {

// For the bent shapes, y is the phase at which the cosine is read and y + depth * s the running
// phase at which that is reached. For the resonance shapes, y is the running phase itself and s
// the height of the window there.
struct shape_point {
  float y, s;
};
struct shape_wave {
  const shape_point* points;
  int32_t count;
};

// At depth 0.5 the middle point moves to 0.5 - 0.5 * 0.5 = 0.25, so half the cosine passes in the
// first quarter of the cycle and the other half in the rest.
constexpr shape_point kSaw[] = {{0, 0}, {0.5f, -0.5f}, {1, 0}};
// Neighbours with equal y hold the cosine still. At depth 0.5 the points lie at 0, 0.125, 0.375,
// 0.625, 0.875 and 1: the phase rests at 0, crosses to 0.5, rests there, crosses to 1 and rests
// again.
constexpr shape_point kSquare[] = {{0, 0}, {0, 0.25f}, {0.5f, -0.25f}, {0.5f, 0.25f}, {1, -0.25f}, {1, 0}};
constexpr shape_point kPulse[] = {{0, 0}, {0, 0.5f}, {1, -0.5f}, {1, 0}};
// A pair that joins across the cycle boundary: this one's last point lies at 2, outside the cycle,
// and the second one's first point lies at or before 0. At depth 0.5 the first ends at 1 + 0.5 /
// 1.5 = 1.333 and the second begins at 0.333, the same place in the cosine.
constexpr shape_point kDoubleSineFirst[] = {{0, 0}, {1, -1}, {2, 0}};
constexpr shape_point kDoubleSineSecond[] = {{0, -1}, {1, 0}};
constexpr shape_point kSawPulse[] = {{0, 0}, {0.5f, 0}, {1, -0.5f}, {1, 0}};
constexpr shape_point kReso1[] = {{0, 1}, {1, 0}};
constexpr shape_point kReso2[] = {{0, 0}, {0.5f, 1}, {1, 0}};
constexpr shape_point kReso3[] = {{0, 1}, {0.5f, 1}, {1, 0}};

template <size_t N>
constexpr shape_wave wave_of(const shape_point (&points)[N]) {
  return {points, static_cast<int32_t>(N)};
}

}  // namespace

void pd_cosine_table::build() {
  build_wavetable_set(set, wave_kind::cosine, true);
  // One table serves every pitch: nothing richer to move to, nothing to keep above.
  set[0]->selector[WT_RICHER_MAX_INCREMENT] = 0;
  set[0]->selector[WT_KEEP_MIN_INCREMENT] = 0;
  SetFilled(true);
}

float ug_oscillator_pd::dc_coefficient(float sample_rate) {
  // For so low a corner this is close to 2 pi * 7 / rate; at 44100 Hz it is about 0.001.
  return 2.0f * std::sin(7.0f * 3.1415927f / sample_rate);
}

void ug_oscillator_pd::list_interface(std::vector<InterfaceObject>& rows) {
  rows.push_back(plug_row(PN_PITCH, "Pitch")
                     .in()
                     .audio(&pitch_)
                     .value("5")
                     .list("100, 0, 10, 0")
                     .flags(IO_POLYPHONIC_INPUT)
                     .help("1 Volt per Octave, 5V = Middle A"));
  rows.push_back(plug_row(PN_MODULATION_DEPTH, "Modulation Depth")
                     .in()
                     .audio(&depth_)
                     .value("5")
                     .flags(IO_POLYPHONIC_INPUT)
                     .help("Controls Waveshape distortion. 0 to 10 Volts = 0 to 100%"));
  rows.push_back(plug_row(PN_AUDIO_OUT, "Audio Out").out().audio(&out_).value("0"));
  rows.push_back(plug_row(PN_WAVE1, "Wave1")
                     .in()
                     .choice(&wave1)
                     .value("0")
                     .list("Saw,Square,Pulse,Dbl Sine,Saw-Pulse,Reso1,Reso2,Reso3")
                     .flags(IO_POLYPHONIC_INPUT)
                     .help("Selects different wave shapes"));
  // None is given -1 to match WS_NONE, and the names after it must keep the order of the WS_
  // values.
  rows.push_back(plug_row(PN_WAVE2, "Wave2")
                     .in()
                     .choice(&wave2)
                     .value("0")
                     .list("None=-1,Saw,Square,Pulse,Dbl Sine,Saw-Pulse,Reso1,Reso2,Reso3")
                     .flags(IO_POLYPHONIC_INPUT)
                     .help("Selects different wave shapes"));
  rows.push_back(plug_row(PN_FREQ_SCALE, "Freq Scale")
                     .parameter()
                     .choice(&freq_scale)
                     .value("0")
                     .list("1 Volt/Octave, 1 Volt/kHz ")
                     .help("Switches between 1 Volt per Octave or 1 Volt per kHz response."));
}

void ug_oscillator_pd::open() {
  sample_rate_ = get_sample_rate();
  pitch_table_ = ug_oscillator2::shared_pitch_table(*this, sample_rate_);
  // The cosine depends on no sample rate: size -1.
  const pd_cosine_table* cosine =
      create_shared_table<pd_cosine_table>(pd_cosine_table::kTableName, -1, [](pd_cosine_table& t) { t.build(); });
  cosine_ = cosine->set[0]->GetEntries();
  cosine_bound_ = max_increment(*cosine->set[0]);
  feed_unwired_audio_inputs();
  ug_base::open();
  increment = 0;
  build_sequence();
  dc_g_ = dc_coefficient(sample_rate_);
  set_output_state(GetClock(), get_plug(PN_AUDIO_OUT), ST_RUN);
  choose_routine();
}

// Render.
void ug_oscillator_pd::open_wave(bool resonance) {
  wave_starts_[wave_count] = point_count_;
  resonance_[wave_count] = resonance;
  ++wave_count;
}

// Render.
void ug_oscillator_pd::append_shape(int16_t shape) {
  shape_wave waves[2] = {};
  int32_t n = 1;
  bool resonance = false;
  switch (shape) {
    case WS_SAW: waves[0] = wave_of(kSaw); break;
    case WS_SQUARE: waves[0] = wave_of(kSquare); break;
    case WS_PULSE: waves[0] = wave_of(kPulse); break;
    case WS_DBL_SINE:
      waves[0] = wave_of(kDoubleSineFirst);
      waves[1] = wave_of(kDoubleSineSecond);
      n = 2;
      break;
    case WS_SAW_PULSE: waves[0] = wave_of(kSawPulse); break;
    case WS_RESO1:
      waves[0] = wave_of(kReso1);
      resonance = true;
      break;
    case WS_RESO2:
      waves[0] = wave_of(kReso2);
      resonance = true;
      break;
    case WS_RESO3:
      waves[0] = wave_of(kReso3);
      resonance = true;
      break;
    // WS_NONE ends here too: Wave2 then adds no wave and Wave1 fills each cycle.
    default: return;
  }
  for (int32_t w = 0; w < n; ++w) {
    open_wave(resonance);
    for (int32_t i = 0; i < waves[w].count; ++i)
      points_[point_count_++] = {waves[w].points[i].y, waves[w].points[i].s};
  }
}

// Render. A list value outside the shapes (from a damaged patch) plays Saw as Wave1 and nothing
// as Wave2, so that the sequence always holds a wave.
void ug_oscillator_pd::build_sequence() {
  wave_count = 0;
  point_count_ = 0;
  append_shape(wave1 >= WS_SAW && wave1 <= WS_RESO3 ? wave1 : static_cast<int16_t>(WS_SAW));
  append_shape(wave2);
  // The closing entry lets run() find the end of the last wave as it does the others', which is
  // why the array has one place more than kMaxWaves.
  wave_starts_[wave_count] = point_count_;
  // The old indices could point past a shorter sequence. The phase is left alone, so the new first
  // wave is entered mid-cycle.
  current_wave = 0;
  current_segment = 0;
}

// Render.
uint32_t ug_oscillator_pd::pitch_to_increment(float pitch) {
  const uint32_t inc = ug_oscillator2::pitch_increment(*pitch_table_, pitch, freq_scale, sample_rate_);
  const bool above = cosine_bound_ < inc;
  // Acts only on a crossing, so a streaming pitch does not choose the routine anew at each sample.
  // An increment equal to the bound still sounds.
  if (above != silent) {
    silent = above;
    choose_routine();
  }
  return inc;
}

// Render.
void ug_oscillator_pd::choose_routine() {
  if (silent) set_process_routine(&ug_oscillator_pd::process_silent);
  else if (get_plug(PN_PITCH)->state == ST_RUN) set_process_routine(&ug_oscillator_pd::process_streaming_pitch);
  else set_process_routine(&ug_oscillator_pd::process_fixed_pitch);
}

// Render.
void ug_oscillator_pd::on_plug_state_change(uint32_t time, connector* c, int32_t state) {
  const int32_t plug = c->to->GetIndex();
  if ((plug == PN_PITCH || plug == PN_FREQ_SCALE) && state < ST_RUN)
    increment = pitch_to_increment(get_plug(PN_PITCH)->GetSample());
  if (plug == PN_WAVE1 || plug == PN_WAVE2) build_sequence();
  // Needed even when the increment stays the same, because Pitch may have begun or stopped
  // streaming.
  choose_routine();
}

// Render.
template <bool PitchStreams>
void ug_oscillator_pd::run(int32_t offset, int32_t count) {
  const float g = dc_g_;
  float dc = dc_state;
  uint32_t ph = phase;
  int32_t wave = current_wave;
  int32_t j = current_segment;
  for (int32_t i = offset; i < offset + count; ++i) {
    float d = depth_[i];
    // The negated tests turn a NaN depth into 0.
    if (!(d > 0.0f)) d = 0.0f;
    else if (!(d < kMaxDepth)) d = kMaxDepth;
    // The top 23 bits fit a float exactly, so p stays below 1; converting all 32 could round up to
    // 1.
    const float p = static_cast<float>(ph >> 9) * (1.0f / 8388608.0f);
    const bool resonance = resonance_[wave];
    const float bend = resonance ? 0.0f : d;
    const int32_t first = wave_starts_[wave];
    const int32_t last = wave_starts_[wave + 1] - 1;
    const auto x = [&](int32_t k) { return points_[k].y + bend * points_[k].s; };
    // The segment is kept between samples and moved from there: forward with the phase, back when
    // a change of depth shifts a breakpoint past p. This test restarts an index that lies outside
    // the current wave.
    if (j < first || j >= last) j = first;
    while (j + 1 < last && p >= x(j + 1)) ++j;
    while (j > first && x(j) > p) --j;
    const float x0 = x(j);
    const float width = x(j + 1) - x0;
    uint32_t u;
    float window = 1.0f;
    if (resonance) {
      window = points_[j].s;
      if (width > 0.0f) window += (points_[j + 1].s - points_[j].s) / width * (p - x0);
      // The cosine runs 10 * depth + 1 times per cycle. Narrowing the 64-bit integer to 32 bits
      // drops the whole turns: at depth 0.5 and p 0.25, 6 * 0.25 = 1.5 becomes half a turn.
      u = static_cast<uint32_t>(static_cast<int64_t>(static_cast<double>((10.0f * d + 1.0f) * p) * 4294967296.0));
    } else {
      float q = points_[j].y;
      // Breakpoints that coincide give a width of 0, which must not be divided by.
      if (width > 0.0f) q += (points_[j + 1].y - points_[j].y) / width * (p - x0);
      u = static_cast<uint32_t>(static_cast<int64_t>(static_cast<double>(q) * 4294967296.0));
    }
    float v = read_wave(cosine_, u);
    // Shrinks the wave towards 0.5, the cosine's peak, not towards 0, so a window that closes at
    // the end of the cycle arrives at the value where the cosine starts.
    if (resonance) v = v * window + (0.5f - 0.5f * window);
    out_[i] = v - dc;
    dc -= g * (dc - v);
    const uint32_t step = PitchStreams ? pitch_to_increment(pitch_[i]) : increment;
    // A sum below the old phase means that the 32 bits wrapped. The remainder carries into the
    // next wave, so no fraction of a cycle is lost.
    const uint32_t before = ph;
    ph += step;
    if (ph < before) {  // a new cycle: the next wave of the sequence
      if (++wave >= wave_count) wave = 0;
      j = wave_starts_[wave];
    }
  }
  dc_state = dc;
  phase = ph;
  current_wave = wave;
  current_segment = j;
}

void ug_oscillator_pd::process_streaming_pitch(int32_t offset, int32_t count) { run<true>(offset, count); }
void ug_oscillator_pd::process_fixed_pitch(int32_t offset, int32_t count) { run<false>(offset, count); }

// Render. A streaming pitch is watched sample by sample, so that the output sounds again from the
// sample at which the pitch falls under the cosine's bound.
void ug_oscillator_pd::process_silent(int32_t offset, int32_t count) {
  // Phase, average and place in the sequence stand still during silence, and the sound goes on
  // from them.
  if (get_plug(PN_PITCH)->state != ST_RUN) {
    std::fill(out_ + offset, out_ + offset + count, 0.0f);
    return;
  }
  for (int32_t i = offset; i < offset + count; ++i) {
    increment = pitch_to_increment(pitch_[i]);
    if (!silent) {
      // run() converts sample i again and finishes the stretch, even if the pitch crosses the
      // bound once more on the way.
      run<true>(i, offset + count - i);
      return;
    }
    out_[i] = 0.0f;
  }
}
