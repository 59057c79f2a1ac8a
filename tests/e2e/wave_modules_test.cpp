// The audio file modules and the delay in the built plug-in: the delay's impulse at its set time,
// and the file "Audio Out" writes read back by this test and, when it is installed, by sox.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "core/plug.h"
#include "tests/e2e/host_runner.h"
#include "tests/support/patch_writer.h"

namespace {

using host_runner::install_plugin;

class WaveModules : public ::testing::Test {
 protected:
  // Renders the patch with the input file given, and answers the host's output.
  host_runner::float_wav play(fixture::PatchWriter& patch, const std::string& name,
                              const std::vector<std::vector<float>>& input, int32_t length) {
    plugin = folder.file(name + ".so");
    if (!std::filesystem::exists(plugin)) install_plugin(folder, name + ".so");
    patch.write_data_file_for(plugin);
    const std::string in = folder.file("in.wav"), out = folder.file("out.wav");
    host_runner::write_float_wav(in, input);
    const auto result = host_runner::run_host(
        {"--plugin", plugin, "--input-wav", in, "--length", std::to_string(length), "--wav", out, "--block", "300"},
        folder);
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    host_runner::float_wav wav;
    std::string why;
    EXPECT_TRUE(host_runner::read_float_wav(out, wav, why)) << why;
    return wav;
  }

  host_runner::temp_folder folder;
  std::string plugin;
};

bool have_sox() { return std::system("command -v sox >/dev/null 2>&1") == 0; }

}  // namespace

TEST_F(WaveModules, TheDelaysImpulseComesOutAtTheSetTime) {
  fixture::PatchWriter patch;
  CUG* delay = patch.add("Delay");
  fixture::plug_or_throw(delay, "Delay Time (secs)")->SetValueText("0.25");
  patch.expose(delay, "Signal In");
  patch.expose(delay, "Signal Out");
  std::vector<std::vector<float>> input(2, std::vector<float>(12000, 0.0f));
  input[0][100] = 0.5f;
  input[1][100] = 0.5f;
  const auto out = play(patch, "Echo", input, 12000);
  ASSERT_FALSE(out.channels.empty());
  for (size_t i = 0; i < out.frames(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(out.channels[0][i], i == 100 + 11025 ? 0.5f : 0.0f);
  }
}

TEST_F(WaveModules, TheWritersFileHoldsWhatItRecorded) {
  for (const char* format : {"1", "0"}) {
    SCOPED_TRACE(format);
    fixture::PatchWriter patch;
    CUG* writer = patch.add("Audio Out");
    fixture::plug_or_throw(writer, "File Name")->SetValueText("take");
    fixture::plug_or_throw(writer, "Mode")->SetValueText("0");
    fixture::plug_or_throw(writer, "Sample Time")->SetValueText("0.1");
    fixture::plug_or_throw(writer, "Format")->SetValueText(format);
    fixture::plug_or_throw(writer, "Play Wavefile")->SetValueText("0");
    patch.expose(writer, "Left (Mono)");
    patch.expose(writer, "Right");
    std::vector<std::vector<float>> input(2, std::vector<float>(8000));
    for (size_t i = 0; i < 8000; ++i) {
      input[0][i] = static_cast<float>(i % 100) / 200.0f;
      input[1][i] = -static_cast<float>(i % 64) / 128.0f;
    }
    std::filesystem::create_directories(folder.file("Rec"));
    const std::string take = folder.file("Rec/take.wav");
    std::filesystem::remove(take);
    play(patch, "Rec", input, 8000);

    // The file goes on until the engine stops: every rendered frame is in it.
    const std::string bytes = host_runner::read_file(take);
    ASSERT_GE(bytes.size(), 44u);
    auto u32 = [&](size_t at) {
      uint32_t v;
      std::memcpy(&v, bytes.data() + at, 4);
      return v;
    };
    EXPECT_EQ(u32(4), bytes.size() - 8);
    EXPECT_EQ(u32(40), bytes.size() - 44);
    if (std::string(format) == "1") {
      host_runner::float_wav wav;
      std::string why;
      ASSERT_TRUE(host_runner::read_float_wav(take, wav, why)) << why;
      EXPECT_EQ(wav.sample_rate, 44100u);
      ASSERT_EQ(wav.channels.size(), 2u);
      ASSERT_EQ(wav.frames(), 8000u);
      EXPECT_EQ(wav.channels[0], input[0]);
      EXPECT_EQ(wav.channels[1], input[1]);
    } else {
      ASSERT_EQ(bytes.size(), 44u + 8000 * 4);
      int16_t second_right;
      std::memcpy(&second_right, bytes.data() + 44 + 6, 2);
      EXPECT_EQ(second_right, -256);  // -1/128 of full scale
    }
    if (have_sox()) {
      const auto info = host_runner::run("/usr/bin/env", {"sox", "--i", take}, folder);
      EXPECT_EQ(info.status, 0) << info.err;
      EXPECT_NE(info.out.find("Channels       : 2"), std::string::npos) << info.out;
      EXPECT_NE(info.out.find("8000 samples"), std::string::npos) << info.out;
    }
  }
  if (!have_sox()) GTEST_SKIP() << "sox is not installed: the file was checked by this test alone";
}
