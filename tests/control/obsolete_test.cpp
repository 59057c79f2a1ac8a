// Obsolete module types: their old plugs, nothing processed, and one message per module when the
// engine opens it, naming the module.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/document_module.h"
#include "engine/ug_control.h"
#include "engine/utilities.h"
#include "modules/control/ug_obs_upushbutton.h"
#include "modules/control/ug_obs_uswitch2_v1.h"
#include "modules/control/ug_obs_uswitch_v1.h"
#include "tests/engine/test_modules.h"
#include "tests/support/plug_rows.h"

namespace obsolete_test {

namespace {

// Supplies the title that the message must name. It has no DSP unit to return, so it fits tests
// that set a module's document_module pointer by hand.
struct TitledModule : DocumentModule {
  explicit TitledModule(std::string t) : title(std::move(t)) {}
  ug_base* GetDspUnit() const override { return nullptr; }
  std::string GetTitle() override { return title; }
  std::string title;
};

TEST(ObsoleteModules, ListTheirOldPlugs) {
  {
    // One input switched to four outputs: the signal plugs start at index 1, after "Choice", and
    // the first output is plug 2, which the test of opening relies on.
    ug_obs_USwitch_v1 m;
    expect_plug_rows(m, {{"Choice", DR_IN, DT_ENUM, "0", "1,2,3,4", 1},
                         {"Input", DR_IN, DT_FSAMPLE, "", "", 0},
                         {"Output 1", DR_OUT, DT_FSAMPLE, "", "", 0},
                         {"Output 2", DR_OUT, DT_FSAMPLE, "", "", 0},
                         {"Output 3", DR_OUT, DT_FSAMPLE, "", "", 0},
                         {"Output 4", DR_OUT, DT_FSAMPLE, "", "", 0}});
  }
  {
    // The mirror of the first switch: four inputs come before the single output, which makes the
    // output plug 5.
    ug_obs_USwitch2_v1 m;
    expect_plug_rows(m, {{"Choice", DR_IN, DT_ENUM, "0", "1,2,3,4", 1},
                         {"Input 1", DR_IN, DT_FSAMPLE, "", "", 0},
                         {"Input 2", DR_IN, DT_FSAMPLE, "", "", 0},
                         {"Input 3", DR_IN, DT_FSAMPLE, "", "", 0},
                         {"Input 4", DR_IN, DT_FSAMPLE, "", "", 0},
                         {"Output", DR_OUT, DT_FSAMPLE, "", "", 0}});
  }
  ug_obs_UPushButton m;
  // Parameters and signal plugs are mixed in one list, so "Signal Out" comes after the MIDI
  // parameters rather than next to "MIDI Out". The NRPN range ends at 16383, the largest 14-bit
  // number.
  expect_plug_rows(
      m, {
             {"Channel", DR_IN, DT_ENUM, "0", kMidiChannelList, 3, "MIDI Channel"},
             {"MIDI In", DR_IN, DT_MIDI, "0", "", 0, "Use this to automate the control from a MIDI sequence"},
             {"MIDI Out", DR_OUT, DT_MIDI, "", "", 0, "Sends MIDI controller messages when control is changed"},
             {"MIDI Controller ID", DR_PARAMETER, DT_ENUM, "11", kMidiControllerList, 1,
              "Sets which MIDI controller this sends/responds to"},
             {"Ignore Program Change", DR_PARAMETER, DT_BOOL, "0", "", 0,
              "Prevents this control responding to patch changes from 'Patch Select' module"},
             {"MIDI NRPN", DR_PARAMETER, DT_ENUM, "0", "range 0,16383", 0,
              "Used with Controller 99 and 101 to provide user definable controllers"},
             {"Signal Out", DR_OUT, DT_FSAMPLE, "", "", 0, ""},
             {"Inverse Out", DR_OUT, DT_FSAMPLE, "", "", 0, ""},
             {"Lo Value", DR_PARAMETER, DT_FSAMPLE, "0", "", 0, ""},
             {"Hi Value", DR_PARAMETER, DT_FSAMPLE, "10", "", 0, ""},
             {"Toggle", DR_PARAMETER, DT_BOOL, "0", "", 0, "One click for ON one for OFF"},
         });
}

TEST(ObsoleteModules, EachOpenReportsItsModuleOnceAndTheOutputsStayAtZero) {
  TestMaster master;
  // Two modules of one type under different titles show that the message is given per module; a
  // report made once per type would leave out the second title.
  TitledModule first("Old switch"), second("Other switch");
  auto a = make_module<ug_obs_USwitch_v1>(master, 10);
  auto b = make_module<ug_obs_USwitch_v1>(master, 10);
  // Has to be set before open, which reports the title. The titled modules are declared ahead of a
  // and b, so they outlive the pointers kept to them.
  a->document_module = &first;
  b->document_module = &second;
  auto listener = make_module<TestPassThrough>(master, 0);
  // Plug 2 of the switch is "Output 1", the one output whose samples this test looks at.
  wire(a->get_plug(2), listener->get_plug(0));
  a->open();
  b->open();
  listener->open();
  // Running several blocks before checking the messages shows that processing adds no further
  // reports to the two made by open.
  for (int i = 0; i < 4; ++i) master.Process(kEngineBlockSize);
  EXPECT_EQ(master.messages, (std::vector<std::string>{
                                 "Old switch :  This patch contains an obsolete module, it will be disabled",
                                 "Other switch :  This patch contains an obsolete module, it will be disabled"}));
  // Reads the listener's block as the last of the four spans left it, so the zeros have passed
  // through a connection rather than being read from the switch itself.
  for (int i = 0; i < kEngineBlockSize; ++i) ASSERT_EQ(listener->get_output_data(0)[i], 0.0f);
  a->close();
  b->close();
  listener->close();
}

}  // namespace

}  // namespace obsolete_test
