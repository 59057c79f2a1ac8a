// A patch read as the plug-in reads it becomes a running DSP graph: nested containers flattened
// or kept as containers of their own, muted modules left out, typed values on unconnected inputs,
// boundaries dissolved, feedback refused, steady rendering without allocation, and tear-down.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "core/application.h"
#include "core/container.h"
#include "core/document.h"
#include "core/plug.h"
#include "core/wire.h"
#include "engine/audio_master.h"
#include "engine/io_manager.h"
#include "engine/ug_container.h"
#include "platform/os/message_service.h"
#include "tests/support/counting_allocator.h"
#include "tests/support/patch_writer.h"

namespace graph_build_test {

using counting_allocator::allocations_in;

namespace {

// The application object of one plug-in instance, around a document read from patch bytes.
class GraphApp : public CRavelcordAppBase {
 public:
  // The engine goes before the document it was built from.
  ~GraphApp() override {
    // This body runs before the document member is destroyed and the base class destructor runs
    // after it, so the engine has to go here, while the document's modules still exist.
    DestroyEngine();
    SetEngineRoot(nullptr);
  }
  CRavelcordDocBase* GetDocument() override { return &document; }

  CRavelcordDocVST document{this};
};

// Walks depth first and adds a container before its contents. The container passed in is not added
// itself, so the tear-down test appends the root by hand.
void collect_modules(const CContainer& c, std::vector<CUG*>& into) {
  for (const auto& child : c.GetChildren()) {
    auto* module = dynamic_cast<CUG*>(child.get());
    if (!module) continue;
    into.push_back(module);
    if (auto* nested = dynamic_cast<CContainer*>(module)) collect_modules(*nested, into);
  }
}

// Covers all voices and descends into containers that were kept as members. The modules of a
// flattened container need no descent, as they are already in the enclosing voice's list.
void collect_dsp(const ug_container& c, std::vector<ug_base*>& into) {
  for (int32_t v = 0; v < c.voice_count(); ++v) {
    for (const auto& m : c.voice_at(v).modules) {
      into.push_back(m.get());
      if (auto* nested = dynamic_cast<const ug_container*>(m.get())) collect_dsp(*nested, into);
    }
  }
}

// Looks at direct members alone: a module inside a kept nested container is not found, which is
// how the tests tell kept from flattened.
bool in_voice_zero(const ug_container& c, const ug_base* m) {
  const auto& modules = c.voice_at(0).modules;
  return std::any_of(modules.begin(), modules.end(), [&](const auto& p) { return p.get() == m; });
}

class GraphBuild : public ::testing::Test {
 protected:
  // Without a container the module lands in the one titled "Main"; passing the patch root puts it
  // beside "Main".
  CUG* add(const std::string& type, const std::string& title, CContainer* into = nullptr) {
    CUG* m = patch.add(type, into);
    m->SetTitle(title);
    return m;
  }
  // Reads the patch as the plug-in does and builds the engine from its root.
  bool start() {
    app.document.LoadPatchBytes(patch.bytes());
    // Set before the engine starts, so that loaded() still works after a failed start, as the
    // feedback test needs.
    root = app.document.GetRootContainer();
    if (!root) return false;
    app.SetEngineRoot(root);
    return app.StartEngine();
  }
  void open() {
    app.GetIoManager()->SetHostMode(true);
    app.GetAudioMaster()->Open(app.GetDspRoot());
  }
  // The module of that title in the loaded document.
  CUG* loaded(const std::string& title) {
    // The first match in walk order wins, so modules looked up by title need distinct titles
    // within a test. Requires root, hence an earlier start().
    std::vector<CUG*> all;
    collect_modules(*root, all);
    for (CUG* m : all)
      if (m->GetTitle() == title) return m;
    ADD_FAILURE() << "no module titled " << title;
    return nullptr;
  }
  // Null for a document module that got no DSP module, such as a muted one.
  ug_base* twin(const std::string& title) { return loaded(title)->GetDspUnit(); }
  ug_container& dsp_root() { return *static_cast<ug_container*>(app.GetDspRoot()); }
  std::vector<ug_base*> every_dsp_module() {
    std::vector<ug_base*> all;
    collect_dsp(dsp_root(), all);
    return all;
  }
  // A typed value reaches an unconnected input over a wire from a parameter module, so such an
  // input has exactly one connection, whose source reports a fed input.
  static bool fed_by_parameter(const UPlug* input) {
    return input->connections.size() == 1 && input->connections.front()->from->GetFedInput() != nullptr;
  }

  fixture::PatchWriter patch;
  GraphApp app;
  // Points into the document held by app; null until start() has read the patch.
  CContainer* root = nullptr;
};

TEST_F(GraphBuild, NestedContainerWithoutAVoiceSourceRunsItsModulesInTheEnclosingContainer) {
  add("Float Adder", "a");
  auto* inner = static_cast<CContainer*>(add("Container", "inner"));
  add("Float Adder", "b", inner);
  ASSERT_TRUE(start());

  ug_container& r = dsp_root();
  EXPECT_EQ(r.voice_count(), 1);
  // parent_container says where a module runs, owning_container which container it was placed in.
  // After flattening, all four share the first, and the second alone still tells "b" from "a".
  for (const char* title : {"Main", "a", "inner", "b"}) {
    EXPECT_TRUE(in_voice_zero(r, twin(title))) << title;
    EXPECT_EQ(twin(title)->parent_container, &r) << title;
  }
  EXPECT_EQ(twin("b")->owning_container, twin("inner"));
  EXPECT_EQ(twin("a")->owning_container, twin("Main"));
  EXPECT_EQ(twin("Main")->owning_container, &r);
  EXPECT_EQ(twin("b")->document_module, loaded("b"));
}

// Each type the table marks as a voice source makes its container polyphonic: it stays one member
// of the enclosing container, holding its own modules (flattened, its notes could not overlap).
class VoiceSource : public GraphBuild, public ::testing::WithParamInterface<const char*> {};

TEST_P(VoiceSource, KeepsItsNestedContainerOneMemberHoldingItsOwnModules) {
  auto* inner = static_cast<CContainer*>(add("Container", "inner"));
  add(GetParam(), "notes", inner);
  add("Float Adder", "b", inner);
  ASSERT_TRUE(start());

  auto* own = dynamic_cast<ug_container*>(twin("inner"));
  ASSERT_NE(own, nullptr);
  EXPECT_TRUE(in_voice_zero(dsp_root(), own));
  EXPECT_FALSE(in_voice_zero(dsp_root(), twin("b")));
  EXPECT_TRUE(in_voice_zero(*own, twin("b")));
  EXPECT_EQ(twin("b")->parent_container, own);
  EXPECT_EQ(twin("b")->owning_container, own);

  // Opening the root has to reach through the kept container: its first voice becomes active, and
  // "b" is open under the same master as the rest.
  open();
  EXPECT_TRUE(own->voice_at(0).active);
  EXPECT_TRUE(twin("b")->HasFlag(UGF_OPEN));
  EXPECT_EQ(twin("b")->GetMaster(), app.GetAudioMaster());
}

INSTANTIATE_TEST_SUITE_P(EveryVoiceSourceType, VoiceSource,
                         ::testing::Values("Midi to CV", "Drum Trigger", "Soundfont Player",
                                           "Sample Player obsolete"),
                         [](const auto& type) {
                           std::string name = type.param;
                           // gtest allows no spaces in parameter names, so "Midi to CV" becomes
                           // "MiditoCV".
                           std::erase(name, ' ');
                           return name;
                         });

TEST_F(GraphBuild, MutedNestedContainerLeavesNeitherItsTwinNorItsModulesNorItsWires) {
  CUG* a = add("Float Adder", "a");
  auto* inner = static_cast<CContainer*>(add("Container", "inner"));
  CUG* b = add("Float Adder", "b", inner);
  // The output of "a" feeds "b" through the container's exposed plug, so muting the container has
  // to take this wire away as well.
  ASSERT_NE(patch.expose(b, "In")->Connect(a->FindPlug("Out")), nullptr);
  inner->SetMuted(true);
  ASSERT_TRUE(start());

  EXPECT_EQ(twin("inner"), nullptr);
  EXPECT_EQ(twin("b"), nullptr);
  // Searches the graph itself too, since a null twin pointer alone would not show a module left
  // behind in a voice.
  for (ug_base* m : every_dsp_module()) {
    EXPECT_NE(m->document_module, loaded("inner"));
    EXPECT_NE(m->document_module, loaded("b"));
  }
  // DSP plug 0 of a Float Adder is its output.
  EXPECT_FALSE(twin("a")->get_plug(0)->IsConnected());
}

// A container with one exposed plug lists it, its new spare, then "Polyphony".
TEST_F(GraphBuild, ValueOfThePlugAfterAnUnusedSpareGoesToTheNextDspPlug) {
  auto* inner = static_cast<CContainer*>(add("Container", "inner"));
  patch.expose(add("Float Adder", "b", inner), "In");
  ASSERT_TRUE(inner->GetPlugs()[1]->IsUnusedSpare());
  ASSERT_EQ(inner->GetPlugs()[2]->get_name(), "Polyphony");
  inner->GetPlugs()[2]->SetValueText("3");
  ASSERT_TRUE(start());

  auto* own = static_cast<ug_container*>(twin("inner"));
  // The document plugs are the exposed one at 0, the spare at 1 and "Polyphony" at 2. The spare
  // gets no DSP plug, so the value typed at document position 2 has to arrive at DSP plug 1.
  EXPECT_TRUE(fed_by_parameter(own->get_plug(1)));
  EXPECT_EQ(own->polyphony(), 3);
}

TEST_F(GraphBuild, InputWiredOnlyToAMutedModuleTakesItsTypedValueInstead) {
  CUG* source = add("Float Adder", "source");
  CUG* sink = add("Float Adder", "sink");
  patch.wire(source, "Out", sink, "In");
  sink->FindPlug("In")->SetValueText("5");
  // The wire stays in the document, but its source gets no twin, so in the graph the input counts
  // as unconnected and the 5 applies.
  source->SetMuted(true);
  ASSERT_TRUE(start());

  EXPECT_EQ(twin("source"), nullptr);
  UPlug* in = loaded("sink")->FindDspPlug(loaded("sink")->FindPlug("In"));
  EXPECT_TRUE(fed_by_parameter(in));
  open();
  app.GetAudioMaster()->Process(96);
  // A typed value arrives as a tenth of itself, so 5 gives 0.5. The 96 samples processed fill one
  // block, which makes sample 50 a rendered one.
  EXPECT_FLOAT_EQ(twin("sink")->get_plug(0)->GetSampleBlock()->GetValue(50), 0.5f);
}

TEST_F(GraphBuild, FeedbackPathFailsTheStartMarksTheLoopAndLeavesNoEngine) {
  CUG* a = add("Float Adder", "a");
  CUG* b = add("Float Adder", "b");
  patch.wire(a, "Out", b, "In");
  patch.wire(b, "Out", a, "In");
  os::clear_recorded_messages();
  EXPECT_FALSE(start());

  EXPECT_EQ(app.GetAudioMaster(), nullptr);
  EXPECT_EQ(app.GetIoManager(), nullptr);
  EXPECT_EQ(app.GetDspRoot(), nullptr);
  int highlighted = 0;
  // Both wires of the loop start at one of these outputs, so each is counted once. A total of 1
  // means that one wire is marked, not the whole circle.
  for (CUG* m : {loaded("a"), loaded("b")})
    for (const CLine2* wire : m->FindPlug("Out")->GetLines()) highlighted += wire->GetHighlight() != 0;
  EXPECT_EQ(highlighted, 1);
  const auto shown = os::recorded_messages();
  EXPECT_NE(std::find(shown.begin(), shown.end(),
                      "This patch contains a FEEDBACK path, (not supported at present).\n Please remove them "
                      "before continuing.\n(They are highlighed in red)"),
            shown.end());
  // The failed start must also clear the document's pointers to DSP modules, or they would dangle
  // once the engine is gone.
  for (CUG* m : {loaded("Main"), loaded("a"), loaded("b")}) EXPECT_EQ(m->GetDspUnit(), nullptr);
}

// level (typed 3 V) -> Main's output -> VST Output: after linking the adder feeds the host port
// straight; the engine renders spans of awkward sizes, and takes new typed values, with no
// allocation; stopping it leaves no twin behind.
TEST_F(GraphBuild, StartedPatchRendersWithoutAllocatingTakesNewValuesAndTearsDownCleanly) {
  CUG* level = add("Float Adder", "level");
  level->FindPlug("In")->SetValueText("3");
  CPlug2* main_out = patch.expose(level, "Out");
  CUG* port = add("VST Output", "port", &patch.root());
  ASSERT_NE(main_out->Connect(port->FindPlug("Audio")), nullptr);
  ASSERT_TRUE(start());
  open();
  RvAudioMaster& master = *app.GetAudioMaster();

  UPlug* out = twin("level")->get_plug(0);
  UPlug* port_in = loaded("port")->FindDspPlug(loaded("port")->FindPlug("Audio"));
  ASSERT_NE(port_in, nullptr);
  ASSERT_EQ(port_in->connections.size(), 1u);
  EXPECT_EQ(port_in->connections.front()->from, out);
  // The boundary plug of "Main" and its partner still exist after linking, but neither carries a
  // connection any more.
  UPlug* boundary = loaded("Main")->FindDspPlug(loaded("Main")->GetPlugs().front().get());
  ASSERT_NE(boundary->partner, nullptr);
  EXPECT_FALSE(boundary->IsConnected());
  EXPECT_FALSE(boundary->partner->IsConnected());

  // Shorter than, equal to and longer than a block of 96. They add up to 929 samples, 9 blocks and
  // 65 over, so successive renders start at different places within a block.
  const int32_t spans[] = {250, 1, 64, 96, 511, 7};
  auto render = [&] {
    for (int32_t n : spans) master.Process(n);
  };
  // One render outside the count, so that the loop below measures steady running.
  render();
  EXPECT_FLOAT_EQ(out->GetSampleBlock()->GetValue(0), 0.3f);

  CPlug2* typed = loaded("level")->FindPlug("In");
  long counted = 0;
  for (int round = 0; round < 100; ++round) {
    // Starts with "4" against the 3 already there, so the value really changes in all 100 rounds.
    // Setting the text happens outside the counted call, so what it allocates itself is not
    // included.
    typed->SetValueText(round % 2 ? "3" : "4");
    counted += allocations_in(render);
  }
  EXPECT_EQ(counted, 0);
  typed->SetValueText("-2");
  render();
  // One render is longer than a block, so the last sample of the block has been rewritten with the
  // new value as well.
  EXPECT_FLOAT_EQ(out->GetSampleBlock()->GetValue(95), -0.2f);

  app.GetDspRoot()->close();
  // The destructor of GraphApp calls this again, so it has to cope with an engine that is already
  // gone.
  app.DestroyEngine();
  std::vector<CUG*> all;
  collect_modules(*root, all);
  all.push_back(root);
  for (CUG* m : all) EXPECT_EQ(m->GetDspUnit(), nullptr) << m->GetTitle();
}

}  // namespace

}  // namespace graph_build_test
