/*
 * Runs the two host port modules in a small engine with no plug-in around them and checks how
 * samples and MIDI cross between host buffers and DSP plugs. The fixture builds the ports, wires
 * them to test modules or to each other, opens all under one master, hands over channel pointers
 * and calls Process. Sort orders fall along the signal path: input 30, sources 20, recorder 15,
 * output 10. Two further tests use the module database and the document side instead, for the plug
 * lists and the growing spare.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "core/container.h"
#include "core/cug.h"
#include "core/module_database.h"
#include "core/plug.h"
#include "engine/audio_master.h"
#include "engine/host_port_registry.h"
#include "modules/control/ug_vst_in.h"
#include "modules/control/ug_vst_out.h"
#include "tests/engine/test_modules.h"

namespace host_port_test {

namespace {

// Stands in for the effect: remembers which port modules are registered.
class PortRegistry : public HostPortRegistry {
 public:
  // A port module passes itself when it opens and null when it closes. The pointers are not owned;
  // the fixture's root holds the modules.
  void SetInputModule(ug_vst_in* module) override { input = module; }
  void SetOutputModule(ug_vst_out* module) override { output = module; }
  ug_vst_in* input = nullptr;
  ug_vst_out* output = nullptr;
};

// Records the pieces the host input is copied in.
class PieceRecordingInput : public ug_vst_in {
 public:
  void open() override {
    ug_vst_in::open();
    // Set after the base class has opened, so that this routine is the one left in force.
    set_process_routine(&PieceRecordingInput::record);
  }
  void record(int32_t offset, int32_t count) {
    pieces.push_back(count);
    // Still does the real copying, so tests can check the samples as well as the piece sizes.
    copy_host_inputs(offset, count);
  }
  std::vector<int32_t> pieces;
};

// A patch around two port modules, built as the document twin build does: the MIDI plug, then one
// DSP plug from the "Audio" row per document audio plug, the spare last.
class HostPorts : public ::testing::Test {
 protected:
  // Has to come before any module opens, because ports register while opening.
  void SetUp() override { master.SetHostPorts(&registry); }

  template <class Port>
  Port* add_port(int32_t audio_plugs, int32_t sort_order) {
    // audio_plugs includes the spare, so add_port(4, ...) gives three host channels and one spare.
    // Row 0 is the MIDI plug and row 1 serves for all audio plugs, which puts audio plug k at
    // index k and host channel k - 1.
    auto port = std::make_unique<Port>();
    port->sort_order = sort_order;
    std::vector<InterfaceObject> rows;
    port->list_interface(rows);
    port->add_plug(std::make_unique<UPlug>(port.get(), rows[0]));
    for (int32_t i = 0; i < audio_plugs; ++i) port->add_plug(std::make_unique<UPlug>(port.get(), rows[1]));
    port->allocate_sample_blocks();
    // Taken before the move, after which the root owns the port and the local pointer is empty.
    Port* raw = port.get();
    root.children.push_back(std::move(port));
    return raw;
  }
  // As the graph build does, every module knows the master before any opens.
  void open() {
    for (auto& m : root.children) m->SetMaster(&master);
    master.Open(&root);
  }
  TestSource* add_source(float level) {
    // Between input and output ports in sort order, so the level is rendered before an output port
    // copies it.
    TestSource* source = root.add<TestSource>(20);
    source->level = level;
    return source;
  }

  RvAudioMaster master{nullptr};
  PortRegistry registry;
  TestRootModule root;
};

// ramp(3, 100) gives 100, 101, 102. Whole numbers of this size are exact in a float, so the tests
// can compare copies with plain equality.
std::vector<float> ramp(int32_t n, float start) {
  std::vector<float> v(n);
  std::iota(v.begin(), v.end(), start);
  return v;
}

// Reads from the start of the plug's block wherever the engine stands in it, so n must not exceed
// one block.
std::vector<float> block_of(const UPlug* plug, int32_t n) {
  const float* samples = plug->GetSamplePointer();
  return {samples, samples + n};
}

}  // namespace

TEST(HostPortTypes, RegistryListsThePortPlugsAndMakesTheirModules) {
  module_database* db = module_database::acquire("/tmp/ravelcord.so");
  struct Case {
    const char* type;
    const char* midi_name;
    int32_t direction;
  };
  for (const Case& c : {Case{"VST Input", "MIDI Out", DR_OUT}, Case{"VST Output", "MIDI In", DR_IN}}) {
    SCOPED_TRACE(c.type);
    const Module_Info* type = db->find_by_name(c.type);
    ASSERT_NE(type, nullptr);
    // Two rows are enough for any number of audio plugs, since the repeated ones share the "Audio"
    // row.
    ASSERT_EQ(type->GetPlugCount(), 2);
    const InterfaceObject* midi = type->GetPlug(0);
    const InterfaceObject* audio = type->GetPlug(1);
    EXPECT_EQ(midi->GetName(), c.midi_name);
    EXPECT_EQ(midi->GetDirection(), c.direction);
    EXPECT_EQ(midi->GetDatatype(), DT_MIDI);
    EXPECT_EQ(midi->GetDefault(), "0");
    EXPECT_EQ(midi->GetFlags(), 0);
    EXPECT_EQ(audio->GetName(), "Audio");
    EXPECT_EQ(audio->GetDirection(), c.direction);
    EXPECT_EQ(audio->GetDatatype(), DT_FSAMPLE);
    EXPECT_EQ(audio->GetDefault(), "");
    EXPECT_EQ(audio->GetListText(), "");
    EXPECT_EQ(audio->GetFlags(), IO_AUTODUPLICATE);
  }
  std::unique_ptr<ug_base> in = db->find_by_name("VST Input")->CreateDspObject();
  std::unique_ptr<ug_base> out = db->find_by_name("VST Output")->CreateDspObject();
  EXPECT_NE(dynamic_cast<ug_vst_in*>(in.get()), nullptr);
  // A new instance made through the base pointer has to keep the concrete type. The temporary
  // unique_ptr frees it at the end of the statement.
  EXPECT_NE(dynamic_cast<ug_vst_in*>(std::unique_ptr<ug_base>(in->new_instance()).get()), nullptr);
  ASSERT_NE(dynamic_cast<ug_vst_out*>(out.get()), nullptr);
  EXPECT_TRUE(out->HasFlag(UGF_NO_POLYPHONY));
  EXPECT_FALSE(in->HasFlag(UGF_NO_POLYPHONY));
  module_database::release();
}

TEST(HostPortTypes, WiringTheSpareAudioPlugGrowsANewSpare) {
  module_database* db = module_database::acquire("/tmp/ravelcord.so");
  {
    // This scope destroys the container and its modules before the database they were made from is
    // released.
    CContainer root(nullptr);
    auto* in = dynamic_cast<CUG*>(root.AddChild(db->create_doc_object_by_name("VST Input")));
    auto* out = dynamic_cast<CUG*>(root.AddChild(db->create_doc_object_by_name("VST Output")));
    ASSERT_TRUE(in && out);
    auto names = [](const CUG* m) {
      std::vector<std::string> n;
      for (const auto& p : m->GetPlugs()) n.push_back(p->get_name());
      return n;
    };
    EXPECT_EQ(names(in), (std::vector<std::string>{"MIDI Out", "Audio"}));
    EXPECT_EQ(names(out), (std::vector<std::string>{"MIDI In", "Audio"}));

    ASSERT_TRUE(in->GetPlugs().back()->Connect(out->GetPlugs().back().get()));
    // The same expression now means other plugs: the first wire made plug 1 an ordinary plug and a
    // new spare appeared behind it. This one joins the two plugs at index 2 and leaves index 3 as
    // the spare.
    ASSERT_TRUE(in->GetPlugs().back()->Connect(out->GetPlugs().back().get()));
    for (const CUG* m : {in, out}) {
      EXPECT_EQ(names(m), (std::vector<std::string>{names(m)[0], "Audio", "Audio", "Audio"}));
      EXPECT_TRUE(m->GetPlugs().back()->IsUnusedSpare());
      EXPECT_FALSE(m->GetPlugs()[1]->IsUnusedSpare());
    }
    EXPECT_TRUE(in->GetPlugs()[1]->IsConnectedTo(out->GetPlugs()[1].get()));
    EXPECT_TRUE(in->GetPlugs()[2]->IsConnectedTo(out->GetPlugs()[2].get()));
  }
  module_database::release();
}

TEST_F(HostPorts, RegisterWithTheEffectFromOpenToClose) {
  ug_vst_in* in = add_port<ug_vst_in>(1, 30);
  ug_vst_out* out = add_port<ug_vst_out>(1, 10);
  open();
  EXPECT_EQ(registry.input, in);
  EXPECT_EQ(registry.output, out);
  root.close();
  EXPECT_EQ(registry.input, nullptr);
  EXPECT_EQ(registry.output, nullptr);

  // Outside the plug-in there is no registry to tell.
  master.SetHostPorts(nullptr);
  open();
  // No host buffers were set either, so both ports have to run through a span with neither
  // registry nor channels.
  master.Process(10);
  root.close();
}

TEST_F(HostPorts, ThreeConnectedPlugsAreHostChannelsZeroToTwoAndTheSpareIsNeverCopied) {
  ug_vst_in* in = add_port<ug_vst_in>(4, 30);
  ug_vst_out* out = add_port<ug_vst_out>(4, 10);
  const float levels[] = {0.1f, 0.2f, 0.3f, 0.9f};
  // The fourth source feeds the output's spare on purpose: if the spare were copied, 0.9 would
  // turn up in host channel 3.
  for (int32_t k = 1; k <= 4; ++k) wire(add_source(levels[k - 1])->get_plug(0), out->get_plug(k));
  auto* downstream = root.add<TestRecorder>(15);
  // One input plug is wired here, yet plugs 1 to 3 are all expected to run: the spare is the last
  // audio plug by position, not whichever plug lacks a wire.
  wire(in->get_plug(3), downstream->get_plug(0));
  open();

  // The connected outputs stream from the start; the spare stays still.
  for (int32_t k = 1; k <= 3; ++k) EXPECT_EQ(in->get_plug(k)->state, ST_RUN) << k;
  EXPECT_EQ(in->get_plug(4)->state, ST_STOP);

  std::vector<std::vector<float>> host_in = {ramp(40, 0), ramp(40, 100), ramp(40, 200), ramp(40, 300)};
  std::vector<float*> in_channels;
  for (auto& c : host_in) in_channels.push_back(c.data());
  std::vector<std::vector<float>> host_out(4, std::vector<float>(40, -7.0f));
  std::vector<float*> out_channels;
  for (auto& c : host_out) out_channels.push_back(c.data());
  // -7 occurs in none of the ramps or levels, so finding it afterwards proves that nothing was
  // written there.
  std::fill_n(in->get_plug(4)->GetSamplePointer(), kEngineBlockSize, -7.0f);

  // Four channels are offered although three are used, so the ports have to stop at their own plug
  // count.
  in->set_host_inputs(in_channels.data(), 4);
  out->set_host_outputs(out_channels.data(), 4);
  master.Process(40);

  for (int32_t k = 1; k <= 3; ++k) EXPECT_EQ(block_of(in->get_plug(k), 40), host_in[k - 1]) << k;
  EXPECT_EQ(block_of(in->get_plug(4), 40), std::vector<float>(40, -7.0f));
  for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(host_out[k], std::vector<float>(40, levels[k])) << k;
  EXPECT_EQ(host_out[3], std::vector<float>(40, -7.0f));
  EXPECT_EQ(downstream->states.front(), (TestRecorder::StateSeen{"Signal", ST_RUN}));
}

TEST_F(HostPorts, ASpanIsCopiedPieceByPieceIntoConsecutivePartsOfTheHostBuffers) {
  auto* in = add_port<PieceRecordingInput>(2, 30);
  ug_vst_out* out = add_port<ug_vst_out>(2, 10);
  wire(in->get_plug(1), out->get_plug(1));
  open();

  std::vector<float> host_in = ramp(200, 1);
  std::vector<float> host_out(200, 0.0f);
  float* in_channels[] = {host_in.data()};
  float* out_channels[] = {host_out.data()};
  in->set_host_inputs(in_channels, 1);
  out->set_host_outputs(out_channels, 1);
  master.Process(200);
  // 200 samples are two full blocks of 96 and 8 more.
  EXPECT_EQ(in->pieces, (std::vector<int32_t>{96, 96, 8}));
  EXPECT_EQ(host_out, host_in);

  // The next span starts inside a block, and an event splits one of its pieces further.
  in->pieces.clear();
  // The second span covers samples 200 to 349. The event at 230 ends the first piece after 30, the
  // block boundary at 288 ends the next after 58, and 62 remain.
  in->run_at(200 + 30, &ug_base::wake);
  host_in = ramp(150, 1000);
  std::fill(host_out.begin(), host_out.end(), 0.0f);
  // Assigning the new ramp replaced the vector's storage, so the old channel pointer must not be
  // used again.
  in_channels[0] = host_in.data();
  out_channels[0] = host_out.data();
  in->set_host_inputs(in_channels, 1);
  out->set_host_outputs(out_channels, 1);
  master.Process(150);
  EXPECT_EQ(in->pieces, (std::vector<int32_t>{30, 58, 62}));
  EXPECT_EQ(std::vector<float>(host_out.begin(), host_out.begin() + 150), host_in);
  // The buffer is longer than the span, and the part past the 150 samples has to stay untouched.
  EXPECT_EQ(std::vector<float>(host_out.begin() + 150, host_out.end()), std::vector<float>(50, 0.0f));
}

struct RoutineCase {
  const char* name;
  void (ug_vst_out::*routine)(int32_t, int32_t);
  float expected;
};

class HostOutputRoutine : public HostPorts, public ::testing::WithParamInterface<RoutineCase> {};

TEST_P(HostOutputRoutine, ReplacesOrAddsToTheHostBuffer) {
  ug_vst_out* out = add_port<ug_vst_out>(2, 10);
  wire(add_source(0.5f)->get_plug(0), out->get_plug(1));
  open();
  // Chosen after open(), so that opening cannot replace it.
  out->set_process_routine(GetParam().routine);
  // The starting 0.25 tells the routines apart: copying 0.5 over it gives 0.5, adding gives 0.75.
  // Both are exact in binary, and 150 samples cross a block boundary.
  std::vector<float> host(150, 0.25f);
  float* channels[] = {host.data()};
  out->set_host_outputs(channels, 1);
  master.Process(150);
  EXPECT_EQ(host, std::vector<float>(150, GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(HostPorts, HostOutputRoutine,
                         ::testing::Values(RoutineCase{"Copy", &ug_vst_out::copy_to_host, 0.5f},
                                           RoutineCase{"Add", &ug_vst_out::add_to_host, 0.75f}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// An infinity or a NaN in what goes to the host becomes 0 there; every other sample and what the
// host's buffer held already are kept bit for bit.
TEST_P(HostOutputRoutine, GivesTheHostZeroForInfinitiesAndNaNs) {
  auto* in = add_port<ug_vst_in>(2, 30);
  ug_vst_out* out = add_port<ug_vst_out>(2, 10);
  wire(in->get_plug(1), out->get_plug(1));
  open();
  out->set_process_routine(GetParam().routine);
  const bool adds = GetParam().routine == &ug_vst_out::add_to_host;
  std::vector<float> host_in = ramp(200, 1);
  // The first and last samples of the span, both sides of the block boundary at 96, and two places
  // inside blocks. The three kinds take turns, so 0 gets the NaN, 7 plus infinity, 95 minus
  // infinity, and 96 the NaN again.
  const std::vector<int> bad = {0, 7, 95, 96, 150, 199};
  const float non_finite[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity()};
  for (size_t k = 0; k < bad.size(); ++k) host_in[bad[k]] = non_finite[k % 3];
  std::vector<float> host_out(200, 0.25f);
  float* in_channels[] = {host_in.data()};
  float* out_channels[] = {host_out.data()};
  in->set_host_inputs(in_channels, 1);
  out->set_host_outputs(out_channels, 1);
  master.Process(200);
  for (int t = 0; t < 200; ++t) {
    const bool is_bad = std::find(bad.begin(), bad.end(), t) != bad.end();
    const float sent = is_bad ? 0.0f : host_in[t];
    // At 95 copying leaves 0 and adding leaves the 0.25 already there; at 8, where the input is 9,
    // the results are 9 and 9.25.
    ASSERT_EQ(host_out[t], adds ? 0.25f + sent : sent) << t;
  }
}

TEST_F(HostPorts, WithNoAudioPlugsWiredOnlyMidiPasses) {
  // One audio plug means just the spare, so no host channel is in use and neither audio buffer may
  // be touched.
  ug_vst_in* in = add_port<ug_vst_in>(1, 30);
  ug_vst_out* out = add_port<ug_vst_out>(1, 10);
  wire(in->get_plug(0), out->get_plug(0));
  open();

  std::vector<float> host_in(50, 0.5f), host_out(50, -7.0f);
  float* in_channels[] = {host_in.data()};
  float* out_channels[] = {host_out.data()};
  in->set_host_inputs(in_channels, 1);
  out->set_host_outputs(out_channels, 1);
  // Queued before the span is processed; the output port's reader must then hold this one event,
  // with time and message unchanged.
  ASSERT_TRUE(in->get_midi_output().Push({12, 0, 0x403c90}));
  master.Process(50);

  EXPECT_EQ(host_out, std::vector<float>(50, -7.0f));
  EXPECT_EQ(block_of(in->get_plug(1), 50), std::vector<float>(50, 0.0f));
  ASSERT_FALSE(out->get_midi_reader().AtEnd());
  const midi_fifo_record r = out->get_midi_reader().Pop();
  EXPECT_EQ(r.time, 12u);
  EXPECT_EQ(r.message, 0x403c90u);
  EXPECT_TRUE(out->get_midi_reader().AtEnd());
}

TEST_F(HostPorts, ChannelsTheHostDoesNotGiveReadAsSilenceAndAreNotWritten) {
  ug_vst_in* in = add_port<ug_vst_in>(3, 30);
  ug_vst_out* out = add_port<ug_vst_out>(3, 10);
  wire(add_source(0.5f)->get_plug(0), out->get_plug(1));
  wire(add_source(0.5f)->get_plug(0), out->get_plug(2));
  open();
  // Filled with a marker so that silence for the missing channel has to be written, not merely
  // found there.
  for (int32_t k = 1; k <= 2; ++k) std::fill_n(in->get_plug(k)->GetSamplePointer(), kEngineBlockSize, -7.0f);

  std::vector<float> given(20, 0.25f), host_out(20, -7.0f);
  float* in_channels[] = {given.data()};  // one of two
  // A null entry is skipped without ending the loop, so channel 1 still gets its samples.
  float* out_channels[] = {nullptr, host_out.data()};
  in->set_host_inputs(in_channels, 1);
  out->set_host_outputs(out_channels, 2);
  master.Process(20);
  EXPECT_EQ(block_of(in->get_plug(1), 20), given);
  EXPECT_EQ(block_of(in->get_plug(2), 20), std::vector<float>(20, 0.0f));
  EXPECT_EQ(host_out, std::vector<float>(20, 0.5f));

  // No channels at all.
  in->set_host_inputs(nullptr, 2);
  out->set_host_outputs(nullptr, 2);
  master.Process(20);
  const std::vector<float> second = block_of(in->get_plug(1), 40);
  // The first span filled samples 0 to 19 of the block, so the second one, rendered without
  // channels, is at 20 to 39.
  EXPECT_EQ(std::vector<float>(second.begin() + 20, second.end()), std::vector<float>(20, 0.0f));
  // Still the result of the first span, as the output port no longer has a pointer to this buffer.
  EXPECT_EQ(host_out, std::vector<float>(20, 0.5f));
}

}  // namespace host_port_test
