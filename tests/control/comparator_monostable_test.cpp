// The comparator and the monostable through the engine: the comparator's two values sample by
// sample and its static shortcut; the monostable's pulses, their lengths, their ends while it
// sleeps, and the rises it ignores.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "modules/control/ug_comparator.h"
#include "modules/control/ug_monostable.h"
#include "tests/control/module_rig.h"
#include "tests/support/plug_rows.h"

namespace comparator_monostable_test {

namespace {

using C = ug_comparator;

// Holds a number for a parameter plug.
class NumberSource : public ug_base {
 public:
  ug_base* new_instance() override { return new NumberSource; }
  void list_interface(std::vector<InterfaceObject>& rows) override {
    // The row takes the address of value, so a test changes what this module plays by writing the
    // field; readers hear of it through SetState on the plug.
    rows.push_back(plug_row("Value").out().real(&value));
  }
  double value = 0.0;
};

TEST(Comparator, ListsItsPlugsInOrder) {
  ug_comparator comparator;
  expect_plug_rows(comparator, {{"Input A", DR_IN, DT_FSAMPLE, "8", "", IO_POLYPHONIC_INPUT,
                                 "The 2 inputs are compared.  The output goes either high or low depending"},
                                {"Input B", DR_IN, DT_FSAMPLE, "8", "", IO_POLYPHONIC_INPUT, ""},
                                {"Output", DR_OUT, DT_FSAMPLE, "0", "", 0, ""},
                                {"Hi Out Val", DR_PARAMETER, DT_DOUBLE, "5", "", 0, ""},
                                {"Lo Out Val", DR_PARAMETER, DT_DOUBLE, "-5", "", 0, ""}});
}

// Inputs and outputs are in engine units, where 10 V is 1.0, so the default 5 V and -5 V appear as
// 0.5 and -0.5.
struct compare_case {
  const char* name;
  float a, b;
  float output;  // with the default values, 5 V and -5 V
};

class ComparatorOutput : public testing::TestWithParam<compare_case> {};

TEST_P(ComparatorOutput, IsHighOnlyWhileAIsAboveB) {
  const compare_case& c = GetParam();
  // The two low bits pick the streaming inputs: 0 leaves both static, 1 streams A, 2 streams B, 3
  // both. A streamed input repeats its static value, so all four runs must give the same output.
  for (int32_t streams = 0; streams < 4; ++streams) {
    SCOPED_TRACE(streams);
    ModuleRig<C> rig;
    rig.set(C::PN_INPUT_A, c.a);
    rig.set(C::PN_INPUT_B, c.b);
    if (streams & 1) rig.stream(C::PN_INPUT_A, [=](uint32_t) { return c.a; });
    if (streams & 2) rig.stream(C::PN_INPUT_B, [=](uint32_t) { return c.b; });
    rig.render(3 * kEngineBlockSize + 1);
    EXPECT_EQ(rig.out()[150], c.output);
    // Static inputs let the comparator report one-off and stop; one streaming input is enough to
    // keep it running.
    EXPECT_EQ(rig.states().back().state, streams ? ST_RUN : ST_ONE_OFF);
    EXPECT_EQ(rig.running(), streams != 0);
  }
}

// Equal inputs and NaN both give the low value, because a > b is false for them. Choosing low by a
// <= b instead would turn the NaN case high.
INSTANTIATE_TEST_SUITE_P(
    Inputs, ComparatorOutput,
    testing::Values(compare_case{"a_above_b", 0.31f, 0.3f, 0.5f}, compare_case{"a_below_b", -0.2f, 0.3f, -0.5f},
                    compare_case{"defaults_equal_8V", 0.8f, 0.8f, -0.5f},
                    compare_case{"a_not_a_number", std::numeric_limits<float>::quiet_NaN(), 0.3f, -0.5f}),
    case_name());

TEST(Comparator, SwitchesAtTheSampleWhereTheRampReachesTheStaticInput) {
  ModuleRig<C> rig;
  rig.set(C::PN_INPUT_A, 0.3f);
  const auto ramp = [](uint32_t t) { return 0.001f * static_cast<float>(t); };
  rig.stream(C::PN_INPUT_B, ramp);
  rig.render(500);
  // Found with the stream's own float expression, not fixed at 300, since rounding decides on
  // which side of 0.3f that sample falls. The loop stops at equality, where A is no longer above
  // B.
  uint32_t reached = 0;
  while (0.3f > ramp(reached)) ++reached;
  EXPECT_EQ(rig.changes(), (std::vector<uint32_t>{reached}));
  EXPECT_EQ(rig.out()[reached - 1], 0.5f);
  EXPECT_EQ(rig.out()[reached], -0.5f);
}

TEST(Comparator, ANewOutputValueWithStaticInputsReachesTheOutputAndItsReaders) {
  ModuleRig<C> rig;
  NumberSource hi;
  hi.SetMaster(&rig.master);
  hi.make_plugs_from_interface();
  hi.allocate_sample_blocks();
  hi.value = 5.0;
  rig.module().connect(hi.get_plug(0), rig.module().get_plug(C::PN_HI_OUT_VAL));
  rig.set(C::PN_INPUT_A, 0.6f);
  rig.set(C::PN_INPUT_B, 0.1f);
  rig.render_to(300);
  // The comparator has to be asleep here, so that the change at 300 also proves that a parameter
  // wakes it.
  EXPECT_FALSE(rig.running());
  hi.value = 2.0;
  // Writing the field carries no time; this call stamps the change with sample 300, so 299 still
  // holds 0.5 and 300 already holds 0.2.
  hi.get_plug(0)->SetState(300, ST_ONE_OFF);
  rig.render_to(300 + 2 * kEngineBlockSize);
  EXPECT_EQ(rig.out()[299], 0.5f);
  EXPECT_EQ(rig.out()[300], 0.2f);
  EXPECT_EQ(rig.out().back(), 0.2f);
  EXPECT_EQ(rig.states().back().time, 300u);
  EXPECT_EQ(rig.states().back().state, ST_ONE_OFF);
  EXPECT_FALSE(rig.running());
}

using M = ug_monostable;
constexpr float kHigh = 0.5f;

TEST(Monostable, ListsItsPlugsInOrder) {
  ug_monostable monostable;
  expect_plug_rows(monostable,
                   {{"Signal in", DR_IN, DT_FSAMPLE, "0", "", IO_POLYPHONIC_INPUT, ""},
                    {"Pulse Length", DR_IN, DT_FSAMPLE, "0.1", "", IO_POLYPHONIC_INPUT, "10 Volt = 1 Second"},
                    {"Signal Out", DR_OUT, DT_FSAMPLE, "", "", 0, ""}});
}

// The samples of the pulses in out: {start, length} each.
std::vector<std::pair<uint32_t, uint32_t>> pulses_in(const std::vector<float>& out) {
  // Only samples equal to kHigh count, so {0, 0.5, 0.5, 0} gives {1, 2}. Two pulses that touch
  // merge into one entry, and a pulse cut off by the end of out keeps the length reached so far.
  std::vector<std::pair<uint32_t, uint32_t>> found;
  for (uint32_t t = 0; t < out.size(); ++t) {
    if (out[t] != kHigh) continue;
    if (t == 0 || out[t - 1] != kHigh) found.push_back({t, 0});
    ++found.back().second;
  }
  return found;
}

struct pulse_case {
  const char* name;
  float rate;
  float length;  // "Pulse Length", 1.0 = 10 V = 1 second
  // Length times rate, with a minimum of one sample: 0.1 * 44100 = 4410, while 0 and -0.3 both
  // give 1.
  uint32_t samples;
};

class MonostablePulse : public testing::TestWithParam<pulse_case> {};

TEST_P(MonostablePulse, LastsItsLengthFromTheRiseOnAndEndsWhileAsleep) {
  const pulse_case& c = GetParam();
  // The input rises at sample 192 either way. Streaming keeps the module awake; the static input
  // lets it sleep, so the end of the pulse must wake it.
  for (bool streaming : {false, true}) {
    SCOPED_TRACE(streaming);
    ModuleRig<M> rig({}, c.rate);
    rig.set(M::PN_PULSE_LENGTH, c.length);
    if (streaming) {
      rig.stream(M::PN_SIGNAL_IN, [](uint32_t t) { return t >= 192 ? kHigh : 0.0f; });
    } else {
      rig.render_to(192);
      rig.set(M::PN_SIGNAL_IN, kHigh);
    }
    rig.render_to(192 + c.samples + 3 * kEngineBlockSize);
    EXPECT_EQ(pulses_in(rig.out()), (std::vector<std::pair<uint32_t, uint32_t>>{{192, c.samples}}));
    // The block it sleeps on holds 0 V everywhere.
    EXPECT_EQ(rig.out().back(), 0.0f);
    EXPECT_EQ(rig.running(), streaming);
    // Stops the test before states()[1] is read if there are fewer entries. The second one marks
    // the sample where the pulse ends.
    ASSERT_EQ(rig.states().size(), 2u);
    EXPECT_EQ(rig.states()[1].time, 192u + c.samples);
  }
}

INSTANTIATE_TEST_SUITE_P(Lengths, MonostablePulse,
                         testing::Values(pulse_case{"one_volt_at_44100", 44100.0f, 0.1f, 4410},
                                         pulse_case{"zero_volts_one_sample", 44100.0f, 0.0f, 1},
                                         pulse_case{"negative_one_sample", 44100.0f, -0.3f, 1},
                                         // Ends on a block boundary, with no queued end.
                                         pulse_case{"one_block", 48000.0f, 0.002f, 96},
                                         pulse_case{"ten_thousand_samples", 50000.0f, 0.2f, 10000}),
                         case_name());

TEST(Monostable, RisesDuringAPulseAreIgnoredAndARiseAtItsEndStartsTheNext) {
  ModuleRig<M> rig;
  rig.set(M::PN_PULSE_LENGTH, 100.0f / 44100.0f);
  // Rises at 10, 50 (during the pulse) and 110 (where it ends), 3 samples high each.
  rig.stream(M::PN_SIGNAL_IN, [](uint32_t t) {
    return (t >= 10 && t < 13) || (t >= 50 && t < 53) || (t >= 110 && t < 113) ? kHigh : 0.0f;
  });
  rig.render(400);
  // The pulse from 10 ends at 110, where the next starts and runs to 210, so the two join into 200
  // samples with no change at 110. Losing the rise at 110 would leave {10, 100}.
  EXPECT_EQ(pulses_in(rig.out()), (std::vector<std::pair<uint32_t, uint32_t>>{{10, 200}}));
  EXPECT_EQ(rig.changes(), (std::vector<uint32_t>{10, 210}));
}

TEST(Monostable, AnInputBetweenTheThresholdsTriggersNothing) {
  ModuleRig<M> rig;
  // Two samples at 0.17, then three at 0.33: the input rises and falls in every five samples, yet
  // none of these rises may start a pulse.
  rig.stream(M::PN_SIGNAL_IN, [](uint32_t t) { return t % 5 < 2 ? 0.17f : 0.33f; });
  rig.render(500);
  EXPECT_TRUE(pulses_in(rig.out()).empty());
}

}  // namespace

}  // namespace comparator_monostable_test
