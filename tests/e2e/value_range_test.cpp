// Out-of-range values from stored data through the built plug-in: a host's chunk holding infinite,
// huge or NaN value texts, and a patch whose ADSR sustain is huge, still play finite sound within
// the controls' ranges, and the host reads every parameter within 0..1.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "controls/control.h"
#include "core/plug.h"
#include "tests/e2e/host_runner.h"
#include "tests/support/patch_writer.h"

namespace value_range_test {

namespace {

using host_runner::install_plugin;
using host_runner::temp_folder;

// A 440 Hz sine through a linear VCA whose volume is the slider "Level" (0 to 10 V), stored at 5 V.
struct level_patch {
  explicit level_patch(const temp_folder& folder) {
    fixture::PatchWriter patch;
    CUG* oscillator = patch.add("Oscillator");
    fixture::plug_or_throw(oscillator, "Waveform")->SetValueText("0");
    CUG* amplifier = patch.add("VCA");
    fixture::plug_or_throw(amplifier, "Response Curve")->SetValueText("2");
    auto* level = static_cast<CControl*>(patch.add("Slider"));
    level->SetTitle("Level");
    fixture::plug_or_throw(level, "Lo Value")->SetValueText("0");
    fixture::plug_or_throw(level, "Hi Value")->SetValueText("10");
    patch.wire(oscillator, "Audio Out", amplifier, "Signal");
    patch.wire(level, "Signal Out", amplifier, "Volume");
    level->FillAllPrograms("5");
    fixture::plug_or_throw(amplifier, "Output")->Connect(patch.main().GetIOModule()->LastBoundaryPlug());
    level_id = level->get_order_index();
    plugin = install_plugin(folder, "Level.so");
    patch.write_data_file_for(plugin);
  }
  std::string plugin;
  int32_t level_id = 0;
};

struct played {
  std::vector<float> samples;
  double parameter = -1;  // the first parameter's value after the run
};

played play(const std::string& plugin, const temp_folder& folder, std::vector<std::string> args) {
  const std::string wav = folder.file("out.wav");
  args.insert(args.begin(),
              {"--plugin", plugin, "--length", "4096", "--block", "256", "--wav", wav, "--print-end"});
  const auto result = host_runner::run_host(args, folder);
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  played out;
  host_runner::float_wav read;
  std::string why;
  EXPECT_TRUE(host_runner::read_float_wav(wav, read, why)) << why;
  if (!read.channels.empty()) out.samples = read.channels[0];
  for (const host_runner::parameter_line& line : host_runner::parameter_lines(result.out))
    if (line.index == 0) {
      out.parameter = line.value;
      break;
    }
  return out;
}

bool all_finite(const std::vector<float>& samples) {
  return std::all_of(samples.begin(), samples.end(), [](float s) { return std::isfinite(s); });
}

using host_runner::peak;

}  // namespace

TEST(HostValueRanges, ChunkValuesOutOfRangePlayWithinTheSlidersRange) {
  temp_folder folder;
  const level_patch patch(folder);
  const played full = play(patch.plugin, folder, {"--param", "stopped:0:1"});
  ASSERT_TRUE(all_finite(full.samples));
  ASSERT_GT(peak(full.samples), 0.1f);

  const struct {
    const char* text;
    double parameter;  // Hi, Lo, or the 5 V the patch stored when the text names no value
  } cases[] = {{"inf", 1.0}, {"1e308", 1.0}, {"-inf", 0.0}, {"-1e308", 0.0}, {"nan", 0.5}, {"2.50", 0.25}};
  for (const bool program_form : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.text) + (program_form ? " program" : " bank"));
      const std::string chunk = folder.file("values.chunk");
      fixture::write_file(chunk, host_runner::bank_chunk(patch.level_id, {c.text}));
      std::vector<std::string> args = {"--load-chunk", chunk};
      if (program_form) args.push_back("--program-chunk");
      const played out = play(patch.plugin, folder, args);
      ASSERT_EQ(out.samples.size(), 4096u);
      EXPECT_TRUE(all_finite(out.samples));
      EXPECT_LE(peak(out.samples), peak(full.samples) * 1.001f);
      EXPECT_GE(out.parameter, 0.0);
      EXPECT_LE(out.parameter, 1.0);
      EXPECT_NEAR(out.parameter, c.parameter, 1e-6);
    }
  }
}

TEST(HostValueRanges, AHugeSustainInAPatchPlaysFiniteSound) {
  for (const char* sustain : {"5", "1e308", "-1e308", "1e39"}) {
    SCOPED_TRACE(sustain);
    temp_folder folder;
    fixture::PatchWriter patch;
    CUG* envelope = patch.add("ADSR");
    fixture::plug_or_throw(envelope, "Sustain")->SetValueText(sustain);
    patch.expose(envelope, "Signal Out");
    const std::string plugin = install_plugin(folder, "Envelope.so");
    patch.write_data_file_for(plugin);
    const played out = play(plugin, folder, {});
    ASSERT_EQ(out.samples.size(), 4096u);
    EXPECT_TRUE(all_finite(out.samples));
    EXPECT_GT(peak(out.samples), 0.1f);   // the gate is high from the start: the envelope plays
    EXPECT_LE(peak(out.samples), 10.0f);  // 100 V, the widest the sustain's row allows
  }
}

}  // namespace value_range_test
