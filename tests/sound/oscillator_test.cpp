/*
 * Checks ug_oscillator2 against waves computed in the tests from its wavetables, and against
 * second renderings that must match it exactly. A test sets or streams plug values on an
 * OscillatorRig, renders, and reads the table, increment and wavetable sets back to build what it
 * expects. The first render opens the rig: values set before it are opening values, later ones are
 * changes at the current sample. Phases are 32-bit, with 2^32 to a cycle, and wrap by overflow.
 * Noise comes from a generator shared between oscillators, so its tests use a fresh process or
 * check how values follow one another.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/sample_lanes.h"
#include "modules/sound/oscillator.h"
#include "tests/sound/oscillator_rig.h"
#include "tests/support/plug_rows.h"

namespace oscillator_test {

namespace {

using O = ug_oscillator2;

constexpr uint32_t kInc440 = 42852285;  // 3520 Hz of the pitch table at 44.1 kHz, shifted right 3
// An oscillator opens on its set's richest table, and the first change of Waveform at open starts
// from it again: the table that suits the pitch has faded in after two crossfades.
constexpr size_t kSettled = 2 * ug_oscillator2::kTableFadeLength;

// The limit is 0.99 for this class. A width of 1.0 is held there and gives an offset of 0.01 x
// 2^31 = 21474836, half a percent of a cycle, so the two saw reads never coincide and the pulse
// does not vanish.
uint32_t pulse_offset_for(double width) { return pulse_offset_within(width, 0.99); }

TEST(Oscillator, ListsItsPlugsInOrder) {
  // Every input is a polyphony input.
  const std::vector<expected_plug_row> expected = {
      {"Pitch", DR_IN, DT_FSAMPLE, "5", "100, 0, 10, 0", IO_POLYPHONIC_INPUT},
      {"Pulse Width", DR_IN, DT_FSAMPLE, "5", "", IO_POLYPHONIC_INPUT},
      {"Waveform", DR_IN, DT_ENUM, "1", "Sine, Saw, Ramp, Triangle, Pulse,White Noise,Pink Noise",
       IO_POLYPHONIC_INPUT},
      {"Audio Out", DR_OUT, DT_FSAMPLE, "0", "", 0},
      {"Sync", DR_IN, DT_FSAMPLE, "0", "100, 0, 5, -5", IO_POLYPHONIC_INPUT},
      {"Phase Mod", DR_IN, DT_FSAMPLE, "0", "100, 0, 10, 0", IO_POLYPHONIC_INPUT},
      {"Freq Scale", DR_PARAMETER, DT_ENUM, "0", "1 Volt/Octave, 1 Volt/kHz ", 0},
      {"PM Depth", DR_IN, DT_FSAMPLE, "5", "100, 0, 20, 0", IO_POLYPHONIC_INPUT},
      {"Smooth Peaks (Gibbs Effect)", DR_PARAMETER, DT_BOOL, "1", "", 0},
  };
  ug_oscillator2 osc;
  expect_plug_rows(osc, expected);
}

struct pitch_case {
  int16_t freq_scale;
  float pitch;
  uint32_t increment;
};

class PitchToIncrement : public ::testing::TestWithParam<pitch_case> {};

TEST_P(PitchToIncrement, FollowsTheOctaveTableOrTheKilohertzScale) {
  OscillatorRig rig;
  rig.set(O::PN_FREQ_SCALE, GetParam().freq_scale);
  // Opens the rig, so that Freq Scale has reached the oscillator and the pitch table exists before
  // the conversion is called directly.
  rig.render(1);
  EXPECT_EQ(rig.osc().pitch_to_increment(GetParam().pitch), GetParam().increment);
}

// The octave cases shift entry 0 of the table, 342818280 at pitch 0.8, by the whole octaves
// between. Pitch 0.5 is three octaves lower and gives 42852285. Pitch 1.2 is four higher, and
// 342818280 x 16 = 5485092480 no longer fits in 32 bits, so the largest value stands in for it.
INSTANTIATE_TEST_SUITE_P(Cases, PitchToIncrement,
                         ::testing::Values(pitch_case{0, 0.5f, kInc440},            // 5 V: 3520 Hz >> 3
                                           pitch_case{0, 0.9f, 342818280u << 1},    // 9 V shifts left
                                           pitch_case{0, -1.5f, 342818280u >> 23},  // -15 V
                                           pitch_case{0, 1.2f, 0xFFFFFFFFu},        // the shift overflows
                                           pitch_case{0, 1.7f, 0xFFFFFFFFu},        // 17 V and above
                                           pitch_case{0, -2.31f, 0},                // a right shift of 32 or more
                                           pitch_case{0, std::numeric_limits<float>::quiet_NaN(), 0},
                                           pitch_case{1, 0.1f, 97391549},       // 1 V = 1000 Hz
                                           pitch_case{1, -0.1f, 0},             // no negative frequency
                                           pitch_case{1, 3.0f, 0x80000000u}));  // held at half the rate

TEST(Oscillator, PitchTableIsKeptPerSampleRate) {
  OscillatorRig first;
  first.render(1);
  const ULookup_Integer* at_44100 = first.osc().pitch_table();
  EXPECT_EQ(at_44100->GetValue(0), 342818280);
  EXPECT_EQ(at_44100->GetSize(), 514);
  EXPECT_EQ(held_table<ULookup_Integer>(first.master.tables, O::kPitchTableName, table_size_for_rate(44100.0f)),
            at_44100);
  // An engine at another rate has a table of its own and leaves the first one alone.
  OscillatorRig other(48000.0f);
  other.render(1);
  // Making the second rig changed the sample rate for the whole engine. The first rig's table has
  // to survive that, so the pointer taken earlier is read again below.
  const ULookup_Integer* at_48000 = other.osc().pitch_table();
  EXPECT_NE(at_48000, at_44100);
  EXPECT_NEAR(at_48000->GetValue(0), 342818280.0 * 44100 / 48000, 1.0);
  EXPECT_EQ(at_44100->GetValue(0), 342818280);
  EXPECT_NEAR(at_44100->GetValue(512), 2.0 * 342818280, 100.0);  // one octave up
}

// Magnitude of a Blackman-Harris windowed signal at a frequency (in cycles per sample).
double magnitude_at(const std::vector<float>& x, double frequency) {
  const size_t n = x.size();
  std::complex<double> sum = 0, rotor = 1;
  // The rotor advances by one complex multiplication a sample, which saves a sine and cosine for
  // each; dividing by its magnitude every 256 samples stops rounding errors from making it grow or
  // shrink.
  const std::complex<double> step = std::polar(1.0, -2 * M_PI * frequency);
  double window_sum = 0;
  for (size_t i = 0; i < n; ++i) {
    const double a = 2 * M_PI * i / (n - 1);
    // This window's side lobes lie some 92 dB down, well under the 1e-4 (80 dB) that the saw test
    // allows above the top harmonic. A plain cut of the signal would leak more than that from the
    // fundamental.
    const double w = 0.35875 - 0.48829 * std::cos(a) + 0.14128 * std::cos(2 * a) - 0.01168 * std::cos(3 * a);
    sum += x[i] * w * rotor;
    window_sum += w;
    rotor *= step;
    if (i % 256 == 0) rotor /= std::abs(rotor);
  }
  // Dividing by the window's sum undoes its gain. A real sine splits its amplitude evenly between
  // the positive and the negative frequency, so the factor 2 restores the full amplitude.
  return std::abs(sum) / window_sum * 2;
}

TEST(Oscillator, DefaultSawPlays440HzWithNoHarmonicAbove36) {
  OscillatorRig rig;
  std::vector<float> out = rig.render(kEngineBlockSize + 8192);
  out.erase(out.begin(), out.begin() + kEngineBlockSize);  // past the fade from the richest table
  EXPECT_EQ(rig.osc().current_table(), table_with_top(rig.osc().wavetables().saw_smooth, 36));

  const double f0 = kInc440 / 4294967296.0;
  EXPECT_NEAR(f0 * 44100, 440.0, 0.01);
  const double fundamental = magnitude_at(out, f0);
  // A saw between -0.5 and 0.5 has a fundamental of 1 / pi, about 0.318.
  EXPECT_NEAR(fundamental, 0.32, 0.01);
  for (int h = 2; h <= 36; ++h) EXPECT_GT(magnitude_at(out, h * f0), fundamental * 1e-3) << h;
  // Nothing from half a harmonic above the 36th up to half the sample rate.
  double loudest = 0;
  // The scan moves by one bin of the 8192 samples analysed, so a stray partial cannot fall
  // unnoticed between two steps. Harmonic 36 is at 15840 Hz, and a 37th would show up at 16280 Hz.
  for (double f = 36.5 * f0; f < 0.5; f += 1.0 / 8192) loudest = std::max(loudest, magnitude_at(out, f));
  EXPECT_LT(loudest, fundamental * 1e-4);
}

struct sine_case {
  int16_t freq_scale;
  float pitch;
  double hz;
};

class SineWave : public ::testing::TestWithParam<sine_case> {};

TEST_P(SineWave, MatchesHalfASine) {
  OscillatorRig rig;
  rig.set(O::PN_WAVEFORM, O::WF_SINE);
  rig.set(O::PN_FREQ_SCALE, GetParam().freq_scale);
  rig.set(O::PN_PITCH, GetParam().pitch);
  const std::vector<float> out = rig.render(2000);
  const uint32_t inc = rig.osc().increment;
  EXPECT_NEAR(inc * 44100.0 / 4294967296.0, GetParam().hz, 0.01);
  for (size_t i = 0; i < out.size(); ++i) {
    const uint32_t phase = static_cast<uint32_t>(i) * inc;
    ASSERT_NEAR(out[i], 0.5 * std::sin(2 * M_PI * phase / 4294967296.0), 1e-5) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Scales, SineWave,
                         ::testing::Values(sine_case{0, 0.5f, 440.0}, sine_case{1, 0.1f, 1000.0}));

TEST(Oscillator, RampIsTheNegatedSawAndTriangleFollowsItsShape) {
  OscillatorRig saw, ramp, triangle;
  ramp.set(O::PN_WAVEFORM, O::WF_RAMP);
  triangle.set(O::PN_WAVEFORM, O::WF_TRIANGLE);
  for (OscillatorRig* r : {&saw, &ramp, &triangle}) r->set(O::PN_PITCH, 0.2f);  // 55 Hz
  const std::vector<float> s = saw.render(1000), r = ramp.render(1000), t = triangle.render(1000);
  // The negation must be exact from the first sample, opening fades included, since both rigs run
  // the same phase and pitch.
  for (size_t i = 0; i < s.size(); ++i) ASSERT_EQ(r[i], -s[i]) << i;
  // +0.5 at phase 0, -0.5 at half a cycle, through zero rising at three quarters.
  const uint32_t inc = triangle.osc().increment;
  for (size_t i = 0; i < t.size(); ++i) {
    const double cycle = static_cast<uint32_t>(i * inc) / 4294967296.0;
    // Two straight lines: a quarter of the way through, 0.5 - 2 x 0.25 = 0, and at three quarters
    // 2 x 0.75 - 1.5 = 0 on the way up.
    const double ideal = cycle < 0.5 ? 0.5 - 2 * cycle : 2 * cycle - 1.5;
    ASSERT_NEAR(t[i], ideal, 2e-3) << i;
  }
}

class PulseWidth : public ::testing::TestWithParam<float> {};

TEST_P(PulseWidth, IsTheDifferenceOfTwoSawReadsWithTheWidthKeptOffBothEnds) {
  OscillatorRig rig;
  rig.set(O::PN_WAVEFORM, O::WF_PULSE);
  rig.set(O::PN_PULSE_WIDTH, GetParam());
  const std::vector<float> out = rig.render(10000);  // enough cycles for the mean
  const Uwavetable& t = *rig.osc().current_table();
  const uint32_t offset = pulse_offset_for(GetParam());
  // Two reads of one table at a fixed distance have the same mean over whole cycles, so their
  // difference should average out. The 10000 samples hold nearly 100 cycles, which keeps the
  // unfinished last one from mattering.
  double sum = 0;
  for (size_t i = kSettled; i < out.size(); ++i) {
    const uint32_t phase = static_cast<uint32_t>(i) * kInc440;
    ASSERT_NEAR(out[i], wave_value(O::WF_PULSE, t, phase, offset), 1e-4) << i;
    sum += out[i];
  }
  // No DC, and the pulse is still there even at the ends of the range.
  EXPECT_NEAR(sum / (out.size() - kSettled), 0.0, 0.01);
  const auto [low, high] = std::minmax_element(out.begin() + kSettled, out.end());
  EXPECT_GT(*high - *low, 0.1f);
}

// -10 V and +10 V are held at 99%; 0 V is a square.
INSTANTIATE_TEST_SUITE_P(Widths, PulseWidth, ::testing::Values(-1.0f, -0.5f, 0.0f, 0.5f, 1.0f));

struct routine_case {
  int16_t waveform;
  bool pitch_streams, width_streams, pm_streams;
};

class RoutineVariants : public ::testing::TestWithParam<routine_case> {};

// Streaming a constant value makes an input count as running without changing what should be
// heard. The two outputs must therefore be equal and not just close, which ties the streaming and
// static ways of rendering together.
TEST_P(RoutineVariants, StreamingInputsHoldingStillPlayLikeStaticOnes) {
  const routine_case& c = GetParam();
  OscillatorRig still, streaming;
  for (OscillatorRig* r : {&still, &streaming}) {
    r->set(O::PN_WAVEFORM, c.waveform);
    r->set(O::PN_PULSE_WIDTH, 0.3f);
    r->set(O::PN_PHASE_MOD, 0.2f);
  }
  if (c.pitch_streams) streaming.stream(O::PN_PITCH, [](uint32_t) { return 0.5f; });
  if (c.width_streams) streaming.stream(O::PN_PULSE_WIDTH, [](uint32_t) { return 0.3f; });
  if (c.pm_streams) streaming.stream(O::PN_PHASE_MOD, [](uint32_t) { return 0.2f; });
  const std::vector<float> a = still.render(500), b = streaming.render(500);
  for (size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << i;
}

std::vector<routine_case> all_routines() {
  std::vector<routine_case> cases;
  // Bit 1 streams the pitch, bit 2 the pulse width and bit 4 Phase Mod. Width matters to the pulse
  // alone, so the other four waves skip the combinations with bit 2: 4 x 4 + 8 = 24 cases.
  for (int16_t w : {O::WF_SINE, O::WF_SAW, O::WF_RAMP, O::WF_TRIANGLE, O::WF_PULSE})
    for (int bits = 0; bits < 8; ++bits)
      if (w == O::WF_PULSE || !(bits & 2)) cases.push_back({w, (bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(All, RoutineVariants, ::testing::ValuesIn(all_routines()));

TEST(Oscillator, PhaseModulationMovesThePhaseByItsChangeTimesTheDepth) {
  OscillatorRig plain, modulated, held;
  for (OscillatorRig* r : {&plain, &modulated, &held}) {
    r->set(O::PN_WAVEFORM, O::WF_SINE);
    r->set(O::PN_PM_DEPTH, 2.0f);  // 20 V
  }
  // 5 V at 20 V of depth: half a cycle, from the sample after the step on.
  modulated.stream(O::PN_PHASE_MOD, [](uint32_t t) { return t < 200 ? 0.0f : 0.5f; });
  held.set(O::PN_PHASE_MOD, 0.7f);  // static: no effect however large
  const std::vector<float> p = plain.render(400), m = modulated.render(400), h = held.render(400);
  for (size_t i = 0; i < p.size(); ++i) {
    ASSERT_EQ(h[i], p[i]) << i;
    // The step at sample 200 is first heard at 201. From there the modulated sine runs half a
    // cycle apart from the plain one, which simply negates it.
    if (i <= 200) ASSERT_EQ(m[i], p[i]) << i;
    else ASSERT_NEAR(m[i], -p[i], 1e-6) << i;
  }
}

struct sync_case {
  int16_t waveform;
  uint32_t reset_phase;
};

class HardSync : public ::testing::TestWithParam<sync_case> {};

TEST_P(HardSync, RisingEdgesResetThePhaseWithAFourSampleCrossfade) {
  const sync_case& c = GetParam();
  OscillatorRig free_running, synced, always_high;
  for (OscillatorRig* r : {&free_running, &synced, &always_high}) r->set(O::PN_WAVEFORM, c.waveform);
  // Rising at 150 and 400; the falling edge at 300 does nothing.
  synced.stream(O::PN_SYNC, [](uint32_t t) { return (t >= 150 && t < 300) || t >= 400 ? 0.1f : -0.1f; });
  // An input that is already high when rendering starts has no rising edge, so this rig must match
  // the free-running one throughout.
  always_high.stream(O::PN_SYNC, [](uint32_t) { return 0.5f; });
  const std::vector<float> ref = free_running.render(600), out = synced.render(600),
                           high = always_high.render(600);

  const Uwavetable& t = *synced.osc().current_table();
  const uint32_t offset = pulse_offset_for(0.5);
  const uint32_t inc = synced.osc().increment;
  auto value = [&](uint32_t phase) { return wave_value(c.waveform, t, phase, offset); };
  auto phase_of = [&](int32_t since_reset) { return c.reset_phase + static_cast<uint32_t>(since_reset) * inc; };
  for (int32_t i = 0; i < 600; ++i) {
    ASSERT_EQ(high[i], ref[i]) << i;
    double expected;
    if (i < 150) {
      expected = ref[i];
    } else if (i < 400) {
      expected = value(phase_of(i - 150));
      // The reset wave weighs 0.2, 0.4, 0.6 and 0.8 at samples 150 to 153 and plays alone from
      // 154; the free-running rig supplies the wave that fades out.
      if (i < 154) expected = (1 - 0.8 + 0.2 * (i - 150)) * expected + (0.8 - 0.2 * (i - 150)) * ref[i];
    } else {
      expected = value(phase_of(i - 400));
      // At the second edge the wave fading out is no longer the free-running one but the wave
      // reset at 150, carried on past 400.
      const double unsynced = value(phase_of(i - 150));
      if (i < 404) expected = (1 - 0.8 + 0.2 * (i - 400)) * expected + (0.8 - 0.2 * (i - 400)) * unsynced;
    }
    ASSERT_NEAR(out[i], expected, 1e-5) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Waves, HardSync,
                         ::testing::Values(sync_case{O::WF_SINE, 0}, sync_case{O::WF_SAW, 0x7FFFFFFF},
                                           sync_case{O::WF_RAMP, 0x7FFFFFFF},
                                           sync_case{O::WF_TRIANGLE, 0xC0000001},
                                           sync_case{O::WF_PULSE, 0x7FFFFFFF}));

TEST(Oscillator, TableChoiceHasOneSemitoneOfHysteresisGoingDown) {
  // A gliding pitch chooses at each sample: the increment at pitch v is kInc440 x 2^(10 (v - 0.5)).
  float pitch = 0.5f;
  auto pitch_for = [](double increment) { return static_cast<float>(0.5 + std::log2(increment / kInc440) / 10); };
  OscillatorRig rig;
  // The lambda holds pitch by reference, so assigning to the variable between two renders moves
  // the streamed input without another call to stream.
  rig.stream(O::PN_PITCH, [&pitch](uint32_t) { return pitch; });
  rig.open();
  // The set is read before the first render, which is why the rig was opened by hand above.
  const wavetable_set& saws = rig.osc().wavetables().saw_smooth;
  auto playing = [&] {
    // Long enough for the new pitch to be picked up and a table change to settle. The phase and
    // the current table carry over from one call to the next, and the hysteresis checks depend on
    // that history.
    rig.render(200);
    return rig.osc().current_table();
  };
  EXPECT_EQ(playing(), table_with_top(saws, 36));
  pitch = pitch_for(bound(36) * std::exp2(0.3 / 12));  // just above the table's bound: simpler at once
  EXPECT_EQ(playing(), table_with_top(saws, 25));
  pitch = pitch_for(bound(36) * std::exp2(-0.5 / 12));  // back under it, within a semitone: kept
  EXPECT_EQ(playing(), table_with_top(saws, 25));
  pitch = pitch_for(bound(36) * std::exp2(-1.5 / 12));  // more than a semitone under: richer
  EXPECT_EQ(playing(), table_with_top(saws, 36));
}

struct split_case {
  const char* name;
  std::function<void(OscillatorRig&)> setup;
};

// Found by GoogleTest when it prints a parameter. Without it a failure message would show the raw
// bytes of the struct, std::function included.
void PrintTo(const split_case& c, std::ostream* os) { *os << c.name; }

class HostSplit : public ::testing::TestWithParam<split_case> {};

// Table and sync crossfades cut by the host's buffers, and a table change due inside a buffer.
TEST_P(HostSplit, OutputIsBitIdenticalWhereverTheHostCutsItsBuffers) {
  constexpr int32_t kLength = 700;
  OscillatorRig whole;
  GetParam().setup(whole);
  const std::vector<float> ref = whole.render(kLength);
  // 7 and 50 do not divide the 96 samples of an engine block, so the cuts fall at shifting places
  // inside the blocks and inside the fades. A new rig is built for each step because phase and
  // fades carry over from render to render.
  for (int32_t step : {1, 7, 50}) {
    OscillatorRig split;
    GetParam().setup(split);
    std::vector<float> out;
    for (int32_t done = 0; done < kLength; done += step) {
      const std::vector<float> part = split.render(std::min(step, kLength - done));
      out.insert(out.end(), part.begin(), part.end());
    }
    // Comparing bit patterns also tells 0 from -0, which an ordinary float comparison would let
    // pass.
    for (int32_t i = 0; i < kLength; ++i)
      ASSERT_EQ(std::bit_cast<uint32_t>(out[i]), std::bit_cast<uint32_t>(ref[i]))
          << "buffers of " << step << ", sample " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, HostSplit,
                         ::testing::Values(split_case{"FadeAtOpen", [](OscillatorRig&) {}},
                                           split_case{"GlidingPitch",
                                                      [](OscillatorRig& r) {
                                                        // Climbs from 0.3 to 0.999 in 700 samples, almost
                                                        // seven octaves, so the table has to change again
                                                        // and again at points unrelated to the buffer edges.
                                                        r.stream(O::PN_PITCH, [](uint32_t sample) {
                                                          return 0.3f + 0.001f * static_cast<float>(sample);
                                                        });
                                                      }},
                                           split_case{"HardSync",
                                                      [](OscillatorRig& r) {
                                                        r.set(O::PN_WAVEFORM, O::WF_SINE);
                                                        r.stream(O::PN_SYNC, [](uint32_t sample) {
                                                          // Goes high every 37 samples, so the four-sample
                                                          // crossfades start at positions that wander through
                                                          // the blocks and the host's buffers.
                                                          return sample % 37 < 18 ? 0.1f : -0.1f;
                                                        });
                                                      }}),
                         [](const ::testing::TestParamInfo<split_case>& param_info) {
                           return std::string(param_info.param.name);
                         });

struct range_case {
  const char* name;
  int16_t freq_scale;
  float pitch;
  bool silent;
};

class PitchRange : public ::testing::TestWithParam<range_case> {};

TEST_P(PitchRange, AboveTheSimplestTableTheWaveFallsSilent) {
  const range_case& c = GetParam();
  OscillatorRig rig;
  rig.set(O::PN_FREQ_SCALE, c.freq_scale);
  rig.set(O::PN_PITCH, c.pitch);
  const std::vector<float> out = rig.render(300);
  const oscillator_wavetables& sets = rig.osc().wavetables();
  if (c.silent) {
    EXPECT_EQ(rig.osc().current_table(), &sets.silent);
    for (size_t i = kSettled; i < out.size(); ++i) ASSERT_EQ(out[i], 0.0f) << i;
  } else {
    EXPECT_EQ(rig.osc().current_table(), sets.saw_smooth.back().get());
    EXPECT_GT(*std::max_element(out.begin() + kSettled, out.end()), 0.1f);
  }
}

// On the kilohertz scale 1.0 stands for 10000 Hz, so 0.44 x 44100 / 10000 asks for 0.44 of the
// sample rate. The bound of a table with one harmonic is 0.5 x 2^(-1/6), about 0.445 of the rate,
// which lies between the second and third cases.
INSTANTIATE_TEST_SUITE_P(Cases, PitchRange,
                         ::testing::Values(range_case{"octave_17V", 0, 1.7f, true},
                                           range_case{"kHz_0_44_of_the_rate", 1, 0.44f * 44100 / 10000, false},
                                           range_case{"kHz_0_45_of_the_rate", 1, 0.45f * 44100 / 10000, true},
                                           range_case{"kHz_above_half_the_rate", 1, 3.0f, true}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(Oscillator, PitchFarBelowTheRangeStandsStill) {
  OscillatorRig rig;
  rig.set(O::PN_PITCH, -2.5f);
  const std::vector<float> out = rig.render(300);
  // Pitch -2.5 is 33 octaves under the table's first entry, so no phase step is left. The phase
  // then stays where it is, and once the fades are over the output repeats one value.
  EXPECT_EQ(rig.osc().increment, 0u);
  for (size_t i = kSettled; i < out.size(); ++i) ASSERT_EQ(out[i], out[kSettled]) << i;
}

struct change_case {
  const char* name;
  int16_t first_waveform;
  int32_t plug;
  float value;
  bool smooth_after;
};

class WaveChange : public ::testing::TestWithParam<change_case> {};

TEST_P(WaveChange, CrossfadesFromTheNewSetsRichestTableKeepingThePhase) {
  const change_case& c = GetParam();
  OscillatorRig rig;
  rig.set(O::PN_WAVEFORM, c.first_waveform);
  rig.render(300);
  // After open, set acts as a change at the current sample, so out[0] is sample 300 and already
  // belongs to the crossfade.
  rig.set(c.plug, c.value);
  const std::vector<float> out = rig.render(100);

  const oscillator_wavetables& sets = rig.osc().wavetables();
  const wavetable_set& saws = c.smooth_after ? sets.saw_smooth : sets.saw;
  const Uwavetable* chosen = table_with_top(saws, 36);
  ASSERT_EQ(rig.osc().current_table(), chosen);
  for (int32_t k = 0; k < 100; ++k) {
    // The phase counts on from sample 300; a change of wave or of Smooth Peaks does not restart
    // the cycle.
    const uint32_t phase = static_cast<uint32_t>(300 + k) * kInc440;
    double expected = table_read(*chosen, phase);
    if (k < O::kTableFadeLength) {
      const double old_weight = (O::kTableFadeLength - k) / 21.0;
      // The outgoing side is the richest table of the new set, not what was playing before: in the
      // sine_to_saw case no sine is left in the mix from the very first sample.
      expected = (1 - old_weight) * expected + old_weight * table_read(*saws.front(), phase);
    }
    ASSERT_NEAR(out[k], expected, 1e-5) << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, WaveChange,
                         ::testing::Values(change_case{"sine_to_saw", O::WF_SINE, O::PN_WAVEFORM, O::WF_SAW, true},
                                           change_case{"smooth_peaks_off", O::WF_SAW, O::PN_SMOOTH_PEAKS, 0,
                                                       false}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// The low 23 bits of the generator, which make a white noise value, follow from the previous
// ones alone.
float next_noise(float previous) {
  // A noise value is a float in [1, 2) minus 1.5, and both the subtraction and this addition are
  // exact, so the 23 mantissa bits come back unharmed. In a product and sum the low 23 bits depend
  // on the low 23 bits of the input alone, so the generator's unseen upper bits are not needed.
  const uint32_t bits = std::bit_cast<uint32_t>(previous + 1.5f) & 0x7FFFFF;
  // 0x3F800000 is the bit pattern of 1.0f. Putting 23 random bits under it gives a number in [1,
  // 2), and taking 1.5 away centres it on zero.
  return std::bit_cast<float>(0x3F800000u | ((bits * 1664525u + 1013904223u) & 0x7FFFFF)) - 1.5f;
}

// Exits with 0 when the first white noise values of the process are the generator's first.
void play_first_white_noise() {
  OscillatorRig rig;
  rig.set(O::PN_WAVEFORM, O::WF_WHITE_NOISE);
  const std::vector<float> out = rig.render(6);
  const std::vector<float> first = {0.36680210f, 0.12625718f, 0.10128510f, 0.44785166f, 0.14761388f, -0.13456655f};
  // The exit code carries the result, because an assertion that failed in the child process would
  // not be counted by the parent.
  std::exit(out == first ? 0 : 1);
}

TEST(OscillatorNoise, WhiteNoiseStartsTheProcessWithTheGeneratorsFirstValues) {
  // In a fresh process, where no oscillator has drawn from the shared generator yet.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(play_first_white_noise(), ::testing::ExitedWithCode(0), "");
}

TEST(OscillatorNoise, WhiteNoiseIgnoresPitchSyncAndPhaseModAndTwoOscillatorsShareOneSequence) {
  OscillatorRig rig;
  rig.set(O::PN_WAVEFORM, O::WF_WHITE_NOISE);
  rig.stream(O::PN_PITCH, [](uint32_t t) { return 0.001f * static_cast<float>(t % 100); });
  rig.stream(O::PN_SYNC, [](uint32_t t) { return t % 7 < 3 ? -0.5f : 0.5f; });
  rig.stream(O::PN_PHASE_MOD, [](uint32_t t) { return 0.01f * static_cast<float>(t % 13); });
  ug_oscillator2* later = rig.add_companion(O::WF_WHITE_NOISE, 5);  // renders after the rig's own

  // Each block: the rig's oscillator draws 96 values, then the companion the next 96.
  std::vector<float> sequence;
  for (int block = 0; block < 4; ++block) {
    // Rendering whole blocks keeps the two oscillators in step, and the companion's block must be
    // copied before the next render overwrites it.
    const std::vector<float> first = rig.render(kEngineBlockSize);
    const float* second = later->get_output_block(0)->GetBlock();
    sequence.insert(sequence.end(), first.begin(), first.end());
    sequence.insert(sequence.end(), second, second + kEngineBlockSize);
  }
  for (size_t i = 0; i < sequence.size(); ++i) {
    ASSERT_GE(sequence[i], -0.5f);
    ASSERT_LT(sequence[i], 0.5f);
    if (i > 0) {
      // The chain has to hold across the joins as well, from the rig's last value to the
      // companion's first and back, which it could not if either had a generator of its own. It
      // starts from whatever value came first, so earlier tests in the process do no harm.
      ASSERT_EQ(sequence[i], next_noise(sequence[i - 1])) << i;
    }
  }
}

TEST(OscillatorNoise, PinkNoiseIsWhiteNoiseThroughSixOnePoleFilters) {
  OscillatorRig rig;
  rig.set(O::PN_WAVEFORM, O::WF_PINK_NOISE);
  ug_oscillator2* white = rig.add_companion(O::WF_WHITE_NOISE, 20);  // renders first
  const float poles[6] = {0.997f, 0.985f, 0.95f, 0.85f, 0.62f, 0.25f};
  const float factors[6] = {0.029591f, 0.032534f, 0.048056f, 0.090579f, 0.10899f, 0.255784f};
  // Filter states start at zero and are kept across the blocks, as the oscillator's must be;
  // clearing them per block would break the comparison from the second block on.
  float b[6] = {};
  for (int block = 0; block < 8; ++block) {
    const std::vector<float> pink = rig.render(kEngineBlockSize);
    // The companion's last value is the one drawn just before the pink oscillator's first, so
    // stepping on from it reproduces the 96 values that went into this block.
    float w = white->get_output_block(0)->GetBlock()[kEngineBlockSize - 1];
    for (int32_t i = 0; i < kEngineBlockSize; ++i) {
      w = next_noise(w);
      float sum = 0;
      for (int k = 0; k < 6; ++k) {
        b[k] = poles[k] * b[k] + factors[k] * w;
        sum += b[k];
      }
      ASSERT_NEAR(pink[i], sum, 1e-6) << block << " " << i;
    }
  }
}

// Where the processor runs eight lanes, the table routines take them; they must give the bits of
// the four-lane and one-sample code.
struct lanes_case {
  const char* name;
  int16_t waveform;
  // The peak of a streaming Pulse Width's sine, 0 for a fixed width; past 1 it also gives a NaN
  // now and then, so that the held limits and the NaN's are read as well.
  float width_swing;
  float pitch;
};

void PrintTo(const lanes_case& c, std::ostream* os) { *os << c.name; }

class EightLanes : public ::testing::TestWithParam<lanes_case> {};

TEST_P(EightLanes, GiveTheSameBitsAsFour) {
  if (!wide_lanes_supported()) GTEST_SKIP() << "this processor runs four lanes only";
  const lanes_case& c = GetParam();
  auto play = [&](bool wide) {
    // The switch is set before the rig exists, so the whole rendering, opening fades included,
    // uses one lane width.
    set_wide_lanes(wide);
    OscillatorRig rig;
    rig.set(O::PN_WAVEFORM, c.waveform);
    rig.set(O::PN_PITCH, c.pitch);
    if (c.width_swing > 0.0f) {
      rig.stream(O::PN_PULSE_WIDTH, [&c](uint32_t t) {
        return c.width_swing > 1.0f && t % 61 == 0 ? std::numeric_limits<float>::quiet_NaN()
                                                   : c.width_swing * std::sin(t * 0.01f);
      });
    } else {
      rig.set(O::PN_PULSE_WIDTH, 0.3f);
    }
    std::vector<float> out;
    // The lengths run from 1001 to 1009, 4 to 12, 14 to 22 and 2 to 10. Nine lengths in a row
    // cover all eight remainders, and their uneven sum keeps moving the start of the next piece
    // too.
    for (int32_t n : {1000, 3, 13, 1})  // pieces of every length modulo eight
      for (int32_t piece = 1; piece <= 9; ++piece) {
        const std::vector<float> part = rig.render(n + piece);
        out.insert(out.end(), part.begin(), part.end());
      }
    return out;
  };
  const std::vector<float> four = play(false), eight = play(true);
  // Switches wide lanes on for the tests that follow. It stands before the assertions because a
  // failed ASSERT leaves the function at once.
  set_wide_lanes(true);
  ASSERT_EQ(four.size(), eight.size());
  for (size_t i = 0; i < four.size(); ++i)
    ASSERT_EQ(std::bit_cast<uint32_t>(eight[i]), std::bit_cast<uint32_t>(four[i])) << "sample " << i;
}

// A swing of 0.9 stays inside the 0.99 limits, while 1.5 goes past them on both sides and brings
// in the NaN values. The pitches differ between most waves, so more than one table size of
// harmonics is read.
INSTANTIATE_TEST_SUITE_P(Waves, EightLanes,
                         ::testing::Values(lanes_case{"Sine", O::WF_SINE, 0.0f, 0.5f},
                                           lanes_case{"Saw", O::WF_SAW, 0.0f, 0.23f},
                                           lanes_case{"Ramp", O::WF_RAMP, 0.0f, 0.61f},
                                           lanes_case{"Triangle", O::WF_TRIANGLE, 0.0f, 0.05f},
                                           lanes_case{"FixedPulse", O::WF_PULSE, 0.0f, 0.37f},
                                           lanes_case{"MovingPulse", O::WF_PULSE, 0.9f, 0.37f},
                                           lanes_case{"LowPulsePastItsLimits", O::WF_PULSE, 1.5f, 0.2f}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace

}  // namespace oscillator_test
