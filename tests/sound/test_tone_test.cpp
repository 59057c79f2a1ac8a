/*
 * Checks the fixed tone module's plug row, then its frequency, level and streaming state over one
 * second of output at two sample rates.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "modules/sound/test_tone.h"
#include "tests/sound/filter_rig.h"
#include "tests/sound/response_probe.h"

namespace test_tone_test {

namespace {

using T = ug_test_tone;

TEST(TestTone, ListsItsPlugsInOrder) {
  T tone;
  expect_plug_rows(tone, {{"Signal Out", DR_OUT, DT_FSAMPLE, "0", "", 0, "Output Signal"}});
}

// 1 kHz at 5 V, from the first step on, at any rate; it streams and stays in the run list.
TEST(TestTone, PlaysOneKilohertzAtFiveVolts) {
  for (float rate : {44100.0f, 48000.0f}) {
    SCOPED_TRACE(rate);
    FilterRig<T> rig({T::PN_SIGNAL_OUT}, rate);
    rig.render(static_cast<int32_t>(rate));
    const std::vector<float>& out = rig.output(T::PN_SIGNAL_OUT);
    // The first sample is already one phase step in, not 0: at 44100 Hz it is 0.5 * sin(0.1425),
    // about 0.071. A level of 0.5 stands for 5 V.
    EXPECT_NEAR(out[0], 0.5 * std::sin(2 * kProbePi * 1000 / rate), 1e-6);
    const auto [low, high] = std::minmax_element(out.begin(), out.end());
    EXPECT_NEAR(*high, 0.5f, 1e-4f);
    EXPECT_NEAR(*low, -0.5f, 1e-4f);
    const std::complex<double> fit = fitted_response(out, 1000, rate, static_cast<size_t>(rate / 10), 0.5);
    EXPECT_NEAR(std::abs(fit), 1.0, 1e-3);
    EXPECT_EQ(rig.sink(T::PN_SIGNAL_OUT).last_state, ST_RUN);
    EXPECT_TRUE(rig.running());
  }
}

}  // namespace

}  // namespace test_tone_test
