// The MIDI automator pair: which controller messages the automator hands to its container's
// controls, and what its output module sends on.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/module_database.h"
#include "engine/ug_container.h"
#include "engine/ug_control.h"
#include "modules/control/ug_midi_automator.h"
#include "modules/control/ug_midi_automator_out.h"
#include "registry/startup.h"
#include "tests/engine/test_modules.h"
#include "tests/support/plug_rows.h"

namespace midi_automator_test {

namespace {

// Packs the status into the low byte, the first data byte above it and the second above that:
// 0xB2, 7, 127 becomes 0x7F07B2. Nothing is masked, so each argument must fit in a byte or it
// spills into the next field.
uint32_t message(uint32_t status, uint32_t data1, uint32_t data2) { return status | data1 << 8 | data2 << 16; }

// A control that keeps the values the automation gives it.
class AutomatedControl : public ug_control {
 public:
  ug_base* new_instance() override { return new AutomatedControl; }
  // Values are only recorded, in order of arrival, so a test can check both what arrived and how
  // often.
  bool set_from_midi_value(float v) override {
    taken.push_back(v);
    return true;
  }
  // Fixed at the top of the range, so a control moved on the panel has a known value to send.
  float get_normalised_value() override { return 1.0f; }
  std::vector<float> taken;
};

// A MIDI source into the automator, two controls (controllers 7 and 10) in its container, and the
// output module's "MIDI Out" read by a recorder; the hidden wires as the document's build makes
// them.
class AutomatorRig {
 public:
  // Switches the container's MIDI automation on, creates the modules, registers the automator
  // pair, wires everything and sets the channel, and only then links, sorts and opens. The hidden
  // wires must exist before sort_modules(), because they place the automator before the controls
  // and the output module after them.
  explicit AutomatorRig(const std::string& channel, bool wire_output = true) {
    root.SetMaster(&master);
    std::vector<InterfaceObject> rows;
    // The setting is reached through the container's interface rows, found by name. The row hands
    // out an untyped pointer, so the cast is right only while its variable is a bool.
    root.list_interface(rows);
    for (const InterfaceObject& row : rows)
      if (row.GetName() == "MIDI Automation") *static_cast<bool*>(row.GetVariable()) = true;
    keys = add<TestSource>();
    automator = add<ug_midi_automator>();
    out = add<ug_midi_automator_out>();
    volume = add_control(7);
    pan = add_control(10);
    listener = add<TestRecorder>();
    root.set_midi_automator(automator, out);
    root.connect(keys->find_plug_by_name("MIDI Out"), automator->find_plug_by_name("MIDI In"));
    for (ug_control* c : {volume, pan}) {
      root.connect(automator->find_plug_by_name("Hidden Output"), c->get_plug(ug_control::PN_MIDI_IN));
      root.connect(c->get_plug(ug_control::PN_MIDI_OUT), out->find_plug_by_name("Hidden Input"));
    }
    // Without this wire the recorder still exists, so a test can check that it stayed empty.
    if (wire_output) root.connect(out->find_plug_by_name("MIDI Out"), listener->find_plug_by_name("MIDI In"));
    // The channel is given as text and counts from zero: "2" matches status 0xB2, and "-1" accepts
    // every channel. It is set before the container opens.
    automator->find_plug_by_name("Channel")->SetValueText(channel);
    root.link_io();
    root.sort_modules();
    root.open();
  }
  // Closes the container while the master still exists. The members are destroyed only after this
  // body has run.
  ~AutomatorRig() { root.close(); }

  // Messages at samples of the next block, then that block rendered.
  void midi_in(const std::vector<std::pair<uint32_t, uint32_t>>& timed) {
    // Times are absolute, so the offset is added to the current clock. Keep it below
    // kEngineBlockSize, since only one block is processed here. The events go straight into the
    // source's queue, so the modules reading it have to be woken by hand or a sleeping automator
    // would miss them.
    for (auto [delta, m] : timed) keys->midi.Push({master.GetSampleClock() + delta, 0, m});
    keys->find_plug_by_name("MIDI Out")->WakeConnectedModules();
    master.Process(kEngineBlockSize);
  }
  // Empties the recorder as it reads, so a second call returns only what arrived since the first.
  // Keep the result if it is checked more than once.
  std::vector<midi_fifo_record> sent() {
    std::vector<midi_fifo_record> records;
    while (!listener->midi.AtEnd()) records.push_back(listener->midi.Pop());
    return records;
  }

  // Declared before root so that it is destroyed after it, as the container holds a pointer to it.
  TestMaster master{256};
  ug_container root;
  TestSource* keys = nullptr;
  ug_midi_automator* automator = nullptr;
  ug_midi_automator_out* out = nullptr;
  AutomatedControl* volume = nullptr;
  AutomatedControl* pan = nullptr;
  TestRecorder* listener = nullptr;

 private:
  template <class M>
  M* add() {
    // The cast back to M holds because the module passed to add_module() was made as an M in the
    // same expression. The owning container is then set by hand.
    M* m = static_cast<M*>(root.add_module(make_module<M>(master, -1)));
    m->owning_container = &root;
    return m;
  }
  // Writes the controller number directly into the variable behind the plug. The cast assumes that
  // variable is an int16_t.
  AutomatedControl* add_control(int16_t controller) {
    AutomatedControl* c = add<AutomatedControl>();
    *static_cast<int16_t*>(c->get_plug(ug_control::PN_CONTROLLER_ID)->variable) = controller;
    return c;
  }
};

// The modules are made while the database is held but examined after its release, so they must not
// depend on it to stay usable.
TEST(MidiAutomator, TheRegistryMakesThePairWithTheirPlugRows) {
  register_serialisable_classes();
  module_database* db = module_database::acquire("/tmp/ravelcord.so");
  std::unique_ptr<ug_base> automator = db->find_by_name("MIDI Automator")->CreateDspObject();
  std::unique_ptr<ug_base> output = db->find_by_name("MIDI Automator Output")->CreateDspObject();
  module_database::release();
  ASSERT_NE(dynamic_cast<ug_midi_automator*>(automator.get()), nullptr);
  ASSERT_NE(dynamic_cast<ug_midi_automator_out*>(output.get()), nullptr);
  EXPECT_TRUE(automator->HasFlag(UGF_SORTS_EARLIER));
  const char* routing = "Allows routing setup to position this ug correctly in sortorder";
  const char* sends = "Sends MIDI controller messages when control is changed";
  expect_plug_rows(*automator, {
                                   {"Channel", DR_IN, DT_ENUM, "0", kMidiChannelList, 3, "MIDI Channel selection"},
                                   {"MIDI In", DR_IN, DT_MIDI, "0", "", 0,
                                    "Use this to automate the controls from a MIDI sequence"},
                                   {"MIDI Out", DR_OUT, DT_MIDI, "", "", 0, sends},
                                   {"Hidden Output", DR_OUT, DT_MIDI, "0", "", 256, routing},
                               });
  expect_plug_rows(*output, {
                                {"MIDI Out", DR_OUT, DT_MIDI, "", "", 0, sends},
                                {"Hidden Input", DR_IN, DT_MIDI, "0", "", 256, routing},
                            });
}

TEST(MidiAutomator, HandsTheControlChangesOfItsChannelToTheContainersControls) {
  struct Case {
    const char* name;
    std::string channel;
    uint32_t message;
    std::vector<float> volume;  // what controller 7's control takes
  };
  // Works out to exactly 1: a data byte of 127 is taken as the upper seven bits, 127 * 128 =
  // 16256, and divided by that same number.
  const float full = 127.0f * 128.0f / 16256.0f;
  // The rows that expect nothing differ from an accepted message in one respect, such as the
  // channel or the kind. The note carries 7 as its key number, so a check on the data byte alone
  // would wrongly take it for the volume controller.
  const Case cases[] = {
      {"its channel", "2", message(0xB2, 7, 127), {full}},
      {"another channel", "2", message(0xB3, 7, 127), {}},
      {"all channels", "-1", message(0xBF, 7, 127), {full}},
      {"a note with the controller's number", "-1", message(0x90, 7, 127), {}},
      {"a program change", "-1", message(0xC0, 7, 0), {}},
      {"a bend", "-1", message(0xE0, 7, 127), {}},
      {"a system message", "-1", 0xF8, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh rig for each row keeps values taken in one case out of the next.
    AutomatorRig rig(c.channel);
    rig.midi_in({{5, c.message}});
    EXPECT_EQ(rig.volume->taken, c.volume);
    EXPECT_TRUE(rig.pan->taken.empty());
    EXPECT_TRUE(rig.sent().empty()) << "incoming controllers are not sent on";
  }
}

// Two idle blocks are enough for the automator to fall asleep. The message that follows, at the
// very first sample of a block, shows that it wakes in time to pass controller 10 on to its
// control.
TEST(MidiAutomator, SleepsWhileNothingWaitsOnItsInput) {
  AutomatorRig rig("0");
  rig.master.Process(2 * kEngineBlockSize);
  EXPECT_TRUE(rig.automator->sleeping);
  rig.midi_in({{0, message(0xB0, 10, 64)}});
  EXPECT_EQ(rig.pan->taken.size(), 1u);
}

TEST(MidiAutomatorOutput, SendsTheControlsControllersInTheOrderMadeAndDropsOlderOnes) {
  AutomatorRig rig("0");
  // Moves the clock on first, so that now - 1 is a sample already past.
  rig.master.Process(kEngineBlockSize);
  const uint32_t now = rig.master.GetSampleClock();
  // Two messages at the same time both pass, in the order given, since only an older time is
  // dropped. The one at now + 2 is still ahead of the clock but comes after now + 3 was accepted,
  // and letting it through would put the output out of time order.
  rig.out->send_controller(now + 3, message(0xB0, 7, 1));
  rig.out->send_controller(now + 3, message(0xB0, 39, 2));
  rig.out->send_controller(now + 2, message(0xB0, 7, 3));  // older than the last one sent
  rig.out->send_controller(now - 1, message(0xB0, 7, 4));  // older than the module's clock
  rig.master.Process(kEngineBlockSize);
  const std::vector<midi_fifo_record> sent = rig.sent();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].time, now + 3);
  EXPECT_EQ(sent[0].message, message(0xB0, 7, 1));
  EXPECT_EQ(sent[1].time, now + 3);
  EXPECT_EQ(sent[1].message, message(0xB0, 39, 2));
}

// One move gives two messages, the coarse controller 7 and its fine partner 39 (7 + 32). The
// control's value of 1 is 16256 = 127 * 128 + 0, hence data bytes 127 and 0.
TEST(MidiAutomatorOutput, AControlMovedOnThePanelReachesItThroughTheContainer) {
  AutomatorRig rig("0");
  rig.master.Process(kEngineBlockSize);
  rig.volume->OnUiNotify(1, 0);
  rig.master.Process(kEngineBlockSize);
  const std::vector<midi_fifo_record> sent = rig.sent();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].message, message(0xB0, 7, 127));
  EXPECT_EQ(sent[1].message, message(0xB0, 39, 0));
}

// The inner scope destroys the unwired rig before the second is built. Nothing is processed after
// either send, so the checks look at what send_controller() does at once: without a wire, the
// plug's state must still be ST_STOP.
TEST(MidiAutomatorOutput, UnwiredOrClosedItSendsNothing) {
  {
    AutomatorRig rig("0", false);
    rig.out->send_controller(rig.master.GetSampleClock(), message(0xB0, 7, 1));
    EXPECT_EQ(rig.out->find_plug_by_name("MIDI Out")->state, ST_STOP);
    EXPECT_TRUE(rig.listener->midi.AtEnd());
  }
  AutomatorRig rig("0");
  rig.out->close();
  rig.out->send_controller(rig.master.GetSampleClock(), message(0xB0, 7, 1));
  EXPECT_TRUE(rig.listener->midi.AtEnd());
}

}  // namespace

}  // namespace midi_automator_test
