// Logic, math and list modules in the built plug-in, fed by the test host's input signals: the
// gates and counters act at the samples where the sine of their channel crosses the logic
// thresholds, whatever the host's block sizes, and a ramp selects the items of a list through
// "Voltage To List".
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "core/plug.h"
#include "tests/e2e/host_runner.h"
#include "tests/support/patch_writer.h"

namespace logic_modules_test {

namespace {

using host_runner::temp_folder;

constexpr int kFrames = 20000;

// Runs the host on the patch with the input signal and block sizes given; the channels it wrote.
// The input is a host signal, or a WAV file when input_wav is given.
std::vector<std::vector<float>> play(const fixture::PatchWriter& patch, const temp_folder& folder,
                                     const std::string& input, const std::string& blocks, int frames,
                                     const std::string& input_wav = "") {
  const std::string plugin = host_runner::install_patch(folder, "Logic" + blocks + ".so", patch);
  host_runner::played played;
  host_runner::play_to_wav(plugin,
                           {input_wav.empty() ? "--input" : "--input-wav", input_wav.empty() ? input : input_wav,
                            "--blocks", blocks, "--length", std::to_string(frames)},
                           folder, played, "out" + blocks + ".wav");
  return played.wav.channels;
}

// The test host's "sine:210:0.5" on an input channel: a quarter turn further on each channel.
float host_sine(int t, int channel) {
  const double step = 2 * std::numbers::pi * 210 / 44100;
  return static_cast<float>(0.5 * std::sin(step * t + std::numbers::pi / 2 * channel));
}

TEST(LogicModulesInThePlugin, NotGateAndCounterFollowTheSinesThresholdCrossingsSampleExactly) {
  fixture::PatchWriter patch;
  CUG* inverse = patch.add("NOT Gate");
  CUG* counter = patch.add("Binary Counter");
  CUG* through = patch.add("Float Adder");
  patch.expose(inverse, "Signal in");
  patch.expose(counter, "Clock");
  patch.expose(through, "In");
  patch.expose(inverse, "Signal Out");
  patch.expose(counter, "B0");
  patch.expose(through, "Out");
  temp_folder folder;
  for (const std::string blocks : {"512", "1,37,96,250,97"}) {
    SCOPED_TRACE(blocks);
    const auto out = play(patch, folder, "sine:210:0.5", blocks, kFrames);
    ASSERT_EQ(out.size(), 3u);
    ASSERT_EQ(out[2].size(), static_cast<size_t>(kFrames));
    // The levels worked out from the sine on each module's own channel: on above 1/3, off below
    // 1/6. The third channel, passed through, shows that the test's sine is the host's.
    bool level[2] = {false, false};
    float b0 = 0.0f;
    int rises = 0;
    for (int t = 0; t < kFrames; ++t) {
      ASSERT_EQ(out[2][t], host_sine(t, 2)) << t;
      for (int channel = 0; channel < 2; ++channel) {
        const float x = host_sine(t, channel);
        if (!level[channel] && x > 1.0f / 3.0f) {
          level[channel] = true;
          if (channel == 1) b0 = b0 == 0.0f ? 0.5f : 0.0f, ++rises;
        } else if (level[channel] && x < 1.0f / 6.0f) {
          level[channel] = false;
        }
      }
      ASSERT_EQ(out[0][t], level[0] ? 0.0f : 0.5f) << t;
      ASSERT_EQ(out[1][t], b0) << t;
    }
    EXPECT_GT(rises, 90);
  }
}

// The gate's unwired "Input", the one the document keeps for the next wire.
CPlug2* spare_input(CUG* gate) {
  CPlug2* last = nullptr;
  for (const auto& plug : gate->GetPlugs())
    if (plug->get_name() == "Input") last = plug.get();
  return last;
}

TEST(LogicModulesInThePlugin, AGateCombinesEveryWiredInputAtItsSample) {
  fixture::PatchWriter patch;
  CUG* gate = patch.add("XOR Gate");
  for (int i = 0; i < 2; ++i)
    ASSERT_TRUE(spare_input(gate)->Connect(patch.main().GetIOModule()->LastBoundaryPlug()));
  patch.expose(gate, "Output");
  temp_folder folder;
  // Two pulse trains on the host's two inputs, between -5 V and 5 V.
  std::vector<std::vector<float>> in(2, std::vector<float>(kFrames));
  for (int t = 0; t < kFrames; ++t) {
    in[0][t] = t % 300 < 120 ? 0.5f : -0.5f;
    in[1][t] = (t + 77) % 410 < 200 ? 0.5f : -0.5f;
  }
  host_runner::write_float_wav(folder.file("in.wav"), in);
  const auto out = play(patch, folder, "", "1,37,96,250,97", kFrames, folder.file("in.wav"));
  ASSERT_EQ(out.size(), 1u);
  ASSERT_EQ(out[0].size(), static_cast<size_t>(kFrames));
  for (int t = 0; t < kFrames; ++t) ASSERT_EQ(out[0][t], (in[0][t] > 0) != (in[1][t] > 0) ? 0.5f : 0.0f) << t;
}

TEST(LogicModulesInThePlugin, ARampSelectsListItemsAndCrossesTheComparatorsDefault) {
  fixture::PatchWriter patch;
  CUG* selector = patch.add("Voltage To List");
  CUG* amplifier = patch.add("VCA");
  CUG* comparator = patch.add("Comparator");
  fixture::plug_or_throw(amplifier, "Signal")->SetValueText("5");
  patch.wire(selector, "List Out", amplifier, "Response Curve");
  patch.expose(selector, "Signal in");
  patch.expose(comparator, "Input A");
  patch.expose(amplifier, "Output");
  patch.expose(comparator, "Output");
  temp_folder folder;
  // The host's ramp rises from 0 to 10 V over 65536 samples.
  const auto out = play(patch, folder, "ramp", "333", 65536);
  ASSERT_EQ(out.size(), 2u);
  ASSERT_EQ(out[0].size(), 65536u);
  // Volume 8 V: "Decibel", "Exponential" and "Linear" give 0.1, 0.525 and 0.8 of 5 V, the item
  // changing a sixth of a step past each half step.
  EXPECT_NEAR(out[0][1000], 0.05f, 1e-4f);
  EXPECT_NEAR(out[0][21000], 0.05f, 1e-4f);
  EXPECT_NEAR(out[0][23000], 0.5f * 0.5251713f, 1e-4f);
  EXPECT_NEAR(out[0][54000], 0.5f * 0.5251713f, 1e-4f);
  EXPECT_NEAR(out[0][56000], 0.4f, 1e-4f);
  EXPECT_NEAR(out[0][65535], 0.4f, 1e-4f);
  // "Input B" unwired holds 8 V: -5 V up to it, 5 V above. The comparator hears the host's second
  // channel, whose ramp is 4096 steps ahead.
  for (int t = 0; t < 65536; ++t) {
    const float ramp = static_cast<float>((t + 4096) & 0xffff) / 65536.0f;
    ASSERT_EQ(out[1][t], ramp > 0.8f ? 0.5f : -0.5f) << t;
  }
}

TEST(LogicModulesInThePlugin, FloorAndCeilKeepWholeVoltsAndRoundTheRestToTheNextVolt) {
  fixture::PatchWriter patch;
  CUG* floor = patch.add("Floor");
  CUG* ceil = patch.add("Ceil");
  patch.expose(floor, "Signal in");
  patch.expose(ceil, "Signal in");
  patch.expose(floor, "Signal Out");
  patch.expose(ceil, "Signal Out");
  // Input, floor and ceil as samples (1.0 = 10 V); a whole volt is the float nearest it.
  struct volts {
    float in, floor, ceil;
  };
  const std::vector<volts> table = {{0.1f, 0.1f, 0.1f},     {0.7f, 0.7f, 0.7f},    {-0.1f, -0.1f, -0.1f},
                                    {0.3f, 0.3f, 0.3f},     {-0.7f, -0.7f, -0.7f}, {1.0f, 1.0f, 1.0f},
                                    {0.0f, 0.0f, 0.0f},     {0.25f, 0.2f, 0.3f},   {-0.25f, -0.3f, -0.2f},
                                    {-0.05f, -0.1f, -0.0f}, {0.699f, 0.6f, 0.7f},  {0.101f, 0.1f, 0.2f},
                                    {-1.3f, -1.3f, -1.3f}};
  constexpr int kHold = 100;
  const int frames = static_cast<int>(table.size()) * kHold;
  std::vector<std::vector<float>> in(2, std::vector<float>(frames));
  for (int t = 0; t < frames; ++t) in[0][t] = in[1][t] = table[t / kHold].in;
  temp_folder folder;
  host_runner::write_float_wav(folder.file("volts.wav"), in);
  const auto out = play(patch, folder, "", "1,37,96,250,97", frames, folder.file("volts.wav"));
  ASSERT_EQ(out.size(), 2u);
  ASSERT_EQ(out[0].size(), static_cast<size_t>(frames));
  for (int t = 0; t < frames; ++t) {
    const volts& row = table[t / kHold];
    ASSERT_EQ(std::bit_cast<uint32_t>(out[0][t]), std::bit_cast<uint32_t>(row.floor)) << t << " " << out[0][t];
    ASSERT_EQ(std::bit_cast<uint32_t>(out[1][t]), std::bit_cast<uint32_t>(row.ceil)) << t << " " << out[1][t];
  }
}

}  // namespace

}  // namespace logic_modules_test
