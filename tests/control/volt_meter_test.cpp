// The volt meter: the DC average or the mean square of each period, a first report of 0 at once,
// sleep after a static input, and a full reading from the shorter first period after a wake.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "modules/control/ug_volt_meter.h"
#include "tests/control/meter_rig.h"
#include "tests/engine/test_modules.h"
#include "tests/support/plug_rows.h"

namespace volt_meter_test {

namespace {

TEST(VoltMeter, ListsItsPlugsAndReportsTwiceOrFiveTimesASecond) {
  ug_volt_meter meter;
  expect_plug_rows(meter, {{"Signal in", DR_IN, DT_FSAMPLE, "0", "", 512, "Input signal"},
                           {"Mode", DR_PARAMETER, DT_ENUM, "0", "DC,AC RMS", 0,
                            "Choose between DC Average Voltage, or AC RMS Voltage Readout"},
                           {"Update Rate", DR_PARAMETER, DT_ENUM, "0", "Regular, Fast", 0,
                            "Chooses how often the display is updated"}});
  EXPECT_TRUE(meter.HasFlag(UGF_NO_POLYPHONY));
  MeterRig<ug_volt_meter> rig;
  rig.open();
  EXPECT_EQ(rig.module().period(), 22050);
  rig.module().update_rate = 1;
  EXPECT_EQ(rig.module().period(), 8820);
}

struct average_case {
  std::string name;
  int16_t mode, update_rate;
  std::function<float(uint32_t)> wave;
  float average;
};

class VoltMeterAverages : public testing::TestWithParam<average_case> {};

TEST_P(VoltMeterAverages, TheFirstReportShowsZeroAndEachLaterOneThePeriodsAverage) {
  const average_case& c = GetParam();
  MeterRig<ug_volt_meter> rig;
  rig.module().mode = c.mode;
  rig.module().update_rate = c.update_rate;
  rig.stream(ug_volt_meter::PN_SIGNAL_IN, c.wave);
  EXPECT_EQ(rig.shown_after(0), 0.0f);
  const uint32_t period = c.update_rate == 1 ? 8820 : 22050;
  for (uint32_t k = 1; k <= 3; ++k) EXPECT_NEAR(rig.shown_after(k * period), c.average, 1e-4f) << k;
  // The zero, then one change; the same average again asks for no refresh.
  EXPECT_EQ(rig.refreshes(), 2u);
}

// A square wave of ±0.5 around an offset, flipping every sample.
std::function<float(uint32_t)> square(float offset) {
  return [=](uint32_t t) { return offset + (t % 2 ? 0.5f : -0.5f); };
}

INSTANTIATE_TEST_SUITE_P(Cases, VoltMeterAverages,
                         testing::Values(average_case{"dc_regular", 0, 0, square(-0.125f), -0.125f},
                                         average_case{"dc_fast", 0, 1, square(0.25f), 0.25f},
                                         average_case{"rms_of_a_square_wave", 1, 0, square(0.0f), 0.25f},
                                         average_case{"rms_counts_the_offset", 1, 1, square(0.5f), 0.5f}),
                         case_name());

TEST(VoltMeter, AStaticInputIsReportedOnceMoreThenTheMeterSleepsAndWakesToAFullReading) {
  MeterRig<ug_volt_meter> rig;
  rig.set(ug_volt_meter::PN_SIGNAL_IN, 0.3f);
  EXPECT_EQ(rig.shown_after(0), 0.0f);
  EXPECT_NEAR(rig.shown_after(22050), 0.3f, 1e-3f);
  rig.render_to(22050 + 2 * kEngineBlockSize);
  EXPECT_FALSE(rig.running());
  // Woken by a new level: the first report comes a fifth of a second later and reads the level,
  // not the shorter period's sum over a whole one.
  rig.render_to(30000);
  rig.set(ug_volt_meter::PN_SIGNAL_IN, 0.6f);
  EXPECT_TRUE(rig.running());
  EXPECT_NEAR(rig.shown_after(30000 + 8820 - 1), 0.3f, 1e-3f);
  EXPECT_NEAR(rig.shown_after(30000 + 8820), 0.6f, 1e-3f);
  EXPECT_NEAR(rig.shown_after(30000 + 8820 + 22050), 0.6f, 1e-3f);
  rig.render_to(30000 + 8820 + 22050 + 2 * kEngineBlockSize);
  EXPECT_FALSE(rig.running());
}

TEST(VoltMeter, AReportAfterAModeChangeHoldsOnlyTheNewModesNumbersAndSaysWhichItIs) {
  MeterRig<ug_volt_meter> rig;
  auto choice = make_module<TestSource>(rig.master, 5);
  wire(choice->get_plug(2), rig.module().get_plug(ug_volt_meter::PN_MODE));
  rig.stream(ug_volt_meter::PN_SIGNAL_IN, [](uint32_t) { return -0.5f; });
  rig.render_to(22050 + 1);
  EXPECT_EQ(rig.module().shown_report()->load(), (volt_report{-0.5f, 0}));
  // AC RMS from the middle of the period on: the next report is the mean square alone.
  rig.render_to(30000);
  choice->choice = 1;
  choice->set_output_state(rig.master.sample_clock, choice->get_plug(2), ST_ONE_OFF);
  rig.render_to(2 * 22050 + 1);
  EXPECT_EQ(rig.module().shown_report()->load(), (volt_report{0.25f, 1}));
}

}  // namespace

}  // namespace volt_meter_test
