// The meter controls read the level their twin reported when asked to refresh: the LED's
// brightness, the peak meter's value (a tenth of the level) and the volt meter's reading in volts.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "controls/led.h"
#include "controls/peak_meter.h"
#include "controls/volt_meter.h"
#include "core/container.h"
#include "core/module_database.h"
#include "core/plug.h"
#include "modules/control/ug_led.h"
#include "modules/control/ug_volt_meter.h"
#include "registry/startup.h"

namespace meter_controls_test {

namespace {

class MeterControls : public ::testing::Test {
 protected:
  void SetUp() override {
    register_serialisable_classes();
    registry = module_database::acquire("/tmp/ravelcord.so");
  }
  void TearDown() override {
    for (CUG* made : made_) made->ClearDspUnit();
    holder.reset();
    module_database::release();
  }

  // The control of that type, with its twin made as engine start makes it.
  template <class Control, class Twin>
  Control* add(const char* type_name, Twin*& twin) {
    auto* made = dynamic_cast<Control*>(holder->AddChild(registry->create_doc_object_by_name(type_name)));
    EXPECT_NE(made, nullptr) << type_name;
    twins_.emplace_back(made->CreateDspUnit());
    twin = dynamic_cast<Twin*>(twins_.back().get());
    EXPECT_NE(twin, nullptr) << type_name;
    made_.push_back(made);
    return made;
  }

  module_database* registry = nullptr;
  std::unique_ptr<CContainer> holder = std::make_unique<CContainer>(nullptr);

 private:
  std::vector<std::unique_ptr<ug_base>> twins_;
  std::vector<CUG*> made_;
};

TEST_F(MeterControls, LedAndPeakMeterTakeTheReportedLevel) {
  ug_led* led_twin = nullptr;
  auto* led = add<Ctl_LED>("LED Indicator", led_twin);
  ASSERT_NE(led_twin, nullptr);
  led_twin->shown_level()->store(100.0f);
  led->Refresh();
  EXPECT_EQ(led->get_normalized(), 1.0f);
  led_twin->shown_level()->store(0.0f);
  led->Refresh();
  EXPECT_EQ(led->get_normalized(), 0.0f);

  ug_led* meter_twin = nullptr;
  auto* meter = add<Ctl_PeakMeter>("Peak Meter", meter_twin);
  ASSERT_NE(meter_twin, nullptr);
  meter_twin->shown_level()->store(90.0f);
  meter->Refresh();
  EXPECT_DOUBLE_EQ(meter->GetValueDouble(0), 9.0);
  EXPECT_FLOAT_EQ(meter->get_normalized(), 0.9f);
}

TEST_F(MeterControls, TheVoltMeterShowsVoltsTakingTheRootOfAnRmsAverage) {
  // The root goes with the mode the twin took the average in, not with a "Mode" changed since.
  const struct {
    const char* mode;
    volt_report report;
    const char* shown;
  } cases[] = {{"1", {0.25f, 1}, "5.00"},   {"0", {-0.05f, 0}, "-0.500"}, {"0", {12.5f, 0}, "125.0"},
               {"1", {-0.01f, 1}, "0.000"}, {"1", {-0.05f, 0}, "-0.500"}, {"0", {0.25f, 1}, "5.00"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    ug_volt_meter* twin = nullptr;
    auto* meter = add<Ctl_VoltMeter>("Volt Meter", twin);
    ASSERT_NE(twin, nullptr);
    meter->FindPlug("Mode")->SetValueText(c.mode);
    twin->shown_report()->store(c.report);
    meter->Refresh();
    EXPECT_EQ(meter->GetValueText(0), c.shown);
  }
}

}  // namespace

}  // namespace meter_controls_test
