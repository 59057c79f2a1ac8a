/*
 * Checks ug_oscillator sample by sample against waves that the tests compute from its own
 * wavetables, increment and pitch table. A test sets or streams plug values through OlderRig,
 * renders, and then reads the increment and the current table back to build the expected output.
 * The rig opens on its first render, so nothing can be read back before that. Phases are 32-bit,
 * with 2^32 to a cycle, and wrap by overflow. Comparisons with table waves begin after kSettled,
 * when the opening fades are over, and the noise test needs a child process because it depends on
 * a generator nobody has drawn from.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "modules/sound/oscillator_older.h"
#include "tests/sound/oscillator_rig.h"
#include "tests/support/plug_rows.h"

namespace oscillator_older_test {

namespace {

using O = ug_oscillator2;
using OlderRig = basic_oscillator_rig<ug_oscillator>;

// The fade at open from the richest table, restarted by the first change of Waveform.
constexpr size_t kSettled = 20;

TEST(OlderOscillator, ListsTheOscillatorsPlugsWithItsOwnPulseWidthComment) {
  // A row's position is its plug number, which the rig's set and stream index by, so a row added
  // in the middle would shift the plugs after it.
  const std::vector<expected_plug_row> expected = {
      {"Pitch", DR_IN, DT_FSAMPLE, "5", "100, 0, 10, 0", IO_POLYPHONIC_INPUT},
      {"Pulse Width", DR_IN, DT_FSAMPLE, "5", "", IO_POLYPHONIC_INPUT,
       "Width of rectangular pulse. 0 to 10 Volts = 0 to 100%"},
      {"Waveform", DR_IN, DT_ENUM, "1", "Sine, Saw, Ramp, Triangle, Pulse,White Noise,Pink Noise",
       IO_POLYPHONIC_INPUT},
      {"Audio Out", DR_OUT, DT_FSAMPLE, "0", "", 0},
      {"Sync", DR_IN, DT_FSAMPLE, "0", "100, 0, 5, -5", IO_POLYPHONIC_INPUT},
      {"Phase Mod", DR_IN, DT_FSAMPLE, "0", "100, 0, 10, 0", IO_POLYPHONIC_INPUT},
      {"Freq Scale", DR_PARAMETER, DT_ENUM, "0", "1 Volt/Octave, 1 Volt/kHz ", 0},
      {"PM Depth", DR_IN, DT_FSAMPLE, "5", "100, 0, 20, 0", IO_POLYPHONIC_INPUT},
      {"Smooth Peaks (Gibbs Effect)", DR_PARAMETER, DT_BOOL, "1", "", 0},
  };
  ug_oscillator osc;
  expect_plug_rows(osc, expected);
}

// Entry i of its own pitch table: the pitch 0.8 + i/5120 is rounded to single precision first.
int32_t older_pitch_entry(int32_t i, double rate) {
  const float pitch = static_cast<float>(i) * 0.0001953125f + 0.8f;
  // A pitch of 0.5 is 440 Hz and 0.1 more is an octave. Entry 0 has pitch 0.8, so 2^3 x 440 = 3520
  // Hz, which at 44100 Hz makes an increment of 342818280. Entry 512 is one octave higher. Adding
  // 0.5 rounds to nearest, since the cast cuts off the fraction.
  return static_cast<int32_t>(std::exp2(pitch * 10.0 - 5.0) * 440.0 * 4294967296.0 / rate + 0.5);
}

TEST(OlderOscillator, HasAPitchTableOfItsOwnWithTheSumInSinglePrecision) {
  OlderRig rig;
  rig.render(1);
  const ULookup_Integer* table = rig.osc().pitch_table();
  // Finding the same pointer under this class's table name and the rate's size key shows that the
  // oscillator reads the table held by the engine, not a private copy.
  ASSERT_EQ(table, held_table<ULookup_Integer>(rig.master.tables, ug_oscillator::kPitchTableName,
                                               table_size_for_rate(44100.0f)));
  EXPECT_NE(held_table<ULookup_Integer>(rig.master.tables, O::kPitchTableName, table_size_for_rate(44100.0f)),
            table);
  ASSERT_EQ(table->GetSize(), 514);
  for (int32_t i = 0; i < 514; ++i) ASSERT_EQ(table->GetValue(i), older_pitch_entry(i, 44100)) << i;
}

struct frequency_case {
  const char* name;
  int16_t freq_scale;
  float pitch;
  uint32_t increment;
};

class OlderFrequency : public ::testing::TestWithParam<frequency_case> {};

TEST_P(OlderFrequency, SineFollowsTheIncrementOfItsPitch) {
  const frequency_case& c = GetParam();
  OlderRig rig;
  rig.set(O::PN_WAVEFORM, O::WF_SINE);
  rig.set(O::PN_FREQ_SCALE, c.freq_scale);
  rig.set(O::PN_PITCH, c.pitch);
  const std::vector<float> out = rig.render(1000);
  ASSERT_EQ(rig.osc().increment, c.increment);
  for (size_t i = 0; i < out.size(); ++i)
    ASSERT_NEAR(out[i], 0.5 * std::sin(2 * M_PI * static_cast<uint32_t>(i * c.increment) / 4294967296.0), 1e-5)
        << i;
}

// Entry 0 belongs to pitch 0.8, and 0.1 of pitch is one doubling. Pitch 0.5 is three octaves
// lower, hence >> 3 and 440 Hz; 0.9 is one higher, hence << 1 and 7040 Hz. On the kilohertz scale
// 0.1 is 1000 Hz, and 1000 / 44100 x 2^32 rounds to 97391549. Pitch -2.5 lies 33 octaves under
// entry 0, which leaves less than one phase step a sample, so the increment is 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, OlderFrequency,
    ::testing::Values(frequency_case{"A440", 0, 0.5f, static_cast<uint32_t>(older_pitch_entry(0, 44100)) >> 3},
                      frequency_case{"nine_volts", 0, 0.9f,
                                     static_cast<uint32_t>(older_pitch_entry(0, 44100)) << 1},
                      frequency_case{"one_kHz", 1, 0.1f, 97391549}, frequency_case{"far_below", 0, -2.5f, 0}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(OlderOscillator, TableChangeFadesOverTenSamplesAndABoundCrossedMeanwhileRestartsIt) {
  // The pitch leaves the 36-harmonic saw for the 12-harmonic one at 200 and for the 3-harmonic one
  // at 204, while the first fade runs.
  auto pitch_for = [](double increment) {
    return static_cast<float>(0.5 + std::log2(increment / (older_pitch_entry(0, 44100) >> 3)) / 10);
  };
  const float p36 = 0.5f, p12 = pitch_for(bound(12) * 0.9), p3 = pitch_for(bound(3) * 0.9);
  auto pitch = [=](uint32_t t) { return t < 200 ? p36 : t < 204 ? p12 : p3; };
  OlderRig rig;
  rig.stream(O::PN_PITCH, pitch);
  const std::vector<float> out = rig.render(300);

  const wavetable_set& saws = rig.osc().wavetables().saw_smooth;
  const Uwavetable *t36 = table_with_top(saws, 36), *t12 = table_with_top(saws, 12), *t3 = table_with_top(saws, 3);
  EXPECT_EQ(rig.osc().current_table(), t3);
  // The phase is accumulated here, not multiplied out from t, because the increment changes at
  // samples 200 and 204.
  uint32_t phase = 0;
  for (uint32_t t = 0; t < 300; ++t) {
    double expected;
    if (t < 200) {
      expected = table_read(*t36, phase);
    } else if (t < 204) {
      const double old_weight = 1.0 - 0.1 * (t - 200);
      expected = (1 - old_weight) * table_read(*t12, phase) + old_weight * table_read(*t36, phase);
    } else if (t < 214) {
      // The restart drops what had already faded in of the 12-harmonic table. Sample 203 is 0.7 of
      // t36 and 0.3 of t12, sample 204 is t36 alone again, and sample 213 still holds 0.1 of it.
      const double old_weight = 1.0 - 0.1 * (t - 204);  // from the first table, towards the newest
      expected = (1 - old_weight) * table_read(*t3, phase) + old_weight * table_read(*t36, phase);
    } else {
      expected = table_read(*t3, phase);
    }
    if (t >= kSettled) {
      ASSERT_NEAR(out[t], expected, 2e-6) << t;
    }
    phase += O::pitch_increment(*rig.osc().pitch_table(), pitch(t), 0, 44100.0f);
  }
}

TEST(OlderOscillator, StreamingPulseWidthChangesThePulseOnlyAtStretchBoundaries) {
  OlderRig rig;
  rig.set(O::PN_WAVEFORM, O::WF_PULSE);
  // From beyond -98% to beyond +98%, so the ends are held.
  auto width = [](uint32_t t) { return -1.2f + 0.004f * static_cast<float>(t); };
  rig.stream(O::PN_PULSE_WIDTH, width);
  const std::vector<float> out = rig.render(6 * kEngineBlockSize);
  const Uwavetable& t = *rig.osc().current_table();
  const uint32_t inc = rig.osc().increment;
  for (size_t i = kSettled; i < out.size(); ++i) {
    // Each block here is one stretch, which takes the width of its first sample.
    const uint32_t first = static_cast<uint32_t>(i - i % kEngineBlockSize);
    // With blocks of 96 samples, sample 300 lies in the block starting at 288, so it plays
    // width(288) = -0.048 and an offset of 1.048 x 2^31. In the first block -1.2 is held at -0.98,
    // which gives 1.98 x 2^31.
    const uint32_t offset = pulse_offset_within(width(first), 0.98);
    ASSERT_NEAR(out[i], wave_value(O::WF_PULSE, t, static_cast<uint32_t>(i) * inc, offset), 1e-4) << i;
  }
}

struct pm_case {
  const char* name;
  int16_t waveform;
  bool pitch_streams;
  bool moves;
};

class OlderPhaseMod : public ::testing::TestWithParam<pm_case> {};

TEST_P(OlderPhaseMod, AStepOfPhaseModShiftsTheWaveButNeverThePulse) {
  const pm_case& c = GetParam();
  OlderRig plain, modulated;
  for (OlderRig* r : {&plain, &modulated}) {
    r->set(O::PN_WAVEFORM, c.waveform);
    r->set(O::PN_PM_DEPTH, 2.0f);  // 20 V
    if (c.pitch_streams) r->stream(O::PN_PITCH, [](uint32_t) { return 0.5f; });
  }
  // 5 V at 20 V of depth: half a cycle, from the sample after the step on.
  modulated.stream(O::PN_PHASE_MOD, [](uint32_t t) { return t < 200 ? 0.0f : 0.5f; });
  const std::vector<float> p = plain.render(400), m = modulated.render(400);
  const Uwavetable& t = *modulated.osc().current_table();
  const uint32_t inc = modulated.osc().increment, offset = pulse_offset_within(0.5, 0.98);
  for (size_t i = kSettled; i < p.size(); ++i) {
    // The step arrives at sample 200 and is heard from 201 on. A change of 0.5 times a depth of
    // 2.0 times 2^31 is 2^31, half a cycle, and for exactly half a cycle the direction of the
    // shift makes no difference.
    const uint32_t phase = static_cast<uint32_t>(i) * inc + (c.moves && i > 200 ? 0x80000000u : 0u);
    ASSERT_NEAR(m[i], wave_value(c.waveform, t, phase, offset), 1e-5) << i;
    if (i <= 200 || !c.moves) {
      ASSERT_EQ(m[i], p[i]) << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, OlderPhaseMod,
                         ::testing::Values(pm_case{"Sine", O::WF_SINE, false, true},
                                           pm_case{"Saw", O::WF_SAW, false, true},
                                           pm_case{"Triangle", O::WF_TRIANGLE, false, true},
                                           pm_case{"Ramp", O::WF_RAMP, false, true},
                                           pm_case{"SawStreamingPitch", O::WF_SAW, true, true},
                                           pm_case{"Pulse", O::WF_PULSE, false, false},
                                           pm_case{"PulseStreamingPitch", O::WF_PULSE, true, false}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

struct sync_case {
  const char* name;
  int16_t waveform;
  uint32_t reset_phase;
};

class OlderSync : public ::testing::TestWithParam<sync_case> {};

TEST_P(OlderSync, RisingEdgesResetThePhaseWithAFourSampleCrossfade) {
  const sync_case& c = GetParam();
  OlderRig free_running, synced;
  for (OlderRig* r : {&free_running, &synced}) r->set(O::PN_WAVEFORM, c.waveform);
  // Rising at 150 and 400; the falling edge at 300 does nothing.
  synced.stream(O::PN_SYNC, [](uint32_t t) { return (t >= 150 && t < 300) || t >= 400 ? 0.1f : -0.1f; });
  const std::vector<float> ref = free_running.render(600), out = synced.render(600);
  const Uwavetable& t = *synced.osc().current_table();
  const uint32_t inc = synced.osc().increment, offset = pulse_offset_within(0.5, 0.98);
  auto synced_value = [&](int32_t since) {
    return wave_value(c.waveform, t, c.reset_phase + since * inc, offset);
  };
  for (int32_t i = static_cast<int32_t>(kSettled); i < 600; ++i) {
    const int32_t edge = i < 150 ? -1 : i < 400 ? 150 : 400;
    double expected = edge < 0 ? ref[i] : synced_value(i - edge);
    if (edge >= 0 && i - edge < 4) {
      // The outgoing wave runs on as if the edge had not come: at 150 that is the free-running
      // rig, at 400 it is the wave that was reset at 150.
      const double unsynced = edge == 150 ? ref[i] : synced_value(i - 150);
      // The old wave weighs 0.8, 0.6, 0.4 and 0.2 over the four samples, so the sample of the edge
      // itself already holds a fifth of the reset wave.
      const double old_weight = 0.8 - 0.2 * (i - edge);
      expected = (1 - old_weight) * expected + old_weight * unsynced;
    }
    ASSERT_NEAR(out[i], expected, 1e-5) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Waves, OlderSync,
                         ::testing::Values(sync_case{"Sine", O::WF_SINE, 0},
                                           sync_case{"Saw", O::WF_SAW, 0x7FFFFFFF},
                                           sync_case{"Triangle", O::WF_TRIANGLE, 0xC0000001},
                                           sync_case{"Pulse", O::WF_PULSE, 0x7FFFFFFF}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(OlderOscillator, SyncFadeLetsThePhaseModHistoryRunOnThroughBothRenderings) {
  // Phase Mod rises 2^-10 a sample at 5 V of depth: the phase falls behind by 2^20 a sample. The
  // reset wave's first step takes the change since the unsynced rendering's last sample (three
  // steps back), so after a reset at 150 the wave runs 4 x 2^20 ahead of a clean restart.
  OlderRig rig;
  rig.set(O::PN_WAVEFORM, O::WF_SINE);
  rig.stream(O::PN_PHASE_MOD, [](uint32_t t) { return static_cast<float>(t) / 1024.0f; });
  rig.stream(O::PN_SYNC, [](uint32_t t) { return t >= 150 ? 0.1f : -0.1f; });
  const std::vector<float> out = rig.render(300);
  const uint32_t inc = rig.osc().increment;
  for (uint32_t k = 4; k < 150; ++k) {
    // Unsigned arithmetic keeps the phase right modulo one cycle. At k = 4, the first sample after
    // the crossfade, the two shifts cancel and the phase is exactly 4 x inc; from there it loses
    // 2^20 a sample.
    const uint32_t phase = k * inc - k * (1u << 20) + 4 * (1u << 20);
    ASSERT_NEAR(out[150 + k], 0.5 * std::sin(2 * M_PI * phase / 4294967296.0), 1e-5) << k;
  }
}

// Exits with 0 when this class's first white noise values are the generator's first although the
// Oscillator has drawn from its own sequence before.
void play_first_older_noise() {
  OscillatorRig newer;
  newer.set(O::PN_WAVEFORM, O::WF_WHITE_NOISE);
  // Draws 50 values through the other class, which would move the sequence on if both classes
  // shared one generator.
  newer.render(50);
  OlderRig rig;
  rig.set(O::PN_WAVEFORM, O::WF_WHITE_NOISE);
  const std::vector<float> out = rig.render(6);
  const std::vector<float> first = {0.36680210f, 0.12625718f, 0.10128510f, 0.44785166f, 0.14761388f, -0.13456655f};
  std::exit(out == first ? 0 : 1);
}

TEST(OlderOscillatorNoise, DrawsFromASequenceOfItsOwn) {
  // The threadsafe style starts the test binary anew for the child, so the generators there are
  // unused. A plain fork would inherit the state left by earlier tests in the process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(play_first_older_noise(), ::testing::ExitedWithCode(0), "");
}

}  // namespace

}  // namespace oscillator_older_test
