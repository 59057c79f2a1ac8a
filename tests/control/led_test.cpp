// The LED: lit at the first sample above the threshold, dark from the first report whose window
// had none, a refresh asked only when the state changed, and sleep after a static input.
#include <gtest/gtest.h>

#include <cstdint>

#include "modules/control/ug_led.h"
#include "tests/control/meter_rig.h"
#include "tests/support/plug_rows.h"

namespace led_test {

namespace {

constexpr uint32_t kPeriod = 44100 / 6;

TEST(Led, ListsItsPlugsAndReportsSixTimesASecond) {
  ug_led led;
  expect_plug_rows(
      led, {{"Signal in", DR_IN, DT_FSAMPLE, "0", "", 512, "Input signal"},
            {"Threshold", DR_IN, DT_FSAMPLE, "3.333", "100, 0, 10, 0", 512, "Voltage where light switches on"},
            {"Appearance", DR_PARAMETER, DT_ENUM, "0", "LED", 0, "Not currently Used"}});
  MeterRig<ug_led> rig;
  rig.open();
  EXPECT_EQ(rig.module().period(), static_cast<int32_t>(kPeriod));
}

TEST(Led, AnInputEqualToTheThresholdKeepsItDark) {
  MeterRig<ug_led> rig;
  rig.stream(ug_led::PN_SIGNAL_IN, [](uint32_t) { return 0.25f; });
  rig.set(ug_led::PN_THRESHOLD, 0.25f);
  EXPECT_EQ(rig.shown_after(0), 0.0f);  // the first report, at once, shows the dark LED
  EXPECT_EQ(rig.shown_after(5 * kPeriod), 0.0f);
  EXPECT_EQ(rig.refreshes(), 1u);
}

TEST(Led, OneSampleAboveLightsItAtOnceForTheRestOfItsWindowAndTheNext) {
  MeterRig<ug_led> rig;
  const uint32_t spike = kPeriod + 100;
  rig.stream(ug_led::PN_SIGNAL_IN, [=](uint32_t t) { return t == spike ? 0.3f : 0.0f; });
  rig.set(ug_led::PN_THRESHOLD, 0.25f);
  rig.render_to(spike);
  EXPECT_EQ(rig.shown(), 0.0f);
  EXPECT_EQ(rig.shown_after(spike), 100.0f);
  EXPECT_EQ(rig.shown_after(2 * kPeriod), 100.0f);
  rig.render_to(3 * kPeriod);
  EXPECT_EQ(rig.shown(), 100.0f);
  EXPECT_EQ(rig.shown_after(3 * kPeriod), 0.0f);
  EXPECT_EQ(rig.refreshes(), 3u);  // dark at the first report, lit, dark again
}

TEST(Led, AStaticInputIsShownThenTheModuleSleepsUntilTheInputChanges) {
  MeterRig<ug_led> rig;
  rig.set(ug_led::PN_SIGNAL_IN, 0.5f);
  rig.set(ug_led::PN_THRESHOLD, 0.25f);
  rig.render_to(kPeriod);
  EXPECT_EQ(rig.shown(), 100.0f);
  rig.render_to(3 * kPeriod);
  EXPECT_FALSE(rig.running());
  EXPECT_EQ(rig.shown(), 100.0f);
  // A new level wakes it: the window after the change is dark, so is the report closing it.
  rig.set(ug_led::PN_SIGNAL_IN, 0.1f);
  const uint32_t woken = rig.master.sample_clock;
  EXPECT_TRUE(rig.running());
  EXPECT_EQ(rig.shown_after(woken + kPeriod), 0.0f);
  rig.render_to(woken + 4 * kPeriod);
  EXPECT_FALSE(rig.running());
}

}  // namespace

}  // namespace led_test
