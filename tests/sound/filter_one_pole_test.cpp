// The one-pole low-pass and high-pass filters against their recurrence written out here: their
// types and plugs, impulse responses on every cutoff path, routine swaps while they run, and
// settling and sleep. What all filters share is in filter_common_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <typeinfo>
#include <vector>

#include "modules/sound/filter_one_pole.h"
#include "tests/sound/filter_rig.h"

namespace filter_one_pole_test {

namespace {

using OP = ug_filter_1pole;
using HP = ug_filter_1pole_hp;

constexpr double kRate = 44100.0;
// Pi rounded to float, about 3.14159274, and then widened; it is not the nearest double.
constexpr double kPi = 3.1415927f;

// The cutoff is held at 0.495 of the rate, so the pole never drops below about 0.045. 440 Hz gives
// about 0.939, and 0 Hz gives exactly 1.
double pole_of(double hz) { return std::exp(-2 * kPi * std::min(hz, 0.495 * kRate) / kRate); }

// Between table entries it is the poles that are interpolated, not the frequencies, so the result
// differs slightly from the pole of the exact pitch.
double expected_pole(int16_t scale, double pitch) {
  if (scale == 0 && pitch >= 0) {
    // 0.61 gives x = 312.32, a mix of 0.68 of entry 312 and 0.32 of entry 313. 1.4 is held at x =
    // 512, which is entry 512 alone, 14080 Hz.
    const double x = std::min(512 * pitch, 512.0);
    const int i = static_cast<int>(x);
    auto entry = [](int e) { return pole_of(440 * std::exp2(e * 0.01953125 - 5)); };
    return (1 - (x - i)) * entry(i) + (x - i) * entry(i + 1);
  }
  // 0.1 in volts per kHz is 1000 Hz. On that scale a negative pitch is held at 0 Hz, while in
  // volts per octave it keeps halving the cutoff: -0.2 is about 3.4 Hz.
  return pole_of(scale == 1 ? 10000 * std::max(pitch, 0.0) : 440 * std::exp2(10 * pitch - 5));
}

// The state y is the low-pass output for both kinds; the high-pass is what remains of the input
// once y is taken away.
struct one_pole_reference {
  double y = 0;
  double step(double x, double a, bool low_pass) {
    // With a = 1, y never moves, so from rest the low-pass gives 0 and the high-pass gives x. With
    // a = 0.939, a unit impulse lifts y to 0.061, which then shrinks by that factor at each
    // sample.
    y = x + a * (y - x);
    return low_pass ? y : x - y;
  }
};

void expect_matches(const std::vector<float>& out, const std::vector<double>& expected) {
  ASSERT_EQ(out.size(), expected.size());
  for (size_t i = 0; i < out.size(); ++i) ASSERT_NEAR(out[i], expected[i], 1e-6) << "sample " << i;
}

// Runs the body on a rig of the low-pass or the high-pass class.
template <class Body>
void with_rig(bool low_pass, Body body) {
  // The two rigs are different types, so the body has to be a generic callable that compiles for
  // both. Both kinds share their plug numbers, so OP's constants serve either rig.
  if (low_pass) {
    FilterRig<OP> rig({OP::PN_OUTPUT});
    body(rig);
  } else {
    FilterRig<HP> rig({OP::PN_OUTPUT});
    body(rig);
  }
}

TEST(OnePoleFilter, BothKindsAreMadeForTheirTypesWithTheSamePlugs) {
  for (bool low_pass : {true, false}) {
    SCOPED_TRACE(low_pass);
    std::unique_ptr<ug_base> made = make_by_type_name(low_pass ? "1 Pole LP" : "1 Pole HP");
    ASSERT_NE(made, nullptr);
    const ug_base& module = *made;
    // typeid compares the exact class, where a dynamic_cast to OP would accept an HP as well.
    EXPECT_EQ(typeid(module), low_pass ? typeid(OP) : typeid(HP));
    EXPECT_EQ(static_cast<OP&>(*made).is_low_pass(), low_pass);
    expect_plug_rows(*made, {{"Signal", DR_IN, DT_FSAMPLE, 0x1, "0", ""},
                             {"Pitch", DR_IN, DT_FSAMPLE, 0x1, "5", ""},
                             {"Output", DR_OUT, DT_FSAMPLE, 0, "0", ""},
                             {"Freq Scale", DR_PARAMETER, DT_ENUM, 0x1, "0", "1 Volt/Octave, 1 Volt/kHz "}});
  }
}

struct response_case {
  const char* name;
  bool low_pass;
  int16_t freq_scale;
  float pitch;
  bool pitch_streams;
};

class OnePoleResponse : public ::testing::TestWithParam<response_case> {};

TEST_P(OnePoleResponse, MatchesTheRecurrence) {
  const response_case& c = GetParam();
  with_rig(c.low_pass, [&](auto& rig) {
    rig.set(OP::PN_FREQ_SCALE, c.freq_scale);
    if (c.pitch_streams) rig.stream(OP::PN_PITCH, [&](uint32_t) { return c.pitch; });
    else rig.set(OP::PN_PITCH, c.pitch);
    rig.stream(OP::PN_SIGNAL, impulse(10));
    rig.render(2000);
    const double a = expected_pole(c.freq_scale, c.pitch);
    one_pole_reference ref;
    std::vector<double> expected;
    // The comparison turns into 1.0 at sample 10 and 0.0 elsewhere, the same impulse the rig
    // plays.
    for (int t = 0; t < 2000; ++t) expected.push_back(ref.step(t == 10, a, c.low_pass));
    expect_matches(rig.output(OP::PN_OUTPUT), expected);
  });
}

INSTANTIATE_TEST_SUITE_P(Cases, OnePoleResponse,
                         ::testing::Values(response_case{"LowPass", true, 0, 0.5f, false},
                                           response_case{"HighPass", false, 0, 0.5f, false},
                                           response_case{"BetweenEntries", true, 0, 0.537f, false},
                                           response_case{"LowPassModulated", true, 0, 0.61f, true},
                                           response_case{"HighPassModulated", false, 0, 0.61f, true},
                                           response_case{"At10V", true, 0, 1.0f, false},
                                           response_case{"Above10VReadsTheTenVoltEntry", false, 0, 1.4f, false},
                                           response_case{"NegativePitchUsesTheFormula", true, 0, -0.2f, false},
                                           response_case{"OneKilohertz", true, 1, 0.1f, false},
                                           response_case{"KilohertzHeldBelowHalfTheRate", false, 1, 3.0f, true},
                                           // No cutoff: the low-pass holds, the high-pass passes the input.
                                           response_case{"ZeroKilohertzLowPass", true, 1, 0.0f, false},
                                           response_case{"ZeroKilohertzHighPass", false, 1, 0.0f, false}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// The parameter is true for the low-pass and false for the high-pass.
class OnePoleKind : public ::testing::TestWithParam<bool> {};

TEST_P(OnePoleKind, KeepsTheStateAcrossRoutines) {
  const bool low_pass = GetParam();
  with_rig(low_pass, [&](auto& rig) {
    auto pitch = [](uint32_t t) { return 0.45f + 0.1f * std::sin(t * 0.01f); };
    auto signal = [](uint32_t t) { return 0.3f * std::sin(t * 0.05f) + (t % 97 == 0 ? 0.5f : 0.0f); };
    rig.stream(OP::PN_SIGNAL, signal);
    // The pitch the filter saw comes back sample by sample, streamed or held, and the reference
    // works out a pole for each. Its state runs on through all the switches, so a reset or a
    // skipped sample in the filter would show from that point on.
    const std::vector<float> pitch_seen = rig.render_switching(OP::PN_PITCH, pitch, {1000, 2000, 3050, 4100});
    one_pole_reference ref;
    std::vector<double> expected;
    for (uint32_t i = 0; i < pitch_seen.size(); ++i)
      expected.push_back(ref.step(signal(i), expected_pole(0, pitch_seen[i]), low_pass));
    expect_matches(rig.output(OP::PN_OUTPUT), expected);
  });
}

TEST_P(OnePoleKind, ConstantInputSettlesAndSleepsUntilTheInputChanges) {
  const bool low_pass = GetParam();
  with_rig(low_pass, [&](auto& rig) {
    rig.set(OP::PN_SIGNAL, 0.4f);
    rig.render(44100 + 2 * kEngineBlockSize);
    EXPECT_EQ(rig.sink(OP::PN_OUTPUT).last_state, ST_STOP);
    EXPECT_FALSE(rig.running());
    // Compared exactly: the low-pass has to land on the input itself and the high-pass on zero. An
    // output resting one rounding step away would fail.
    EXPECT_EQ(rig.output(OP::PN_OUTPUT).back(), low_pass ? 0.4f : 0.0f);

    // One changed value has to wake the filter. At the default 440 Hz the remaining distance after
    // 100 samples is about 0.2 percent of the jump, so it is still moving and must still be
    // running.
    rig.set(OP::PN_SIGNAL, -0.1f);
    rig.render(100);
    EXPECT_TRUE(rig.running());
    EXPECT_EQ(rig.sink(OP::PN_OUTPUT).last_state, ST_RUN);
    rig.render(44100 + 2 * kEngineBlockSize);
    EXPECT_FALSE(rig.running());
    EXPECT_EQ(rig.output(OP::PN_OUTPUT).back(), low_pass ? -0.1f : 0.0f);
  });
}

INSTANTIATE_TEST_SUITE_P(Kinds, OnePoleKind, ::testing::Values(true, false), [](const auto& param_info) {
  return std::string(param_info.param ? "LowPass" : "HighPass");
});

}  // namespace

}  // namespace filter_one_pole_test
