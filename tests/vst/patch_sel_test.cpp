// The patch selector's document side with a running engine: a program received by MIDI becomes
// the container's program without being sent back, a program set on the container (panel or
// host) goes to the twin and out as MIDI, the twin starts at the container's program, and old
// patches open at the program they stored.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "controls/control.h"
#include "controls/patch_sel.h"
#include "core/application.h"
#include "core/container.h"
#include "core/document.h"
#include "core/plug.h"
#include "engine/audio_master.h"
#include "engine/io_manager.h"
#include "engine/midi_queue.h"
#include "modules/control/ug_patch_sel.h"
#include "platform/classlib/archive.h"
#include "tests/support/patch_writer.h"

namespace patch_sel_test {

namespace {

// The application object of one plug-in instance, around a document read from patch bytes.
class PatchApp : public CRavelcordAppBase {
 public:
  ~PatchApp() override {
    DestroyEngine();
    SetEngineRoot(nullptr);
  }
  CRavelcordDocBase* GetDocument() override { return &document; }

  CRavelcordDocVST document{this};
};

// A main container holding a patch select (on MIDI channel 3) and a slider with a value of its
// own in program 5.
class PatchSelDocument : public ::testing::Test {
 protected:
  static constexpr double kProgram5Value = 7.5;

  void SetUp() override {
    CUG* selector = patch.add("Patch Select");
    selector->SetTitle("select");
    selector->FindPlug("Channel")->SetValueText("2");
    auto* level_slider = dynamic_cast<CControl*>(patch.add("Slider"));
    ASSERT_NE(level_slider, nullptr);
    level_slider->SetTitle("level");
    level_slider->FindPlug("Ignore Program Change")->SetValueText("0");
    level_slider->SetValueDouble(5, kProgram5Value);
  }
  void load() {
    ASSERT_TRUE(app.document.LoadPatchBytes(patch.bytes()));
    main = app.document.FindMainContainer();
    ASSERT_NE(main, nullptr);
    for (const auto& child : main->GetChildren()) {
      if (auto* s = dynamic_cast<Ctl_PatchSel*>(child.get()); s && s->GetTitle() == "select") select = s;
      if (auto* c = dynamic_cast<CControl*>(child.get())) slider = c;
    }
    ASSERT_NE(select, nullptr);
    ASSERT_NE(slider, nullptr);
  }
  void start() {
    app.SetEngineRoot(app.document.GetRootContainer());
    ASSERT_TRUE(app.StartEngine());
    app.GetIoManager()->SetHostMode(true);
    app.GetAudioMaster()->Open(app.GetDspRoot());
    twin = dynamic_cast<ug_patch_sel*>(select->GetDspUnit());
    ASSERT_NE(twin, nullptr);
    out = static_cast<midi_output*>(select->FindDspPlug(select->FindPlug("MIDI Out"))->variable);
    render();
  }
  void render() { app.GetAudioMaster()->Process(kEngineBlockSize); }
  // The messages the twin has put on "MIDI Out" since the last call.
  std::vector<uint32_t> sent() {
    std::vector<uint32_t> messages;
    for (; read_at != out->GetWriteIndex(); read_at = (read_at + 1) % out->GetCapacity())
      messages.push_back(out->PeekAt(read_at).message);
    return messages;
  }

  fixture::PatchWriter patch;
  PatchApp app;
  CContainer* main = nullptr;
  Ctl_PatchSel* select = nullptr;
  CControl* slider = nullptr;
  ug_patch_sel* twin = nullptr;
  midi_output* out = nullptr;
  int32_t read_at = 0;
};

TEST_F(PatchSelDocument, AProgramReceivedByMidiBecomesTheContainersAndIsNotSentBack) {
  load();
  start();
  twin->on_midi_message(twin->GetClock(), 0x05C2);
  EXPECT_EQ(sent(), std::vector<uint32_t>{0x05C2});
  EXPECT_EQ(main->GetCurrentProgram(), 0);  // until the GUI thread's idle
  app.OnIdle();
  EXPECT_EQ(main->GetCurrentProgram(), 5);
  EXPECT_EQ(slider->GetValueDouble(-1), kProgram5Value);
  render();
  render();
  EXPECT_TRUE(sent().empty());
  EXPECT_EQ(twin->get_program(), 5);
}

TEST_F(PatchSelDocument, AProgramSetOnTheContainerGoesOutOnTheTwinsMidiOut) {
  load();
  start();
  main->SetCurrentProgram(7);
  EXPECT_EQ(twin->get_program(), 7);
  render();
  render();
  EXPECT_EQ(sent(), std::vector<uint32_t>{0x07C2});
  // Choosing the current program again does nothing.
  select->OnProgramChange(7);
  main->SetCurrentProgram(7);
  render();
  render();
  EXPECT_TRUE(sent().empty());
}

TEST_F(PatchSelDocument, ATwinProgramOutsideTheContainersProgramsIsIgnored) {
  load();
  start();
  twin->set_program(128);
  select->Refresh();
  EXPECT_EQ(main->GetCurrentProgram(), 0);
  twin->set_program(127);
  select->Refresh();
  EXPECT_EQ(main->GetCurrentProgram(), 127);
}

TEST_F(PatchSelDocument, WithoutAnEngineOnlyTheContainerChangesAndTheTwinStartsAtItsProgram) {
  load();
  main->SetCurrentProgram(9);
  select->Refresh();
  EXPECT_EQ(main->GetCurrentProgram(), 9);
  start();
  EXPECT_EQ(twin->get_program(), 9);
  EXPECT_TRUE(sent().empty());
  // Stopped again: the module forgets its twin.
  app.DestroyEngine();
  EXPECT_EQ(select->GetDspUnit(), nullptr);
  main->SetCurrentProgram(3);
  select->Refresh();
  EXPECT_EQ(main->GetCurrentProgram(), 3);
}

TEST_F(PatchSelDocument, RecordsOfTheCurrentVersionKeepChannelAndWires) {
  CUG* select_written = nullptr;
  for (const auto& child : patch.main().GetChildren())
    if (auto* m = dynamic_cast<Ctl_PatchSel*>(child.get())) select_written = m;
  ASSERT_NE(select_written, nullptr);
  CUG* sink = patch.add("Patch Select");
  sink->SetTitle("sink");
  patch.wire(select_written, "MIDI Out", sink, "MIDI In");
  load();
  EXPECT_EQ(select->FindPlug("Channel")->GetValueText(), "2");
  ASSERT_EQ(select->GetPlugs().size(), 3u);
  EXPECT_FALSE(select->FindPlug("MIDI Out")->GetLines().empty());
}

// An old patch select record: a control record whose one value was the program, counted from 1
// (from 0 in version 18).
std::vector<uint8_t> old_record(int32_t version, int32_t stored, const std::string& title) {
  CMemFile file;
  {
    CArchive ar(file, CArchive::store);
    ar.WriteWord(0xFFFF);
    ar.WriteWord(1);
    const std::string name = "Ctl_PatchSel";
    ar.WriteWord(static_cast<uint16_t>(name.size()));
    ar.Write(name.data(), name.size());
    if (version > 36) {
      ar.WriteInt32(-1);  // the type by index: none, the class decides
      ar.WriteWord(0);    // no container link
    } else {
      ar.WriteInt32(-1);  // the graphic-object record: no index, no window link, the box
      ar.WriteWord(0);
      for (int i = 0; i < 4; ++i) ar.WriteInt32(0);
    }
    ar.WriteCount(0);  // no plugs
    ar.WriteString(title);
    ar.WriteWord(0);  // not muted
    if (version > 36)
      for (int i = 0; i < 4; ++i) ar.WriteInt32(0);
    if (version > 18) {
      ar.WriteInt32(1);
      ar.WriteInt32(stored);
    } else {
      ar.WriteCount(1);
      ar.WriteString(std::to_string(stored));
    }
    for (int i = 0; i < 4; ++i) ar.WriteInt32(0);  // panel rectangle
  }
  const auto data = file.GetData();
  return {data.begin(), data.end()};
}

TEST(PatchSelOldFiles, OpenAtTheProgramTheyStoredWithTheTypesPlugs) {
  struct Case {
    int32_t version;
    int32_t stored;
    int expected_program;
  };
  const Case cases[] = {{40, 3, 2}, {18, 3, 3}, {40, 0, 0}, {18, 0, 0}, {40, 1, 0}, {49, 128, 127}};
  fixture::PatchWriter registry_use;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "version " << c.version << " stored " << c.stored);
    std::unique_ptr<Ctl_PatchSel> read;
    {
      CDocOb::ReadScope scope(c.version);
      read = classlib::load_object<Ctl_PatchSel>(old_record(c.version, c.stored, "Patches"), true);
    }
    ASSERT_NE(read, nullptr);
    ASSERT_NE(read->GetModuleType(), nullptr);
    EXPECT_EQ(read->GetModuleType()->GetName(), "Patch Select");
    CContainer container(nullptr);
    auto* select = dynamic_cast<Ctl_PatchSel*>(container.AddChild(std::move(read)));
    ASSERT_NE(select, nullptr);
    select->UpgradeFromVersion(c.version);
    EXPECT_EQ(container.GetCurrentProgram(), c.expected_program);
    EXPECT_EQ(select->GetTitle(), "Patches");
    std::vector<std::string> names;
    for (const auto& p : select->GetPlugs()) names.push_back(p->get_name());
    EXPECT_EQ(names, (std::vector<std::string>{"Channel", "MIDI In", "MIDI Out"}));
    EXPECT_EQ(select->FindPlug("Channel")->GetValueText(), "0");
  }
}

}  // namespace

}  // namespace patch_sel_test
