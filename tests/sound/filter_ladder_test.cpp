// The ladder low-pass against its recurrence written out here: its types and plugs, impulse and
// overdriven step responses on every cutoff path, routine swaps while it runs, and settling
// without a step. What all filters share is in filter_common_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "modules/sound/filter_ladder.h"
#include "tests/sound/filter_rig.h"

namespace filter_ladder_test {

namespace {

using LP = ug_filter_biquad;

constexpr double kRate = 44100.0;

struct coefficients {
  double p, k, r;
};

// k and the resonance scale of a cutoff in hertz.
std::pair<double, double> stage(double hz) {
  // f is the cutoff as a fraction of half the rate. At f = 1 this gives k = 1 and a scale of 1; at
  // f = 0 it gives k = -1 and a scale of about 4.
  const double f = 2 * hz / kRate;
  const double k = 3.6 * f - 1.6 * f * f - 1;
  return {k, std::exp((1 - (k + 1) / 2) * 1.386249)};
}
// Rows are 10/512 of an octave apart: row 0 is 13.75 Hz, row 256 is 440 Hz and row 512 is 14080
// Hz. The frequency is rounded to float before the coefficients are worked out from it in double.
std::pair<double, double> table_row(int i) {
  return stage(std::min(static_cast<double>(static_cast<float>(440 * std::exp2(i * 0.01953125 - 5))), kRate / 2));
}

// Pitch is in units of 10 V. In volts per octave, from zero up, the coefficients are interpolated
// between table rows; negative pitch and volts per kHz go straight through the formula.
coefficients expected_coefficients(int16_t scale, double pitch, double resonance) {
  double k, s;
  if (scale == 0 && pitch >= 0) {
    // 0.537 gives x = 274.944, so row 274 counts for 0.056 and row 275 for 0.944. Anything above
    // 1.0 is held at x = 512, where row 513 is read but weighs nothing.
    const double x = std::min(512 * pitch, 512.0);
    const int i = static_cast<int>(x);
    const double t = x - i;
    k = (1 - t) * table_row(i).first + t * table_row(i + 1).first;
    s = (1 - t) * table_row(i).second + t * table_row(i + 1).second;
  } else {
    // A pitch of -0.2 gives 440 * 2^-7, about 3.4 Hz. 3.0 in volts per kHz gives 30 kHz, which the
    // next line holds to 21829.5 Hz.
    const double hz = scale == 1 ? 10000 * std::max(pitch, 0.0) : 440 * std::exp2(10 * pitch - 5);
    std::tie(k, s) = stage(std::min(hz, 0.495 * kRate));
  }
  return {(k + 1) / 2, k, resonance * s};
}

// Carries the state from sample to sample, so one object must be fed the whole signal in order
// from the first sample.
struct ladder_reference {
  double previous_x = 0, y1 = 0, previous_y1 = 0, y2 = 0, previous_y2 = 0, y3 = 0, previous_y3 = 0, y4 = 0;
  double step(double in, const coefficients& c) {
    const double x = in - c.r * y4;
    y1 = c.p * (x + previous_x) - c.k * y1;
    y2 = c.p * (y1 + previous_y1) - c.k * y2;
    // Each previous value is replaced only after the next stage has used it; done earlier, that
    // stage would add the new value to itself.
    previous_y1 = y1;
    y3 = c.p * (y2 + previous_y2) - c.k * y3;
    previous_y2 = y2;
    y4 = c.p * (y3 + previous_y3) - c.k * y4;
    previous_y3 = y3;
    // The cubic bends the last stage, and the bent value is what both the feedback and this
    // stage's own recursion see at the next sample. 1.0 becomes 0.833, while 0.01 hardly changes.
    y4 -= y4 * y4 * y4 / 6;
    previous_x = x;
    return y4;
  }
};

void expect_matches(const std::vector<float>& out, const std::vector<double>& expected) {
  // Differing lengths end the check here, before the loop can index past the end of expected.
  ASSERT_EQ(out.size(), expected.size());
  for (size_t i = 0; i < out.size(); ++i) ASSERT_NEAR(out[i], expected[i], 1e-6) << "sample " << i;
}

TEST(LadderFilter, IsMadeForItsTypesWithItsPlugsInOrder) {
  for (const char* type : {"Filter2 obsolete", "Filter obs"}) {
    // An unknown name yields null, and a cast of null is null too, so a missing type fails the
    // check instead of crashing.
    std::unique_ptr<ug_base> made = make_by_type_name(type);
    EXPECT_NE(dynamic_cast<LP*>(made.get()), nullptr) << type;
  }
  std::unique_ptr<ug_base> made = make_by_type_name("Moog Filter");
  ASSERT_NE(dynamic_cast<LP*>(made.get()), nullptr);
  expect_plug_rows(*made, {{"Signal", DR_IN, DT_FSAMPLE, 0x1, "0", ""},
                           {"Pitch", DR_IN, DT_FSAMPLE, 0x1, "5", ""},
                           {"Resonance", DR_IN, DT_FSAMPLE, 0x1, "5", ""},
                           {"Output", DR_OUT, DT_FSAMPLE, 0, "0", ""},
                           {"Mode", DR_IN, DT_ENUM, 0x100, "0", "4 Pole LP"},
                           {"Boost/Cut", DR_IN, DT_FSAMPLE, 0x101, "0", "10,-10,10,-10"},
                           {"Freq Scale", DR_PARAMETER, DT_ENUM, 0, "0", "1 Volt/Octave, 1 Volt/kHz "}});
}

struct response_case {
  const char* name;
  int16_t freq_scale;
  float pitch, resonance;
  bool pitch_streams;
  float height;  // of an impulse, or of a step when above 1
};

class LadderResponse : public ::testing::TestWithParam<response_case> {};

TEST_P(LadderResponse, MatchesTheRecurrence) {
  const response_case& c = GetParam();
  FilterRig<LP> rig({LP::PN_OUTPUT});
  rig.set(LP::PN_FREQ_SCALE, c.freq_scale);
  rig.set(LP::PN_RESONANCE, c.resonance);
  // The streamed pitch is constant, so one set of coefficients still describes the whole run.
  if (c.pitch_streams) rig.stream(LP::PN_PITCH, [&](uint32_t) { return c.pitch; });
  else rig.set(LP::PN_PITCH, c.pitch);
  // A height above 1 is held from sample 10 on; any other height lasts for sample 10 alone.
  auto input = [&](uint32_t t) {
    return c.height > 1 ? (t >= 10 ? c.height : 0.0f) : (t == 10 ? c.height : 0.0f);
  };
  rig.stream(LP::PN_SIGNAL, input);
  const int32_t n = 3000;
  rig.render(n);

  const coefficients co = expected_coefficients(c.freq_scale, c.pitch, c.resonance);
  ladder_reference ref;
  std::vector<double> expected;
  for (int32_t t = 0; t < n; ++t) expected.push_back(ref.step(input(t), co));
  expect_matches(rig.output(LP::PN_OUTPUT), expected);
}

// Each name becomes the suffix of its test, so names must be unique and hold only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, LadderResponse,
    ::testing::Values(response_case{"Middle", 0, 0.5f, 0.5f, false, 1.0f},
                      response_case{"BetweenEntries", 0, 0.537f, 0.8f, false, 1.0f},
                      response_case{"Modulated", 0, 0.61f, 0.6f, true, 1.0f},
                      response_case{"At10V", 0, 1.0f, 0.3f, false, 1.0f},
                      response_case{"Above10VReadsTheTenVoltEntry", 0, 1.3f, 0.3f, false, 1.0f},
                      response_case{"Above10VModulated", 0, 1.3f, 0.3f, true, 1.0f},
                      response_case{"NegativePitchUsesTheFormula", 0, -0.2f, 0.5f, false, 1.0f},
                      response_case{"OneKilohertz", 1, 0.1f, 0.5f, false, 1.0f},
                      response_case{"KilohertzHeldBelowHalfTheRate", 1, 3.0f, 0.2f, false, 1.0f},
                      response_case{"NoResonance", 0, 0.7f, 0.0f, false, 1.0f},
                      // A step of 30 V bends in the last stage.
                      response_case{"OverdrivenStep", 0, 0.6f, 0.0f, false, 3.0f},
                      response_case{"OverdrivenResonantStep", 0, 0.4f, 0.4f, false, 2.0f}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(LadderFilter, NearZeroCutoffScalesResonanceByAboutFour) {
  FilterRig<LP> rig({LP::PN_OUTPUT});
  rig.render(1);
  LP& f = rig.filter();
  // -3.0 puts the cutoff at 440 * 2^-35 Hz, as good as zero. The call follows a render because the
  // first render is what opens the filter.
  f.compute_coefficients(-3.0f, 1.0f);
  EXPECT_NEAR(f.k, -1.0f, 1e-4);
  EXPECT_NEAR(f.p, 0.0f, 1e-4);
  EXPECT_NEAR(f.r, std::exp(1.386249), 1e-3);
}

TEST(LadderFilter, KeepsTheStateAcrossRoutines) {
  FilterRig<LP> rig({LP::PN_OUTPUT});
  auto pitch = [](uint32_t t) { return 0.45f + 0.1f * std::sin(t * 0.01f); };
  auto signal = [](uint32_t t) { return 0.3f * std::sin(t * 0.05f) + (t % 97 == 0 ? 0.5f : 0.0f); };
  rig.set(LP::PN_RESONANCE, 0.6f);
  rig.stream(LP::PN_SIGNAL, signal);
  // Pitch streams up to 1000, holds to 2000, streams to 3050 and holds to 4100. The reference
  // keeps one state all through, so a filter that lost its state at a switch would part from it
  // there.
  const std::vector<float> pitch_seen = rig.render_switching(LP::PN_PITCH, pitch, {1000, 2000, 3050, 4100});
  ladder_reference ref;
  std::vector<double> expected;
  for (uint32_t i = 0; i < pitch_seen.size(); ++i)
    expected.push_back(ref.step(signal(i), expected_coefficients(0, pitch_seen[i], 0.6)));
  expect_matches(rig.output(LP::PN_OUTPUT), expected);
}

TEST(LadderFilter, SettlesAtTheValueItHoldsAndSleeps) {
  FilterRig<LP> rig({LP::PN_OUTPUT});
  // Pitch and Resonance stay at their defaults of 5 V, which by the recurrence make r about 1.9,
  // so the output rests near 0.3 / 2.9, about 0.1.
  rig.set(LP::PN_SIGNAL, 0.3f);
  rig.render(44000);
  const float before = rig.output(LP::PN_OUTPUT).back();
  // With feedback the ladder settles below its input; settling must not move the output.
  EXPECT_LT(before, 0.2f);
  rig.render(100 + 2 * kEngineBlockSize);
  EXPECT_EQ(rig.sink(LP::PN_OUTPUT).last_state, ST_STOP);
  // Stopped at the start of the stretch in which a block of settled output is complete.
  EXPECT_GT(rig.sink(LP::PN_OUTPUT).last_time, 44100u);
  EXPECT_LE(rig.sink(LP::PN_OUTPUT).last_time, 44100u + kEngineBlockSize);
  EXPECT_FALSE(rig.running());
  for (size_t i = 44000; i < rig.output(LP::PN_OUTPUT).size(); ++i)
    ASSERT_NEAR(rig.output(LP::PN_OUTPUT)[i], before, 1e-6) << i;

  // The change arrives as a one-off event at the current sample and has to put the sleeping filter
  // back in the run list.
  rig.set(LP::PN_SIGNAL, 0.0f);
  rig.render(200);
  EXPECT_TRUE(rig.running());
  EXPECT_EQ(rig.sink(LP::PN_OUTPUT).last_state, ST_RUN);
  EXPECT_LT(rig.output(LP::PN_OUTPUT).back(), before);
  rig.render(44100 + 2 * kEngineBlockSize);
  EXPECT_FALSE(rig.running());
  EXPECT_NEAR(rig.output(LP::PN_OUTPUT).back(), 0.0f, 1e-6);
}

}  // namespace

}  // namespace filter_ladder_test
