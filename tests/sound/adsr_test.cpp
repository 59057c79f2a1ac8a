#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "modules/sound/adsr.h"
#include "modules/sound/vca.h"
#include "tests/sound/oscillator_rig.h"
#include "tests/support/allocation_counter.h"

namespace adsr_test {

namespace {

using A = ug_adsr;
constexpr float kRate = 44100.0f;

// The step per sample of a rate, from the rate law alone.
double step_of(double volts) { return 1.0 / (std::exp2((1200.0 * volts - 8000.0) / 1200.0) * kRate); }

// Takes whatever reaches its input, piece by piece, and the states sent to it.
class Capture : public ug_base {
 public:
  Capture() {
    set_process_routine(&Capture::record);
    samples.reserve(1 << 20);
    states.reserve(1 << 12);
  }
  ug_base* new_instance() override { return new Capture; }
  void list_interface(std::vector<InterfaceObject>& rows) override {
    rows.push_back(plug_row("In").in().audio(&in_).value("0"));
  }
  void on_plug_state_change(uint32_t time, connector* c, int32_t state) override { states.push_back(state); }
  void record(int32_t offset, int32_t count) { samples.insert(samples.end(), in_ + offset, in_ + offset + count); }

  std::vector<float> samples;
  std::vector<int32_t> states;

 private:
  float* in_ = nullptr;
};

// An ADSR (and, when asked, a voice copy of it) driven as a patch drives it: a source on every
// input holding the plug's default, a capture behind "Signal Out", and a test master that cuts
// the host's buffers at the engine's block boundaries.
class AdsrRig {
 public:
  AdsrRig() {
    set_engine_sample_rate(kRate);
    envs_.push_back(make_module<ug_adsr>(master, 10));
    const float defaults[] = {0.1f, 0.0f, 0.5f, 0.7f, 0.4f, 1.0f};
    for (int32_t p = 0; p < A::PN_SIGNAL_OUT; ++p) {
      sources_[p] = make_module<SignalSource>(master, 100);
      sources_[p]->level = defaults[p];
    }
    wire(*envs_[0]);
  }

  // A voice copy made as a voice makes it, wired to the same sources; before open.
  ug_adsr& add_clone() {
    envs_.emplace_back(static_cast<ug_adsr*>(envs_[0]->clone().release()));
    wire(*envs_.back());
    return *envs_.back();
  }

  // A static value (1.0 = 10 V). After open it reaches the envelope as a one-off change now.
  void set(int32_t plug, float value) { set_at(plug, value, master.sample_clock); }
  // A static value from the sample time at on, announced now for that sample, so that it lands
  // wherever the host's buffers cut.
  void set_at(int32_t plug, float value, uint32_t at) {
    SignalSource& s = *sources_[plug];
    std::function<float(uint32_t)> before = s.wave;
    if (!before) before = [level = s.level](uint32_t) { return level; };
    s.wave = [before, value, at](uint32_t t) { return sample_time_before(t, at) ? before(t) : value; };
    s.get_plug(0)->SetState(at, ST_ONE_OFF);
  }
  // A streaming input following wave (of the sample time); before open.
  void stream(int32_t plug, std::function<float(uint32_t)> wave) {
    sources_[plug]->wave = std::move(wave);
    sources_[plug]->get_plug(0)->state = ST_RUN;
  }
  // A voice cut of the note source at the sample time at.
  void cut_at(uint32_t at) { env().add_event(master.pool.Acquire(at, UET_VOICE_CUT, 0, 0, nullptr), true); }

  void open() {
    for (auto& s : sources_) s->open();
    for (auto& c : captures_) c->open();
    for (auto& e : envs_) e->open();
    opened_ = true;
  }
  // Renders n samples in host buffers of host_block samples; answers what the envelope gave out
  // since open.
  const std::vector<float>& render(int32_t n, int32_t host_block = kEngineBlockSize) {
    if (!opened_) open();
    for (int32_t left = n; left > 0; left -= host_block) master.Process(std::min(left, host_block));
    return output();
  }
  const std::vector<float>& output(size_t env = 0) const { return captures_[env]->samples; }
  const std::vector<int32_t>& states_sent() const { return captures_[0]->states; }
  ug_adsr& env() { return *envs_[0]; }
  bool running() const {
    for (ug_base* m = master.head; m; m = m->run_next)
      if (m == envs_[0].get()) return true;
    return false;
  }

  TestMaster master{1024};

 private:
  void wire(ug_adsr& e) {
    for (int32_t p = 0; p < A::PN_SIGNAL_OUT; ++p) e.connect(sources_[p]->get_plug(0), e.get_plug(p));
    captures_.push_back(make_module<Capture>(master, 1));
    e.connect(e.get_plug(A::PN_SIGNAL_OUT), captures_.back()->get_plug(0));
  }

  std::unique_ptr<SignalSource> sources_[A::PN_SIGNAL_OUT];
  std::vector<std::unique_ptr<ug_adsr>> envs_;
  std::vector<std::unique_ptr<Capture>> captures_;
  bool opened_ = false;
};

// The first sample at or after from whose value is exactly v; -1 when none.
int64_t first_at(const std::vector<float>& out, float v, size_t from = 0) {
  for (size_t i = from; i < out.size(); ++i)
    if (out[i] == v) return static_cast<int64_t>(i);
  return -1;
}

TEST(Adsr, ListsItsPlugsInOrder) {
  struct row {
    const char* name;
    int32_t direction;
    const char* value;
    const char* help;
  };
  const row expected[] = {
      {"Gate", DR_IN, "1", "Triggers the Attack phase when greater then 0 V "},
      {"Attack", DR_IN, "0", "Controls the rate of the attack, 0 V is quickest, 10 V slowest"},
      {"Decay", DR_IN, "5", "The Decay rate"},
      {"Sustain", DR_IN, "7", "The 'hold' level, while the gate is high (key is down)"},
      {"Release", DR_IN, "4", "The Release rate"},
      {"Overall Level", DR_IN, "10", "Controls the overall output level.  Handy for adding Velocity sensitivity"},
      {"Signal Out", DR_OUT, "0", ""},
  };
  ug_adsr env;
  std::vector<InterfaceObject> rows;
  env.list_interface(rows);
  ASSERT_EQ(rows.size(), std::size(expected));
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(rows[i].GetName(), expected[i].name);
    EXPECT_EQ(rows[i].GetDirection(), expected[i].direction);
    EXPECT_EQ(rows[i].GetDatatype(), DT_FSAMPLE);
    EXPECT_EQ(rows[i].GetDefault(), expected[i].value);
    EXPECT_EQ(rows[i].GetListText(), "");
    EXPECT_EQ(rows[i].GetComment(), expected[i].help);
    EXPECT_EQ(rows[i].GetFlags(), expected[i].direction == DR_IN ? IO_POLYPHONIC_INPUT : 0);
  }
}

TEST(Adsr, DefaultsReachFullLevelAtSample433ThenDecayToSustainIn4167Samples) {
  AdsrRig rig;
  const std::vector<float>& out = rig.render(6000);
  const double attack = step_of(0.0);
  EXPECT_NEAR(out[0], attack, 1e-7);
  EXPECT_NEAR(out[200], 201 * attack, 1e-5);
  EXPECT_LT(out[432], 1.0f);
  EXPECT_EQ(out[433], 1.0f);
  EXPECT_NEAR(out[434], 1.0 - step_of(5.0), 1e-6);
  EXPECT_GT(out[433 + 4166], 0.7f);
  EXPECT_EQ(out[433 + 4167], 0.7f);
  EXPECT_EQ(out[5999], 0.7f);
  // Held with static inputs: the output went static and the module left the run list.
  EXPECT_EQ(rig.states_sent().back(), ST_STOP);
  EXPECT_FALSE(rig.running());
}

struct rate_case {
  float volts;
  double seconds;  // to move the full 10 V
};

class AdsrRateLaw : public testing::TestWithParam<rate_case> {};

TEST_P(AdsrRateLaw, AttackTakesTheRateLawsTime) {
  AdsrRig rig;
  rig.set(A::PN_ATTACK, GetParam().volts * 0.1f);
  const int32_t expected = static_cast<int32_t>(GetParam().seconds * kRate);
  const std::vector<float>& out = rig.render(expected + 100);
  EXPECT_NEAR(first_at(out, 1.0f) + 1, expected, 1);
}

INSTANTIATE_TEST_SUITE_P(Volts, AdsrRateLaw,
                         testing::Values(rate_case{0, 0.00984}, rate_case{2, 0.03937}, rate_case{4, 0.15749},
                                         rate_case{5, 0.31498}, rate_case{6, 0.62996}, rate_case{8, 2.51984},
                                         rate_case{10, 10.07937}));

// 100 V would take some 10^28 s: more steps than the counter holds, which must not turn into a jump.
TEST(Adsr, RateFarPastTenVoltsRisesSlowlyInsteadOfJumping) {
  AdsrRig rig;
  rig.set(A::PN_ATTACK, 10.0f);
  const std::vector<float>& out = rig.render(2000);
  EXPECT_LT(out[1999], 1e-6f);
}

TEST(Adsr, OpensAndRendersWithNothingWired) {
  set_engine_sample_rate(kRate);
  TestMaster master;
  auto env = make_module<ug_adsr>(master);
  env->open();
  master.Process(3 * kEngineBlockSize);
  EXPECT_EQ(env->get_output_data(0)[10], 0.0f);
}

TEST(Adsr, HalfTheDistanceTakesHalfTheTime) {
  AdsrRig rig;
  rig.set(A::PN_DECAY, 0.0f);
  rig.set(A::PN_SUSTAIN, 0.5f);
  rig.set(A::PN_RELEASE, 0.6f);
  rig.set_at(A::PN_GATE, 0.0f, 3000);
  const std::vector<float>& out = rig.render(3000 + 15000);
  EXPECT_EQ(out[2999], 0.5f);
  EXPECT_NEAR(first_at(out, 0.0f, 3000) + 1 - 3000, 0.5 * 0.62996 * kRate, 1);
}

struct gate_case {
  uint32_t fall;  // the sample at which the gate falls
  bool streaming;
  int32_t host_block;
};

class AdsrGateFall : public testing::TestWithParam<gate_case> {};

TEST_P(AdsrGateFall, ReleaseStartsOnTheSampleOfTheFall) {
  const gate_case& g = GetParam();
  constexpr int32_t kLength = 12000;
  AdsrRig reference;
  reference.render(kLength);
  AdsrRig canonical;
  canonical.set_at(A::PN_GATE, 0.0f, g.fall);
  canonical.render(kLength);

  AdsrRig rig;
  if (g.streaming) rig.stream(A::PN_GATE, [&g](uint32_t t) { return t < g.fall ? 0.1f : 0.0f; });
  else rig.set_at(A::PN_GATE, 0.0f, g.fall);
  const std::vector<float>& out = rig.render(kLength, g.host_block);

  ASSERT_EQ(out.size(), static_cast<size_t>(kLength));
  for (uint32_t i = 0; i < g.fall; ++i) ASSERT_EQ(out[i], reference.output()[i]) << "sample " << i;
  // From wherever the envelope was (attack, decay or sustain) straight into the release. A ramp's
  // output is a running sum, a few steps of rounding away from the level it restarts from.
  const double before = out[g.fall - 1];
  EXPECT_NEAR(out[g.fall], before - step_of(4.0), 4e-5);
  EXPECT_NEAR(out[g.fall + 100] - out[g.fall], -100 * step_of(4.0), 1e-5);
  EXPECT_EQ(out.back(), 0.0f);
  // Whatever the gate's kind and the host's buffers, the same samples.
  EXPECT_EQ(out, canonical.output());
}

INSTANTIATE_TEST_SUITE_P(Falls, AdsrGateFall,
                         testing::Values(gate_case{5000, false, 96}, gate_case{5000, false, 7},
                                         gate_case{5000, false, 1000}, gate_case{5000, true, 96},
                                         gate_case{5000, true, 33}, gate_case{5000, true, 1},
                                         gate_case{200, false, 96}, gate_case{200, true, 64},
                                         gate_case{2500, false, 50}, gate_case{2500, true, 96},
                                         gate_case{4608, false, 96}, gate_case{4608, true, 512}));

class AdsrRetrigger : public testing::TestWithParam<bool> {};

TEST_P(AdsrRetrigger, GateRisingDuringReleaseRestartsTheAttackFromThePresentLevel) {
  AdsrRig rig;
  if (GetParam()) rig.stream(A::PN_GATE, [](uint32_t t) { return t < 5000 || t >= 6000 ? 0.1f : 0.0f; });
  else {
    rig.set_at(A::PN_GATE, 0.0f, 5000);
    rig.set_at(A::PN_GATE, 0.1f, 6000);
  }
  const std::vector<float>& out = rig.render(8000);
  const double present = out[5999];
  ASSERT_GT(present, 0.3);
  EXPECT_NEAR(out[6000], present + step_of(0.0), 4e-5);
  const int64_t full = first_at(out, 1.0f, 6000);
  EXPECT_NEAR(full + 1 - 6000, (1.0 - present) / step_of(0.0), 1);
  EXPECT_LT(out[full + 10], 1.0f);  // and decays again
}

INSTANTIATE_TEST_SUITE_P(StaticAndStreamingGate, AdsrRetrigger, testing::Bool());

TEST(Adsr, SustainChangeJumpsTheHeldLevelUnlessOverallLevelStreams) {
  AdsrRig fixed;
  fixed.set_at(A::PN_SUSTAIN, 0.4f, 6005);
  const std::vector<float>& jumped = fixed.render(7000);
  EXPECT_EQ(jumped[6004], 0.7f);
  EXPECT_EQ(jumped[6005], 0.4f);
  EXPECT_EQ(jumped[6999], 0.4f);

  AdsrRig streaming;
  streaming.stream(A::PN_OVERALL_LEVEL, [](uint32_t) { return 1.0f; });
  streaming.set_at(A::PN_SUSTAIN, 0.4f, 6005);
  const std::vector<float>& held = streaming.render(7000);
  EXPECT_EQ(held[6005], 0.7f);
  EXPECT_EQ(held[6999], 0.7f);
}

TEST(Adsr, StaticOverallLevelChangeRescalesFromItsSample) {
  for (uint32_t at : {200u, 2000u, 6005u}) {  // attack, decay, sustain
    SCOPED_TRACE(at);
    AdsrRig reference;
    reference.render(7000);
    AdsrRig rig;
    rig.set_at(A::PN_OVERALL_LEVEL, 0.5f, at);
    const std::vector<float>& out = rig.render(7000);
    EXPECT_EQ(out[at - 1], reference.output()[at - 1]);
    for (uint32_t i : {at, at + 1, at + 500})
      EXPECT_NEAR(out[i], 0.5 * reference.output()[i], 2e-5) << "sample " << i;
  }
}

TEST(Adsr, VoiceCutFadesToZeroWithin15SamplesEvenWithTheGateHigh) {
  for (bool overall_streams : {false, true}) {
    SCOPED_TRACE(overall_streams);
    AdsrRig rig;
    if (overall_streams) rig.stream(A::PN_OVERALL_LEVEL, [](uint32_t) { return 1.0f; });
    rig.render(6000);
    rig.cut_at(6010);
    const std::vector<float>& out = rig.render(2000);
    EXPECT_EQ(out[6009], 0.7f);
    EXPECT_NEAR(out[6010], 0.7 - 0.7 / 15, 1e-6);
    EXPECT_EQ(out[6010 + 14], 0.0f);
    EXPECT_EQ(out[7999], 0.0f);
  }
}

TEST(Adsr, SecondVoiceCutAtRestChangesNothing) {
  AdsrRig rig;
  rig.render(6000);
  rig.cut_at(6010);
  rig.render(2000);
  ASSERT_FALSE(rig.running());
  const size_t states = rig.states_sent().size();
  rig.cut_at(8010);
  const std::vector<float>& out = rig.render(1000);
  EXPECT_EQ(out.back(), 0.0f);
  EXPECT_EQ(rig.states_sent().size(), states);
  EXPECT_FALSE(rig.running());
}

// Each input streamed at its default value takes the per-sample routines; they draw the same
// envelope as the static inputs, up to the one step by which a per-sample segment ends later.
class AdsrStreamedInput : public testing::TestWithParam<int32_t> {};

TEST_P(AdsrStreamedInput, DrawsTheStaticShape) {
  AdsrRig reference;
  reference.set_at(A::PN_GATE, 0.0f, 6000);
  reference.render(12000);
  AdsrRig rig;
  const float defaults[] = {0.1f, 0.0f, 0.5f, 0.7f, 0.4f, 1.0f};
  const float value = defaults[GetParam()];
  rig.stream(GetParam(), [value](uint32_t) { return value; });
  rig.set_at(A::PN_GATE, 0.0f, 6000);
  const std::vector<float>& out = rig.render(12000);
  double worst = 0;
  for (size_t i = 0; i < out.size(); ++i)
    worst = std::max(worst, std::fabs(double(out[i]) - reference.output()[i]));
  EXPECT_LT(worst, step_of(0.0) * 1.01);
  EXPECT_EQ(out[5999], 0.7f);
  EXPECT_EQ(out.back(), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Plugs, AdsrStreamedInput,
                         testing::Values(A::PN_ATTACK, A::PN_DECAY, A::PN_SUSTAIN, A::PN_RELEASE,
                                         A::PN_OVERALL_LEVEL));

TEST(Adsr, StreamedSustainIsFollowedWhileHeld) {
  AdsrRig rig;
  rig.stream(A::PN_SUSTAIN, [](uint32_t t) { return t < 6000 ? 0.7f : 0.3f; });
  const std::vector<float>& out = rig.render(7000);
  EXPECT_EQ(out[5999], 0.7f);
  EXPECT_EQ(out[6000], 0.3f);
}

TEST(Adsr, VoiceCopyPlaysLikeThePrimary) {
  AdsrRig rig;
  ug_adsr& copy = rig.add_clone();
  EXPECT_TRUE(copy.HasFlag(UGF_CLONE));
  rig.set_at(A::PN_GATE, 0.0f, 5000);
  const std::vector<float>& out = rig.render(12000);
  EXPECT_EQ(out[433], 1.0f);
  EXPECT_EQ(rig.output(1), out);
}

TEST(Adsr, EnvelopeIntoAmplifierRendersWithoutAllocating) {
  AdsrRig rig;
  // Notes of 700 samples, every 1000; the amplifier follows the envelope on its curve.
  rig.stream(A::PN_GATE, [](uint32_t t) { return t % 1000 < 700 ? 0.1f : 0.0f; });
  rig.stream(A::PN_OVERALL_LEVEL, [](uint32_t t) { return 0.8f + 0.1f * std::sin(t * 0.01f); });
  auto signal = make_module<SignalSource>(rig.master, 100);
  signal->wave = [](uint32_t t) { return 0.5f * std::sin(t * 0.05f); };
  signal->get_plug(0)->state = ST_RUN;
  auto vca = make_module<ug_vca>(rig.master, 5);
  vca->connect(signal->get_plug(0), vca->get_plug(ug_vca::PN_SIGNAL));
  vca->connect(rig.env().get_plug(A::PN_SIGNAL_OUT), vca->get_plug(ug_vca::PN_VOLUME));
  rig.open();
  signal->open();
  vca->open();
  rig.render(4 * kEngineBlockSize);

  // The counter is live in this program.
  counting_allocator::counting = true;
  counting_allocator::allocations = 0;
  ::operator delete(::operator new(sizeof(int)));
  const long probe = counting_allocator::allocations;
  for (int32_t n = 0; n < 200; ++n) {
    if (n == 100) rig.cut_at(rig.master.sample_clock + 50);
    rig.master.Process(n % 2 ? 100 : 37);
  }
  counting_allocator::counting = false;
  ASSERT_EQ(probe, 1) << "no counting allocator in this program";
  EXPECT_EQ(counting_allocator::allocations, probe);
  float peak = 0;
  for (int32_t i = 0; i < kEngineBlockSize; ++i) peak = std::max(peak, std::fabs(vca->get_output_data(0)[i]));
  EXPECT_LE(peak, 0.5f);
}

}  // namespace

}  // namespace adsr_test
