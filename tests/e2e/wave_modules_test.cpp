// The audio file modules and the delay in the built plug-in: the delay's impulse at its set time,
// the file "Audio Out" writes read back by this test and, when it is installed, by sox, and a WAV
// file that "Audio In" plays from the patch's embedded copy with pitch shift and loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/plug.h"
#include "tests/e2e/host_runner.h"
#include "tests/support/patch_writer.h"
#include "tests/support/riff_writer.h"

namespace wave_modules_test {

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
    const std::string in = folder.file("in.wav");
    host_runner::write_float_wav(in, input);
    host_runner::played played;
    host_runner::play_to_wav(plugin, {"--input-wav", in, "--length", std::to_string(length), "--block", "300"},
                             folder, played);
    return played.wav;
  }

  host_runner::temp_folder folder;
  std::string plugin;
};

bool have_sox() { return host_runner::have_tool("sox"); }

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
  // Without sox the file was checked by this test alone.
  REQUIRE_TOOL("sox");
}

// A 16-bit ramp of 2000 frames looping from frame 500 up to 1500, carried inside the patch only,
// played an octave up while the Gate stays high: twice as fast, and never past the loop.
TEST_F(WaveModules, ThePlayerLoopsAnEmbeddedFileAnOctaveUp) {
  using namespace riff_writer;
  const bytes file =
      wave_file(fmt_chunk(1, 1, 44100, 16),
                pcm16(2000, 1, [](size_t i, int) { return static_cast<int16_t>(i * 8); }), smpl_chunk(500, 1500));
  const std::string path = folder.file("loop.wav");
  fixture::write_file(path, file);

  fixture::PatchWriter patch;
  CUG* player = patch.add("Audio In");
  fixture::plug_or_throw(player, "File Name")->SetValueText("loop");
  fixture::plug_or_throw(player, "Mode")->SetValueText("0");
  fixture::plug_or_throw(player, "Pitch Shift")->SetValueText("6");
  patch.expose(player, "Left Out");
  patch.embed(path);
  std::filesystem::remove(path);
  const auto out = play(patch, "Player", {std::vector<float>(20000, 0.0f)}, 20000);
  ASSERT_FALSE(out.channels.empty());
  const auto& left = out.channels[0];
  ASSERT_EQ(left.size(), 20000u);
  // Output sample t reads frame (t + 1) x 760 x 44100 / 2^24; the file's codes are 8 x frame.
  auto frame = [&](size_t t) { return left[t] * 2.0f * 32768.0f / 8.0f; };
  EXPECT_NEAR(frame(300), 301 * 760.0f * 44100.0f / 16777216.0f, 1.0f);
  // The jump back to the loop's start rings a little in the interpolation.
  for (size_t t = 2000; t < left.size(); ++t) {
    ASSERT_GT(frame(t), 350.0f) << t;
    ASSERT_LT(frame(t), 1650.0f) << t;
  }
}

// A 16-bit ramp of 2000 frames whose file was cut short or claims more than it holds: what the
// file holds plays, and silence follows.
TEST_F(WaveModules, ThePlayerPlaysAFileCutShortAsFarAsItGoes) {
  using namespace riff_writer;
  const bytes whole = wave_file(fmt_chunk(1, 1, 44100, 16),
                                pcm16(2000, 1, [](size_t i, int) { return static_cast<int16_t>(i * 8); }));
  // The header is 44 bytes: RIFF size at 4, data size at 40.
  struct damage {
    const char* what;
    size_t frames_kept;
    uint32_t riff_size_added;
  };
  for (const damage& d : {damage{"the data cut at frame 1201, half a frame behind", 1201, 0},
                          damage{"a RIFF size larger than the file", 2000, 100000}}) {
    SCOPED_TRACE(d.what);
    const size_t kept = std::min(whole.size(), 44 + 2 * d.frames_kept + 1);
    bytes file(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(kept));
    const uint32_t riff_size = static_cast<uint32_t>(whole.size() - 8) + d.riff_size_added;
    std::memcpy(file.data() + 4, &riff_size, 4);
    std::filesystem::create_directories(folder.file("Cut"));
    fixture::write_file(folder.file("Cut/cut.wav"), file);

    fixture::PatchWriter patch;
    CUG* player = patch.add("Audio In");
    fixture::plug_or_throw(player, "File Name")->SetValueText("cut");
    fixture::plug_or_throw(player, "Mode")->SetValueText("0");
    patch.expose(player, "Left Out");
    const auto out = play(patch, "Cut", {std::vector<float>(4000, 0.0f)}, 4000);
    ASSERT_FALSE(out.channels.empty());
    const auto& left = out.channels[0];
    ASSERT_EQ(left.size(), 4000u);
    // At 5 V output sample t reads frame (t + 1) x 380 x 44100 / 2^24; the codes are 8 x frame.
    auto frame = [&](size_t t) { return left[t] * 2.0f * 32768.0f / 8.0f; };
    auto expected = [](size_t t) { return (t + 1) * 380.0f * 44100.0f / 16777216.0f; };
    for (size_t t : {size_t{300}, d.frames_kept - 20}) EXPECT_NEAR(frame(t), expected(t), 1.0f) << t;
    for (size_t t = d.frames_kept + 10; t < left.size(); ++t) ASSERT_EQ(left[t], 0.0f) << t;
  }
}

}  // namespace wave_modules_test
