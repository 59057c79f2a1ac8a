/*
 * Renders short host spans through an RvAudioMaster and checks what its modules, its app and its
 * run list record. Small helper modules log the pieces they render, the notifications they receive
 * and the host time they read, and one of them wakes others in mid-span. The tests cover the
 * splitting of spans at 96-sample blocks, the order of the run list, sleeping and resuming, posts
 * from the panel, time info, and work handed to the GUI idle. In most of them the engine is opened
 * first, modules are inserted or opened next, and Process then moves the sample clock. A post made
 * during rendering needs two Process calls: the first queues it as an event after its span, and
 * the second lets the module handle it.
 */
#include "engine/audio_master.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

#include "core/application.h"
#include "engine/io_manager.h"
#include "engine/ug_container.h"
#include "platform/os/clock.h"
#include "platform/os/message_service.h"
#include "tests/engine/test_modules.h"

namespace audio_master_test {

namespace {

// Answers the host's time information from a record the test fills; no document.
class TimeApp : public CRavelcordAppBase {
 public:
  CRavelcordDocBase* GetDocument() override { return nullptr; }
  // Keeps the flags it was asked for, so a test can check that the engine passes the module's
  // request on. The pointer refers to the member record, so a test changes the host's answer by
  // writing to host, and clearing has_time stands for a host that gives no time.
  const VstTimeInfo* GetHostTimeInfo(int32_t flags) override {
    asked_flags = flags;
    return has_time ? &host : nullptr;
  }
  VstTimeInfo host{};
  bool has_time = true;
  int32_t asked_flags = 0;
};

// Records every panel notification it receives (directly or as an event), and on which thread.
class Notified : public TestRecorder {
 public:
  // Filled only by a direct call. Posts that travel through the ring show up in the arrivals of
  // TestRecorder instead, so the two lists tell the delivery paths apart.
  void OnUiNotify(int32_t code, int32_t notified_value) override {
    direct.push_back({code, notified_value});
    thread = std::this_thread::get_id();
  }
  std::vector<std::pair<int32_t, int32_t>> direct;
  std::thread::id thread;
};

// Wakes its targets from inside its own routine, as an event from it would.
class Waker : public ug_base {
 public:
  Waker() { set_process_routine(&Waker::render); }
  ug_base* new_instance() override { return new Waker; }
  void render(int32_t offset, int32_t count) {
    for (ug_base* t : targets) t->wake();
    // Makes the wake a single shot: later pieces find no targets, so whatever the woken modules
    // render afterwards is due to that one wake.
    targets.clear();
  }
  std::vector<ug_base*> targets;
};

// Reads the host time in its routine, as a tempo-synced module does.
class TimeReader : public ug_base {
 public:
  TimeReader() { set_process_routine(&TimeReader::render); }
  ug_base* new_instance() override { return new TimeReader; }
  void render(int32_t offset, int32_t count) {
    // The cast holds only because the tests run this module under an RvAudioMaster.
    const VstTimeInfo* t = static_cast<RvAudioMaster*>(GetMaster())->GetTimeInfo(kVstPpqPosValid | kVstBarsValid);
    // Stored by value, so each piece keeps its own answer. A null answer becomes a zeroed record,
    // which keeps one entry per rendered piece.
    seen.push_back(t ? *t : VstTimeInfo{});
  }
  std::vector<VstTimeInfo> seen;
};

std::vector<int32_t> piece_counts(const TestRecorder& r) {
  std::vector<int32_t> counts;
  for (const auto& s : r.spans) counts.push_back(s.count);
  return counts;
}

// Compares addresses along the links from the head. A removed module keeps its own run_next, so
// that link can't tell whether the module is still listed.
bool on_run_list(const RvAudioMaster& master, const ug_base* m) {
  for (ug_base* at = master.GetRunListHead(); at; at = at->run_next)
    if (at == m) return true;
  return false;
}

}  // namespace

struct SpanCase {
  const char* name;
  // These calls set the position inside the block: after 250 samples the clock stands 58 samples
  // into the third block, with 38 left.
  std::vector<int32_t> warm_up;  // host calls before the one checked
  int32_t count;
  std::vector<int32_t> pieces;
};

class SpanSplit : public testing::TestWithParam<SpanCase> {};

// Checks that the pieces of one Process call end at multiples of 96 on the sample clock, not at
// multiples of 96 from the start of the call.
TEST_P(SpanSplit, SplitsSpanAtBlockBoundaries) {
  RvAudioMaster master(nullptr);
  auto recorder = make_module<TestRecorder>(master);
  master.Open(recorder.get());
  for (int32_t n : GetParam().warm_up) master.Process(n);
  // Drops the warm-up pieces, so only the checked call is compared.
  recorder->spans.clear();
  master.Process(GetParam().count);
  EXPECT_EQ(piece_counts(*recorder), GetParam().pieces);
}

// With 250 samples behind it, a call of 100 gives 38 up to clock 288 and then 62. With 86 behind
// it, a call of 200 gives 10, 96 and 94. An empty or negative count still gives one piece of
// length 0.
INSTANTIATE_TEST_SUITE_P(
    Engine, SpanSplit,
    testing::Values(SpanCase{"FromZero", {}, 250, {96, 96, 58}},
                    SpanCase{"NextCallReachesTheBoundaryFirst", {250}, 100, {38, 62}},
                    SpanCase{"TenBeforeABoundary", {86}, 200, {10, 96, 94}},
                    SpanCase{"OnABoundary", {96}, 96, {96}},
                    SpanCase{"EmptyCallStillVisitsEveryModule", {40}, 0, {0}},
                    SpanCase{"NegativeCountRendersNothing", {40}, -5, {0}},
                    SpanCase{"OneSampleCallsCrossTheBoundary", std::vector<int32_t>(96, 1), 1, {1}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(Engine, OneSampleCallsMoveTheBlockStartEveryBlock) {
  RvAudioMaster master(nullptr);
  master.Open(nullptr);
  for (int i = 0; i < 95; ++i) master.Process(1);
  // After 95 samples the clock is still inside the first block. Two more calls bring it to 97, one
  // sample into the second block, so the block start must read 96.
  EXPECT_EQ(master.GetBlockStart(), 0u);
  master.Process(1);
  master.Process(1);
  EXPECT_EQ(master.GetBlockStart(), 96u);
  EXPECT_EQ(master.GetSampleClock(), 97u);
}

TEST(Engine, RunListKeepsDescendingSortOrderAndInsertionOrderForTies) {
  RvAudioMaster master(nullptr);
  auto a = make_module<TestRecorder>(master, 5);
  auto b = make_module<TestRecorder>(master, 9);
  auto c = make_module<TestRecorder>(master, 5);
  auto d = make_module<TestRecorder>(master, 1);
  for (ug_base* m : {a.get(), b.get(), c.get(), d.get()}) master.InsertModule(m);
  std::vector<ug_base*> order;
  for (ug_base* m = master.GetRunListHead(); m; m = m->run_next) order.push_back(m);
  // Orders 5, 9, 5, 1 go in as a, b, c, d. b moves to the front, and c stays behind a because an
  // equal order goes after those already listed.
  EXPECT_EQ(order, (std::vector<ug_base*>{b.get(), a.get(), c.get(), d.get()}));

  master.RemoveModule(c.get());
  master.RemoveModule(c.get());  // not on the list: left alone
  EXPECT_EQ(a->run_next, d.get());
  EXPECT_EQ(c->run_next, d.get());  // kept, so a walk standing on c goes on
}

// Against the plain rule, over random orders with removals between the inserts: a module goes
// after every listed module of its order or higher.
TEST(Engine, RunListOfManyModulesFollowsThePlainRuleWhateverTheInsertsAndRemovals) {
  RvAudioMaster master(nullptr);
  // The fixed seed makes a failing step repeatable. With 300 modules and only six order values,
  // ties are frequent.
  std::mt19937 random(24);
  std::vector<std::unique_ptr<TestRecorder>> modules;
  for (int i = 0; i < 300; ++i)
    modules.push_back(make_module<TestRecorder>(master, static_cast<int32_t>(random() % 6)));
  std::vector<ug_base*> expected;
  for (int step = 0; step < 2000; ++step) {
    // Each step toggles one module: a listed one is removed and an unlisted one is inserted, so no
    // module is ever inserted twice.
    ug_base* m = modules[random() % modules.size()].get();
    auto listed = std::find(expected.begin(), expected.end(), m);
    if (listed != expected.end()) {
      master.RemoveModule(m);
      expected.erase(listed);
    } else {
      master.InsertModule(m);
      // The first module of strictly lower order marks the place, which leaves equal orders in
      // front of the newcomer. If there is none, the module goes to the end.
      auto after = std::find_if(expected.begin(), expected.end(),
                                [&](const ug_base* e) { return e->sort_order < m->sort_order; });
      expected.insert(after, m);
    }
    std::vector<ug_base*> order;
    for (ug_base* r = master.GetRunListHead(); r; r = r->run_next) order.push_back(r);
    ASSERT_EQ(order, expected) << "step " << step;
  }
}

// A container opens its voice's modules in rising order, ties in list order, so the run list
// holds them highest first with ties in list order.
TEST(Engine, ContainerOpensItsModulesInRisingOrderStableForTies) {
  for (const int count : {5, 17, 400}) {
    SCOPED_TRACE(count);
    RvAudioMaster master(nullptr);
    master.Open(nullptr);
    ug_container root;
    root.SetMaster(&master);
    std::mt19937 random(static_cast<uint32_t>(count));
    std::vector<ug_base*> listed;
    // Nine possible orders, 0 to 32 in steps of four, so the larger counts are bound to contain
    // ties.
    for (int i = 0; i < count; ++i)
      listed.push_back(root.add_module(make_module<TestRecorder>(master, static_cast<int32_t>(random() % 9) * 4)));
    root.open();
    std::vector<ug_base*> rising = listed;
    std::stable_sort(rising.begin(), rising.end(),
                     [](const ug_base* a, const ug_base* b) { return a->sort_order < b->sort_order; });
    std::vector<ug_base*> opened;
    for (auto& m : root.voice_at(0).modules) opened.push_back(m.get());
    EXPECT_EQ(opened, rising);
    std::vector<ug_base*> run;
    // The container joins the run list too when it opens, so it is left out of the comparison.
    for (ug_base* r = master.GetRunListHead(); r; r = r->run_next)
      if (r != &root) run.push_back(r);
    // Sorted from the list order, not reversed from rising, because a reversal would also turn the
    // ties round. Orders 4, 0, 4 for a, b, c rise as b, a, c and fall as a, c, b, while the
    // reversal would give c, a, b.
    std::vector<ug_base*> falling = listed;
    std::stable_sort(falling.begin(), falling.end(),
                     [](const ug_base* a, const ug_base* b) { return a->sort_order > b->sort_order; });
    EXPECT_EQ(run, falling);
    root.close();
  }
}

// The run list is walked from high order to low. When the waker at 10 runs, the place for order 5
// is still ahead and the place for order 20 has already been passed.
TEST(Engine, ModuleWokenMidPieceBehindTheCurrentRendersThisPieceInFrontOfItTheNext) {
  RvAudioMaster master(nullptr);
  auto waker = make_module<Waker>(master, 10);
  auto behind = make_module<TestRecorder>(master, 5);
  auto in_front = make_module<TestRecorder>(master, 20);
  master.Open(nullptr);
  master.InsertModule(waker.get());
  master.Process(40);
  // Neither module was inserted, so marking them asleep by hand gives wake() two sleepers to put
  // on the list.
  for (TestRecorder* r : {behind.get(), in_front.get()}) r->sleeping = true;
  waker->targets = {behind.get(), in_front.get()};
  master.Process(30);
  // The span runs from clock 40 to 70. The module behind gets all 30 samples of it, and the one in
  // front starts at 70 with the next call.
  EXPECT_EQ(behind->spans, (std::vector<TestRecorder::Span>{{40, 40, 30}}));
  EXPECT_TRUE(in_front->spans.empty());
  master.Process(10);
  EXPECT_EQ(in_front->spans, (std::vector<TestRecorder::Span>{{70, 70, 10}}));
}

// Source -> follower: the follower holds the constant for one block, then leaves the run list
// until a state change wakes it at its sample.
TEST(Engine, ModuleWithStaticInputsRunsOneMoreBlockThenSleepsUntilAnEventWakesIt) {
  RvAudioMaster master(nullptr);
  auto source = make_module<TestSource>(master, 10);
  auto follower = make_module<TestFollower>(master, 5);
  wire(source->get_plug(0), follower->get_plug(0));
  source->level = 0.5f;
  master.Open(nullptr);
  source->open();
  follower->open();

  master.Process(96 * 3);
  // Three blocks pass, but the follower renders only the first 96 samples: enough to fill its
  // output block with the constant before it sleeps.
  EXPECT_EQ(follower->rendered, 96);
  EXPECT_TRUE(follower->sleeping);
  EXPECT_FALSE(on_run_list(master, follower.get()));
  EXPECT_TRUE(on_run_list(master, source.get()));

  // The event lies 40 samples ahead, yet the follower is back on the run list as soon as it is
  // queued. It then renders from sample 40 of the block, adding 96 - 40 = 56 samples.
  source->get_plug(0)->SetState(master.GetSampleClock() + 40, ST_RUN);
  EXPECT_FALSE(follower->sleeping);
  EXPECT_TRUE(on_run_list(master, follower.get()));
  master.Process(96);
  EXPECT_EQ(follower->rendered, 96 + 56);  // asleep until the event's sample, then streaming
  const float* out = follower->get_output_data(0);
  EXPECT_FLOAT_EQ(out[40], 0.5f);
  EXPECT_FLOAT_EQ(out[95], 0.5f);
}

struct ResumeCase {
  const char* name;
  bool sleeping;
  bool event_waiting;
  bool back_on_list;
};

class Resume : public testing::TestWithParam<ResumeCase> {};

// A module comes back if it was awake or if an event is waiting. Only a sleeper with an empty
// queue stays off the list, and it stays marked as sleeping so that a later event can still wake
// it.
TEST_P(Resume, RejoinsTheRunListOnlyWhenAwakeOrAnEventWaits) {
  RvAudioMaster master(nullptr);
  auto m = make_module<TestRecorder>(master);
  master.Open(nullptr);
  master.InsertModule(m.get());
  if (GetParam().sleeping) m->sleep_if_idle();
  m->suspend();
  EXPECT_FALSE(on_run_list(master, m.get()));
  if (GetParam().event_waiting) m->run_at(master.GetSampleClock(), &TestRecorder::go_quiet);
  EXPECT_FALSE(on_run_list(master, m.get()));  // suspended: the event does not wake it
  m->resume();
  EXPECT_EQ(on_run_list(master, m.get()), GetParam().back_on_list);
  EXPECT_EQ(m->sleeping, !GetParam().back_on_list);
  EXPECT_FALSE(m->HasFlag(UGF_SUSPENDED));
}

INSTANTIATE_TEST_SUITE_P(Engine, Resume,
                         testing::Values(ResumeCase{"Awake", false, false, true},
                                         ResumeCase{"AwakeWithEvent", false, true, true},
                                         ResumeCase{"Sleeping", true, false, false},
                                         ResumeCase{"SleepingWithEvent", true, true, true}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// Guards the case in which resume() leaves the module off the list: the sleeping mark must
// survive, or the next event would find nothing to wake.
TEST(Engine, SuspendedSleeperResumedWithNothingQueuedWakesOnTheNextEvent) {
  RvAudioMaster master(nullptr);
  auto m = make_module<TestRecorder>(master);
  master.Open(nullptr);
  master.InsertModule(m.get());
  m->sleep_if_idle();
  m->suspend();
  m->resume();
  m->run_at(master.GetSampleClock() + 3, &TestRecorder::go_quiet);
  EXPECT_TRUE(on_run_list(master, m.get()));
  master.Process(10);
  // The callback is due 3 samples into a span of 10, so the quiet routine counts the remaining 7.
  EXPECT_EQ(m->quiet_samples, 7);
}

// No Process call has been made, so Post calls the module itself before it returns. The module
// does not even have to be on the run list.
TEST(Engine, NotificationBeforeTheFirstSampleIsDeliveredAtOnceOnThePostingThread) {
  RvAudioMaster master(nullptr);
  auto m = make_module<Notified>(master);
  master.Open(nullptr);
  master.Post(m.get(), 1, 42);
  EXPECT_EQ(m->direct, (std::vector<std::pair<int32_t, int32_t>>{{1, 42}}));
  EXPECT_EQ(m->thread, std::this_thread::get_id());
}

// Once a span has begun, posts go through the ring even while the clock still reads 0.
TEST(Engine, NotificationAfterTheFirstSpanBeganGoesThroughTheRing) {
  RvAudioMaster master(nullptr);
  auto m = make_module<Notified>(master);
  master.Open(nullptr);
  master.InsertModule(m.get());
  // An empty span counts as a beginning although the clock stays at 0, so the choice between
  // direct call and ring can't rest on the clock value.
  master.Process(0);
  master.Post(m.get(), 1, 7);
  EXPECT_TRUE(m->direct.empty());
  master.Process(0);  // drains: the event is queued at the sample clock
  master.Process(5);
  ASSERT_EQ(m->arrivals.size(), 1u);
  EXPECT_EQ(m->arrivals[0].type, UET_UI_NOTIFY);
  EXPECT_EQ(m->arrivals[0].value, 7);
}

TEST(Engine, EighthPostWithoutRenderingIsDroppedAfterTheBoundedWaitAndSevenArriveInOrder) {
  RvAudioMaster master(nullptr);
  auto m = make_module<Notified>(master);
  master.Open(nullptr);
  master.InsertModule(m.get());
  master.Process(96);

  // Seven posts fill the ring, and nothing empties it while this thread isn't rendering. The
  // eighth waits at least kPostWaits milliseconds and is then given up.
  for (int32_t i = 0; i < 7; ++i) master.Post(m.get(), 1, i);
  const auto before = std::chrono::steady_clock::now();
  master.Post(m.get(), 1, 7);
  EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(RvAudioMaster::kPostWaits));

  master.Process(96);  // the drain after this span queues the events at clock 192
  master.Process(96);
  ASSERT_EQ(m->arrivals.size(), 7u);
  for (int32_t i = 0; i < 7; ++i) {
    EXPECT_EQ(m->arrivals[i].type, UET_UI_NOTIFY);
    EXPECT_EQ(m->arrivals[i].time, 192u);
    EXPECT_EQ(m->arrivals[i].param, 1);
    EXPECT_EQ(m->arrivals[i].value, i);
  }

  // The ring has wrapped and is empty again: seven more fit without waiting.
  for (int32_t i = 0; i < 7; ++i) master.Post(m.get(), 2, 10 + i);
  master.Process(96);
  master.Process(96);
  ASSERT_EQ(m->arrivals.size(), 14u);
  // The second batch carries the values 10 to 16, so the fourteenth arrival must hold 16.
  EXPECT_EQ(m->arrivals[13].value, 16);
}

TEST(Engine, PostsAreDroppedWhileARestartIsRequestedUntilTheNextOpen) {
  RvAudioMaster master(nullptr);
  auto m = make_module<Notified>(master);
  master.Open(nullptr);
  master.InsertModule(m.get());
  master.Process(10);
  master.RequestRestart();
  EXPECT_TRUE(master.IsRestartRequested());
  master.Post(m.get(), 1, 1);
  // Two spans would be enough to queue and deliver a post, so the empty arrivals show that it was
  // dropped and not just late.
  master.Process(10);
  master.Process(10);
  EXPECT_TRUE(m->arrivals.empty());

  master.Open(nullptr);
  EXPECT_FALSE(master.IsRestartRequested());
  master.InsertModule(m.get());
  // A span runs before the post, so it goes through the ring and lands in arrivals.
  master.Process(10);
  master.Post(m.get(), 1, 2);
  master.Process(10);
  master.Process(10);
  EXPECT_EQ(m->arrivals.size(), 1u);
}

// The request is used up by the first span after it: two spans follow, but the app applies the
// changes once.
TEST(Engine, ParameterChangesAreAppliedAfterTheSpan) {
  struct CountingApp : TimeApp {
    void ApplyParameterChanges() override { ++applied; }
    int applied = 0;
  } app;
  RvAudioMaster master(&app);
  master.Open(nullptr);
  master.SetParametersChanged();
  master.Process(10);
  master.Process(10);
  EXPECT_EQ(app.applied, 1);
}

// The host's position belongs to the start of the span, while a module gets the position of the
// start of its block. The span starts at clock 50, so the first block began 50 samples earlier, at
// 1000 - 50 = 950. The second begins 46 samples into the span, at 1046.
TEST(Engine, TimeInfoIsCorrectedToTheCurrentBlockWithASignedOffset) {
  TimeApp app;
  app.SetSampleRate(48000.0f);
  app.host.samplePos = 1000.0;
  app.host.ppqPos = 2.0;
  app.host.tempo = 120.0;
  RvAudioMaster master(&app);
  auto reader = make_module<TimeReader>(master);
  master.Open(nullptr);
  master.InsertModule(reader.get());
  master.Process(50);
  // Drops the reading of the first span, so entry 0 belongs to the 46-sample piece.
  reader->seen.clear();
  master.Process(100);  // pieces: 46 in the block that began 50 samples before the span, then 54

  ASSERT_EQ(reader->seen.size(), 2u);
  EXPECT_EQ(app.asked_flags, kVstPpqPosValid | kVstBarsValid);
  const VstTimeInfo& first = reader->seen[0];
  EXPECT_DOUBLE_EQ(first.samplePos, 950.0);
  // 24 clocks per quarter at 120 bpm and 48 kHz: 0.001 clocks per sample.
  EXPECT_NEAR(first.ppqPos, (48.0 - 0.05) / 24.0, 1e-12);
  EXPECT_DOUBLE_EQ(first.barStartPos, 1.0);
  EXPECT_EQ(first.samplesToNextClock, -950);
  EXPECT_TRUE(first.flags & kVstPpqPosValid);
  EXPECT_DOUBLE_EQ(reader->seen[1].samplePos, 1046.0);
  app.SetSampleRate(0.0f);
}

// Without a tempo there is no rate for moving the musical position to the block start. The host's
// value is handed on unchanged, and its valid flag is cleared to say so.
TEST(Engine, TimeInfoWithTempoZeroKeepsTheHostsPositionAndNoHostTimeGivesNull) {
  TimeApp app;
  app.SetSampleRate(48000.0f);
  app.host.ppqPos = 3.25;
  app.host.tempo = 0.0;
  RvAudioMaster master(&app);
  master.Open(nullptr);
  const VstTimeInfo* t = master.GetTimeInfo(kVstPpqPosValid);
  ASSERT_NE(t, nullptr);
  EXPECT_DOUBLE_EQ(t->ppqPos, 3.25);
  EXPECT_FALSE(t->flags & kVstPpqPosValid);
  app.has_time = false;
  EXPECT_EQ(master.GetTimeInfo(kVstPpqPosValid), nullptr);
  app.SetSampleRate(0.0f);
}

TEST(Engine, MillisecondsToSamplesDoesNotOverflowForLongRuns) {
  EXPECT_EQ(os::ms_to_samples(1500, 44100), 66150);
  // Both the product and the result go beyond 32 signed bits: 80,000,000 times 44,100 is about 3.5
  // million million before the division by 1000.
  EXPECT_EQ(os::ms_to_samples(80'000'000, 44100), 3'528'000'000);  // about 22 hours
  EXPECT_EQ(os::ms_to_samples(999, 48000), 47952);
}

TEST(Engine, MessagesFromTheAudioSideWaitForTheGuiIdle) {
  TimeApp app;
  // The recorded messages are shared by the whole process, so those of earlier tests have to go
  // first.
  os::clear_recorded_messages();
  RvAudioMaster master(&app);
  master.Open(nullptr);
  master.ReportMessage("device gone");
  EXPECT_TRUE(os::recorded_messages().empty());
  app.OnIdle();
  EXPECT_EQ(os::recorded_messages(), std::vector<std::string>{"device gone"});
}

TEST(Engine, GuiUpdateThatFindsTheListFullIsRetriedAfterTheNextSpan) {
  struct Counted : Refreshable {
    void Refresh() override { ++refreshes; }
    int refreshes = 0;
  };
  TimeApp app;
  RvAudioMaster master(&app);
  master.Open(nullptr);
  // Sized once and never grown, because the update list holds pointers to these elements.
  std::vector<Counted> fillers(GuiUpdateList::kCapacity);
  for (auto& f : fillers) ASSERT_TRUE(app.GetGuiUpdates().TryPush(&f));
  Counted late;
  master.RequestGuiUpdate(&late);
  master.RequestGuiUpdate(&late);  // already pending: nothing more
  // Serves and empties the full list. The late update never got a place there, so only the retry
  // after the next span can bring it in for the following idle.
  app.OnIdle();
  EXPECT_EQ(late.refreshes, 0);
  EXPECT_EQ(fillers.back().refreshes, 1);
  master.Process(1);
  app.OnIdle();
  EXPECT_EQ(late.refreshes, 1);
  EXPECT_FALSE(late.IsUpdatePending());
  master.RequestGuiUpdate(&late);  // served: may be queued again
  app.OnIdle();
  EXPECT_EQ(late.refreshes, 2);
}

}  // namespace audio_master_test
