/*
 * Checks the linear and smooth ramps on an audio output: the samples they write, the variable they
 * keep current and the state changes they send. A test starts a ramp into the fixture's pointer,
 * calls run on the source's block by hand where it needs samples, and reads the queued states back
 * from the recorder. The modules are not opened and the master renders nothing here.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/output_ramp.h"
#include "tests/engine/test_modules.h"

namespace output_ramp_test {

namespace {

// A source's audio output wired to a recorder, so the states a ramp sends can be read back.
class RampFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    source = make_module<TestSource>(master, 4);
    recorder = make_module<TestRecorder>(master, 0);
    wire(out(), recorder->get_plug(0));
    // wire raises a lower state to ST_ONE_OFF; the tests need a stopped output to start from.
    out()->state = ST_STOP;
  }
  UPlug* out() { return source->get_plug(0); }
  USampBlock* block() { return source->get_output_block(0); }
  // {time, state} of every state change queued on the recorder so far.
  std::vector<std::pair<uint32_t, int32_t>> StatesSent() {
    std::vector<std::pair<uint32_t, int32_t>> sent;
    // Taking the events empties the queue, so a second call reports what came since the first;
    // each event goes back to the pool.
    while (ug_event* e = recorder->TakeFirstEvent()) {
      if (e->type == UET_STAT_CHANGE) sent.emplace_back(e->time, e->param);
      EventPool::Free(e);
    }
    return sent;
  }

  // Declared first so that it is destroyed last: the modules refer to the master, and their events
  // come from its pool.
  TestMaster master;
  std::unique_ptr<TestSource> source;
  std::unique_ptr<TestRecorder> recorder;
  std::unique_ptr<output_ramp> ramp;
  float value = 0.0f;
};

TEST_F(RampFixture, LinearReachesTheTargetOnItsLastSampleAndStopsThere) {
  start_linear_ramp(0, ramp, out(), &value, 1.0f, 4);
  ASSERT_TRUE(ramp);
  EXPECT_FALSE(ramp->run(block(), 0, 8));
  const float expected[] = {0.25f, 0.5f, 0.75f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
  for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(block()->GetValue(i), expected[i]) << i;
  EXPECT_EQ(value, 1.0f);
  // The target falls on sample 0 + 4 - 1 = 3, and ST_STOP carries that time, not the end of the
  // run.
  EXPECT_EQ(StatesSent(), (std::vector<std::pair<uint32_t, int32_t>>{{0, ST_RUN}, {3, ST_STOP}}));
}

TEST_F(RampFixture, ContinuesAcrossCallsKeepingTheVariableCurrent) {
  master.StartAt(960);
  start_linear_ramp(960, ramp, out(), &value, 1.0f, 10);
  EXPECT_TRUE(ramp->run(block(), 0, 4));
  EXPECT_FLOAT_EQ(value, 0.4f);
  // Samples 4 to 13 are written: the ramp ends at 9, its tenth sample, and 10 to 13 hold the
  // target.
  EXPECT_FALSE(ramp->run(block(), 4, 10));
  EXPECT_EQ(block()->GetValue(9), 1.0f);
  EXPECT_EQ(block()->GetValue(13), 1.0f);
  EXPECT_EQ(StatesSent(), (std::vector<std::pair<uint32_t, int32_t>>{{960, ST_RUN}, {969, ST_STOP}}));
}

TEST_F(RampFixture, ShortRampsJumpToTheTargetAndFinishInTheSameCall) {
  using Start = void (*)(uint32_t, std::unique_ptr<output_ramp>&, UPlug*, float*, float, int32_t);
  struct Case {
    Start start;
    int32_t count;
  };
  const Case cases[] = {{start_linear_ramp, 0},
                        {start_linear_ramp, 1},
                        {start_smooth_ramp, 0},
                        {start_smooth_ramp, 1},
                        {start_linear_ramp, -5}};
  for (const Case& c : cases) {
    // Without this reset the next case would ramp towards the value already held, which starts
    // nothing.
    value = 0.0f;
    block()->Fill(0.0f);
    c.start(0, ramp, out(), &value, 0.5f, c.count);
    EXPECT_FALSE(ramp->run(block(), 0, 3)) << c.count;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(block()->GetValue(i), 0.5f) << c.count;
    EXPECT_EQ(value, 0.5f);
    EXPECT_EQ(StatesSent(), (std::vector<std::pair<uint32_t, int32_t>>{{0, ST_RUN}, {0, ST_STOP}}));
  }
}

TEST_F(RampFixture, TowardsTheHeldValueNothingHappens) {
  value = 0.3f;
  start_linear_ramp(0, ramp, out(), &value, 0.3f, 10);
  start_smooth_ramp(0, ramp, out(), &value, 0.3f, 10);
  EXPECT_FALSE(ramp);
  EXPECT_TRUE(StatesSent().empty());
}

TEST_F(RampFixture, SmoothRampLeavesAndArrivesFlat) {
  const int n = 32;
  start_smooth_ramp(0, ramp, out(), &value, 1.0f, n);
  EXPECT_FALSE(ramp->run(block(), 0, n));
  const float* s = block()->GetBlock();
  for (int i = 1; i < n; ++i) EXPECT_GE(s[i], s[i - 1]) << i;
  const float middle_step = s[n / 2] - s[n / 2 - 1];
  // The ramp leaves from 0, so s[0] is itself the first step.
  EXPECT_LT(s[0], middle_step / 4);
  EXPECT_LT(s[n - 1] - s[n - 2], middle_step / 4);
  EXPECT_NEAR(s[n - 2], 1.0f, 0.01f);
  EXPECT_EQ(s[n - 1], 1.0f);
}

TEST_F(RampFixture, ReusedRampStreamsAgainAfterItStopped) {
  start_linear_ramp(0, ramp, out(), &value, 1.0f, 2);
  output_ramp* first = ramp.get();
  ramp->run(block(), 0, 4);
  // The start itself queues ST_RUN: no run call follows it.
  start_linear_ramp(10, ramp, out(), &value, 0.0f, 2);
  EXPECT_EQ(ramp.get(), first);
  start_linear_ramp(11, ramp, out(), &value, 0.5f, 2);  // restarted while streaming: no new state
  EXPECT_EQ(StatesSent(), (std::vector<std::pair<uint32_t, int32_t>>{{0, ST_RUN}, {1, ST_STOP}, {10, ST_RUN}}));
}

}  // namespace

}  // namespace output_ramp_test
