/*
 * Sends an impulse through a delay and checks at which samples, and at what levels, it comes out.
 * A rig wires four sources to the module's inputs and gathers its output; a helper then reduces
 * that output to pairs of index and level, which the tests compare. The first render opens the
 * modules, so settings such as interpolation or streamed modulation come before it, while changes
 * of time and feedback are made between renders, at the sample clock reached so far.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "modules/sound/delay.h"
#include "tests/sound/oscillator_rig.h"
#include "tests/support/plug_rows.h"

namespace delay_test {

namespace {

using D = ug_delay;

// A Delay with a source on "Signal In", "Modulation", "Feedback" and "Delay Time (secs)", its
// output gathered block by block.
class DelayRig {
 public:
  // Modulation is a tenth of its voltage, so 0.5 means +5 V. With the default feedback of 0
  // nothing is written back, and the impulse comes out once.
  DelayRig(float rate, float seconds, float modulation, float feedback = 0.0f) {
    set_engine_sample_rate(rate);
    delay = make_module<D>(master, 10);
    signal = make_module<SignalSource>(master, 100);
    signal->wave = [](uint32_t t) { return t == 0 ? 1.0f : 0.0f; };  // an impulse at 0
    signal->get_plug(0)->state = ST_RUN;
    modulation_ = make_module<SignalSource>(master, 100);
    modulation_->level = modulation;
    feedback_ = make_module<SignalSource>(master, 100);
    feedback_->level = feedback;
    time_ = make_module<TestSource>(master, 100);
    time_->value = seconds;
    delay->connect(signal->get_plug(0), delay->get_plug(D::PN_SIGNAL_IN));
    delay->connect(modulation_->get_plug(0), delay->get_plug(D::PN_MODULATION));
    delay->connect(feedback_->get_plug(0), delay->get_plug(D::PN_FEEDBACK));
    delay->connect(time_->get_plug(1), delay->get_plug(D::PN_DELAY_TIME));
  }
  // Sets the state directly instead of announcing it at a sample, as stream_feedback does, so call
  // it before the first render.
  void stream_modulation(std::function<float(uint32_t)> wave) {
    modulation_->wave = std::move(wave);
    modulation_->get_plug(0)->state = ST_RUN;
  }
  void open() {
    for (ug_base* m : {static_cast<ug_base*>(signal.get()), static_cast<ug_base*>(modulation_.get()),
                       static_cast<ug_base*>(feedback_.get()), static_cast<ug_base*>(time_.get())})
      m->open();
    delay->open();
    opened_ = true;
  }
  // The output of the next count samples.
  std::vector<float> render(int32_t count) {
    // Opening waits until here so that a test can still change the module after the rig is built.
    if (!opened_) open();
    std::vector<float> out;
    // A count may be processed in several pieces. The result is indexed from the start of this
    // call, not from the clock: after render(50), index 50 of the next result is sample 100.
    master.ProcessPieces(count, [&](int32_t at, int32_t piece) {
      const float* block = delay->get_output_data(0);
      out.insert(out.end(), block + at, block + at + piece);
    });
    return out;
  }
  // A new static value at the current sample.
  void set_time(float seconds) {
    // The value is stored before the change of state is announced.
    time_->value = seconds;
    time_->get_plug(1)->SetState(master.sample_clock, ST_ONE_OFF);
  }
  void stream_feedback(float level) {
    feedback_->level = level;
    feedback_->get_plug(0)->SetState(master.sample_clock, ST_RUN);
  }

  // Declared before the modules made with it, so it is destroyed after them.
  TestMaster master{1024};
  std::unique_ptr<D> delay;
  std::unique_ptr<SignalSource> signal;

 private:
  std::unique_ptr<SignalSource> modulation_, feedback_;
  std::unique_ptr<TestSource> time_;
  bool opened_ = false;
};

// Where the impulse comes out, and at what level.
std::vector<std::pair<size_t, float>> nonzero(const std::vector<float>& out) {
  // The comparison with zero is exact, so even a tiny residue adds a pair and fails a test that
  // expects silence.
  std::vector<std::pair<size_t, float>> at;
  for (size_t i = 0; i < out.size(); ++i)
    if (out[i] != 0.0f) at.emplace_back(i, out[i]);
  return at;
}

}  // namespace

TEST(Delay, ListsItsPlugs) {
  D module;
  expect_plug_rows(module, {
                               {"Signal In", DR_IN, DT_FSAMPLE, "", "", 0x200, ""},
                               {"Modulation", DR_IN, DT_FSAMPLE, "5", "5,-5,5,-5", 0x1,
                                "Varies the delay time dynamically ( -5V to +5V )"},
                               {"Signal Out", DR_OUT, DT_FSAMPLE, "", "", 0, ""},
                               {"Delay Time (secs)", DR_PARAMETER, DT_FLOAT, "0.25", "", 0,
                                "Max delay time in Seconds. Limited to maximum 10s."},
                               {"Interpolate Output", DR_PARAMETER, DT_BOOL, "0", "", 0,
                                "Provides smoother modulation of delay time, but increases CPU load"},
                               {"Feedback", DR_IN, DT_FSAMPLE, "0", "10,0,10,0", 0, ""},
                           });
}

// The expected delay is (0.5 + modulation) x line, held between one sample and the whole line: 0 V
// on 250 samples gives 125, while 0.9 would give 350 and is held at 250.
TEST(Delay, TheLineAndTheModulationSetTheDelay) {
  const struct {
    float rate, seconds, modulation;
    int32_t line;
    size_t delay;
  } cases[] = {
      {44100.0f, 0.25f, 0.5f, 11025, 11025},                               // +5 V: the whole line
      {1000.0f, 0.25f, 0.0f, 250, 125},                                    // 0 V: half of it
      {1000.0f, 0.25f, -0.5f, 250, 1},                                     // -5 V: one sample
      {1000.0f, 0.25f, 0.9f, 250, 250},                                    // beyond +5 V: still the whole line
      {1000.0f, 0.25f, -3.0f, 250, 1},       {1000.0f, 0.0f, 0.5f, 1, 1},  // no time: a one-sample line
      {1000.0f, -2.0f, 0.5f, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.seconds << " s, " << c.modulation);
    DelayRig rig(c.rate, c.seconds, c.modulation);
    // The 300 extra samples would reveal a second copy of the impulse soon after the first.
    const auto out = rig.render(static_cast<int32_t>(c.delay) + 300);
    EXPECT_EQ(rig.delay->line_length, c.line);
    EXPECT_EQ(nonzero(out), (std::vector<std::pair<size_t, float>>{{c.delay, 1.0f}}));
  }
}

TEST(Delay, TimesAboveTenSecondsAreLimited) {
  DelayRig rig(44100.0f, 20.0f, 0.5f);
  // A short render is enough, as it opens the module; 10 s at 44100 Hz make the 441000 samples
  // expected.
  rig.render(96);
  EXPECT_EQ(rig.delay->line_length, 441000);
}

TEST(Delay, FullFeedbackRepeatsAtFullLevelForEver) {
  DelayRig rig(1000.0f, 0.1f, 0.5f, 1.0f);
  const auto out = rig.render(2050);
  std::vector<std::pair<size_t, float>> expected;
  // The line is 0.1 s x 1000 Hz = 100 samples, so repeats fall at 100, 200 and so on to 2000, with
  // nothing at 0.
  for (size_t t = 100; t < 2050; t += 100) expected.emplace_back(t, 1.0f);
  EXPECT_EQ(nonzero(out), expected);
}

TEST(Delay, InterpolationSharesTheImpulseBetweenTwoSamples) {
  // (0.5 - m) x 100 = 10.5: offset 10 and a half.
  DelayRig rig(1000.0f, 0.1f, 0.395f);
  rig.delay->interpolate = true;
  const auto hits = nonzero(rig.render(200));
  // Stops the test here unless there are two hits, since both are indexed below. The delay is 100
  // - 10.5 = 89.5 samples, hence equal halves at 89 and 90.
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].first, 89u);
  EXPECT_EQ(hits[1].first, 90u);
  EXPECT_NEAR(hits[0].second, 0.5f, 1e-4f);
  EXPECT_NEAR(hits[1].second, 0.5f, 1e-4f);
}

TEST(Delay, StreamingModulationReadsEachSamplesOffset) {
  for (bool interpolate : {false, true}) {
    SCOPED_TRACE(interpolate);
    DelayRig rig(1000.0f, 0.1f, 0.5f);
    rig.delay->interpolate = interpolate;
    // By sample 100, when the first setting would have let the impulse out, the read point is at
    // sample 50, so it is not heard twice.
    rig.stream_modulation([](uint32_t t) { return t < 50 ? 0.5f : 0.0f; });
    // Written at 0; at 50 the read point jumps to half the line, 50 samples behind the writer.
    EXPECT_EQ(nonzero(rig.render(200)), (std::vector<std::pair<size_t, float>>{{50, 1.0f}}));
  }
}

TEST(Delay, ANewTimeEmptiesTheLine) {
  DelayRig rig(1000.0f, 0.1f, 0.5f);
  // Stops with the impulse still in the 100-sample line, due at sample 100.
  rig.render(50);
  rig.set_time(0.2f);
  // Twice the new line of 200 samples, so an impulse left in it would have come out.
  const auto out = rig.render(400);
  EXPECT_EQ(rig.delay->line_length, 200);
  EXPECT_TRUE(nonzero(out).empty());
}

TEST(Delay, AFeedbackThatStartsStreamingTakesEffectAtOnce) {
  DelayRig rig(1000.0f, 0.1f, 0.5f);
  // The impulse left at sample 100 while feedback was still 0, so the line holds nothing to
  // repeat.
  rig.render(150);
  rig.stream_feedback(0.5f);  // too late for the first repeat, in time for nothing else
  EXPECT_TRUE(nonzero(rig.render(300)).empty());

  DelayRig early(1000.0f, 0.1f, 0.5f);
  early.render(50);
  early.stream_feedback(0.5f);
  // Indices count from sample 50: the impulse leaves at sample 100, returns at half level at 200
  // and at a quarter at 300. The render ends before the next repeat at 400.
  EXPECT_EQ(nonzero(early.render(260)),
            (std::vector<std::pair<size_t, float>>{{50, 1.0f}, {150, 0.5f}, {250, 0.25f}}));
}

}  // namespace delay_test
