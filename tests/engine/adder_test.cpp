#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/graph_builder.h"
#include "tests/engine/test_modules.h"

namespace adder_test {

namespace {

// Three sources feeding a hand-placed "Float Adder", whose output a recorder reads.
class FloatAdderFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    adder = graph.add<ug_adder>();
    rec = graph.add<TestRecorder>();
    const float levels[] = {0.1f, 0.2f, 0.3f};
    for (float level : levels) {
      auto* s = graph.add<TestSource>();
      s->level = level;
      s->connect(s->get_plug(0), adder->get_plug(1));
      sources.push_back(s);
    }
    adder->connect(adder->get_plug(0), rec->get_plug(0));
    sort_modules(graph.all());
    graph.open_all();
  }
  int SignalStatesSeen(int32_t state) const {
    int n = 0;
    for (const auto& s : rec->states) n += s.plug == "Signal" && s.state == state;
    return n;
  }

  TestMaster master{256};
  TestGraph graph{master};
  ug_adder* adder = nullptr;
  TestRecorder* rec = nullptr;
  std::vector<TestSource*> sources;
};

TEST_F(FloatAdderFixture, StaticInputsGiveTheirSumForOneBlockThenSleep) {
  master.Process(96);
  for (int i = 0; i < 96; ++i) ASSERT_FLOAT_EQ(rec->signal_buffer()[i], 0.6f) << i;
  // The recorder's own first change at open, then one after each input's change.
  EXPECT_EQ(SignalStatesSeen(ST_ONE_OFF), 4);
  EXPECT_FALSE(adder->sleeping);
  master.Process(96);
  EXPECT_TRUE(adder->sleeping);
  EXPECT_FLOAT_EQ(rec->signal_buffer()[95], 0.6f);
}

TEST_F(FloatAdderFixture, OneInputStreamingMakesTheOutputStreamWithTheOthersAsConstant) {
  master.Process(192);
  sources[1]->get_plug(0)->SetState(192, ST_RUN);
  sources[1]->level = 0.5f;
  master.Process(96);
  EXPECT_FALSE(adder->sleeping);
  EXPECT_EQ(SignalStatesSeen(ST_RUN), 1);
  EXPECT_EQ(adder->get_process_routine(), static_cast<ug_base::process_routine>(&ug_adder::process_sum_constant));
  for (int i = 0; i < 96; ++i) ASSERT_FLOAT_EQ(rec->signal_buffer()[i], 0.9f) << i;

  // Back to static: the new level is held as a constant and the output stops streaming.
  sources[1]->get_plug(0)->SetState(288, ST_STOP);
  master.Process(96);
  EXPECT_EQ(rec->states.back(), (TestRecorder::StateSeen{"Signal", ST_ONE_OFF}));
  for (int i = 0; i < 96; ++i) ASSERT_FLOAT_EQ(rec->signal_buffer()[i], 0.9f) << i;
}

TEST_F(FloatAdderFixture, TwoConnectionsFromOneSourceShareItsStateUpdates) {
  // A second wire from the first source: both entries take each state it sends.
  sources[0]->connect(sources[0]->get_plug(0), adder->get_plug(1));
  ASSERT_EQ(adder->inputs().size(), 4);
  auto* reader = sources[0]->get_plug(0)->connections[1];
  adder->on_plug_state_change(0, reader, ST_RUN);
  EXPECT_EQ(adder->inputs().state(0), ST_RUN);
  EXPECT_EQ(adder->inputs().state(3), ST_RUN);
  EXPECT_EQ(adder->inputs().state(1), ST_STOP);
  EXPECT_EQ(adder->inputs().streaming_count(), 2);
}

// Every count of streaming inputs, up to and past the first that takes the many-input routine,
// alone and beside a static input: each input's level is a power of two, so an input dropped or
// added twice shows in the sum.
TEST(FloatAdder, SumsEveryStreamingInputWhateverTheirCount) {
  for (int streaming = 1; streaming <= 5; ++streaming)
    for (bool with_static : {false, true}) {
      SCOPED_TRACE(std::to_string(streaming) + " streaming" + (with_static ? " and one static" : ""));
      TestMaster master{256};
      TestGraph graph{master};
      auto* adder = graph.add<ug_adder>();
      auto* rec = graph.add<TestRecorder>();
      std::vector<TestSource*> sources;
      float expected = 0.0f;
      for (int i = 0; i < streaming + (with_static ? 1 : 0); ++i) {
        auto* s = graph.add<TestSource>();
        s->level = static_cast<float>(1 << i);
        expected += s->level;
        s->connect(s->get_plug(0), adder->get_plug(1));
        sources.push_back(s);
      }
      adder->connect(adder->get_plug(0), rec->get_plug(0));
      sort_modules(graph.all());
      graph.open_all();
      master.Process(96);
      for (int i = 0; i < streaming; ++i) sources[i]->get_plug(0)->SetState(96, ST_RUN);
      master.Process(96);
      EXPECT_EQ(adder->inputs().streaming_count(), streaming);
      for (int k = 0; k < 96; ++k) ASSERT_EQ(rec->signal_buffer()[k], expected) << k;
    }
}

TEST(MidiAdder, MergesItsInputsInTimeOrderKeepingEachRecordsTime) {
  TestMaster master{256};
  TestGraph graph{master};
  auto* merge = graph.add<ug_adder_midi>();
  auto* first = graph.add<TestSource>();
  auto* second = graph.add<TestSource>();
  auto* rec = graph.add<TestRecorder>();
  EXPECT_EQ(ug_adder_midi::type_name, "MIDI Adder2");
  first->connect(first->get_plug(4), merge->get_plug(1));
  second->connect(second->get_plug(4), merge->get_plug(1));
  merge->connect(merge->get_plug(0), rec->get_plug(4));
  EXPECT_TRUE(graph.summers.empty());
  sort_modules(graph.all());
  graph.open_all();

  second->midi.Push({100, 0, 0x403c90});  // note on input 1
  first->midi.Push({50, 0, 0x7f07b0});    // controller on input 0
  first->midi.Push({100, 0, 0x0001b0});   // same time as the note: the higher input goes first
  master.Process(96);
  std::vector<uint32_t> times, messages;
  while (!rec->midi.AtEnd()) {
    const midi_fifo_record r = rec->midi.Pop();
    times.push_back(r.time);
    messages.push_back(r.message);
  }
  EXPECT_EQ(times, (std::vector<uint32_t>{50, 100, 100}));
  EXPECT_EQ(messages, (std::vector<uint32_t>{0x7f07b0, 0x403c90, 0x0001b0}));
}

}  // namespace

}  // namespace adder_test
