/*
 * Checks ug_oscillator_pd against reference_wave, a second computation of the same waves from
 * lists of breakpoints. A shape test renders the module, hands the module's own increment to the
 * reference and compares the two outputs, so it tests the shapes and the DC blocker but not the
 * pitch conversion. The other tests look at the plug list and at state such as wave_count,
 * current_wave and silent after a render.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "modules/sound/oscillator_pd.h"
#include "tests/sound/filter_rig.h"

namespace oscillator_pd_test {

namespace {

using D = ug_oscillator_pd;
constexpr double kRate = 44100.0;

TEST(PhaseDistOsc, ListsItsPlugsInOrder) {
  D osc;
  expect_plug_rows(
      osc,
      {{"Pitch", DR_IN, DT_FSAMPLE, "5", "100, 0, 10, 0", IO_POLYPHONIC_INPUT, "1 Volt per Octave, 5V = Middle A"},
       {"Modulation Depth", DR_IN, DT_FSAMPLE, "5", "", IO_POLYPHONIC_INPUT,
        "Controls Waveshape distortion. 0 to 10 Volts = 0 to 100%"},
       {"Audio Out", DR_OUT, DT_FSAMPLE, "0", "", 0, ""},
       {"Wave1", DR_IN, DT_ENUM, "0", "Saw,Square,Pulse,Dbl Sine,Saw-Pulse,Reso1,Reso2,Reso3", IO_POLYPHONIC_INPUT,
        "Selects different wave shapes"},
       {"Wave2", DR_IN, DT_ENUM, "0", "None=-1,Saw,Square,Pulse,Dbl Sine,Saw-Pulse,Reso1,Reso2,Reso3",
        IO_POLYPHONIC_INPUT, "Selects different wave shapes"},
       {"Freq Scale", DR_PARAMETER, DT_ENUM, "0", "1 Volt/Octave, 1 Volt/kHz ", 0,
        "Switches between 1 Volt per Octave or 1 Volt per kHz response."}});
}

// The wave written out from the shapes' breakpoints, apart from the module: per cycle the next
// wave of the sequence maps the phase to the phase at which 0.5 cos is read (or, for the
// resonance shapes, reads it at a multiple of the phase under a window), then the DC blocker.
struct reference_wave {
  // Breakpoints in order, as pairs whose second number has two meanings. For a distortion shape
  // the first is the cosine phase reached there and also the resting position, which depth d moves
  // by d times the second: shape 0 at d = 0.5 has its middle point at 0.5 - 0.25 = 0.25. For a
  // resonance shape the position stays fixed and the second number is the height of the window.
  std::vector<std::vector<std::pair<double, double>>> waves;
  std::vector<bool> resonance;

  void add(int shape) {
    using P = std::vector<std::pair<double, double>>;
    const P shapes[] = {{{0, 0}, {0.5, -0.5}, {1, 0}},
                        {{0, 0}, {0, 0.25}, {0.5, -0.25}, {0.5, 0.25}, {1, -0.25}, {1, 0}},
                        {{0, 0}, {0, 0.5}, {1, -0.5}, {1, 0}},
                        {{0, 0}, {1, -1}, {2, 0}},
                        {{0, 0}, {0.5, 0}, {1, -0.5}, {1, 0}},
                        {{0, 1}, {1, 0}},
                        {{0, 0}, {0.5, 1}, {1, 0}},
                        {{0, 1}, {0.5, 1}, {1, 0}}};
    if (shape < 0) return;
    waves.push_back(shapes[shape]);
    resonance.push_back(shape >= 5);
    // Shape 3 spans two cycles, so it adds a second wave. At d = 0.5 the first cycle ends a third
    // of the way along its last segment, at phase 4/3, and the second begins a third of the way
    // along its own, at phase 1/3, so the two join without a jump.
    if (shape == 3) {
      waves.push_back({{0, -1}, {1, 0}});
      resonance.push_back(false);
    }
  }

  std::vector<double> render(double depth, uint32_t increment, size_t n) const {
    // Depth stays under 1 so that moving breakpoints cannot meet: at 1 the middle point of shape 0
    // would reach 0 and leave its first segment no width.
    const double d = std::clamp(depth, 0.0, 0.97);
    const double g = 2 * std::sin(7 * 3.1415927f / kRate);
    std::vector<double> out;
    uint32_t phase = 0;
    size_t wave = 0;
    double dc = 0;
    for (size_t i = 0; i < n; ++i) {
      const auto& w = waves[wave];
      const double p = (phase >> 9) / 8388608.0;
      const auto x = [&](size_t k) { return resonance[wave] ? w[k].first : w[k].first + d * w[k].second; };
      size_t j = 0;
      while (j + 2 < w.size() && p >= x(j + 1)) ++j;
      // Two breakpoints can coincide, as the first two of shape 1 do at depth 0; the test keeps
      // such a segment from dividing by zero.
      const double t = x(j + 1) > x(j) ? (p - x(j)) / (x(j + 1) - x(j)) : 0.0;
      double v;
      if (resonance[wave]) {
        const double window = w[j].second + (w[j + 1].second - w[j].second) * t;
        // At d = 0.5 the cosine runs 6 times per cycle. The added 0.5 - 0.5 x window holds the
        // peaks at 0.5 whatever the window's height, so the end of a cycle, where the window is 0,
        // meets the start of the next at 0.5.
        v = 0.5 * std::cos(2 * M_PI * std::fmod((10 * d + 1) * p, 1.0)) * window + 0.5 - 0.5 * window;
      } else {
        v = 0.5 * std::cos(2 * M_PI * (w[j].first + (w[j + 1].first - w[j].first) * t));
      }
      out.push_back(v - dc);
      // Updated after the output is taken, so the first sample passes unchanged. The estimate
      // moves about a thousandth of the way towards v at each sample.
      dc -= g * (dc - v);
      const uint32_t before = phase;
      phase += increment;
      // A sum smaller than before means the 32-bit phase wrapped, and that is the moment the next
      // wave of the sequence takes over.
      if (phase < before) wave = (wave + 1) % waves.size();
    }
    return out;
  }
};

struct shape_case {
  int16_t wave1, wave2;
  float depth;  // 1.0 = 10 V
};

class PhaseDistShape : public testing::TestWithParam<shape_case> {};

TEST_P(PhaseDistShape, FollowsTheBreakpoints) {
  const shape_case& c = GetParam();
  FilterRig<D> rig({D::PN_AUDIO_OUT});
  rig.set(D::PN_WAVE1, c.wave1);
  rig.set(D::PN_WAVE2, c.wave2);
  rig.set(D::PN_MODULATION_DEPTH, c.depth);
  rig.render(3000);
  reference_wave reference;
  reference.add(c.wave1);
  reference.add(c.wave2);
  EXPECT_EQ(rig.filter().wave_count, static_cast<int32_t>(reference.waves.size()));
  const std::vector<double> expected = reference.render(c.depth, rig.filter().increment, 3000);
  const std::vector<float>& out = rig.output(D::PN_AUDIO_OUT);
  double worst = 0;
  for (size_t i = 0; i < expected.size(); ++i) worst = std::max(worst, std::fabs(out[i] - expected[i]));
  EXPECT_LT(worst, 2e-3);  // the cosine table's interpolation, sharpened by steep transfers
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, PhaseDistShape,
    testing::Values(shape_case{D::WS_SAW, D::WS_NONE, 0.5f}, shape_case{D::WS_SQUARE, D::WS_NONE, 0.7f},
                    shape_case{D::WS_PULSE, D::WS_NONE, 0.3f}, shape_case{D::WS_DBL_SINE, D::WS_NONE, 0.5f},
                    shape_case{D::WS_SAW_PULSE, D::WS_NONE, 1.0f}, shape_case{D::WS_RESO1, D::WS_NONE, 0.5f},
                    shape_case{D::WS_RESO2, D::WS_NONE, 0.2f}, shape_case{D::WS_RESO3, D::WS_NONE, 0.4f},
                    shape_case{D::WS_SAW, D::WS_SQUARE, 0.6f}, shape_case{D::WS_DBL_SINE, D::WS_DBL_SINE, 0.5f},
                    shape_case{D::WS_RESO2, D::WS_PULSE, 0.8f}));

TEST(PhaseDistOsc, AtZeroDepthEveryDistortionShapeIsTheSameCosine) {
  std::vector<float> first;
  for (int16_t shape : {D::WS_SAW, D::WS_SQUARE, D::WS_PULSE, D::WS_SAW_PULSE}) {
    FilterRig<D> rig({D::PN_AUDIO_OUT});
    rig.set(D::PN_WAVE1, shape);
    rig.set(D::PN_WAVE2, D::WS_NONE);
    rig.set(D::PN_MODULATION_DEPTH, 0.0f);
    rig.render(1000);
    if (first.empty()) first = rig.output(D::PN_AUDIO_OUT);
    EXPECT_EQ(rig.output(D::PN_AUDIO_OUT), first) << shape;
  }
  EXPECT_FLOAT_EQ(first[0], 0.5f);
}

TEST(PhaseDistOsc, ANewWaveRestartsTheAlternation) {
  FilterRig<D> rig({D::PN_AUDIO_OUT});
  rig.set(D::PN_WAVE2, D::WS_SQUARE);
  rig.render(150);  // past the end of the first cycle (about 100 samples)
  EXPECT_EQ(rig.filter().current_wave, 1);
  // At sample 150 the second cycle still has about 50 samples to run, so the 0 found one sample
  // later can come from a restart but not from the alternation itself.
  rig.set(D::PN_WAVE1, D::WS_PULSE);
  rig.render(1);
  EXPECT_EQ(rig.filter().current_wave, 0);
}

// Above about 0.445 of the rate the cosine would alias: silence (a streaming pitch takes the
// silent routine from the next stretch), until the pitch comes down, whether it is static or
// streams.
TEST(PhaseDistOsc, SilentAboveTheCosinesBound) {
  for (bool streams : {false, true}) {
    SCOPED_TRACE(streams ? "streaming pitch" : "static pitch");
    FilterRig<D> rig({D::PN_AUDIO_OUT});
    if (streams) rig.stream(D::PN_PITCH, [](uint32_t t) { return t < 500 ? 1.2f : 0.5f; });
    else rig.set(D::PN_PITCH, 1.2f);
    rig.render(500);
    // The reference stays bound to the rig's growing output, which is why the later check can look
    // at index 500 onward for the samples of the second render.
    const std::vector<float>& out = rig.output(D::PN_AUDIO_OUT);
    EXPECT_TRUE(std::all_of(out.begin() + kEngineBlockSize, out.end(), [](float v) { return v == 0.0f; }));
    EXPECT_TRUE(rig.filter().silent);
    if (!streams) rig.set(D::PN_PITCH, 0.5f);
    rig.render(200);
    EXPECT_FALSE(rig.filter().silent);
    EXPECT_NE(*std::max_element(out.begin() + 500, out.end()), 0.0f);
  }
}

TEST(PhaseDistOsc, WavesOutsideTheListPlayASaw) {
  FilterRig<D> rig({D::PN_AUDIO_OUT});
  rig.set(D::PN_WAVE1, 40);
  rig.set(D::PN_WAVE2, -7);
  rig.render(300);
  EXPECT_EQ(rig.filter().wave_count, 1);
}

}  // namespace

}  // namespace oscillator_pd_test
