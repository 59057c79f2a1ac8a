// Panel controls and their container's MIDI automation: the controller messages a control sends,
// the values it takes from "MIDI In" and from the container's routing, program changes, and the
// "MIDI Automation" switch.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "engine/ug_container.h"
#include "engine/ug_control.h"
#include "tests/engine/test_modules.h"

namespace voice_automation_test {

namespace {

// A control whose value is a plain number; it records what the base asks of it.
class TestControl : public ug_control {
 public:
  ug_base* new_instance() override { return new TestControl; }
  // Keeps the value as well as recording it, so a later send gives back what was last taken.
  bool set_from_midi_value(float v) override {
    taken.push_back(v);
    value = v;
    return true;
  }
  float get_normalised_value() override { return value; }
  // Only records the request; value stays as it was, so a send after a load uses the old value.
  void load_from_program(int32_t program, bool glide) override { loads.emplace_back(program, glide); }

  float value = 0.0f;
  std::vector<float> taken;
  std::vector<std::pair<int32_t, bool>> loads;
};

// Stands for the automator's output module.
class TestControllerOutput : public ug_base, public ControllerOutput {
 public:
  ug_base* new_instance() override { return new TestControllerOutput; }
  // The time is dropped, so tests on this output check the messages and their order only.
  void send_controller(uint32_t time, uint32_t message) override { sent.push_back(message); }
  std::vector<uint32_t> sent;
};

// Packs the status into the low byte, the controller into the next and the value into the third:
// cc(0xB0, 7, 0x7F) is 0x7F07B0. The channel is the low four bits of the status.
uint32_t cc(uint32_t status, uint32_t controller, uint32_t value) {
  return status | controller << 8 | value << 16;
}

// Gives each test a container with its automator output set and "MIDI Automation" switched on. The
// master is declared before the container, so it is built first and destroyed after it.
class Automation : public ::testing::Test {
 protected:
  Automation() {
    root.SetMaster(&master);
    root.set_midi_automator(nullptr, &out);
    set_container("MIDI Automation", true);
  }
  // Writes straight through the variable of the row with this name. The row must hold a bool, and
  // a name that matches no row changes nothing.
  void set_container(const std::string& plug, bool on) {
    std::vector<InterfaceObject> rows;
    root.list_interface(rows);
    for (const InterfaceObject& row : rows)
      if (row.GetName() == plug) *static_cast<bool*>(row.GetVariable()) = on;
  }
  // The ids are written directly into the plugs' variables, which the tests do before they open
  // the container. A channel of -1 stands for all channels.
  TestControl* add_control(int16_t controller, int16_t nrpn = 0, int16_t channel = 0) {
    auto* c = static_cast<TestControl*>(root.add_module(make_module<TestControl>(master, 1)));
    *static_cast<int16_t*>(c->get_plug(ug_control::PN_CONTROLLER_ID)->variable) = controller;
    *static_cast<int16_t*>(c->get_plug(ug_control::PN_NRPN)->variable) = nrpn;
    *static_cast<int16_t*>(c->get_plug(ug_control::PN_CHANNEL)->variable) = channel;
    return c;
  }
  // The records waiting on a control's "MIDI Out".
  static std::vector<uint32_t> drain(midi_input& reader) {
    // Popping empties the reader, so the messages can be collected only once.
    std::vector<uint32_t> messages;
    while (!reader.AtEnd()) messages.push_back(reader.Pop().message);
    return messages;
  }

  TestMaster master{512};
  ug_container root;
  TestControllerOutput out;
};

// The messages are listed in the order they must go out, and the same list is expected at both
// destinations.
struct SendCase {
  const char* name;
  int16_t controller;
  int16_t nrpn;
  int16_t channel;
  float value;
  std::vector<uint32_t> messages;
};

// Takes the parameter through WithParamInterface because Automation is already a GoogleTest
// fixture; TestWithParam would bring in a second Test base.
class ControlSends : public Automation, public ::testing::WithParamInterface<SendCase> {};

TEST_P(ControlSends, TheValueGoesOutOnMidiOutAndToTheAutomatorOutput) {
  const SendCase& c = GetParam();
  TestControl* control = add_control(c.controller, c.nrpn, c.channel);
  auto* listener = static_cast<TestRecorder*>(root.add_module(make_module<TestRecorder>(master, 0)));
  listener->connect(control->get_plug(ug_control::PN_MIDI_OUT), listener->get_plug(4));
  root.open();
  control->value = c.value;
  control->send_midi_out();
  EXPECT_EQ(drain(listener->midi), c.messages);
  EXPECT_EQ(out.sent, c.messages);
}

// Values scale to 16256, which is 127 * 128. So 0.5 gives 8128, sent as 63 and then 64, since 63 *
// 128 + 64 = 8128. The low part goes to the controller number plus 32, as with 7 and 39. NRPN 300
// is split the same way, into 2 and 44.
INSTANTIATE_TEST_SUITE_P(
    Cases, ControlSends,
    ::testing::Values(
        SendCase{"VolumeFullScaleOnAllChannels", 7, 0, -1, 1.0f, {cc(0xB0, 7, 0x7F), cc(0xB0, 39, 0)}},
        SendCase{"NrpnNamesItsParameterFirst",
                 99,
                 300,
                 2,
                 0.5f,
                 {cc(0xB2, 99, 2), cc(0xB2, 98, 44), cc(0xB2, 6, 63), cc(0xB2, 38, 64)}},
        SendCase{"RpnUsesItsOwnNumbers",
                 101,
                 1,
                 0,
                 0.0f,
                 {cc(0xB0, 101, 0), cc(0xB0, 100, 1), cc(0xB0, 6, 0), cc(0xB0, 38, 0)}},
        SendCase{"NoPartnerAbove31", 64, 0, 15, 0.5f, {cc(0xBF, 64, 63)}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(Automation, AControlWithSendingOffSendsNothing) {
  TestControl* control = add_control(7);
  root.open();
  control->set_sending_enabled(false);
  control->value = 1.0f;
  control->send_midi_out();
  EXPECT_TRUE(out.sent.empty());
}

// The number arrives in two halves: 2 * 128 + 44 = 300 selects this control. Data entry of 64 then
// gives 64 * 128 = 8192, and 8192 / 16256 is about 0.504. Changing only the low half to 45 selects
// 301.
TEST_F(Automation, AnNrpnControlFollowsDataEntryWhileItsNumberIsSelected) {
  TestControl* control = add_control(99, 300);
  root.open();
  control->handle_midi(0, cc(0xB0, 99, 2));
  control->handle_midi(0, cc(0xB0, 98, 44));
  control->handle_midi(0, cc(0xB0, 6, 64));
  // The two selecting messages must not count as values themselves.
  ASSERT_EQ(control->taken.size(), 1u);
  EXPECT_EQ(control->midi_value(), 8192);
  EXPECT_NEAR(control->taken[0], 0.504f, 0.001f);
  // Another parameter number: data entry no longer moves it.
  control->handle_midi(0, cc(0xB0, 98, 45));
  control->handle_midi(0, cc(0xB0, 6, 10));
  EXPECT_EQ(control->taken.size(), 1u);
}

// The high part alone gives 127 * 128 = 16256, already full scale, so the low part's 1 would go
// one beyond it.
TEST_F(Automation, AValueAboveFullScaleIsClamped) {
  TestControl* control = add_control(7);
  root.open();
  control->handle_midi(0, cc(0xB0, 7, 127));
  control->handle_midi(0, cc(0xB0, 39, 1));  // 16257
  EXPECT_EQ(control->midi_value(), ug_control::kFullScale);
  EXPECT_FLOAT_EQ(control->taken.back(), 1.0f);
}

// The switch works both ways: while it is off, controllers are not routed to the controls and a
// control's own changes do not reach the automator output. It is changed with the container open
// and must take effect at once.
TEST_F(Automation, TheContainerRoutesControllersOnlyWithMidiAutomationOn) {
  TestControl* volume = add_control(7);
  TestControl* pan = add_control(10);
  root.open();
  set_container("MIDI Automation", false);
  root.dispatch_midi_controller(5, 7, 100);
  master.Process(96);
  EXPECT_TRUE(volume->taken.empty());
  volume->value = 1.0f;
  volume->send_midi_out();
  EXPECT_TRUE(out.sent.empty());

  set_container("MIDI Automation", true);
  // The block before ended at 96, so this time falls in the next one.
  root.dispatch_midi_controller(100, 7, 100);
  master.Process(96);
  ASSERT_EQ(volume->taken.size(), 1u);
  EXPECT_FLOAT_EQ(volume->taken[0], 100 * 128 / 16256.0f);
  EXPECT_TRUE(pan->taken.empty());
}

// Both controls have controller id 99, so only the selected parameter number tells them apart.
TEST_F(Automation, TheContainerGivesDataEntryToTheSelectedNrpnControlOnly) {
  TestControl* selected = add_control(99, 300);
  TestControl* other = add_control(99, 301);
  root.open();
  root.dispatch_midi_controller(1, 99, 2);
  root.dispatch_midi_controller(1, 98, 44);
  EXPECT_EQ(root.current_nrpn(), 300);
  // -1 means that no RPN is selected.
  EXPECT_EQ(root.current_rpn(), -1);
  root.dispatch_midi_controller(2, 6, 64);
  master.Process(96);
  EXPECT_EQ(selected->midi_value(), 8192);
  EXPECT_TRUE(other->taken.empty());
  // An RPN selection deselects every NRPN control.
  root.dispatch_midi_controller(100, 101, 0);
  root.dispatch_midi_controller(100, 6, 1);
  master.Process(96);
  EXPECT_EQ(selected->taken.size(), 1u);
}

// The controller id comes from a connected plug here, so it can change while the container runs.
// Afterwards the old controller 7 must no longer reach the control, and 10 must.
TEST_F(Automation, ANewControllerIdMovesTheControlToItsList) {
  TestControl* control = add_control(7);
  auto* chooser = static_cast<TestSource*>(root.add_module(make_module<TestSource>(master, 2)));
  chooser->choice = 7;
  control->connect(chooser->get_plug(2), control->get_plug(ug_control::PN_CONTROLLER_ID));
  root.open();
  master.Process(96);
  chooser->choice = 10;
  // Changing the chooser's field is not enough; the new state has to be announced on its plug to
  // reach the control.
  chooser->get_plug(2)->SetState(master.sample_clock, ST_ONE_OFF);
  master.Process(96);
  EXPECT_EQ(control->msb_controller(), 10);
  // The low part follows the new id: 10 + 32 = 42.
  EXPECT_EQ(control->lsb_controller(), 42);
  root.dispatch_midi_controller(200, 7, 64);
  master.Process(96);
  EXPECT_TRUE(control->taken.empty());
  root.dispatch_midi_controller(300, 10, 64);
  master.Process(96);
  EXPECT_EQ(control->taken.size(), 1u);
  // Closed, it takes nothing.
  root.close();
  root.dispatch_midi_controller(400, 10, 1);
  // No block runs after closing, so the check looks at the event queue and not at the values
  // taken.
  EXPECT_FALSE(control->HasEvents());
}

// Both controls get the same change, but only the first loads program 5 and sends its value.
TEST_F(Automation, ProgramChangesLoadAndSendUnlessIgnored) {
  TestControl* control = add_control(7);
  TestControl* ignoring = add_control(8);
  *static_cast<bool*>(ignoring->get_plug(ug_control::PN_IGNORE_PROGRAM_CHANGE)->variable) = true;
  root.open();
  control->queue_program_change(10, 5);
  ignoring->queue_program_change(10, 5);
  master.Process(96);
  EXPECT_EQ(control->loads, (std::vector<std::pair<int32_t, bool>>{{5, false}}));
  // Two messages are the high and low parts of controller 7 alone; the ignoring control would have
  // added two more.
  EXPECT_EQ(out.sent.size(), 2u);
  EXPECT_TRUE(ignoring->loads.empty());
}

// Both notifications load at once, without a block being processed, and pass -1 as the program.
// Type 2 loads without the glide flag and sends nothing; type 1 sets the flag and also sends the
// value, as two messages.
TEST_F(Automation, PanelNotificationsLoadTheCurrentProgram) {
  TestControl* control = add_control(7);
  root.open();
  control->OnUiNotify(2, 0);
  EXPECT_TRUE(out.sent.empty());
  control->OnUiNotify(1, 0);
  EXPECT_EQ(control->loads, (std::vector<std::pair<int32_t, bool>>{{-1, false}, {-1, true}}));
  EXPECT_EQ(out.sent.size(), 2u);
}

}  // namespace

}  // namespace voice_automation_test
