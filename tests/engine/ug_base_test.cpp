/*
 * Drives modules through a TestMaster and checks what their routines and handlers are given. An
 * event goes into a module's queue with a time; Process hands the module one piece at a time, and
 * the module splits the piece at the event times, handling an event before it renders the sample
 * of that time. TestRecorder keeps the spans and arrivals that this produces. The wired tests add
 * a source whose plug states travel to the recorder as such events; there the events have to be
 * back in the master's pool by the end.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/document_module.h"
#include "tests/engine/test_modules.h"

namespace ug_base_test {

namespace {

using Span = TestRecorder::Span;

// One recorder on the run list, unconnected, so only the events a test queues reach it.
class ProcessBlockFixture : public ::testing::Test {
 protected:
  // Opening puts the recorder on the master's run list; without it Process would have nothing to
  // run.
  void SetUp() override {
    recorder = make_module<TestRecorder>(master);
    recorder->open();
  }
  void Queue(uint32_t time, int32_t param) {
    recorder->add_event(master.pool.Acquire(time, UET_PROG_CHANGE, param, 0, nullptr), true);
  }
  std::vector<uint32_t> HandledAt() const {
    std::vector<uint32_t> clocks;
    for (const auto& a : recorder->arrivals) clocks.push_back(a.clock);
    return clocks;
  }

  TestMaster master;
  std::unique_ptr<TestRecorder> recorder;
};

TEST_F(ProcessBlockFixture, WithoutEventsThePieceIsOneCall) {
  master.Process(96);
  EXPECT_EQ(recorder->spans, (std::vector<Span>{{0, 0, 96}}));
  EXPECT_EQ(recorder->GetClock(), 96u);
}

TEST_F(ProcessBlockFixture, RoutineIsSplitExactlyAtEventTimes) {
  Queue(50, 3);
  Queue(10, 1);
  Queue(10, 2);
  Queue(95, 4);
  master.Process(96);
  // Cuts at 10, 50 and 95 give lengths 10, 40, 45 and 1; the second event at 10 adds no empty
  // span.
  EXPECT_EQ(recorder->spans, (std::vector<Span>{{0, 0, 10}, {10, 10, 40}, {50, 50, 45}, {95, 95, 1}}));
  EXPECT_EQ(HandledAt(), (std::vector<uint32_t>{10, 10, 50, 95}));
  ASSERT_EQ(recorder->arrivals.size(), 4u);
  EXPECT_EQ(recorder->arrivals[0].param, 1);
  EXPECT_EQ(recorder->arrivals[1].param, 2);  // same time: queue order, no samples between
}

TEST_F(ProcessBlockFixture, EventAtThePieceEndIsHandledInTheNextPiece) {
  Queue(40, 1);
  master.Process(40);
  // The piece covers samples 0 to 39, so time 40 belongs to the next one.
  EXPECT_TRUE(recorder->arrivals.empty());
  EXPECT_EQ(recorder->spans, (std::vector<Span>{{0, 0, 40}}));
  master.Process(56);
  EXPECT_EQ(HandledAt(), (std::vector<uint32_t>{40}));
  EXPECT_EQ(recorder->spans.back(), (Span{40, 40, 56}));
}

TEST_F(ProcessBlockFixture, LateEventIsHandledBeforeTheFirstSample) {
  master.Process(96);
  Queue(30, 1);  // as if a module that runs later had dated it in the past
  master.Process(96);
  EXPECT_EQ(HandledAt(), (std::vector<uint32_t>{96}));
  EXPECT_EQ(recorder->spans.back(), (Span{96, 0, 96}));
}

TEST_F(ProcessBlockFixture, EmptyPieceLeavesFutureEventsQueued) {
  Queue(0, 1);
  Queue(20, 2);
  // A count of 0 still calls process_block once, with an empty piece that does not reach even the
  // event at time 0.
  master.Process(0);
  EXPECT_EQ(HandledAt(), (std::vector<uint32_t>{}));
  EXPECT_TRUE(recorder->HasEvents());
  master.Process(96);
  EXPECT_EQ(HandledAt(), (std::vector<uint32_t>{0, 20}));
}

TEST_F(ProcessBlockFixture, SplitsAcrossTheSampleClockWrap) {
  // Unsigned arithmetic makes this 2^32 - 192, so the third block starts at time 0.
  const uint32_t start = 0u - 2u * 96u;  // two blocks before the wrap
  master.StartAt(start);
  // StartAt moves the master alone; the recorder took its clock when it was opened at 0.
  recorder->SetClock(start);
  Queue(start + 150, 1);
  // 5 is the smaller number but the later time, so the queue has to order by distance across the
  // wrap.
  Queue(5, 2);  // after the wrap
  master.Process(192 + 96);
  EXPECT_EQ(HandledAt(), (std::vector<uint32_t>{start + 150, 5}));
  // start + 150 lies 54 samples into the second block, which leaves 42 before the wrap.
  EXPECT_EQ(
      recorder->spans,
      (std::vector<Span>{{start, 0, 96}, {start + 96, 0, 54}, {start + 150, 54, 42}, {0, 0, 5}, {5, 5, 91}}));
}

TEST_F(ProcessBlockFixture, HostSpansAreCutAtBlockBoundaries) {
  // 250 is 96 + 96 + 58. The next 40 first fill that block with 38 samples, then start another
  // with 2.
  master.Process(250);
  master.Process(40);
  EXPECT_EQ(recorder->spans,
            (std::vector<Span>{{0, 0, 96}, {96, 0, 96}, {192, 0, 58}, {250, 58, 38}, {288, 0, 2}}));
}

// Swaps in a quiet routine when an event arrives, to show the handler's routine renders the rest.
class Switcher : public TestRecorder {
 public:
  void HandleEvent(ug_event* e) override {
    TestRecorder::HandleEvent(e);
    go_quiet();
  }
};

TEST(ProcessBlock, RoutineInstalledByTheHandlerRendersTheRestOfThePiece) {
  TestMaster master;
  auto m = make_module<Switcher>(master);
  m->open();
  m->add_event(master.pool.Acquire(30, UET_PROG_CHANGE, 0, 0, nullptr), true);
  master.Process(96);
  EXPECT_EQ(m->spans, (std::vector<Span>{{0, 0, 30}}));
  // The 30 samples before the event went to record; the other 96 - 30 = 66 went to quiet.
  EXPECT_EQ(m->quiet_samples, 66);
}

TEST(ProcessBlock, ModuleWokenMidBlockStartsAtTheMastersPosition) {
  TestMaster master;
  master.Process(40);
  // Opened with no piece under way, it takes the master's sample clock, 40, and joins the run list
  // there.
  auto late = make_module<TestRecorder>(master);
  late->open();
  master.Process(56);
  EXPECT_EQ(late->spans, (std::vector<Span>{{40, 40, 56}}));
}

// A source feeding a recorder; the tests open both and check what the recorder receives.
class WiredFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The higher sort order puts the source ahead of the recorder on the run list, so the recorder
    // reads samples of the same piece.
    source = make_module<TestSource>(master, 4);
    recorder = make_module<TestRecorder>(master, 0);
    audio = wire(source->get_plug(0), recorder->get_plug(0));
    value = wire(source->get_plug(1), recorder->get_plug(1));
    choice = wire(source->get_plug(2), recorder->get_plug(2));
    text = wire(source->get_plug(3), recorder->get_plug(3));
    wire(source->get_plug(4), recorder->get_plug(4));
  }
  void TearDown() override {
    // Destroying the modules has to give back the events still queued, so the count is taken after
    // that and while the master still lives.
    recorder.reset();
    source.reset();
    EXPECT_EQ(master.pool.FreeCount(), master.pool.Capacity()) << "events leaked";
  }

  TestMaster master;
  std::unique_ptr<TestSource> source;
  std::unique_ptr<TestRecorder> recorder;
  connector *audio, *value, *choice, *text;
};

TEST_F(WiredFixture, OpenDeliversOneStateChangePerConnectedInputBeforeTheFirstSample) {
  source->value = 0.75f;
  source->choice = 1;
  source->text = "abc";
  source->level = 0.25f;
  source->open();
  recorder->open();
  EXPECT_TRUE(recorder->HasFlag(UGF_OPEN));
  EXPECT_EQ(recorder->signal_buffer(), source->get_output_block(0)->GetBlock());
  EXPECT_EQ(recorder->get_input_data(0), source->get_output_block(0)->GetBlock());
  master.Process(96);
  // Inside the handler the input shows "ST_ONE_OFF"; afterwards it reverts to "ST_STOP".
  EXPECT_EQ(recorder->states, (std::vector<TestRecorder::StateSeen>{{"Signal", ST_ONE_OFF},
                                                                    {"Value", ST_ONE_OFF},
                                                                    {"Choice", ST_ONE_OFF},
                                                                    {"Text", ST_ONE_OFF},
                                                                    {"MIDI In", ST_ONE_OFF}}));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(recorder->get_plug(i)->state, ST_STOP);
  // All five events are due at time 0, so they do not split the piece.
  EXPECT_EQ(recorder->spans, (std::vector<Span>{{0, 0, 96}}));
  EXPECT_EQ(recorder->value, 0.75f);
  EXPECT_EQ(recorder->choice, 1);
  EXPECT_EQ(recorder->text, "abc");
  EXPECT_EQ(recorder->signal_buffer()[95], 0.25f);  // the source ran first and is read in place
}

TEST_F(WiredFixture, EnumerationCarriesItsQueuedValueAndTextIsReadWhenHandled) {
  source->open();
  recorder->open();
  master.Process(96);
  source->choice = 1;
  source->text = "first";
  // Both are dated inside the next block, 96 to 191, so they wait in the queue while the source
  // changes again.
  source->get_plug(2)->SetState(120, ST_ONE_OFF);
  source->get_plug(3)->SetState(120, ST_ONE_OFF);
  source->choice = 0;  // changed again before the recorder handles the event
  source->text = "second";
  master.Process(96);
  // The 1 was taken into the event by SetState, while the text is fetched when the event is
  // handled.
  EXPECT_EQ(recorder->choice, 1);
  EXPECT_EQ(recorder->text_at_change, "second");
}

TEST_F(WiredFixture, SetStateSendsRunOnceAndOneOffEveryTime) {
  source->open();
  recorder->open();
  master.Process(96);
  const std::size_t before = recorder->states.size();
  UPlug* out = source->get_plug(1);
  out->SetState(100, ST_RUN);
  out->SetState(101, ST_RUN);
  EXPECT_EQ(out->state, ST_RUN);
  out->SetState(102, ST_ONE_OFF);
  out->SetState(102, ST_ONE_OFF);
  EXPECT_EQ(out->state, ST_STOP);
  master.Process(96);
  // ST_RUN at 100 and both ST_ONE_OFF at 102 count; the ST_RUN at 101 repeats the current state
  // and sends nothing.
  EXPECT_EQ(recorder->states.size() - before, 3u);
}

TEST_F(WiredFixture, RemovingAConnectorDropsItsQueuedStateChanges) {
  source->open();
  recorder->open();
  // open has already queued the event for this wire, so removal has to take it out of the
  // recorder's queue; TearDown checks that it went back to the pool.
  connector::remove(value);
  EXPECT_FALSE(source->get_plug(1)->IsConnected());
  EXPECT_FALSE(recorder->get_plug(1)->IsConnected());
  master.Process(96);
  EXPECT_EQ(recorder->states.size(), 4u);  // none arrives for the removed wire
  for (const auto& seen : recorder->states) EXPECT_NE(seen.plug, "Value");
}

TEST_F(WiredFixture, PanelChangeOnAnOutputReachesTheInputAtTheModulesClock) {
  source->open();
  recorder->open();
  master.Process(96);
  source->value = 2.0f;
  source->get_plug(1)->flags |= PF_VALUE_CHANGED;
  // The notification sends the change of plug 1 and clears its flag before returning; the source's
  // clock stands at 96, which dates the event.
  source->post_ui_notify(1, 0);
  EXPECT_FALSE(source->get_plug(1)->flags & PF_VALUE_CHANGED);
  master.Process(96);
  EXPECT_EQ(recorder->value, 2.0f);
  EXPECT_EQ(recorder->arrivals.back().clock, 96u);
}

TEST_F(WiredFixture, MidiRecordsBecomeTimedEventsOfTheirChannel) {
  source->open();
  recorder->open();
  struct Case {
    uint32_t status;
    bool kept;
  };
  // Channel 3 is wanted: 0x93 and 0x83 are on it, 0x90 and 0xB4 are not, and 0xF8 is a system
  // message without a channel, so it passes.
  const Case cases[] = {{0x93, true}, {0xF8, true}, {0x90, false}, {0x83, true}, {0xB4, false}};
  uint32_t t = 10;
  for (const Case& c : cases) source->midi.Push({t++, 0, c.status | (60u << 8) | (100u << 16)});
  recorder->queue_midi_events(recorder->midi, 3);
  EXPECT_TRUE(recorder->midi.AtEnd());
  master.Process(96);
  std::vector<int32_t> statuses;
  std::vector<uint32_t> times;
  for (const auto& a : recorder->arrivals)
    if (a.type == UET_MIDI) {
      statuses.push_back(a.param & 0xff);
      times.push_back(a.clock);
    }
  EXPECT_EQ(statuses, (std::vector<int32_t>{0x93, 0xF8, 0x83}));
  EXPECT_EQ(times, (std::vector<uint32_t>{10, 11, 13}));
}

TEST_F(WiredFixture, FindsPlugsByExactName) {
  EXPECT_EQ(recorder->find_plug_by_name("Value"), recorder->get_plug(1));
  EXPECT_EQ(recorder->find_plug_by_name("value"), nullptr);
  EXPECT_EQ(recorder->find_plug_by_name("Spare"), nullptr);  // a template row makes no plug
  EXPECT_EQ(recorder->plug_count(), 5);
  EXPECT_EQ(recorder->get_plug(3)->GetIndex(), 3);
  EXPECT_TRUE(recorder->get_plug(0)->IsFedByModule());
}

// Calls a member function at its time through "UET_RUN_FUNCTION".
class Scheduler : public TestRecorder {
 public:
  void Tick() { ticks.push_back(clock_); }
  std::vector<uint32_t> ticks;
};

TEST(Module, RunAtCallsTheFunctionAtItsSample) {
  TestMaster master;
  auto m = make_module<Scheduler>(master);
  m->open();
  m->run_at(70, &Scheduler::Tick);
  m->run_at(20, &Scheduler::Tick);
  master.Process(96);
  EXPECT_EQ(m->ticks, (std::vector<uint32_t>{20, 70}));
  EXPECT_EQ(master.pool.FreeCount(), master.pool.Capacity());
}

TEST(Module, ProgramChangeIsQueuedAsItsEvent) {
  TestMaster master;
  auto m = make_module<TestRecorder>(master);
  m->open();
  m->queue_program_change(12, 7);
  master.Process(96);
  // Nothing is wired, so opening queues no state change and this is the single arrival.
  ASSERT_EQ(m->arrivals.size(), 1u);
  EXPECT_EQ(m->arrivals[0], (TestRecorder::Arrival{UET_PROG_CHANGE, 12, 12, 7, 0}));
}

TEST(Module, ReportErrorWithoutDocumentNamesTheClass) {
  TestMaster master;
  auto m = make_module<TestRecorder>(master);
  m->report_error("cannot open file");
  ASSERT_EQ(master.messages.size(), 1u);
  EXPECT_EQ(master.messages[0], "TestRecorder : cannot open file");
}

TEST(Module, ReportErrorNamesTheModuleByItsTitleOnceOpen) {
  struct Titled : DocumentModule {
    ug_base* GetDspUnit() const override { return nullptr; }
    std::string GetTitle() override { return "Audio In"; }
  } document;
  TestMaster master;
  auto m = make_module<TestRecorder>(master);
  // Set before open; the document is declared first and so outlives the module that points to it.
  m->document_module = &document;
  m->open();
  m->report_error("cannot open file");
  ASSERT_EQ(master.messages.size(), 1u);
  EXPECT_EQ(master.messages[0], "Audio In : cannot open file");
}

TEST(Module, CloseReleasesTheCachedBuffersAndClearsOpen) {
  TestMaster master;
  auto m = make_module<TestPassThrough>(master);
  m->open();
  EXPECT_EQ(m->get_input_data(0), nullptr);  // unconnected input
  EXPECT_NE(m->get_output_data(0), nullptr);
  m->close();
  EXPECT_FALSE(m->HasFlag(UGF_OPEN));
}

TEST(Plug, PlugsAddedAtRunTimeHoldTheirOwnValue) {
  TestMaster master;
  auto m = make_module<TestRecorder>(master);
  // These plugs do not come from the module's interface rows, so no member backs them and the plug
  // has to supply the storage.
  UPlug number(m.get(), DR_IN, DT_DOUBLE);
  ASSERT_NE(number.variable, nullptr);
  EXPECT_EQ(*static_cast<double*>(number.variable), 0.0);
  UPlug midi_out(m.get(), DR_OUT, DT_MIDI);
  // An output without a queue of its own points to a shared empty one, so its variable is not
  // null.
  EXPECT_EQ(midi_out.variable, &midi_output::shared_empty());
  UPlug midi_in(m.get(), DR_IN, DT_MIDI);
  EXPECT_TRUE(static_cast<midi_input*>(midi_in.variable)->AtEnd());
  UPlug copy(m.get(), *m->get_plug(0));
  EXPECT_EQ(copy.direction, DR_IN);
  EXPECT_EQ(copy.datatype, DT_FSAMPLE);
  EXPECT_EQ(copy.GetSampleBlock(), nullptr);  // audio plugs get a slot from their module
}

TEST_F(WiredFixture, InputSampleIsReadAtTheModulesPosition) {
  source->open();
  recorder->open();
  // Each sample holds its own index, so the value read tells the position; nothing is rendered,
  // which would overwrite the block.
  for (int i = 0; i < kEngineBlockSize; ++i) source->get_output_block(0)->SetValue(i, static_cast<float>(i));
  recorder->SetClock(37);
  EXPECT_EQ(recorder->get_plug(0)->GetSample(), 37.0f);
}

}  // namespace

}  // namespace ug_base_test
