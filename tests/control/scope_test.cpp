// The scope's capture: sweeps that start at rising zero crossings of "Signal A", free running when
// A stays on one side, and no copy over a sweep the display has not taken.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "modules/control/ug_scope.h"
#include "tests/engine/test_modules.h"
#include "tests/sound/oscillator_rig.h"
#include "tests/support/plug_rows.h"

namespace scope_test {

namespace {

constexpr int32_t kSweep = scope_sweeps::kSweepLength;

struct ScopeRig {
  explicit ScopeRig(std::function<float(uint32_t)> wave_a, bool wire_b = false) {
    set_engine_sample_rate(44100.0f);
    scope = make_module<ug_scope>(master, 10);
    a = make_module<SignalSource>(master, 20);
    a->wave = std::move(wave_a);
    wire(a->get_plug(0), scope->get_plug(ug_scope::PN_SIGNAL_A));
    if (wire_b) {
      b = make_module<SignalSource>(master, 20);
      b->level = 0.25f;
      wire(b->get_plug(0), scope->get_plug(ug_scope::PN_SIGNAL_B));
      b->open();
    }
    a->open();
    scope->open();
  }
  // Renders blocks; the display takes each finished sweep when asked to, noting when it did.
  void render(int32_t blocks, bool take = true) {
    for (int32_t i = 0; i < blocks; ++i) {
      master.Process(kEngineBlockSize);
      if (take && scope->sweeps()->take(sweep_a.data(), sweep_b.data())) taken_at.push_back(master.sample_clock);
    }
  }

  TestMaster master;
  std::unique_ptr<ug_scope> scope;
  std::unique_ptr<SignalSource> a;
  std::unique_ptr<SignalSource> b;
  std::vector<float> sweep_a = std::vector<float>(kSweep);
  std::vector<float> sweep_b = std::vector<float>(kSweep);
  std::vector<uint32_t> taken_at;
};

TEST(Scope, ListsTwoMonophonicInputsAndHoldsOffAThirdOfASecond) {
  ug_scope scope;
  expect_plug_rows(scope, {{"Signal A", DR_IN, DT_FSAMPLE, "0", "", 512, ""},
                           {"Signal B", DR_IN, DT_FSAMPLE, "0", "", 512, ""}});
  EXPECT_TRUE(scope.HasFlag(UGF_NO_POLYPHONY));
  ScopeRig rig([](uint32_t) { return 0.0f; });
  EXPECT_EQ(rig.scope->hold_off_length(), 14700);
}

TEST(Scope, SweepsOfASineStartAtItsRisingZeroCrossings) {
  // 1 kHz, with a phase that puts no sample exactly on zero.
  const auto sine = [](uint32_t t) {
    return 0.5f * std::sin(2.0f * 3.14159265f * 1000.0f * (t + 0.3f) / 44100.0f);
  };
  ScopeRig rig(sine, true);
  int sweeps = 0;
  for (int block = 0; block < 40; ++block) {
    rig.render(1);
    if (rig.taken_at.size() <= static_cast<size_t>(sweeps)) continue;
    ++sweeps;
    if (sweeps == 1) continue;  // the first sweep starts when the engine does
    // The sweep's first sample is above zero and the sample before it was not.
    EXPECT_GT(rig.sweep_a[0], 0.0f);
    bool found = false;
    for (uint32_t t = 1; t < rig.master.sample_clock && !found; ++t)
      found = sine(t) == rig.sweep_a[0] && sine(t - 1) <= 0.0f && sine(t + 1) == rig.sweep_a[1];
    EXPECT_TRUE(found) << sweeps;
    EXPECT_EQ(rig.sweep_b[5], 0.25f);
  }
  EXPECT_GT(sweeps, 10);
}

TEST(Scope, AConstantInputRunsFreeAboutThreeTimesASecondAndBReadsZero) {
  ScopeRig rig([](uint32_t) { return 0.5f; });
  rig.render(44100 / kEngineBlockSize + 1);
  ASSERT_EQ(rig.taken_at.size(), 3u);
  // After a sweep the wait for A <= 0 takes the whole hold-off; the wait for A > 0 then ends at once.
  const uint32_t gap = rig.taken_at[2] - rig.taken_at[1];
  EXPECT_NEAR(gap, 14700 + kSweep, kEngineBlockSize);
  EXPECT_EQ(rig.sweep_a[7], 0.5f);
  EXPECT_EQ(rig.sweep_b[7], 0.0f);  // "Signal B" unwired: its default 0 V is captured
}

TEST(Scope, SweepsAreCountedButNotCopiedWhileTheDisplayHasNotTakenTheLast) {
  float level = 0.1f;
  ScopeRig rig([&level](uint32_t) { return level; });
  rig.render(2, false);
  ASSERT_TRUE(rig.scope->sweeps()->pending());
  level = 0.3f;
  rig.render(2 * 44100 / kEngineBlockSize, false);  // several sweeps go by uncopied
  ASSERT_TRUE(rig.scope->sweeps()->take(rig.sweep_a.data(), rig.sweep_b.data()));
  EXPECT_EQ(rig.sweep_a[kSweep - 1], 0.1f);
  EXPECT_FALSE(rig.scope->sweeps()->take(rig.sweep_a.data(), rig.sweep_b.data()));
  rig.render(44100 / kEngineBlockSize);
  EXPECT_EQ(rig.sweep_a[0], 0.3f);
}

}  // namespace

}  // namespace scope_test
