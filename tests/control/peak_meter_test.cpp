// The peak meter: its reading in decibels and linearly, rising at once and falling 20 a report,
// with negative samples counting as none.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "modules/control/ug_peak_meter.h"
#include "tests/control/meter_rig.h"
#include "tests/engine/test_modules.h"
#include "tests/support/plug_rows.h"

namespace peak_meter_test {

namespace {

constexpr uint32_t kPeriod = 44100 / 6;

TEST(PeakMeter, ListsItsPlugsAndIsAnLedOfItsOwnKind) {
  ug_peak_meter meter;
  expect_plug_rows(meter, {{"Signal in", DR_IN, DT_FSAMPLE, "0", "", 512, "Input signal"},
                           {"Response", DR_IN, DT_ENUM, "0", "Decibel, Linear", 0, ""}});
  EXPECT_NE(dynamic_cast<ug_led*>(&meter), nullptr);
  EXPECT_TRUE(meter.HasFlag(UGF_NO_POLYPHONY));
}

// The reading after each report from the first, at sample 0, on.
std::vector<float> readings(int16_t response, std::function<float(uint32_t)> wave, int reports) {
  MeterRig<ug_peak_meter> rig;
  rig.module().response = response;
  rig.stream(ug_peak_meter::PN_SIGNAL_IN, std::move(wave));
  std::vector<float> shown;
  for (int k = 0; k < reports; ++k) shown.push_back(rig.shown_after(k * kPeriod));
  return shown;
}

TEST(PeakMeter, FiveVoltsReadsNinetyOrFiftyAndTheReadingFallsTwentyAReportAfterTheInputDrops) {
  // The first report comes before any sample was seen; the drop is in the fourth window, after
  // which the window still holds the peak.
  const auto wave = step_at(3 * kPeriod + 100, 0.5f, 0.0f);
  EXPECT_EQ(readings(0, wave, 8), (std::vector<float>{-21.0f, 90.0f, 90.0f, 90.0f, 90.0f, 70.0f, 50.0f, 30.0f}));
  EXPECT_EQ(readings(1, wave, 8), (std::vector<float>{0.0f, 50.0f, 50.0f, 50.0f, 50.0f, 30.0f, 10.0f, 0.0f}));
  EXPECT_NEAR(readings(
                  0, [](uint32_t) { return 1.0f; }, 2)[1],
              96.77f, 0.01f);
}

TEST(PeakMeter, NegativeSamplesReadAsSilence) {
  for (int16_t response : {0, 1}) {
    SCOPED_TRACE(response);
    EXPECT_EQ(readings(
                  response, [](uint32_t t) { return t % 2 ? -0.5f : -0.1f; }, 12),
              readings(
                  response, [](uint32_t) { return 0.0f; }, 12));
  }
  // Silence in decibels settles at -180.
  EXPECT_NEAR(readings(
                  0, [](uint32_t) { return 0.0f; }, 12)
                  .back(),
              -180.0f, 0.01f);
}

TEST(PeakMeter, AnInfinitePeakFallsBackOnceTheInputRecovers) {
  const auto shown = readings(
      1, [](uint32_t t) { return t == 100 ? INFINITY : 0.25f; }, 4);
  EXPECT_EQ(shown, (std::vector<float>{0.0f, 0.0f, 25.0f, 25.0f}));  // the broken window reads none
}

TEST(PeakMeter, AStaticInputStopsTheReportsOnceTheReadingSettles) {
  MeterRig<ug_peak_meter> rig;
  rig.module().response = 1;
  rig.set(ug_peak_meter::PN_SIGNAL_IN, 0.25f);
  rig.render_to(5 * kPeriod);
  EXPECT_EQ(rig.shown(), 25.0f);
  const size_t refreshes = rig.refreshes();
  rig.render_to(20 * kPeriod);
  EXPECT_EQ(rig.refreshes(), refreshes);
  // Nothing to follow: the module has left the run list.
  EXPECT_FALSE(rig.running());
  // A new level starts them again.
  rig.set(ug_peak_meter::PN_SIGNAL_IN, 0.75f);
  EXPECT_TRUE(rig.running());
  EXPECT_EQ(rig.shown_after(rig.master.sample_clock + kPeriod), 75.0f);
}

TEST(PeakMeter, AResponseChosenWhileTheMeterRestsIsShownForTheStaticInput) {
  MeterRig<ug_peak_meter> rig;
  auto choice = make_module<TestSource>(rig.master, 5);
  wire(choice->get_plug(2), rig.module().get_plug(ug_peak_meter::PN_RESPONSE));
  rig.set(ug_peak_meter::PN_SIGNAL_IN, 0.5f);
  rig.render_to(5 * kPeriod);
  EXPECT_EQ(rig.shown(), 90.0f);
  rig.render_to(20 * kPeriod);
  const size_t settled = rig.refreshes();
  rig.render_to(22 * kPeriod);
  ASSERT_EQ(rig.refreshes(), settled);  // no more reports
  // Linear: 50, reached by the fall of 20 a report.
  choice->choice = 1;
  choice->set_output_state(rig.master.sample_clock, choice->get_plug(2), ST_ONE_OFF);
  const uint32_t now = rig.master.sample_clock;
  EXPECT_EQ(rig.shown_after(now + kPeriod), 70.0f);
  EXPECT_EQ(rig.shown_after(now + 2 * kPeriod), 50.0f);
  rig.render_to(now + 10 * kPeriod);
  EXPECT_EQ(rig.shown(), 50.0f);
}

}  // namespace

}  // namespace peak_meter_test
