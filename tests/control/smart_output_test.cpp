// Smoothed outputs: jumps and glides written sample-exact into the plug's block, the states the
// connected modules are told, and the one block written after each change before the module may
// sleep.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "modules/control/smart_output.h"
#include "tests/engine/test_modules.h"

namespace smart_output_test {

namespace {

using StateLog = std::vector<std::pair<uint32_t, int32_t>>;

// A module with one audio output driven by a smart output; it remembers whether the last stretch
// left it free to sleep.
class SmartHost : public ug_base {
 public:
  SmartHost() { set_process_routine(&SmartHost::render); }
  ug_base* new_instance() override { return new SmartHost; }
  void list_interface(std::vector<InterfaceObject>& rows) override {
    rows.push_back(plug_row("Out").out().audio().value("0"));
  }
  void open() override {
    ug_base::open();
    out.attach(get_plug(0));
  }
  void render(int32_t offset, int32_t count) {
    can_sleep = true;
    out.process(offset, count, can_sleep);
  }

  smart_output out{smart_output::MODE_LINEAR, 4};
  bool can_sleep = false;
};

// The host wired to a listener whose queue keeps the states it is sent.
struct SmartRig {
  SmartRig() {
    host = make_module<SmartHost>(master, 10);
    listener = make_module<TestRecorder>(master, 0);
    wire(host->get_plug(0), listener->get_plug(0));
    host->get_plug(0)->state = ST_STOP;
    host->open();
  }
  // Renders n samples (pieces never cross a block boundary) and returns the output for them.
  std::vector<float> render(int32_t n) {
    std::vector<float> out;
    master.ProcessPieces(n, [&](int32_t at, int32_t piece) {
      const float* block = host->get_output_block(0)->GetBlock();
      out.insert(out.end(), block + at, block + at + piece);
    });
    return out;
  }
  // {time, state} of every state change sent to the listener so far.
  StateLog states_sent() {
    StateLog sent;
    while (ug_event* e = listener->TakeFirstEvent()) {
      if (e->type == UET_STAT_CHANGE) sent.emplace_back(e->time, e->param);
      EventPool::Free(e);
    }
    return sent;
  }
  void set(float value, int32_t length) { host->out.set_value_over(master.sample_clock, value, length); }
  // Renders past the block written after attach, so that the output is settled at 0.
  void settle() {
    render(kEngineBlockSize);
    states_sent();
  }

  TestMaster master;
  std::unique_ptr<SmartHost> host;
  std::unique_ptr<TestRecorder> listener;
};

void expect_samples(const std::vector<float>& got, const std::vector<float>& want) {
  ASSERT_GE(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_FLOAT_EQ(got[i], want[i]) << "sample " << i;
}

TEST(SmartOutput, AfterAttachWritesItsValueOverOneBlockAndThenSettles) {
  SmartRig rig;
  rig.host->get_output_block(0)->Fill(7.0f);
  const std::vector<float> first = rig.render(kEngineBlockSize - 1);
  EXPECT_EQ(first, std::vector<float>(kEngineBlockSize - 1, 0.0f));
  EXPECT_FALSE(rig.host->can_sleep);
  rig.render(1);
  EXPECT_FALSE(rig.host->can_sleep) << "the last sample of the block is still written";
  rig.render(1);
  EXPECT_TRUE(rig.host->can_sleep);
  EXPECT_TRUE(rig.host->out.is_settled());
  EXPECT_TRUE(rig.states_sent().empty());
}

struct GlideCase {
  int32_t mode;
  int32_t length;
  std::vector<float> samples;  // from 0.0 towards 1.0, from the event time on
  StateLog states;             // relative to the event time
};

TEST(SmartOutput, GlidesAndJumpsFollowTheirModeAndLength) {
  const GlideCase cases[] = {
      {smart_output::MODE_LINEAR, 4, {0.25f, 0.5f, 0.75f, 1.0f, 1.0f}, {{0, ST_RUN}, {3, ST_STOP}}},
      {smart_output::MODE_SMOOTH, 4, {0.15625f, 0.5f, 0.84375f, 1.0f, 1.0f}, {{0, ST_RUN}, {3, ST_STOP}}},
      {smart_output::MODE_SMOOTH, 2, {0.5f, 1.0f, 1.0f}, {{0, ST_RUN}, {1, ST_STOP}}},
      {smart_output::MODE_LINEAR, 1, {1.0f, 1.0f}, {{0, ST_RUN}, {0, ST_STOP}}},
      {smart_output::MODE_IMMEDIATE, 4, {1.0f, 1.0f}, {{0, ST_ONE_OFF}}},
      {smart_output::MODE_LINEAR, 0, {1.0f, 1.0f}, {{0, ST_ONE_OFF}}},
      {smart_output::MODE_SMOOTH, -3, {1.0f, 1.0f}, {{0, ST_ONE_OFF}}},
  };
  for (const GlideCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " length " << c.length);
    SmartRig rig;
    rig.settle();
    rig.render(10);
    rig.host->out.set_mode(c.mode);
    const uint32_t t = rig.master.sample_clock;
    rig.set(1.0f, c.length);
    expect_samples(rig.render(static_cast<int32_t>(c.samples.size())), c.samples);
    StateLog want;
    for (auto [at, state] : c.states) want.emplace_back(t + at, state);
    EXPECT_EQ(rig.states_sent(), want);
    EXPECT_EQ(rig.host->out.value(), 1.0f);
  }
}

TEST(SmartOutput, AValueEqualToTheCurrentOneChangesNothingAlsoDuringAGlide) {
  SmartRig rig;
  rig.settle();
  rig.set(0.0f, 4);
  EXPECT_TRUE(rig.states_sent().empty());
  rig.render(1);
  EXPECT_TRUE(rig.host->can_sleep);

  rig.set(1.0f, 4);
  rig.render(2);
  ASSERT_FLOAT_EQ(rig.host->out.value(), 0.5f);
  rig.set(0.5f, 4);
  expect_samples(rig.render(3), {0.75f, 1.0f, 1.0f});
}

TEST(SmartOutput, ANewValueDuringAGlideStartsOverFromWhereItStandsWithoutASecondRun) {
  SmartRig rig;
  rig.settle();
  const uint32_t t = rig.master.sample_clock;
  rig.set(1.0f, 4);
  rig.render(2);  // 0.25, 0.5
  rig.set(0.0f, 4);
  expect_samples(rig.render(5), {0.375f, 0.25f, 0.125f, 0.0f, 0.0f});
  EXPECT_EQ(rig.states_sent(), (StateLog{{t, ST_RUN}, {t + 5, ST_STOP}}));
}

TEST(SmartOutput, AnImmediateValueDuringAGlideEndsIt) {
  SmartRig rig;
  rig.settle();
  const uint32_t t = rig.master.sample_clock;
  rig.set(1.0f, 8);
  rig.render(3);
  rig.host->out.set_mode(smart_output::MODE_IMMEDIATE);
  rig.set(-1.0f, 8);
  expect_samples(rig.render(10), std::vector<float>(10, -1.0f));
  EXPECT_FALSE(rig.host->out.is_gliding());
  EXPECT_EQ(rig.states_sent(), (StateLog{{t, ST_RUN}, {t + 3, ST_ONE_OFF}}));
}

TEST(SmartOutput, AGlideEndingWithItsStretchIsWrittenOverTheNextBlockBeforeSettling) {
  SmartRig rig;
  rig.settle();
  rig.render(kEngineBlockSize - 4);
  rig.set(1.0f, 4);
  rig.render(4);  // the glide ends on the block's last sample
  EXPECT_FALSE(rig.host->can_sleep);
  rig.host->get_output_block(0)->Fill(7.0f);
  EXPECT_EQ(rig.render(kEngineBlockSize), std::vector<float>(kEngineBlockSize, 1.0f));
  EXPECT_FALSE(rig.host->can_sleep);
  rig.render(1);
  EXPECT_TRUE(rig.host->can_sleep);
}

TEST(SmartOutput, RearmWritesASettlingValueOverAWholeBlockAgainButLeavesASettledOneAlone) {
  SmartRig rig;
  rig.settle();
  rig.host->out.set_mode(smart_output::MODE_IMMEDIATE);
  rig.set(1.0f, 0);
  rig.render(90);
  rig.host->out.rearm();
  rig.render(kEngineBlockSize - 1);
  EXPECT_FALSE(rig.host->can_sleep);
  rig.render(1);
  EXPECT_TRUE(rig.host->out.is_settled());
  rig.host->out.rearm();
  rig.render(1);
  EXPECT_TRUE(rig.host->can_sleep);
}

TEST(SmartOutput, AnUnknownModeSetsNothingButWritesTheValueForAnotherBlock) {
  SmartRig rig;
  rig.settle();
  rig.host->out.set_mode(7);
  rig.set(1.0f, 4);
  EXPECT_EQ(rig.host->out.value(), 0.0f);
  EXPECT_FALSE(rig.host->out.is_settled());
  EXPECT_TRUE(rig.states_sent().empty());
  rig.render(kEngineBlockSize);
  EXPECT_TRUE(rig.host->out.is_settled());
}

}  // namespace

}  // namespace smart_output_test
