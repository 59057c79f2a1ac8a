// The patch selector's DSP side: which MIDI program changes it takes, what it announces on
// "MIDI Out", and that every program change reaches the modules of its own container's voices.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/cug.h"
#include "engine/ug_container.h"
#include "modules/control/ug_patch_sel.h"
#include "tests/engine/test_modules.h"

namespace patch_sel_test {

namespace {

// A patch selector in a container, fed MIDI by a source, its "MIDI Out" read by a recorder of
// the same container; a second recorder belongs to another (flattened) container.
class PatchSelRig {
 public:
  // The channel text counts from 0, so "0" is MIDI channel 1, and "-1" takes all channels. Plugs,
  // channel and document are set before the container is linked, sorted and opened, so the
  // selector opens fully wired.
  explicit PatchSelRig(const std::string& channel = "0") {
    root.SetMaster(&master);
    keys = add<TestSource>(&root);
    select = add<ug_patch_sel>(&root);
    listener = add<TestRecorder>(&root);
    // Runs in the same root as the others and differs only in its owning container, which is what
    // should keep program changes away from it.
    stranger = add<TestRecorder>(&other);
    root.connect(keys->find_plug_by_name("MIDI Out"), select->find_plug_by_name("MIDI In"));
    root.connect(select->find_plug_by_name("MIDI Out"), listener->find_plug_by_name("MIDI In"));
    select->find_plug_by_name("Channel")->SetValueText(channel);
    select->document_module = &document;
    root.link_io();
    root.sort_modules();
    root.open();
  }
  // Pairs with the open in the constructor, so a test that closes the root itself opens it again
  // before it ends.
  ~PatchSelRig() { root.close(); }

  // A MIDI message at the start of the next rendered stretch, then one block rendered.
  void midi_in(uint32_t message) {
    keys->midi.Push({master.GetSampleClock(), 0, message});
    // A selector without waiting MIDI sleeps, so the push alone would not get it run; the
    // connected modules have to be woken as well.
    keys->find_plug_by_name("MIDI Out")->WakeConnectedModules();
    render();
  }
  void render() { master.Process(kEngineBlockSize); }

  // Everything the selector sent on "MIDI Out" so far.
  std::vector<uint32_t> sent() {
    // Popping empties the recorder's queue, so a second call returns just what was sent since the
    // first.
    std::vector<uint32_t> messages;
    while (!listener->midi.AtEnd()) messages.push_back(listener->midi.Pop().message);
    return messages;
  }
  static std::vector<int32_t> programs_seen(const TestRecorder* r) {
    // Unlike the MIDI queue, the arrivals are only read here and stay, so repeated calls return
    // the earlier programs too.
    std::vector<int32_t> programs;
    for (const auto& a : r->arrivals)
      if (a.type == UET_PROG_CHANGE) programs.push_back(a.param);
    return programs;
  }

  // Declared before the containers and so destroyed after them, since the root holds a pointer to
  // it.
  TestMaster master;
  ug_container root;
  ug_container other;
  CUG document;
  TestSource* keys = nullptr;
  ug_patch_sel* select = nullptr;
  TestRecorder* listener = nullptr;
  TestRecorder* stranger = nullptr;

 private:
  template <class M>
  M* add(ug_container* owning) {
    // Every module is added to the root, whichever container is given; that one is recorded only
    // as the owner.
    M* m = static_cast<M*>(root.add_module(make_module<M>(master, -1)));
    m->owning_container = owning;
    return m;
  }
};

TEST(PatchSel, ListsChannelMidiInAndMidiOut) {
  std::vector<InterfaceObject> rows;
  // Needs no container or master: the plugs are listed by a temporary module, in the fixed order
  // checked below.
  ug_patch_sel().list_interface(rows);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].GetName(), "Channel");
  EXPECT_EQ(rows[0].GetDefault(), "0");
  EXPECT_EQ(rows[0].GetListText(), kMidiChannelList);
  EXPECT_EQ(rows[1].GetName(), "MIDI In");
  EXPECT_EQ(rows[1].GetDirection(), DR_IN);
  EXPECT_EQ(rows[2].GetName(), "MIDI Out");
  EXPECT_EQ(rows[2].GetDirection(), DR_OUT);
  EXPECT_EQ(rows[2].GetDatatype(), DT_MIDI);
  EXPECT_EQ(rows[2].GetDefault(), "");
  EXPECT_EQ(rows[2].GetFlags(), 0);
  EXPECT_EQ(rows[2].GetComment(), "Transmits MIDI Program change messages");
}

TEST(PatchSel, TakesProgramChangesOfItsChannelOnly) {
  struct Case {
    const char* name;
    std::string channel;
    // The status is the lowest byte and the data bytes follow above it: 0x09C2 is a program change
    // (0xC0) on channel index 2 to program 9.
    uint32_t message;
    int32_t program;  // -1: ignored
    // The message expected on "MIDI Out". It carries the selector's own channel, not the sender's,
    // so with all channels 0x07C3 goes out as 0x07C0.
    uint32_t announced;
  };
  const Case cases[] = {
      {"its channel", "0", 0x05C0, 5, 0x05C0},     {"channel 3", "2", 0x09C2, 9, 0x09C2},
      {"another channel", "0", 0x05C1, -1, 0},     {"all channels announce on channel 1", "-1", 0x07C3, 7, 0x07C0},
      {"the current program", "0", 0x00C0, -1, 0}, {"a controller", "0", 0x4005B0, -1, 0},
      {"a note", "-1", 0x403C90, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PatchSelRig rig(c.channel);
    rig.render();
    rig.midi_in(c.message);
    rig.render();
    const bool taken = c.program >= 0;
    // A selector starts at program 0, so an ignored message leaves 0. This is also why the change
    // to program 0 among the cases counts as no change.
    EXPECT_EQ(rig.select->get_program(), taken ? c.program : 0);
    EXPECT_EQ(rig.sent(), taken ? std::vector<uint32_t>{c.announced} : std::vector<uint32_t>{});
    EXPECT_EQ(PatchSelRig::programs_seen(rig.listener),
              taken ? std::vector<int32_t>{c.program} : std::vector<int32_t>{});
    EXPECT_TRUE(PatchSelRig::programs_seen(rig.stranger).empty());
    // A change that came in by MIDI asks for one refresh of the document, so that the panel can
    // show the new program.
    EXPECT_EQ(rig.master.gui_updates,
              taken ? std::vector<Refreshable*>{&rig.document} : std::vector<Refreshable*>{});
  }
}

TEST(PatchSel, ARepeatedProgramChangeIsTakenOnce) {
  PatchSelRig rig;
  rig.midi_in(0x05C0);
  // Program 5 is already current by now, so of the three messages only the first and the third are
  // announced, delivered and shown.
  rig.midi_in(0x05C0);
  rig.midi_in(0x06C0);
  rig.render();
  EXPECT_EQ(rig.sent(), (std::vector<uint32_t>{0x05C0, 0x06C0}));
  EXPECT_EQ(PatchSelRig::programs_seen(rig.listener), (std::vector<int32_t>{5, 6}));
  EXPECT_EQ(rig.master.gui_updates.size(), 2u);
}

TEST(PatchSel, AProgramFromThePanelIsAnnouncedAndDeliveredWithoutAskingThePanelBack) {
  PatchSelRig rig("3");
  rig.render();
  // Setting the program only stores it; the notification that follows is what has it announced and
  // delivered.
  rig.select->set_program(12);
  rig.select->post_ui_notify(ug_patch_sel::kCodeProgramChanged, 0);
  rig.render();
  // Program 12 is 0x0C and channel "3" gives the status 0xC3. Reading the queue here also empties
  // it for the last check of the test.
  EXPECT_EQ(rig.sent(), std::vector<uint32_t>{0x0CC3});
  EXPECT_EQ(PatchSelRig::programs_seen(rig.listener), std::vector<int32_t>{12});
  EXPECT_TRUE(PatchSelRig::programs_seen(rig.stranger).empty());
  EXPECT_TRUE(rig.master.gui_updates.empty());
  // Other codes keep the base's meaning: nothing to announce.
  rig.select->post_ui_notify(1, 0);
  rig.render();
  EXPECT_TRUE(rig.sent().empty());
}

TEST(PatchSel, AClosedModuleSendsNothing) {
  PatchSelRig rig;
  rig.root.close();
  rig.select->set_program(4);
  // The handler is called directly instead of being posted, so it runs at once, without a block
  // being rendered on the closed container.
  rig.select->OnUiNotify(ug_patch_sel::kCodeProgramChanged, 0);
  EXPECT_TRUE(rig.sent().empty());
  EXPECT_TRUE(PatchSelRig::programs_seen(rig.listener).empty());
  // Opened again so that the close in the rig's destructor has an open container to close.
  rig.root.open();
}

TEST(PatchSel, SleepsUnlessMidiWaits) {
  PatchSelRig rig;
  rig.render();
  rig.render();
  EXPECT_TRUE(rig.select->sleeping);
  rig.midi_in(0x02C0);
  rig.render();
  EXPECT_TRUE(rig.select->sleeping);
  // The new program shows that the selector did wake for the message and then went back to sleep,
  // rather than sleeping through it.
  EXPECT_EQ(rig.select->get_program(), 2);
}

}  // namespace

}  // namespace patch_sel_test
