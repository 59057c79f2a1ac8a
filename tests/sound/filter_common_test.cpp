// What every filter does alike: it allocates nothing at work (streaming and static inputs in turn,
// settling, sleeping, waking, a voice copy beside it), clears a non-finite state at its next
// check, closes on a negative kilohertz pitch, never leaves denormal numbers, and gives voice
// copies that play as it does.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <typeinfo>
#include <vector>

#include "engine/utilities.h"
#include "modules/sound/filter_common.h"
#include "modules/sound/filter_ladder.h"
#include "modules/sound/filter_one_pole.h"
#include "modules/sound/filter_sv.h"
#include "tests/sound/filter_rig.h"
#include "tests/support/counting_allocator.h"

namespace filter_common_test {

using counting_allocator::allocations_in;

namespace {

// Every filter takes Signal on plug 0 and Pitch on plug 1.
constexpr int32_t kSignal = 0, kPitch = 1;

// Where each filter keeps its Freq Scale, whether its coefficients stand still, and its memory.
template <class M>
struct filter_traits;
template <>
struct filter_traits<ug_filter_sv> {
  static constexpr int32_t freq_scale = ug_filter_sv::PN_FREQ_SCALE;
  static bool closed(const ug_filter_sv& f) { return f.f == 0.0f; }
  static std::vector<float> states(const ug_filter_sv& f) { return {f.low, f.band}; }
};
template <>
struct filter_traits<ug_filter_biquad> {
  static constexpr int32_t freq_scale = ug_filter_biquad::PN_FREQ_SCALE;
  static bool closed(const ug_filter_biquad& f) { return f.p == 0.0f; }
  static std::vector<float> states(const ug_filter_biquad& f) { return {f.ladder.y4}; }
};
template <>
struct filter_traits<ug_filter_1pole> {
  static constexpr int32_t freq_scale = ug_filter_1pole::PN_FREQ_SCALE;
  static bool closed(const ug_filter_1pole& f) { return f.a == 1.0f; }
  static std::vector<float> states(const ug_filter_1pole& f) { return {f.y}; }
};
template <>
struct filter_traits<ug_filter_1pole_hp> : filter_traits<ug_filter_1pole> {};

template <class M>
class FilterAtWork : public ::testing::Test {
 protected:
  FilterAtWork() {
    std::vector<InterfaceObject> rows;
    M probe;
    probe.list_interface(rows);
    for (int32_t p = 0; p < static_cast<int32_t>(rows.size()); ++p)
      if (rows[p].GetDirection() == DR_OUT) outputs.push_back(p);
  }

  std::vector<int32_t> outputs;
};

using Filters = ::testing::Types<ug_filter_sv, ug_filter_biquad, ug_filter_1pole, ug_filter_1pole_hp>;
TYPED_TEST_SUITE(FilterAtWork, Filters);

TYPED_TEST(FilterAtWork, AllocatesNothingWhileItRuns) {
  FilterRig<TypeParam> rig(this->outputs);
  rig.add_clone();
  rig.stream(kSignal, [](uint32_t t) { return 0.3f * std::sin(t * 0.05f); });
  rig.stream(kPitch, [](uint32_t t) { return 0.5f + 0.1f * std::sin(t * 0.01f); });
  rig.render(500);  // open and a first stretch, outside the count

  TestMaster& master = rig.master;
  long allocations = allocations_in([&] {
    master.Process(3000);
    rig.set(kPitch, 0.4f);  // streaming to static, mid-block
    master.Process(3000);
    rig.set(kSignal, 0.2f);  // settles, writes a block and sleeps
    master.Process(44100 + 3 * kEngineBlockSize);
  });
  EXPECT_FALSE(rig.running());
  allocations += allocations_in([&] {
    rig.set(kSignal, -0.2f);  // wakes
    master.Process(5000);
  });
  EXPECT_TRUE(rig.running());
  EXPECT_EQ(allocations, 0);
}

// The state an infinite input sample made infinite or NaN is cleared at the end of its block, and
// the filter plays on from there.
TYPED_TEST(FilterAtWork, NonFiniteStateIsClearedAtTheEndOfItsBlock) {
  FilterRig<TypeParam> rig(this->outputs);
  rig.stream(kSignal, [](uint32_t t) {
    return t == 100 ? std::numeric_limits<float>::infinity() : 0.1f * std::sin(t * 0.02f);
  });
  rig.render(2000);
  const std::vector<float>& first = rig.output(this->outputs[0]);
  EXPECT_FALSE(std::all_of(first.begin() + 100, first.begin() + 2 * kEngineBlockSize,
                           [](float v) { return std::isfinite(v); }));
  for (int32_t plug : this->outputs) {
    const std::vector<float>& out = rig.output(plug);
    float loudest = 0.0f;
    for (size_t i = 2 * kEngineBlockSize; i < out.size(); ++i) {
      ASSERT_TRUE(std::isfinite(out[i])) << plug << " " << i;
      loudest = std::max(loudest, std::fabs(out[i]));
    }
    EXPECT_GT(loudest, 1e-3f) << plug;
  }
}

TYPED_TEST(FilterAtWork, NegativeKilohertzPitchClosesItInsteadOfBlowingUp) {
  FilterRig<TypeParam> rig(this->outputs);
  rig.set(filter_traits<TypeParam>::freq_scale, 1);
  rig.set(kPitch, -0.3f);
  rig.stream(kSignal, [](uint32_t t) { return 0.5f * std::sin(t * 0.3f); });
  rig.render(20000);
  EXPECT_TRUE(filter_traits<TypeParam>::closed(rig.filter()));
  for (int32_t plug : this->outputs)
    for (float v : rig.output(plug)) ASSERT_LE(std::fabs(v), 1.0f) << plug;
}

TYPED_TEST(FilterAtWork, DecayNeverLeavesDenormalNumbers) {
  FilterRig<TypeParam> rig(this->outputs);
  rig.stream(kSignal, impulse(0, 1e-3f));
  rig.render(40000);
  for (int32_t plug : this->outputs)
    for (float v : rig.output(plug)) ASSERT_FALSE(is_denormal(v)) << plug;
  for (float state : filter_traits<TypeParam>::states(rig.filter())) {
    EXPECT_FALSE(is_denormal(state));
    EXPECT_LT(std::fabs(state), 1e-20f);
  }
}

TYPED_TEST(FilterAtWork, AVoiceCopyIsOfItsClassAndPlaysAsItDoes) {
  FilterRig<TypeParam> rig(this->outputs);
  rig.set(filter_traits<TypeParam>::freq_scale, 1);
  rig.set(kPitch, 0.15f);
  rig.stream(kSignal, impulse(40));
  TypeParam& copy = rig.add_clone();
  EXPECT_EQ(typeid(copy), typeid(TypeParam));
  EXPECT_TRUE(copy.HasFlag(UGF_CLONE));
  rig.render(2000);
  for (int32_t plug : this->outputs) {
    EXPECT_EQ(rig.output(plug, 1), rig.output(plug, 0)) << plug;
    EXPECT_NE(rig.output(plug, 0)[45], 0.0f) << plug;
  }
}

}  // namespace

TEST(FlushTiny, GivesWhatTheTwoAdditionsGiveForEveryFloatAroundItsBound) {
  // Every float from 2^-37 to 2^-33, both signs, and the odd ones.
  auto by_definition = [](float x) {
    volatile float tiny = 1e-18f;
    return (x + tiny) - tiny;
  };
  const uint32_t first = std::bit_cast<uint32_t>(0x1p-37f), last = std::bit_cast<uint32_t>(0x1p-33f);
  for (uint32_t sign : {0u, 0x80000000u})
    for (uint32_t bits = first; bits <= last; ++bits) {
      const float x = std::bit_cast<float>(bits | sign);
      ASSERT_EQ(std::bit_cast<uint32_t>(flush_tiny(x)), std::bit_cast<uint32_t>(by_definition(x))) << x;
    }
  for (float x : {0.0f, -0.0f, 1e-30f, 1.0f, -3.5f, std::numeric_limits<float>::infinity(),
                  std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::max()})
    EXPECT_EQ(std::bit_cast<uint32_t>(flush_tiny(x)), std::bit_cast<uint32_t>(by_definition(x))) << x;
  EXPECT_TRUE(std::isnan(flush_tiny(std::numeric_limits<float>::quiet_NaN())));
}

}  // namespace filter_common_test
