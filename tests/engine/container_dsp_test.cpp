// The DSP container as graph building uses it: its voice 0, the IO module and the parameter plugs
// that carry typed values, summers, boundaries dissolved through nested containers, the order of
// the gathered modules, opening, closing and ownership.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/adder.h"
#include "engine/ug_container.h"
#include "engine/ug_io_mod.h"
#include "tests/engine/test_modules.h"

namespace container_dsp_test {

namespace {

// Counts the instances destroyed, and the order in which they are opened.
class TracedModule : public TestFollower {
 public:
  // Either pointer may be null, which turns that record off. The module doesn't own them, so the
  // counter and the list must outlive it.
  TracedModule(int* destroyed, std::vector<int32_t>* opened) : destroyed_(destroyed), opened_(opened) {}
  ~TracedModule() override {
    if (destroyed_) ++*destroyed_;
  }
  void open() override {
    // Noted before the base class opens, so the list shows the order in which the container made
    // the calls.
    if (opened_) opened_->push_back(sort_order);
    TestFollower::open();
  }

 private:
  int* destroyed_;
  std::vector<int32_t>* opened_;
};

// Gives each test a fresh master and an empty root container. Tests build modules under root, then
// link, sort or open it as needed.
class ContainerDsp : public ::testing::Test {
 protected:
  ContainerDsp() { root.SetMaster(&master); }

  // Unsorted, as the document side makes them.
  template <class M>
  M* add(ug_container& into) {
    // An order of -1 marks a module as not yet sorted. The container takes ownership, and the
    // returned pointer stays usable for as long as the container keeps the module.
    return static_cast<M*>(into.add_module(make_module<M>(master, -1)));
  }
  // A boundary plug of the container paired with an IO module plug inside; direction is the
  // container plug's.
  UPlug* add_boundary(ug_container& container, ug_base& io, int32_t direction) {
    auto outer = std::make_unique<UPlug>(&container, direction, DT_FSAMPLE);
    // The inner plug faces the other way: a signal entering through a container input leaves the
    // IO module through an output.
    auto inner = std::make_unique<UPlug>(&io, direction == DR_IN ? DR_OUT : DR_IN, DT_FSAMPLE);
    // The partners are raw pointers set before the plugs are handed over. Moving a unique_ptr
    // doesn't move the plug, so they stay valid.
    outer->partner = inner.get();
    inner->partner = outer.get();
    UPlug* made = outer.get();
    container.add_plug(std::move(outer));
    io.add_plug(std::move(inner));
    container.allocate_sample_blocks();
    io.allocate_sample_blocks();
    return made;
  }
  // Only looks and never creates, unlike find_io_module(), so a null result proves that no IO
  // module was built.
  ug_base* io_module_of(const ug_container& container) {
    for (auto& m : container.voice_at(0).modules)
      if (m->HasFlag(UGF_CONTAINER_IO)) return m.get();
    return nullptr;
  }

  // Declared before root, so it is destroyed after it and the modules still have their master
  // while they are torn down.
  TestMaster master{256};
  ug_container root;
};

TEST_F(ContainerDsp, TypedValuesOnUnconnectedInputsComeFromParametersOfOneIoModule) {
  auto* r = add<TestRecorder>(root);
  r->get_plug(0)->SetValueText("5");
  r->get_plug(1)->SetValueText("1.5");
  r->get_plug(2)->SetValueText("1");
  r->get_plug(3)->SetValueText("abc");

  ug_base* io = io_module_of(root);
  ASSERT_NE(io, nullptr);
  EXPECT_EQ(io->parent_container, &root);
  ASSERT_EQ(io->plug_count(), 4);
  for (int32_t i = 0; i < 4; ++i) {
    UPlug* input = r->get_plug(i);
    ASSERT_EQ(input->connections.size(), 1u);
    // Parameters are added in the order in which the values were typed, so plug i of the IO module
    // feeds input i.
    EXPECT_EQ(input->connections.front()->from, io->get_plug(i));
    EXPECT_EQ(io->get_plug(i)->GetFedInput(), input);
    // A parameter connection doesn't count as being fed by a module, so the input is connected and
    // can still take typed values.
    EXPECT_FALSE(input->IsFedByModule());
  }
  // The audio input holds a tenth of the typed number, up to the last sample of the block, while
  // the float input takes 1.5 as it stands. Both are there before anything is opened or rendered.
  EXPECT_FLOAT_EQ(r->get_plug(0)->GetSampleBlock()->GetValue(95), 0.5f);
  EXPECT_FLOAT_EQ(r->value, 1.5f);
  EXPECT_EQ(r->choice, 1);
  EXPECT_EQ(r->text, "abc");
}

TEST_F(ContainerDsp, ASecondTypedValueReusesTheParameterAndArrivesAsAOneOffChange) {
  auto* r = add<TestRecorder>(root);
  // The values are typed before opening, because parameters can't be added to an open engine.
  // Later values can only reuse the ones made here.
  r->get_plug(0)->SetValueText("5");
  r->get_plug(1)->SetValueText("1");
  root.open();
  master.Process(96);
  // Drops the states seen in the first block, so only the changes caused by the second pair of
  // values are left.
  r->states.clear();

  r->get_plug(0)->SetValueText("2");
  r->get_plug(1)->SetValueText("-3");
  EXPECT_EQ(io_module_of(root)->plug_count(), 2);
  master.Process(96);
  EXPECT_FLOAT_EQ(r->get_plug(0)->GetSampleBlock()->GetValue(0), 0.2f);
  EXPECT_FLOAT_EQ(r->value, -3.0f);
  EXPECT_EQ(r->states, (std::vector<TestRecorder::StateSeen>{{"Signal", ST_ONE_OFF}, {"Value", ST_ONE_OFF}}));
}

// The reverse order of the test above: with the container already open, the typed text creates
// neither an IO module nor a connection.
TEST_F(ContainerDsp, NoParameterIsBuiltForAnUnconnectedInputOnceTheEngineIsOpen) {
  auto* r = add<TestRecorder>(root);
  root.open();
  r->get_plug(0)->SetValueText("5");
  EXPECT_EQ(io_module_of(root), nullptr);
  EXPECT_FALSE(r->get_plug(0)->IsConnected());
}

TEST_F(ContainerDsp, TypedValueOnAnAudioOutputFillsItsBlockAndIsSentOnce) {
  auto* s = add<TestSource>(root);
  auto* r = add<TestRecorder>(root);
  s->get_plug(0)->SetValueText("3");
  // An output needs no parameter: the value goes straight into its own block, even before anything
  // is connected.
  EXPECT_FLOAT_EQ(s->get_plug(0)->GetSampleBlock()->GetValue(0), 0.3f);
  r->connect(s->get_plug(0), r->get_plug(0));
  root.open();
  master.Process(96);
  r->states.clear();

  s->get_plug(0)->SetValueText("4");
  master.Process(96);
  EXPECT_EQ(r->states, (std::vector<TestRecorder::StateSeen>{{"Signal", ST_ONE_OFF}}));
  // The changed mark must be gone after the block, or the value would be sent again.
  EXPECT_EQ(s->get_plug(0)->flags & PF_VALUE_CHANGED, 0);
}

TEST_F(ContainerDsp, MidiPlugsOtherOutputsAndInputsFedByAModuleIgnoreTypedValues) {
  auto* s = add<TestSource>(root);
  auto* r = add<TestRecorder>(root);
  // A value that differs from the typed 5, so an output that wrongly accepted the text would show.
  s->value = 7.0f;
  r->connect(s->get_plug(1), r->get_plug(1));
  r->get_plug(4)->SetValueText("5");  // MIDI
  s->get_plug(1)->SetValueText("5");  // a float output
  r->get_plug(1)->SetValueText("5");  // fed by the source
  EXPECT_EQ(io_module_of(root), nullptr);
  EXPECT_FALSE(r->get_plug(4)->IsConnected());
  EXPECT_FLOAT_EQ(s->value, 7.0f);
}

TEST_F(ContainerDsp, IoModuleIsTheFirstFlaggedModuleOfVoiceZeroOrANewOne) {
  add<TestSource>(root);
  // Voice 0 holds only a source at this point, so the call has to make the IO module and append
  // it.
  ug_base* made = root.find_io_module();
  ASSERT_NE(dynamic_cast<ug_io_mod*>(made), nullptr);
  EXPECT_EQ(made->GetMaster(), &master);
  EXPECT_EQ(made->parent_container, &root);
  EXPECT_EQ(root.voice_at(0).modules.back().get(), made);
  add<ug_io_mod>(root);
  // A second IO module now stands later in the list, and the search still returns the first one.
  EXPECT_EQ(root.find_io_module(), made);
}

TEST_F(ContainerDsp, SummersJoinTheLastVoiceForAudioAndMidiOnly) {
  auto* a = add<TestSource>(root);
  auto* b = add<TestSource>(root);
  auto* r = add<TestRecorder>(root);
  r->connect(a->get_plug(0), r->get_plug(0));
  r->connect(b->get_plug(0), r->get_plug(0));
  auto& modules = root.voice_at(0).modules;
  // Three modules were added. The second connection to the same audio input brings in the fourth,
  // a summer that joins both sources.
  ASSERT_EQ(modules.size(), 4u);
  auto* adder = dynamic_cast<ug_adder*>(modules.back().get());
  ASSERT_NE(adder, nullptr);
  EXPECT_EQ(adder->parent_container, &root);
  EXPECT_EQ(adder->GetMaster(), &master);

  EXPECT_NE(dynamic_cast<ug_adder_midi*>(root.create_summer(DT_MIDI)), nullptr);
  // For a float plug the result is null and nothing is added, so the MIDI summer is the only fifth
  // module.
  EXPECT_EQ(root.create_summer(DT_FLOAT), nullptr);
  EXPECT_EQ(modules.size(), 5u);
}

// source -> [outer [inner -> recorder]]: after linking, the source feeds the recorder itself.
TEST_F(ContainerDsp, LinkingDissolvesEveryNestedBoundaryAndSortingPlacesTheInnerModules) {
  auto* s = add<TestSource>(root);
  ug_container* outer = add<ug_container>(root);
  ug_base* outer_io = add<ug_io_mod>(*outer);
  ug_container* inner = add<ug_container>(*outer);
  ug_base* inner_io = add<ug_io_mod>(*inner);
  auto* r = add<TestRecorder>(*inner);
  UPlug* outer_in = add_boundary(*outer, *outer_io, DR_IN);
  UPlug* inner_in = add_boundary(*inner, *inner_io, DR_IN);
  outer->connect(s->get_plug(0), outer_in);
  inner->connect(outer_in->partner, inner_in);
  r->connect(inner_in->partner, r->get_plug(0));

  root.link_io();
  // One connection is left where the path had three, and the four boundary plugs no longer take
  // part in it.
  ASSERT_EQ(r->get_plug(0)->connections.size(), 1u);
  EXPECT_EQ(r->get_plug(0)->connections.front()->from, s->get_plug(0));
  for (UPlug* p : {outer_in, outer_in->partner, inner_in, inner_in->partner}) EXPECT_FALSE(p->IsConnected());

  root.sort_modules();
  for (ug_base* m : {static_cast<ug_base*>(s), static_cast<ug_base*>(outer), outer_io,
                     static_cast<ug_base*>(inner), inner_io, static_cast<ug_base*>(r)})
    EXPECT_GE(m->sort_order, 0);
  // A higher order renders earlier, so the source runs before the recorder that reads it. The root
  // is the starting point of the sort and keeps its -1.
  EXPECT_GT(s->sort_order, r->sort_order);
  EXPECT_EQ(root.sort_order, -1);
}

TEST_F(ContainerDsp, OpenGivesVoiceModulesMasterAndVoiceInAscendingOrderAndCloseClosesThem) {
  std::vector<int32_t> opened;
  // Added out of order on purpose and built by hand, because add() would give each module the
  // order -1.
  for (int32_t order : {8, 0, 4}) {
    auto m = std::make_unique<TracedModule>(nullptr, &opened);
    m->sort_order = order;
    m->make_plugs_from_interface();
    m->allocate_sample_blocks();
    root.add_module(std::move(m));
  }
  root.open();
  EXPECT_EQ(opened, (std::vector<int32_t>{0, 4, 8}));
  EXPECT_TRUE(root.HasFlag(UGF_OPEN));
  EXPECT_TRUE(root.voice_at(0).active);
  EXPECT_EQ(root.polyphony_limit, root.polyphony());
  for (auto& m : root.voice_at(0).modules) {
    EXPECT_EQ(m->GetMaster(), &master);
    EXPECT_EQ(m->voice, 0);
    EXPECT_TRUE(m->HasFlag(UGF_OPEN));
  }
  // The container itself renders nothing: its first turn takes it off the run list.
  master.Process(96);
  for (ug_base* m = master.head; m; m = m->run_next) EXPECT_NE(m, &root);

  root.close();
  EXPECT_FALSE(root.HasFlag(UGF_OPEN));
  EXPECT_FALSE(root.voice_at(0).active);
  // Closing leaves the modules in the voice and only takes away their open state.
  for (auto& m : root.voice_at(0).modules) EXPECT_FALSE(m->HasFlag(UGF_OPEN));
}

TEST_F(ContainerDsp, DeletingAContainerDeletesEveryModuleUnderIt) {
  int destroyed = 0;
  auto outer = std::make_unique<ug_container>();
  outer->SetMaster(&master);
  // Builds a module that counts its own destruction, ready to be wired before any container owns
  // it.
  auto traced = [&] {
    auto m = std::make_unique<TracedModule>(&destroyed, nullptr);
    m->SetMaster(&master);
    m->make_plugs_from_interface();
    m->allocate_sample_blocks();
    return m;
  };
  ug_base* first = outer->add_module(traced());
  auto* inner = static_cast<ug_container*>(outer->add_module(make_module<ug_container>(master)));
  ug_base* second = inner->add_module(traced());
  ug_base* third = outer->add_module(traced());
  // Wired across the nested container, with a summer in front of the last input.
  second->connect(first->get_plug(1), second->get_plug(0));
  third->connect(second->get_plug(1), third->get_plug(0));
  third->connect(first->get_plug(1), third->get_plug(0));
  // The outer voice holds first, inner, third and the summer made for the second connection into
  // third. The module called second lives in the inner container and isn't counted here.
  ASSERT_EQ(outer->voice_at(0).modules.size(), 4u);
  // The wires are still in place, so the modules must be able to go in whatever order the
  // containers release them. The count of 3 includes the one inside the nested container.
  outer.reset();
  EXPECT_EQ(destroyed, 3);
}

}  // namespace

}  // namespace container_dsp_test
