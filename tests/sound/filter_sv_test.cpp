// The state-variable filter against its recurrence written out here: its type and plugs, impulse
// responses on every routine and cutoff path, its shared tables, routine swaps while it runs, and
// settling and sleep. What all filters share is in filter_common_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "engine/sample_lanes.h"
#include "modules/sound/filter_common.h"
#include "modules/sound/filter_sv.h"
#include "tests/sound/filter_rig.h"

namespace filter_sv_test {

namespace {

using SV = ug_filter_sv;

constexpr double kRate = 44100.0;
constexpr double kPi = 3.1415927f;
const std::vector<int32_t> kAllOutputs = {SV::PN_LOW_PASS, SV::PN_HI_PASS, SV::PN_BAND_PASS, SV::PN_BAND_REJECT};

double clamped_resonance(double r) { return std::clamp(r, 0.0, static_cast<double>(0.9992f)); }
double damping(double r) { return 2 - 2 * clamped_resonance(r); }
double resonance_limit(double r) {
  const double i = std::floor(512 * clamped_resonance(r));
  return 0.1 * (i * (i * 0.000025 + 0.009) + 7.8);
}
double octave_omega(double p) { return 2 * kPi * 440 * std::exp2(10 * p - 5) / kRate; }
double table_entry(int i) { return 2 * kPi * std::min(440 * std::exp2(i * 0.01953125 - 5), kRate / 2) / kRate; }
double table_omega(double p) {
  const double x = 512 * std::min(p, 1.0);
  const int i = static_cast<int>(x);
  return (1 - (x - i)) * table_entry(i) + (x - i) * table_entry(i + 1);
}

// The frequency coefficient for a pitch: the per-sample routine follows the exponential above
// 10 V, the others hold 10 V there.
double coefficient(int16_t scale, double p, double r, bool per_sample_routine) {
  double omega;
  if (scale == 1) omega = 2 * kPi * 10000 * std::max(p, 0.0) / kRate;
  else if (p < 0 || (p > 1 && per_sample_routine)) omega = octave_omega(p);
  else omega = table_omega(p);
  return std::min(omega, resonance_limit(r));
}

// low, high, band, band reject after one sample.
struct sv_reference {
  double low = 0, band = 0;
  std::array<double, 4> step(double in, double f, double q) {
    low += f * band;
    const double high = in - q * band - low;
    band += f * high;
    return {low, high, band, high + low};
  }
};

int32_t output_number(int32_t plug) { return plug - SV::PN_LOW_PASS; }

enum class wiring { all, low_only, high_only };

std::vector<int32_t> wired(wiring w) {
  if (w == wiring::low_only) return {SV::PN_LOW_PASS};
  if (w == wiring::high_only) return {SV::PN_HI_PASS};
  return kAllOutputs;
}

void expect_outputs_match(FilterRig<SV>& rig, const std::vector<int32_t>& plugs,
                          const std::vector<std::array<double, 4>>& expected) {
  for (int32_t plug : plugs) {
    const std::vector<float>& out = rig.output(plug);
    ASSERT_EQ(out.size(), expected.size());
    for (size_t i = 0; i < out.size(); ++i)
      ASSERT_NEAR(out[i], expected[i][output_number(plug)], 1e-6) << "plug " << plug << " sample " << i;
  }
}

TEST(SvFilter, IsMadeForItsTypeWithItsPlugsInOrder) {
  const char* const scales = "1 Volt/Octave, 1 Volt/kHz ";
  std::unique_ptr<ug_base> made = make_by_type_name("SV Filter");
  ASSERT_NE(dynamic_cast<SV*>(made.get()), nullptr);
  SV& filter = static_cast<SV&>(*made);
  expect_plug_rows(filter, {{"Signal", DR_IN, DT_FSAMPLE, 0x200, "0", ""},
                            {"Pitch", DR_IN, DT_FSAMPLE, 0x1, "5", ""},
                            {"Resonance", DR_IN, DT_FSAMPLE, 0x1, "5", ""},
                            {"Low Pass", DR_OUT, DT_FSAMPLE, 0, "0", ""},
                            {"Hi Pass", DR_OUT, DT_FSAMPLE, 0, "0", ""},
                            {"Band Pass", DR_OUT, DT_FSAMPLE, 0, "0", ""},
                            {"Band Reject", DR_OUT, DT_FSAMPLE, 0, "0", ""},
                            {"Freq Scale", DR_PARAMETER, DT_ENUM, 0, "0", scales}});
  std::vector<InterfaceObject> rows;
  filter.list_interface(rows);
  EXPECT_EQ(rows[SV::PN_PITCH].GetComment(), "Controls the Filter's 'Cutoff'. 1 Volt per Octave");
}

struct impulse_case {
  const char* name;
  wiring outputs;
  int16_t freq_scale;
  float pitch, resonance;
  bool pitch_streams;
};

class SvImpulse : public ::testing::TestWithParam<impulse_case> {};

TEST_P(SvImpulse, MatchesTheRecurrence) {
  const impulse_case& c = GetParam();
  FilterRig<SV> rig(wired(c.outputs));
  rig.set(SV::PN_FREQ_SCALE, c.freq_scale);
  rig.set(SV::PN_RESONANCE, c.resonance);
  if (c.pitch_streams) rig.stream(SV::PN_PITCH, [&](uint32_t) { return c.pitch; });
  else rig.set(SV::PN_PITCH, c.pitch);
  rig.stream(SV::PN_SIGNAL, impulse(10));
  const int32_t n = 3000;
  rig.render(n);

  // All outputs are computed per sample whenever more than the low-pass output is wired, except
  // for a static pitch with only the high-pass output wired.
  const bool per_sample = c.outputs == wiring::all || (c.outputs == wiring::high_only && c.pitch_streams);
  const double f = coefficient(c.freq_scale, c.pitch, c.resonance, per_sample);
  sv_reference ref;
  std::vector<std::array<double, 4>> expected;
  for (int32_t t = 0; t < n; ++t) expected.push_back(ref.step(t == 10 ? 1.0 : 0.0, f, damping(c.resonance)));
  expect_outputs_match(rig, wired(c.outputs), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SvImpulse,
    ::testing::Values(impulse_case{"Middle", wiring::all, 0, 0.5f, 0.5f, false},
                      impulse_case{"BetweenEntries", wiring::all, 0, 0.537f, 0.9f, false},
                      impulse_case{"LowOnly", wiring::low_only, 0, 0.537f, 0.9f, false},
                      impulse_case{"LowOnlyModulated", wiring::low_only, 0, 0.61f, 0.2f, true},
                      impulse_case{"HighOnly", wiring::high_only, 0, 0.3f, 0.0f, false},
                      impulse_case{"HighOnlyModulated", wiring::high_only, 0, 0.3f, 0.4f, true},
                      impulse_case{"At10V", wiring::low_only, 0, 1.0f, 0.5f, false},
                      // Above 10 V the per-sample routine keeps rising, the others hold 10 V;
                      // the resonance limit bounds both.
                      impulse_case{"Above10VPerSample", wiring::all, 0, 1.05f, 0.3f, false},
                      impulse_case{"Above10VStatic", wiring::low_only, 0, 1.05f, 0.3f, false},
                      impulse_case{"Above10VModulated", wiring::low_only, 0, 1.05f, 0.3f, true},
                      impulse_case{"NegativePitch", wiring::low_only, 0, -0.2f, 0.5f, false},
                      impulse_case{"NegativePitchPerSample", wiring::all, 0, -0.2f, 0.5f, false},
                      impulse_case{"NegativePitchModulated", wiring::low_only, 0, -0.2f, 0.5f, true},
                      impulse_case{"OneKilohertz", wiring::all, 1, 0.1f, 0.5f, false},
                      impulse_case{"OneKilohertzLowOnly", wiring::low_only, 1, 0.1f, 0.5f, false},
                      impulse_case{"NoResonance", wiring::all, 0, 0.7f, -0.3f, false},
                      impulse_case{"MostResonance", wiring::all, 0, 0.4f, 1.2f, false}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(SvFilter, ResonanceExtremesAndTheTenVoltEntry) {
  FilterRig<SV> rig(kAllOutputs);
  rig.render(1);
  SV& f = rig.filter();
  EXPECT_FLOAT_EQ(SV::damping_from_resonance(-0.5f), 2.0f);
  EXPECT_FLOAT_EQ(f.frequency_limit(0.0f), 0.78f);
  EXPECT_NEAR(SV::damping_from_resonance(0.9992f), 0.0016f, 1e-7);
  EXPECT_FLOAT_EQ(f.frequency_limit(5.0f), static_cast<float>(resonance_limit(1.0)));
  EXPECT_NEAR(resonance_limit(1.0), 1.89, 0.005);
  // 1 V in 1 volt per kHz is 1000 Hz.
  rig.set(SV::PN_FREQ_SCALE, 1);
  rig.render(1);
  EXPECT_NEAR(f.cutoff_coefficient(0.1f), 2 * kPi * 1000 / kRate, 1e-7);
  // At 96 kHz the 10 V entry lies below the limit: 10 V reads entry 512 alone, and more is held
  // there.
  FilterRig<SV> fast(kAllOutputs, 96000.0f);
  fast.render(1);
  EXPECT_NEAR(fast.filter().cutoff_coefficient(1.0f), 2 * kPi * 14080 / 96000, 1e-7);
  EXPECT_NEAR(fast.filter().cutoff_coefficient(1.5f), 2 * kPi * 14080 / 96000, 1e-7);
}

TEST(SvFilter, PitchesBelowTheTableFollowTheExponentialToTheLastPlaces) {
  FilterRig<SV> rig(kAllOutputs);
  rig.set(SV::PN_RESONANCE, 1.0f);
  rig.render(1);
  const SV& f = rig.filter();
  for (float p : {-0.0001f, -0.05f, -0.2f, -0.37f, -0.5f, -0.99f, -1.3f, -3.0f}) {
    // The exponent as the filter takes it, in single precision; what follows it is off by a few
    // units in the last place at most.
    const double expected = 2 * kPi * 440 * std::exp2(static_cast<double>(10.0f * p - 5.0f)) / kRate;
    EXPECT_NEAR(f.cutoff_coefficient(p), expected, 2.5e-7 * expected) << "pitch " << p;
  }
  EXPECT_EQ(f.cutoff_coefficient(-20.0f), 0.0f);  // 2^-205 is nothing
  EXPECT_EQ(f.cutoff_coefficient(std::nanf("")), f.freq_limit);
}

TEST(SvFilter, TablesAreSharedPerSampleRate) {
  FilterRig<SV> at_44100(kAllOutputs);
  SV& copy = at_44100.add_clone();
  at_44100.render(1);
  // The voice copy reads the tables the filter filled; asking again at the same rate keeps them.
  LookupTableRegistry& tables = at_44100.master.tables;
  const ULookup& cutoff = *held_table<ULookup>(tables, SV::kCutoffTableName, table_size_for_rate(44100.0f));
  const ULookup& limit = *held_table<ULookup>(tables, SV::kResonanceLimitTableName, -1);
  EXPECT_TRUE(cutoff.IsFilled());
  EXPECT_TRUE(limit.IsFilled());
  EXPECT_EQ(copy.cutoff_coefficient(0.5f), at_44100.filter().cutoff_coefficient(0.5f));
  EXPECT_EQ(cutoff.GetSize(), 514);
  EXPECT_NEAR(cutoff.GetValue(256), table_entry(256), 1e-8);
  EXPECT_NEAR(limit.GetValue(0), 0.78, 1e-7);
  // An engine at another rate fills tables of its own.
  FilterRig<SV> at_48000(kAllOutputs, 48000.0f);
  at_48000.render(1);
  const ULookup& other =
      *held_table<ULookup>(at_48000.master.tables, SV::kCutoffTableName, table_size_for_rate(48000.0f));
  EXPECT_NE(&other, &cutoff);
  EXPECT_NEAR(other.GetValue(256), 2 * kPi * 440 / 48000, 1e-8);
  EXPECT_NEAR(cutoff.GetValue(256), table_entry(256), 1e-8);  // unchanged by the other rate
}

// A pitch that streams, stops and streams again, at samples inside a block: the state carries
// across every change of routine.
class SvRoutineSwitch : public ::testing::TestWithParam<wiring> {};

TEST_P(SvRoutineSwitch, KeepsTheStateAcrossRoutines) {
  FilterRig<SV> rig(wired(GetParam()));
  auto pitch = [](uint32_t t) { return 0.45f + 0.1f * std::sin(t * 0.01f); };
  auto signal = [](uint32_t t) { return 0.3f * std::sin(t * 0.05f) + (t % 97 == 0 ? 0.5f : 0.0f); };
  rig.set(SV::PN_RESONANCE, 0.7f);
  rig.stream(SV::PN_SIGNAL, signal);
  const std::vector<float> pitch_seen = rig.render_switching(SV::PN_PITCH, pitch, {1000, 2000, 3050, 4100});
  sv_reference ref;
  std::vector<std::array<double, 4>> expected;
  for (uint32_t i = 0; i < pitch_seen.size(); ++i)
    expected.push_back(ref.step(signal(i), coefficient(0, pitch_seen[i], 0.7, false), damping(0.7)));
  expect_outputs_match(rig, wired(GetParam()), expected);
}

INSTANTIATE_TEST_SUITE_P(Wirings, SvRoutineSwitch,
                         ::testing::Values(wiring::all, wiring::low_only, wiring::high_only));

// The filter advances its states two samples at a time; a pair cut by the end of a call must be
// finished exactly as it would have been whole.
class SvCalls : public ::testing::TestWithParam<wiring> {};

TEST_P(SvCalls, OutputsDoNotDependOnWhereTheCallsEnd) {
  // Above and below 0 V, so that stretches of pitches read the table, the exponential and both.
  auto pitch = [](uint32_t t) { return 0.1f + 0.3f * std::sin(t * 0.003f); };
  auto signal = [](uint32_t t) { return 0.3f * std::sin(t * 0.05f) + (t % 97 == 0 ? 0.5f : 0.0f); };
  FilterRig<SV> whole(wired(GetParam())), cut(wired(GetParam()));
  for (FilterRig<SV>* rig : {&whole, &cut}) {
    rig->set(SV::PN_RESONANCE, 0.9f);
    rig->stream(SV::PN_SIGNAL, signal);
    rig->stream(SV::PN_PITCH, pitch);
  }
  int32_t total = 0;
  for (int32_t n : {1, 3, 2, 7, 64, 1, 129, 5, 300, 1, 1, 990}) {
    cut.render(n);
    total += n;
  }
  whole.render(total);
  for (int32_t plug : wired(GetParam())) {
    const std::vector<float>& expected = whole.output(plug);
    const std::vector<float>& got = cut.output(plug);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i)
      ASSERT_EQ(std::bit_cast<uint32_t>(got[i]), std::bit_cast<uint32_t>(expected[i]))
          << "plug " << plug << " sample " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Wirings, SvCalls, ::testing::Values(wiring::all, wiring::low_only, wiring::high_only));

// Where the processor runs eight lanes, the modulated low-pass takes its cutoffs eight at a time;
// they must be the bits of four at a time, on the table, off it, above it and across 0 V.
TEST(SvFilter, EightLaneCutoffsGiveTheSameBitsAsFour) {
  if (!wide_lanes_supported()) GTEST_SKIP() << "this processor runs four lanes only";
  auto play = [](bool wide) {
    set_wide_lanes(wide);
    FilterRig<SV> rig({SV::PN_LOW_PASS});
    rig.set(SV::PN_RESONANCE, 0.8f);
    rig.stream(SV::PN_SIGNAL, [](uint32_t t) { return 0.3f * std::sin(t * 0.05f) + (t % 97 == 0 ? 0.5f : 0.0f); });
    rig.stream(SV::PN_PITCH, [](uint32_t t) { return 0.3f + 0.9f * std::sin(t * 0.004f); });
    rig.render(4000);
    return rig.output(SV::PN_LOW_PASS);
  };
  const std::vector<float> four = play(false), eight = play(true);
  set_wide_lanes(true);
  ASSERT_EQ(four.size(), eight.size());
  for (size_t i = 0; i < four.size(); ++i)
    ASSERT_EQ(std::bit_cast<uint32_t>(eight[i]), std::bit_cast<uint32_t>(four[i])) << "sample " << i;
}

TEST(SvFilter, StreamingResonanceWithOnlyTheLowPassIsTakenAtItsChanges) {
  FilterRig<SV> rig({SV::PN_LOW_PASS});
  rig.set(SV::PN_PITCH, 0.6f);
  rig.stream(SV::PN_RESONANCE, [](uint32_t t) { return t < 5 ? 0.2f : 0.95f; });
  rig.stream(SV::PN_SIGNAL, impulse(10));
  rig.render(500);
  sv_reference ref;
  std::vector<std::array<double, 4>> expected;
  for (int t = 0; t < 500; ++t)
    expected.push_back(ref.step(t == 10, coefficient(0, 0.6f, 0.2f, false), damping(0.2f)));
  expect_outputs_match(rig, {SV::PN_LOW_PASS}, expected);
}

TEST(SvFilter, ConstantInputSettlesWithinASecondAndSleepsUntilTheInputChanges) {
  FilterRig<SV> rig(kAllOutputs);
  rig.set(SV::PN_PITCH, 0.4f);
  rig.set(SV::PN_SIGNAL, 0.3f);
  rig.render(100);
  EXPECT_EQ(rig.sink(SV::PN_LOW_PASS).last_state, ST_RUN);
  rig.render(44100 + 2 * kEngineBlockSize - 100);
  // The settled outputs are written for a whole block (in the stretch where the countdown runs
  // out) before they stop.
  for (int32_t plug : kAllOutputs) {
    SCOPED_TRACE(plug);
    EXPECT_EQ(rig.sink(plug).last_state, ST_STOP);
    EXPECT_GE(rig.sink(plug).last_time, 44100u + kEngineBlockSize);
    EXPECT_LE(rig.sink(plug).last_time, 44100u + 2 * kEngineBlockSize);
  }
  EXPECT_FALSE(rig.running());
  EXPECT_EQ(rig.output(SV::PN_LOW_PASS).back(), 0.3f);
  EXPECT_EQ(rig.output(SV::PN_BAND_REJECT).back(), 0.3f);
  EXPECT_EQ(rig.output(SV::PN_HI_PASS).back(), 0.0f);
  EXPECT_EQ(rig.output(SV::PN_BAND_PASS).back(), 0.0f);

  // A new input value wakes it, streams its outputs and starts the check again.
  const uint32_t change = rig.master.sample_clock;
  rig.set(SV::PN_SIGNAL, -0.2f);
  rig.render(200);
  EXPECT_TRUE(rig.running());
  EXPECT_EQ(rig.sink(SV::PN_LOW_PASS).last_state, ST_RUN);
  EXPECT_LT(rig.output(SV::PN_LOW_PASS).back(), 0.0f);
  rig.render(44100 + 2 * kEngineBlockSize);
  EXPECT_FALSE(rig.running());
  EXPECT_GE(rig.sink(SV::PN_LOW_PASS).last_time, change + 44100u + kEngineBlockSize);
  EXPECT_EQ(rig.sink(SV::PN_LOW_PASS).last_state, ST_STOP);
  EXPECT_EQ(rig.output(SV::PN_LOW_PASS).back(), -0.2f);
}

}  // namespace

}  // namespace filter_sv_test
