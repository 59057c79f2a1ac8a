// Infinities and NaNs in the built plug-in: a "Divide" by 0 V makes them, the host never gets
// them, and the filters and envelopes they reach play again once the divisor is not 0.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/plug.h"
#include "tests/e2e/host_runner.h"
#include "tests/support/patch_writer.h"

namespace nonfinite_test {

namespace {

using host_runner::temp_folder;

std::vector<std::vector<float>> play(const fixture::PatchWriter& patch, const temp_folder& folder,
                                     std::vector<std::string> args, const std::string& name) {
  const std::string plugin = host_runner::install_patch(folder, name + ".so", patch);
  host_runner::played played;
  host_runner::play_to_wav(plugin, std::move(args), folder, played, name + ".wav");
  return played.wav.channels;
}

TEST(NonFiniteSamplesInThePlugin, ADivideByZeroVoltsGivesTheHostZeroInPlaceOfInfinitiesAndNaNs) {
  fixture::PatchWriter patch;
  // A streaming signal over 0 V gives infinities (and a NaN where the signal is 0); 0 V over 0 V
  // gives a held NaN.
  CUG* streaming = patch.add("Divide");
  CUG* held = patch.add("Divide");
  fixture::plug_or_throw(streaming, "Input 2")->SetValueText("0");
  fixture::plug_or_throw(held, "Input 1")->SetValueText("0");
  fixture::plug_or_throw(held, "Input 2")->SetValueText("0");
  patch.expose(streaming, "Input 1");
  patch.expose(streaming, "Output");
  patch.expose(held, "Output");
  temp_folder folder;
  for (const bool accumulate : {false, true}) {
    SCOPED_TRACE(accumulate ? "accumulating" : "replacing");
    std::vector<std::string> args = {"--input", "sine:210:0.5", "--blocks", "1,37,96,250,97", "--length", "5000"};
    if (accumulate) args.insert(args.end(), {"--accumulate", "--prefill", "const:0.25"});
    const auto out = play(patch, folder, args, accumulate ? "added" : "replaced");
    ASSERT_EQ(out.size(), 2u);
    for (const auto& channel : out) {
      ASSERT_EQ(channel.size(), 5000u);
      // What the host's buffer held stays; nothing is added to it.
      for (size_t t = 0; t < channel.size(); ++t) ASSERT_EQ(channel[t], accumulate ? 0.25f : 0.0f) << t;
    }
  }
}

TEST(NonFiniteSamplesInThePlugin, AFilterAndAnEnvelopeFedByADivideByZeroPlayAgainOnceTheDivisorIsNot) {
  fixture::PatchWriter patch;
  CUG* divide = patch.add("Divide");
  CUG* filter = patch.add("SV Filter");
  CUG* envelope = patch.add("ADSR");
  patch.expose(divide, "Input 1");
  patch.expose(divide, "Input 2");
  patch.wire(divide, "Output", filter, "Signal");
  patch.wire(divide, "Output", envelope, "Attack");
  patch.expose(filter, "Low Pass");
  patch.expose(envelope, "Signal Out");
  temp_folder folder;
  // A tone over a divisor of 0 V up to kRecovery, then 1 V: the quotient is the tone itself.
  constexpr int kFrames = 20000;
  constexpr int kRecovery = 5000;
  std::vector<std::vector<float>> in(2, std::vector<float>(kFrames));
  for (int t = 0; t < kFrames; ++t) {
    in[0][t] = 0.3f * std::sin(0.05f * static_cast<float>(t));
    in[1][t] = t < kRecovery ? 0.0f : 0.1f;
  }
  host_runner::write_float_wav(folder.file("in.wav"), in);
  const auto out = play(
      patch, folder,
      {"--input-wav", folder.file("in.wav"), "--blocks", "1,37,96,250,97", "--length", std::to_string(kFrames)},
      "recovers");
  ASSERT_EQ(out.size(), 2u);
  for (size_t k = 0; k < out.size(); ++k) {
    SCOPED_TRACE(k == 0 ? "filter" : "envelope");
    ASSERT_EQ(out[k].size(), static_cast<size_t>(kFrames));
    float loudest = 0.0f;
    for (int t = 0; t < kFrames; ++t) {
      ASSERT_TRUE(std::isfinite(out[k][t])) << t;
      if (t >= kRecovery + 2 * 96) loudest = std::max(loudest, std::fabs(out[k][t]));
    }
    EXPECT_GT(loudest, 0.01f);
  }
  // The envelope has risen and holds its sustain of 7 V by the end.
  EXPECT_NEAR(out[1].back(), 0.7f, 1e-4f);
}

}  // namespace

}  // namespace nonfinite_test
