// A patch with a MIDI automator built into a running engine: every automatable control of its
// container hangs between the automator and its output module, except the control that sets the
// automator's channel, which neither takes nor sends controllers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/application.h"
#include "core/container.h"
#include "core/document.h"
#include "core/midi_automator_doc.h"
#include "core/module_info.h"
#include "core/plug.h"
#include "engine/ug_control.h"
#include "tests/support/patch_writer.h"

namespace midi_automator_build_test {

namespace {

class AutomatorApp : public CRavelcordAppBase {
 public:
  // The body runs before the members are destroyed, so the engine goes while the document whose
  // modules it was built from still exists.
  ~AutomatorApp() override {
    DestroyEngine();
    SetEngineRoot(nullptr);
  }
  CRavelcordDocBase* GetDocument() override { return &document; }

  CRavelcordDocVST document{this};
};

// A test first builds its patch with add() and wires, then calls start() once. After that it
// reaches the running modules by title, through loaded() for the document's side and twin() for
// the engine's.
class AutomatorBuild : public ::testing::Test {
 protected:
  CUG* add(const std::string& type, const std::string& title) {
    CUG* m = patch.add(type);
    m->SetTitle(title);
    return m;
  }
  // The patch goes through its bytes, so the modules that run are new ones read into the app's
  // document. The pointers add() returned still belong to the writer's patch and have no part in
  // the engine.
  void start() {
    ASSERT_TRUE(app.document.LoadPatchBytes(patch.bytes()));
    main = app.document.FindMainContainer();
    ASSERT_NE(main, nullptr);
    app.SetEngineRoot(app.document.GetRootContainer());
    ASSERT_TRUE(app.StartEngine());
  }
  // Looks only at the main container's direct children and returns the first with that title, or
  // null.
  CUG* loaded(const std::string& title) const {
    for (const auto& child : main->GetChildren())
      if (auto* m = dynamic_cast<CUG*>(child.get()); m && m->GetTitle() == title) return m;
    return nullptr;
  }
  ug_base* twin(const std::string& title) const {
    CUG* m = loaded(title);
    return m ? m->GetDspUnit() : nullptr;
  }
  // The modules with a document module that a plug's connections reach, through a summer.
  static std::vector<ug_base*> fed(UPlug* p) {
    std::vector<ug_base*> modules;
    for (const connector* c : p->connections) {
      ug_base* m = c->to->module;
      if (!CUG::OfTwin(m) && m->plug_count() > 0)
        for (int32_t i = 0; i < m->plug_count(); ++i)
          if (m->get_plug(i)->IsOutput() && !m->get_plug(i)->connections.empty())
            m = m->get_plug(i)->connections.front()->to->module;
      // Modules come in connection order and a repeated one stays in, so comparing with a
      // one-element list also proves there is just one connection.
      modules.push_back(m);
    }
    return modules;
  }

  // Declared before the app, so it is destroyed after the app's engine and document.
  fixture::PatchWriter patch;
  AutomatorApp app;
  // Points into the app's document, and is null until start().
  CContainer* main = nullptr;
};

TEST_F(AutomatorBuild, HangsEveryAutomatableControlButTheChannelsBetweenThePair) {
  CUG* automator = add("MIDI Automator", "automator");
  add("Slider", "volume");
  add("Slider", "pan");
  patch.wire(patch.add("List Entry"), "Choice", automator, "Channel");
  start();

  auto* document = dynamic_cast<CMidiAutomator*>(loaded("automator"));
  ASSERT_NE(document, nullptr);
  ug_base* output = document->GetOutputObject();
  ASSERT_NE(output, nullptr);
  // Both lists are sorted by address because the order of the connections doesn't matter here.
  // Equality also shows that the list entry isn't among the driven modules.
  std::vector<ug_base*> driven = fed(twin("automator")->find_plug_by_name("Hidden Output"));
  std::sort(driven.begin(), driven.end());
  std::vector<ug_base*> sliders = {twin("volume"), twin("pan")};
  std::sort(sliders.begin(), sliders.end());
  EXPECT_EQ(driven, sliders);
  for (const char* title : {"volume", "pan"}) {
    SCOPED_TRACE(title);
    EXPECT_EQ(fed(twin(title)->find_plug_by_name("MIDI Out")), std::vector<ug_base*>{output});
    EXPECT_TRUE(dynamic_cast<ug_control*>(twin(title))->sending_enabled());
    // A higher sort_order runs earlier, so the automator has the highest, the sliders come between
    // and the output module has the lowest.
    EXPECT_GT(twin(title)->sort_order, output->sort_order) << "the output runs after the controls";
    EXPECT_LT(twin(title)->sort_order, twin("automator")->sort_order) << "the automator runs before them";
  }
  // Wired to the channel, the list entry takes that plug's name as its title.
  CUG* list = nullptr;
  // The entry has to be found by its type, since loaded() needs a title known beforehand.
  for (const auto& child : main->GetChildren())
    if (auto* m = dynamic_cast<CUG*>(child.get()); m && m->GetModuleType()->GetName() == "List Entry") list = m;
  ASSERT_NE(list, nullptr);
  auto* excluded = dynamic_cast<ug_control*>(list->GetDspUnit());
  ASSERT_NE(excluded, nullptr);
  EXPECT_FALSE(excluded->find_plug_by_name("MIDI In")->IsConnected());
  EXPECT_FALSE(excluded->find_plug_by_name("MIDI Out")->IsConnected());
  EXPECT_FALSE(excluded->sending_enabled()) << "the channel's control sends nothing";
}

// The slider is of the same type as those wired above, so only the missing automator can account
// for its unconnected MIDI plugs.
TEST_F(AutomatorBuild, AContainerWithoutAnAutomatorGetsNoHiddenWires) {
  add("Slider", "volume");
  start();
  EXPECT_FALSE(twin("volume")->find_plug_by_name("MIDI In")->IsConnected());
  EXPECT_FALSE(twin("volume")->find_plug_by_name("MIDI Out")->IsConnected());
}

}  // namespace

}  // namespace midi_automator_build_test
