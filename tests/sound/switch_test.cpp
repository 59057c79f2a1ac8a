/*
 * Tests the two switch modules, one input to many outputs and many inputs to one output, through a
 * single templated rig. The rig wires streaming sources and state sinks to the plugs it finds,
 * each input at a level of its own, so that a recorded value tells which input reached the output.
 * A test sets the choice, renders, then reads the recorded samples, the last state a sink was
 * told, or whether the switch is still in the master's run list. The first render opens the
 * modules, so a choice set before it is the starting one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "modules/sound/switch.h"
#include "modules/sound/switch2.h"
#include "tests/sound/filter_rig.h"

namespace switch_test {

namespace {

// A switch with routed plugs added as the document side adds the wired copies of its spare, a
// source on "Choice" and on each input, and a sink on each output; the outputs are gathered
// piece by piece.
template <class M>
class SwitchRig {
 public:
  static constexpr bool kOneToMany = std::is_same_v<M, ug_switch>;

  explicit SwitchRig(int32_t routed) {
    set_engine_sample_rate(44100.0f);
    switch_ = std::make_unique<M>();
    switch_->SetMaster(&master);
    switch_->sort_order = 10;
    switch_->make_plugs_from_interface();
    // The routed plugs are added before the sample blocks are allocated and before the wiring loop
    // below, which takes its bound from plug_count().
    for (int32_t i = 0; i < routed; ++i)
      switch_->add_plug(std::make_unique<UPlug>(switch_.get(), kOneToMany ? DR_OUT : DR_IN, DT_FSAMPLE));
    switch_->allocate_sample_blocks();
    choice_ = make_module<SignalSource>(master, 100);
    switch_->connect(choice_->get_plug(1), switch_->get_plug(0));
    // Plug 0 is "Choice", wired just above. The loop goes by direction because plug 1 is an input
    // on ug_switch but an output on ug_switch2.
    for (int32_t p = 1; p < switch_->plug_count(); ++p) {
      UPlug* plug = switch_->get_plug(p);
      if (plug->direction == DR_IN) {
        sources_.push_back(make_module<SignalSource>(master, 100));
        // The size is read after the push, so the inputs stream around 0.1, 0.2, 0.3 and so on,
        // matching level_of(). The ripple added below reaches 6e-6 at most, inside the 1e-5
        // tolerance of the tests.
        const float level = static_cast<float>(sources_.size()) * 0.1f;
        sources_.back()->wave = [level](uint32_t t) { return level + 1e-6f * static_cast<float>(t % 7); };
        sources_.back()->get_plug(0)->state = ST_RUN;
        switch_->connect(sources_.back()->get_plug(0), plug);
      } else {
        sinks_.push_back(make_module<StateSink>(master, 1));
        switch_->connect(plug, sinks_.back()->get_plug(0));
        outputs_.push_back(p);
      }
    }
  }
  // Before open only the value is stored; after it, the change is also sent as a state change at
  // the current sample.
  void set_choice(int16_t c) {
    choice_->choice = c;
    if (opened_) choice_->get_plug(1)->SetState(master.sample_clock, ST_ONE_OFF);
  }
  // Input i (counted among the inputs) holds still from now on.
  void hold_input(size_t i) {
    sources_[i]->wave = nullptr;
    sources_[i]->level = 0.9f;
    sources_[i]->get_plug(0)->SetState(master.sample_clock, ST_ONE_OFF);
  }
  void render(int32_t n) {
    if (!opened_) {
      choice_->open();
      for (auto& s : sources_) s->open();
      for (auto& s : sinks_) s->open();
      switch_->open();
      opened_ = true;
    }
    master.ProcessPieces(n, [&](int32_t at, int32_t piece) {
      // Resizing keeps what earlier calls recorded, so an index into an output counts samples
      // since open: after render(150), the next render begins at index 150.
      records_.resize(outputs_.size());
      for (size_t o = 0; o < outputs_.size(); ++o) {
        const float* block = switch_->get_plug(outputs_[o])->GetSamplePointer();
        records_[o].insert(records_[o].end(), block + at, block + at + piece);
      }
    });
  }
  // What output o (counted among the outputs) held since open.
  const std::vector<float>& output(size_t o) { return records_.at(o); }
  StateSink& sink(size_t o) { return *sinks_.at(o); }
  // The level input i streams around.
  static float level_of(size_t i) { return static_cast<float>(i + 1) * 0.1f; }
  bool running() const {
    for (ug_base* m = master.head; m; m = m->run_next)
      if (m == switch_.get()) return true;
    return false;
  }
  M& module() { return *switch_; }

  // Declared ahead of the modules so that it is destroyed after them.
  TestMaster master{1024};

 private:
  std::unique_ptr<M> switch_;
  std::unique_ptr<SignalSource> choice_;
  std::vector<std::unique_ptr<SignalSource>> sources_;
  std::vector<std::unique_ptr<StateSink>> sinks_;
  std::vector<int32_t> outputs_;
  std::vector<std::vector<float>> records_;
  bool opened_ = false;
};

TEST(Switch, ListsItsPlugsInOrder) {
  ug_switch one_to_many;
  const char* help = "Chooses which output to route the input signal to.  Connect to a 'List Entry' module.";
  expect_plug_rows(one_to_many, {{"Choice", DR_IN, DT_ENUM, "0", "1,2,3", 0, help},
                                 {"Input", DR_IN, DT_FSAMPLE, "0", "", IO_NEVER_POLYPHONIC, ""},
                                 {"Spare Output", DR_OUT, DT_FSAMPLE, "", "", 0x4C, ""}});
  ug_switch2 many_to_one;
  expect_plug_rows(many_to_one, {{"Choice", DR_IN, DT_ENUM, "0", "1,2,3", 0, help},
                                 {"Output", DR_OUT, DT_FSAMPLE, "", "", 0, ""},
                                 {"Spare Input", DR_IN, DT_FSAMPLE, "", "", 0x24C, ""}});
}

struct choice_case {
  int16_t choice;
  size_t routed;  // the plug that carries the signal
};

class SwitchChoice : public testing::TestWithParam<choice_case> {};

TEST_P(SwitchChoice, OneToManyFeedsTheChosenOutputOnly) {
  SwitchRig<ug_switch> rig(3);
  rig.set_choice(GetParam().choice);
  rig.render(200);
  for (size_t o = 0; o < 3; ++o) {
    SCOPED_TRACE(o);
    EXPECT_NEAR(rig.output(o).back(), o == GetParam().routed ? SwitchRig<ug_switch>::level_of(0) : 0.0f, 1e-5f);
  }
}

TEST_P(SwitchChoice, ManyToOnePassesTheChosenInput) {
  SwitchRig<ug_switch2> rig(3);
  rig.set_choice(GetParam().choice);
  rig.render(200);
  EXPECT_NEAR(rig.output(0).back(), SwitchRig<ug_switch2>::level_of(GetParam().routed), 1e-5f);
}

// With three routed plugs the valid choices are 0 to 2. Others go to the nearest end: -4 selects
// plug 0, while 3 and 99 select plug 2.
INSTANTIATE_TEST_SUITE_P(Choices, SwitchChoice,
                         testing::Values(choice_case{0, 0}, choice_case{1, 1}, choice_case{2, 2},
                                         choice_case{-4, 0}, choice_case{3, 2}, choice_case{99, 2}));

// The output left behind reads 0 from the change on, and is told it went still.
TEST(Switch, OldOutputReadsZeroFromTheChange) {
  SwitchRig<ug_switch> rig(2);
  rig.render(150);
  EXPECT_EQ(rig.sink(0).last_state, ST_RUN);
  // Sample 150 lies inside a 96-sample block (96 + 54), so the change must take effect mid-block:
  // index 149 is the last sample of the old choice and 150 the first of the new.
  rig.set_choice(1);
  rig.render(300);
  const std::vector<float>& old = rig.output(0);
  EXPECT_NE(old[149], 0.0f);
  EXPECT_TRUE(std::all_of(old.begin() + 150, old.end(), [](float v) { return v == 0.0f; }));
  EXPECT_NEAR(rig.output(1).back(), SwitchRig<ug_switch>::level_of(0), 1e-5f);
  EXPECT_EQ(rig.sink(0).last_state, ST_ONE_OFF);
  EXPECT_EQ(rig.sink(1).last_state, ST_RUN);
}

TEST(Switch, WithoutRoutedPlugsItSleeps) {
  SwitchRig<ug_switch> one(0);
  one.render(300);
  EXPECT_FALSE(one.running());
  SwitchRig<ug_switch2> many(0);
  many.render(300);
  EXPECT_FALSE(many.running());
}

TEST(Switch, ManyToOneIgnoresTheStateOfInputsNotChosen) {
  SwitchRig<ug_switch2> rig(2);
  rig.render(150);
  // The time of the last state change stays the same only if the sink hears nothing more when
  // input 1 goes still.
  const uint32_t told = rig.sink(0).last_time;
  rig.hold_input(1);
  rig.render(150);
  EXPECT_EQ(rig.sink(0).last_time, told);
  EXPECT_EQ(rig.sink(0).last_state, ST_RUN);
  // The chosen input going still makes the output still, and the switch sleeps after a block.
  rig.hold_input(0);
  // 300 samples span more than three blocks, which leaves time for the still output to be written
  // and the switch to leave the run list.
  rig.render(300);
  EXPECT_EQ(rig.sink(0).last_state, ST_ONE_OFF);
  EXPECT_FLOAT_EQ(rig.output(0).back(), 0.9f);
  EXPECT_FALSE(rig.running());
}

}  // namespace

}  // namespace switch_test
