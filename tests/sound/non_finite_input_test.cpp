// Modules that keep state play on once an input that was an infinity or a NaN for a while is
// finite again, instead of holding the NaN for ever.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "modules/sound/adsr.h"
#include "modules/sound/delay.h"
#include "modules/sound/filter_allpass.h"
#include "modules/sound/filter_eq_parametric.h"
#include "modules/sound/peak_det.h"
#include "tests/control/module_rig.h"

namespace non_finite_input_test {

namespace {

// The stretch in which the input is not finite; it ends inside a block.
constexpr uint32_t kBadFrom = 200;
constexpr uint32_t kBadUntil = 300;

float tone(uint32_t t) { return 0.3f * std::sin(0.05f * static_cast<float>(t)); }

// Plays module M for length samples: each (plug, level) held, plug bad streaming tone (or
// level, when given) with bad in place of it over the bad stretch; gives the first output.
template <class M>
std::vector<float> play(int32_t bad_plug, float bad, uint32_t length, std::vector<std::pair<int32_t, float>> held,
                        float bad_plug_level = std::numeric_limits<float>::quiet_NaN()) {
  ModuleRig<M> rig;
  for (const auto& [plug, level] : held) rig.set(plug, level);
  rig.stream(bad_plug, [=](uint32_t t) {
    if (t >= kBadFrom && t < kBadUntil) return bad;
    return std::isnan(bad_plug_level) ? tone(t) : bad_plug_level;
  });
  rig.render(static_cast<int32_t>(length));
  return rig.out();
}

struct recovery_case {
  const char* name;
  std::function<std::vector<float>(float bad)> play;
  // From here on the output is finite again and not silent.
  uint32_t recovered_from;
};

class NonFiniteInput : public testing::TestWithParam<recovery_case> {};

TEST_P(NonFiniteInput, LeavesNoStateStuckOnceTheInputIsFiniteAgain) {
  const recovery_case& c = GetParam();
  for (const float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    SCOPED_TRACE(bad);
    const std::vector<float> out = c.play(bad);
    ASSERT_GT(out.size(), c.recovered_from);
    float loudest = 0.0f;
    for (size_t t = c.recovered_from; t < out.size(); ++t) {
      ASSERT_TRUE(std::isfinite(out[t])) << t;
      loudest = std::max(loudest, std::fabs(out[t]));
    }
    EXPECT_GT(loudest, 1e-3f);
  }
}

using eq = ug_filter_eq_parametric;
using allpass = ug_filter_allpass;

// The filters not in FilterAtWork, the peak detector and the envelope are back by the end of the
// block in which the bad stretch ends (the envelope starts its attack again); the delay's line
// never keeps a NaN to play a quarter of a second later.
INSTANTIATE_TEST_SUITE_P(
    Modules, NonFiniteInput,
    testing::Values(
        recovery_case{"parametric_eq",
                      [](float bad) {
                        return play<eq>(
                            eq::PN_SIGNAL, bad, 2000,
                            {{eq::PN_PITCH, 0.5f}, {eq::PN_RESONANCE, 0.5f}, {eq::PN_BOOST_CUT, 0.5f}});
                      },
                      384},
        recovery_case{"all_pass",
                      [](float bad) {
                        return play<allpass>(allpass::PN_SIGNAL, bad, 2000,
                                             {{allpass::PN_PITCH, 0.5f}, {allpass::PN_RESONANCE, 0.5f}});
                      },
                      384},
        recovery_case{"peak_detector",
                      [](float bad) {
                        return play<ug_peak_det>(ug_peak_det::PN_SIGNAL_IN, bad, 2000,
                                                 {{ug_peak_det::PN_ATTACK, 0.1f}, {ug_peak_det::PN_DECAY, 0.1f}});
                      },
                      384},
        recovery_case{
            "delay_with_no_feedback",
            [](float bad) {
              return play<ug_delay>(ug_delay::PN_SIGNAL_IN, bad, 16000, {{ug_delay::PN_MODULATION, 0.5f}});
            },
            0},
        recovery_case{"delay_with_feedback",
                      [](float bad) {
                        return play<ug_delay>(ug_delay::PN_SIGNAL_IN, bad, 16000,
                                              {{ug_delay::PN_MODULATION, 0.5f}, {ug_delay::PN_FEEDBACK, 0.5f}});
                      },
                      0},
        recovery_case{"adsr_attack_rate",
                      [](float bad) {
                        return play<ug_adsr>(ug_adsr::PN_ATTACK, bad, 4000,
                                             {{ug_adsr::PN_GATE, 0.5f},
                                              {ug_adsr::PN_SUSTAIN, 0.7f},
                                              {ug_adsr::PN_OVERALL_LEVEL, 1.0f}},
                                             0.2f);
                      },
                      384}),
    case_name());

}  // namespace

}  // namespace non_finite_input_test
