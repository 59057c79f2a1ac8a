/*
 * Feeds known ramps to ug_wave_out and checks the file bytes, stop requests, messages and output
 * gain that result. WaveOutRig joins the module to its sources and to a FileMaster, which maps
 * file names into a temporary folder and records restart requests without acting on them. A test
 * constructs the rig, adjusts settings, then calls open(), renders samples and closes the module;
 * wav_file decodes what was written. The engine rate is 1000 Hz, so one sample lasts 1 ms and the
 * rig's 2.0 seconds are 2000 samples.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <regex>
#include <vector>

#include "modules/sound/wave_out.h"
#include "platform/os/sound_player.h"
#include "tests/sound/oscillator_rig.h"
#include "tests/support/comma_locale.h"
#include "tests/support/plug_rows.h"

namespace wave_out_test {

namespace fs = std::filesystem;

namespace {

using W = ug_wave_out;

// A test master that opens module files in a folder of the test's own and counts restart requests.
class FileMaster : public TestMaster {
 public:
  FileMaster() : TestMaster(256) {}
  // With refuse_files set this fails before touching the disk, so a test can make the module's
  // open fail although the folder exists.
  bool LoadModuleFile(CDiskFile& file, const std::string& name, const std::string& type,
                      CDiskFile::OpenMode mode) override {
    return refuse_files ? false : file.Open(ModuleFilePath(name, type), mode);
  }
  std::string ModuleFilePath(const std::string& name, const std::string& type) override {
    return folder + "/" + name + "." + type;
  }
  // Stops nothing, so a test can render past the end time and see that the module keeps writing.
  void RequestRestart() override { restart_times.push_back(sample_clock); }

  std::string folder;
  bool refuse_files = false;
  std::vector<uint32_t> restart_times;  // the span start of each request
};

struct wav_file {
  std::vector<uint8_t> bytes;
  // An offset too near the end is pulled back to the last two bytes, which keeps the read inside
  // the buffer as long as the file holds at least two. The bytes are taken in host order, which
  // matches WAV's little-endian fields on a little-endian machine.
  uint16_t u16(size_t at) const {
    uint16_t v;
    std::memcpy(&v, bytes.data() + std::min(at, bytes.size() - 2), 2);
    return v;
  }
  uint32_t u32(size_t at) const {
    uint32_t v;
    std::memcpy(&v, bytes.data() + std::min(at, bytes.size() - 4), 4);
    return v;
  }
  // The offset is not clamped here: all four bytes must lie inside the file, so check the size
  // first.
  std::string id(size_t at) const { return std::string(bytes.begin() + at, bytes.begin() + at + 4); }
};

// An "Audio Out" fed by ramps on one or both inputs, rendered by a test master.
class WaveOutRig {
 public:
  explicit WaveOutRig(bool stereo) {
    set_engine_sample_rate(1000.0f);
    // The process id keeps test processes that run side by side out of one another's folder; the
    // removal clears what an earlier run under the same id may have left.
    master.folder = (fs::temp_directory_path() / ("rv_wave_out_" + std::to_string(::getpid()))).string();
    fs::remove_all(master.folder);
    fs::create_directories(master.folder);
    out = make_module<W>(master, 1);
    left = make_module<SignalSource>(master, 10);
    // Runs from -1.5 at t = 0 through 1.0 at t = 250 and on upwards, so it leaves the +-1 range on
    // both sides and exercises the clamping.
    left->wave = [](uint32_t t) { return static_cast<float>(t) / 100.0f - 1.5f; };
    wire(left->get_plug(0), out->get_plug(W::PN_LEFT));
    if (stereo) {
      right = make_module<SignalSource>(master, 10);
      // A different slope and sign from the left ramp, so swapped channels would show up in the
      // comparison.
      right->wave = [](uint32_t t) { return -static_cast<float>(t) / 1000.0f; };
      wire(right->get_plug(0), out->get_plug(W::PN_RIGHT));
    }
    out->file_name = "take";
    // These values suit most tests; a test that needs another mode, format or play setting assigns
    // it after construction and before open().
    out->mode = W::MODE_FILE;
    out->sample_time = 2.0;
    out->play_wavefile = false;
  }
  ~WaveOutRig() { fs::remove_all(master.folder); }

  void open() {
    left->open();
    if (right) right->open();
    out->open();
  }
  void render(int32_t samples) { master.Process(samples); }
  // The module is closed before the file is read, so the bytes are those left after its closing
  // work.
  wav_file close_and_read() {
    out->close();
    std::ifstream in(path(), std::ios::binary);
    return {std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {})};
  }
  std::string path() const { return master.folder + "/take.wav"; }

  // Declared before the modules so that it is destroyed after them, since members go in reverse
  // order and the modules were made with this master.
  FileMaster master;
  std::unique_ptr<W> out;
  std::unique_ptr<SignalSource> left, right;
};

}  // namespace

TEST(WaveOut, ListsItsPlugs) {
  W module;
  constexpr const char* kFileHelp =
      "Enter the .WAV filename.  Check the menu 'Audio - Preferences' for the default directory.";
  expect_plug_rows(module,
                   {
                       {"Left (Mono)", DR_IN, DT_FSAMPLE, "", "", 0x200, ""},
                       {"Right", DR_IN, DT_FSAMPLE, "", "", 0x200, ""},
                       {"File Name", DR_IN, DT_TEXT, "Wavefile", "wav", 0x10, kFileHelp},
                       {"Mode", DR_IN, DT_ENUM, "1", "File,Speaker,No Audio", 0,
                        "'File' mode directs output to a WAV file, 'Speaker' to the default DirectSound device"},
                       {"Sample Time", DR_PARAMETER, DT_DOUBLE, "4", "", 0, "Sets length of WAV file, in seconds"},
                       {"Play Wavefile", DR_PARAMETER, DT_BOOL, "1", "", 0,
                        "Plays sound once it is written to file (only applies to 'File' mode)"},
                       {"Report Stats", DR_PARAMETER, DT_BOOL, "0", "", 0,
                        "After writing to File, shows efficiency statistics"},
                       {"Format", DR_PARAMETER, DT_ENUM, "0", "16 bit, 32 bit float", 0,
                        "Sets the file format when recording to disk"},
                   });
  EXPECT_TRUE(module.GetFlags() & UGF_NO_POLYPHONY);
}

TEST(WaveOut, SixteenBitValuesAreClampedAndRounded) {
  // The codes fit a limit of +-0.999 and a scale of 32768: 0.999 x 32768 = 32735.2, which rounds
  // to 32735, and 1e-5 gives 0.33, which rounds to 0. NaN must come out as the lower limit.
  const struct {
    float in;
    int16_t code;
  } cases[] = {{0.0f, 0},
               {0.5f, 16384},
               {-0.5f, -16384},
               {0.999f, 32735},
               {1.5f, 32735},
               {-7.0f, -32735},
               {std::numeric_limits<float>::quiet_NaN(), -32735},
               {1e-5f, 0}};
  for (const auto& c : cases) EXPECT_EQ(W::to_pcm16(c.in), c.code) << c.in;
}

// Stereo, 16 bit: the header's counts agree with the frames written, Left comes first in each
// frame, and the engine is asked to stop at the module's last sample of its time.
TEST(WaveOut, WritesAStereoSixteenBitFileAndAsksToStopAtItsEnd) {
  WaveOutRig rig(true);
  rig.open();
  // One sample short of the 2000 that make up the sample time, so no request may have been made
  // yet; the next single sample must bring exactly one.
  rig.render(1999);
  EXPECT_TRUE(rig.master.restart_times.empty());
  rig.render(1);
  EXPECT_EQ(rig.master.restart_times.size(), 1u);
  rig.render(501);  // the file goes on until the engine stops
  const wav_file f = rig.close_and_read();

  // 1999 + 1 + 501 frames of two 2-byte samples give 10004 data bytes. With the 44-byte header the
  // file is 10048 bytes long, and the RIFF size at offset 4 is 10040, since it leaves out its own
  // first 8 bytes.
  const uint32_t frames = 2501;
  ASSERT_EQ(f.bytes.size(), 44 + frames * 4);
  EXPECT_EQ(f.id(0), "RIFF");
  EXPECT_EQ(f.u32(4), frames * 4 + 36);
  EXPECT_EQ(f.id(8), "WAVE");
  EXPECT_EQ(f.id(12), "fmt ");
  EXPECT_EQ(f.u32(16), 16u);
  EXPECT_EQ(f.u16(20), 1);  // PCM
  EXPECT_EQ(f.u16(22), 2);
  EXPECT_EQ(f.u32(24), 1000u);
  EXPECT_EQ(f.u32(28), 4000u);
  EXPECT_EQ(f.u16(32), 4);
  EXPECT_EQ(f.u16(34), 16);
  EXPECT_EQ(f.id(36), "data");
  EXPECT_EQ(f.u32(40), frames * 4);
  EXPECT_EQ(rig.out->frames_written, frames);
  for (uint32_t t : {0u, 1u, 255u, 256u, 1000u, 2500u}) {
    SCOPED_TRACE(t);
    EXPECT_EQ(static_cast<int16_t>(f.u16(44 + 4 * t)), W::to_pcm16(static_cast<float>(t) / 100.0f - 1.5f));
    EXPECT_EQ(static_cast<int16_t>(f.u16(46 + 4 * t)), W::to_pcm16(-static_cast<float>(t) / 1000.0f));
  }
  EXPECT_TRUE(rig.master.messages.empty());
}

TEST(WaveOut, WritesAMonoFloatFileWithTheValuesAsTheyAre) {
  WaveOutRig rig(false);
  rig.out->format = W::FORMAT_FLOAT32;
  rig.out->play_wavefile = true;
  // Requests recorded earlier in this process would otherwise be compared along with this run's
  // single one.
  os::clear_recorded_sound_requests();
  rig.open();
  // Pieces of odd sizes, cut at the timed hand-overs.
  for (int32_t n : {1, 95, 300, 17, 600, 87}) rig.render(n);
  const wav_file f = rig.close_and_read();
  // The pieces add up to 1 + 95 + 300 + 17 + 600 + 87 = 1100 frames. One channel of 4-byte floats
  // also makes 4 bytes per frame, hence the same byte rate as in the stereo 16-bit test.
  const uint32_t frames = 1100;
  ASSERT_EQ(f.bytes.size(), 44 + frames * 4);
  // Format tag 3 marks IEEE float samples in a WAV header.
  EXPECT_EQ(f.u16(20), 3);
  EXPECT_EQ(f.u16(22), 1);
  EXPECT_EQ(f.u16(34), 32);
  EXPECT_EQ(f.u32(28), 4000u);
  // Every frame is compared exactly, so a sample lost or repeated where two rendered pieces meet
  // would be noticed.
  for (uint32_t t = 0; t < frames; ++t) {
    float v;
    std::memcpy(&v, &f.bytes[44 + 4 * t], 4);
    ASSERT_EQ(v, static_cast<float>(t) / 100.0f - 1.5f) << t;  // beyond +-1 as well
  }
  EXPECT_EQ(os::recorded_sound_requests(), std::vector<std::string>{rig.path()});
}

TEST(WaveOut, AFileThatCannotBeOpenedIsReportedAndNothingIsWritten) {
  WaveOutRig rig(false);
  rig.master.refuse_files = true;
  rig.out->report_stats = false;
  rig.open();
  ASSERT_EQ(rig.master.messages.size(), 1u);
  EXPECT_NE(rig.master.messages[0].find("File open error : " + rig.path()), std::string::npos);
  // The request comes from open() itself, before anything has been rendered.
  EXPECT_EQ(rig.master.restart_times.size(), 1u);
  // 3000 samples run well past the 2000-sample end, which would have brought a second request had
  // the timer been started.
  rig.render(3000);
  rig.out->close();
  EXPECT_FALSE(fs::exists(rig.path()));
  EXPECT_EQ(rig.master.restart_times.size(), 1u);  // no end time either
}

TEST(WaveOut, NoAudioRunsForTheTimeAndWritesNothing) {
  WaveOutRig rig(true);
  rig.out->mode = W::MODE_NO_AUDIO;
  rig.out->report_stats = true;
  rig.open();
  // 2000 samples at 1000 Hz are the 2.0 seconds that the message must report.
  rig.render(2000);
  EXPECT_EQ(rig.master.restart_times.size(), 1u);
  rig.out->close();
  EXPECT_FALSE(fs::exists(rig.path()));
  ASSERT_EQ(rig.master.messages.size(), 1u);
  EXPECT_NE(rig.master.messages[0].find("2.0 seconds of sound rendered in"), std::string::npos);
}

TEST(WaveOut, TheStatisticsKeepTheirPointsUnderADecimalComma) {
  // Declared before the rig, so the comma locale is in force for the module's whole life and is
  // put back only after the rig has gone.
  fixture::comma_locale comma;
  if (!comma.select()) GTEST_SKIP() << "no locale with a decimal comma";
  WaveOutRig rig(true);
  rig.out->mode = W::MODE_NO_AUDIO;
  rig.out->report_stats = true;
  rig.open();
  rig.render(2000);
  rig.out->close();
  ASSERT_EQ(rig.master.messages.size(), 1u);
  // The run may take no measurable time, which makes the efficiency infinite.
  EXPECT_TRUE(std::regex_search(
      rig.master.messages[0],
      std::regex(R"(: 2\.0 seconds of sound rendered in \d+\.\d\d s\.  Efficiency = (\d+\.\d\d|inf)%\n$)")))
      << rig.master.messages[0];
}

TEST(WaveOut, SpeakerFadesInAndFadesOutBeforeItAsksToStop) {
  WaveOutRig rig(false);
  rig.out->mode = W::MODE_SPEAKER;
  rig.open();
  EXPECT_EQ(rig.out->GetOutputGain(), 0.5f);  // the first of the fade's 2 ms at 1000 Hz
  rig.render(1);
  EXPECT_EQ(rig.out->GetOutputGain(), 1.0f);
  // The call only starts the ramp: the request to stop must not come until the gain has had time
  // to fall.
  rig.out->FadeOut(2.0f);
  EXPECT_TRUE(rig.master.restart_times.empty());
  // Only 97 samples have been rendered in total by then, far from the 2000 of the sample time, so
  // the request must come from the fade.
  rig.render(96);
  EXPECT_EQ(rig.out->GetOutputGain(), 0.0f);
  EXPECT_FALSE(rig.master.restart_times.empty());
  rig.out->close();
  EXPECT_FALSE(fs::exists(rig.path()));
}

}  // namespace wave_out_test
