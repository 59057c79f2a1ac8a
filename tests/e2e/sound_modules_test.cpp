// The signal modules through the built plug-in, as a host plays them: fixture patches feed the
// host's input through each module to the host's outputs, and the written WAV file is measured.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "core/plug.h"
#include "tests/e2e/host_runner.h"
#include "tests/support/patch_writer.h"

namespace sound_modules_test {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr int kRate = 44100;

void set_value(CUG* module, const std::string& plug, const std::string& text) {
  fixture::plug_or_throw(module, plug)->SetValueText(text);
}

// Plays the patch for frames samples with the host's input args; the output channels.
std::vector<std::vector<float>> play(const fixture::PatchWriter& patch, std::vector<std::string> input,
                                     int frames) {
  host_runner::temp_folder folder;
  std::vector<std::string> args = {"--length", std::to_string(frames), "--block", "300"};
  args.insert(args.end(), input.begin(), input.end());
  host_runner::played played;
  host_runner::play_to_wav(host_runner::install_patch(folder, "Sound.so", patch), args, folder, played);
  return played.wav.channels;
}

// The complex gain of a channel against amplitude x sin(2 pi hz t / rate), over its last n samples.
std::complex<double> response(const std::vector<float>& out, double hz, size_t n, double amplitude) {
  double in_phase = 0, quadrature = 0;
  for (size_t t = out.size() - n; t < out.size(); ++t) {
    const double angle = 2 * kPi * hz * static_cast<double>(t) / kRate;
    in_phase += out[t] * std::sin(angle);
    quadrature += out[t] * std::cos(angle);
  }
  return std::complex<double>(in_phase, quadrature) * (2.0 / (static_cast<double>(n) * amplitude));
}

// A 440 Hz sine into both: the equaliser lifts its centre by 10 dB per volt of Boost/Cut, in
// phase; the all-pass keeps the level and turns the phase most of a half turn.
TEST(SoundModulesThroughHost, EqualiserAndAllPassAtTheirCentre) {
  fixture::PatchWriter patch;
  CUG* eq = patch.add("Parametric EQ");
  CUG* all_pass = patch.add("All Pass");
  set_value(eq, "Boost/Cut", "1");
  set_value(eq, "Resonance", "1");
  patch.expose(eq, "Signal");
  patch.expose(all_pass, "Signal");
  patch.expose(eq, "Output");
  patch.expose(all_pass, "Output");

  host_runner::temp_folder folder;
  const int frames = 22050;
  std::vector<std::vector<float>> in(2, std::vector<float>(frames));
  for (int t = 0; t < frames; ++t)
    in[0][t] = in[1][t] = 0.25f * static_cast<float>(std::sin(2 * kPi * 440 * t / kRate));
  const std::string input = folder.file("in.wav");
  host_runner::write_float_wav(input, in);
  const auto out = play(patch, {"--input-wav", input}, frames);
  ASSERT_EQ(out.size(), 2u);
  const std::complex<double> band = response(out[0], 440, 4410, 0.25);
  EXPECT_NEAR(20 * std::log10(std::abs(band)), 10.0, 0.05);
  EXPECT_NEAR(std::arg(band), 0.0, 1e-3);
  const std::complex<double> shifted = response(out[1], 440, 4410, 0.25);
  EXPECT_NEAR(std::abs(shifted), 1.0, 5e-3);
  EXPECT_LT(std::arg(shifted), -0.75 * kPi);
}

// Three pans at +2.5 V on the three laws and two cross-fades, every input at 0.5.
TEST(SoundModulesThroughHost, PanAndCrossFadeLaws) {
  fixture::PatchWriter patch;
  const struct {
    const char* law;
    double left, right;
  } pans[] = {{"0", 0.25, 0.75}, {"1", std::sin(kPi / 8), std::cos(kPi / 8)}, {"2", 0.5, std::sqrt(0.75)}};
  std::vector<CUG*> made;
  for (const auto& p : pans) {
    CUG* pan = patch.add("Pan");
    set_value(pan, "Fade Law", p.law);
    set_value(pan, "Pan", "2.5");
    set_value(pan, "Volume", "10");
    patch.expose(pan, "Input");
    made.push_back(pan);
  }
  const struct {
    const char* law;
    const char* mix;
    double gain;  // of both inputs together
  } mixes[] = {{"1", "0", 2 * std::sqrt(0.5)}, {"0", "-2.5", 1.0}, {"1", "5", 1.0}};
  std::vector<CUG*> faders;
  for (const auto& m : mixes) {
    CUG* fade = patch.add("X-Mix");
    set_value(fade, "Fade Law", m.law);
    set_value(fade, "Mix", m.mix);
    patch.expose(fade, "Input A");
    patch.expose(fade, "Input B");
    faders.push_back(fade);
  }
  for (CUG* pan : made) {
    patch.expose(pan, "Left Out");
    patch.expose(pan, "Right Out");
  }
  for (CUG* fade : faders) patch.expose(fade, "Signal Out");

  const auto out = play(patch, {"--input", "const:0.5"}, 2000);
  ASSERT_EQ(out.size(), 9u);
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(pans[i].law);
    EXPECT_NEAR(out[2 * i].back(), 0.5 * pans[i].left, 1e-4);
    EXPECT_NEAR(out[2 * i + 1].back(), 0.5 * pans[i].right, 1e-4);
  }
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(mixes[i].mix);
    EXPECT_NEAR(out[6 + i].back(), 0.5 * mixes[i].gain, 1e-4);
  }
}

// One patch with a clipper (5 V and -2 V), both switches, a sample and hold whose Hold stays
// high, and a peak follower; each case plays a constant input.
TEST(SoundModulesThroughHost, SwitchesAndUtilitiesTables) {
  fixture::PatchWriter patch;
  CUG* clipper = patch.add("Clipper");
  CUG* fan_out = patch.add("Switch (1->Many)");
  CUG* select = patch.add("Switch (Many->1)");
  CUG* hold = patch.add("Sample and Hold");
  CUG* follower = patch.add("Peak Follower");
  set_value(fan_out, "Choice", "1");
  set_value(select, "Choice", "1");
  patch.expose(clipper, "Signal In");
  patch.expose(fan_out, "Input");
  patch.wire(clipper, "Signal Out", select, "Spare Input");
  patch.expose(select, "Spare Input");
  patch.expose(hold, "Audio");
  patch.expose(follower, "Signal in");
  patch.expose(clipper, "Signal Out");
  patch.expose(fan_out, "Spare Output");
  patch.expose(fan_out, "Spare Output");
  patch.expose(select, "Output");
  patch.expose(hold, "Output");
  patch.expose(follower, "Signal Out");

  const struct {
    const char* volts;
    std::vector<double> out;  // clipper, switch outputs 1 and 2, selected, held, followed
  } cases[] = {{"7", {5, 0, 7, 7, 0, 7}}, {"-3", {-2, 0, -3, -3, 0, 3}}, {"1", {1, 0, 1, 1, 0, 1}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.volts);
    const auto out = play(patch, {"--input", "const:" + std::to_string(std::stod(c.volts) / 10)}, 8820);
    ASSERT_EQ(out.size(), c.out.size());
    for (size_t i = 0; i < c.out.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_NEAR(out[i].back(), c.out[i] / 10, 1e-4);
    }
  }
}

}  // namespace

}  // namespace sound_modules_test
