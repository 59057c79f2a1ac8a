#include <gtest/gtest.h>

#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "modules/sound/wave_in.h"
#include "platform/classlib/file.h"
#include "tests/sound/oscillator_rig.h"
#include "tests/support/plug_rows.h"
#include "tests/support/riff_writer.h"

namespace wave_in_test {

namespace {

using P = ug_wave_in;
using riff_writer::bytes;
using riff_writer::fmt_chunk;
using riff_writer::pcm16;
using riff_writer::smpl_chunk;
using riff_writer::wave_file;

// A test master that serves module files from memory, as the registry serves embedded copies.
class FileMaster : public TestMaster {
 public:
  FileMaster() : TestMaster(1024) {}
  std::unique_ptr<CFile> OpenModuleFile(const std::string& name, const std::string& type) override {
    const auto it = files.find(name);
    if (it == files.end()) return nullptr;
    if (from_disk) {
      // As a file beside the plug-in is served: written out, then opened from disk.
      const std::string path = ::testing::TempDir() + "wave_in_" + std::to_string(getpid()) + "_" + name + ".wav";
      std::ofstream(path, std::ios::binary)
          .write(reinterpret_cast<const char*>(it->second.data()),
                 static_cast<std::streamsize>(it->second.size()));
      auto disk = std::make_unique<CDiskFile>();
      const bool opened = disk->Open(path, CDiskFile::OpenMode::read);
      std::remove(path.c_str());  // the open file stays readable
      return opened ? std::move(disk) : nullptr;
    }
    return std::make_unique<CMemFile>(std::span<const uint8_t>(it->second.data(), it->second.size()));
  }
  std::map<std::string, bytes> files;
  bool from_disk = false;
};

// A ramp of n frames: frame i holds i (as a 16-bit code).
bytes ramp_file(size_t frames, const bytes& extra = {}) {
  return wave_file(fmt_chunk(1, 1, 44100, 16),
                   pcm16(frames, 1, [](size_t i, int) { return static_cast<int16_t>(i); }), extra);
}

// An "Audio In" with sources on Gate and Pitch Shift and recorders on both outputs.
class PlayerRig {
 public:
  explicit PlayerRig(bytes file, float gate = 1.0f, float pitch = 0.5f, float rate = 44100.0f,
                     bool from_disk = false) {
    set_engine_sample_rate(rate);
    master.from_disk = from_disk;
    master.files["take"] = std::move(file);
    player = make_module<P>(master, 10);
    player->file_name = "take";
    player->mode = P::MODE_FILE;
    gate_ = make_module<SignalSource>(master, 100);
    gate_->level = gate;
    pitch_ = make_module<SignalSource>(master, 100);
    pitch_->level = pitch;
    player->connect(gate_->get_plug(0), player->get_plug(P::PN_GATE));
    player->connect(pitch_->get_plug(0), player->get_plug(P::PN_PITCH_SHIFT));
    for (int32_t plug : {P::PN_LEFT_OUT, P::PN_RIGHT_OUT}) {
      recorders.push_back(make_module<TestRecorder>(master, 1));
      player->connect(player->get_plug(plug), recorders.back()->get_plug(0));
    }
  }
  void open() {
    gate_->open();
    pitch_->open();
    for (auto& r : recorders) r->open();
    player->open();
    opened_ = true;
  }
  // Left and right of the next count samples (whole blocks).
  std::pair<std::vector<float>, std::vector<float>> render(int32_t blocks) {
    if (!opened_) open();
    std::pair<std::vector<float>, std::vector<float>> out;
    for (int32_t b = 0; b < blocks; ++b) {
      master.Process(kEngineBlockSize);
      const float* l = player->get_output_data(0);
      const float* r = player->get_output_data(1);
      out.first.insert(out.first.end(), l, l + kEngineBlockSize);
      out.second.insert(out.second.end(), r, r + kEngineBlockSize);
    }
    return out;
  }
  // A new static Gate or pitch at the current sample.
  void set_gate(float level) {
    gate_->level = level;
    gate_->get_plug(0)->SetState(master.sample_clock, ST_ONE_OFF);
  }
  int32_t left_state() const { return recorders[0]->states.back().state; }
  // A new static pitch at the current sample.
  void set_pitch(float level) {
    pitch_->level = level;
    pitch_->get_plug(0)->SetState(master.sample_clock, ST_ONE_OFF);
  }
  // Gate or Pitch Shift streaming the wave from the current sample.
  void stream_gate(std::function<float(uint32_t)> wave) { stream(*gate_, std::move(wave)); }
  void stream_pitch(std::function<float(uint32_t)> wave) { stream(*pitch_, std::move(wave)); }

  FileMaster master;
  std::unique_ptr<P> player;
  std::vector<std::unique_ptr<TestRecorder>> recorders;

 private:
  void stream(SignalSource& source, std::function<float(uint32_t)> wave) {
    source.wave = std::move(wave);
    source.get_plug(0)->SetState(master.sample_clock, ST_RUN);
  }
  std::unique_ptr<SignalSource> gate_, pitch_;
  bool opened_ = false;
};

// The frame a 16-bit ramp file's output stands for (the player halves the level).
float ramp_frame(float out) { return out * 2.0f * 32768.0f; }

// Where output sample t of a file started at 0 reads, at the original pitch (0.11 % slow).
float frame_at(size_t t) { return static_cast<float>(t + 1) * 380.0f * 44100.0f / 16777216.0f; }

}  // namespace

TEST(WaveIn, ListsItsPlugs) {
  P module;
  expect_plug_rows(
      module,
      {
          {"Gate", DR_IN, DT_FSAMPLE, "1", "", 0x1, "Triggers wave file playback"},
          {"Pitch Shift", DR_IN, DT_FSAMPLE, "5", "100, 0, 10, 0", 0x1, "1 Volt per Octave, 5V = Original Pitch"},
          {"Left Out", DR_OUT, DT_FSAMPLE, "", "", 0, ""},
          {"Right Out", DR_OUT, DT_FSAMPLE, "", "", 0, ""},
          {"File Name", DR_IN, DT_TEXT, "Wavefile", "wav", 0x10,
           "Enter the .WAV filename.  Check the menu 'Audio - Preferences' for the default directory."},
          {"Mode", DR_IN, DT_ENUM, "1", "File,Soundcard In", 0, "Selects either live audio or Wave file playback"},
      });
}

TEST(WaveIn, PitchShiftSetsTheIncrementAtOneVoltPerOctave) {
  PlayerRig rig(ramp_file(100));
  rig.open();
  EXPECT_EQ(rig.player->pitch_to_increment(0.5f), 380u * 44100u);  // truncated: 0.11 % slow
  EXPECT_EQ(rig.player->pitch_to_increment(0.6f), 760u * 44100u);
  EXPECT_EQ(rig.player->pitch_to_increment(0.4f), 190u * 44100u);
  EXPECT_EQ(rig.player->pitch_to_increment(10.0f), P::kMaxIncrement);  // bounded
  EXPECT_EQ(rig.player->pitch_to_increment(std::nanf("")), 0u);
}

// Each sample format plays at half its full-scale level, a mono file on both outputs.
TEST(WaveIn, PlaysEachFormatAtHalfLevel) {
  bytes float_data;
  for (int i = 0; i < 2000; ++i) {
    const float v = 0.8f;
    uint32_t raw;
    std::memcpy(&raw, &v, 4);
    riff_writer::put_u32(float_data, raw);
  }
  const struct {
    const char* name;
    bytes file;
    float left, right;
  } cases[] = {
      {"16-bit mono",
       wave_file(fmt_chunk(1, 1, 44100, 16), pcm16(2000, 1, [](size_t, int) { return int16_t{16384}; })), 0.25f,
       0.25f},
      {"16-bit stereo",
       wave_file(fmt_chunk(1, 2, 44100, 16),
                 pcm16(2000, 2, [](size_t, int c) { return static_cast<int16_t>(c == 0 ? 16384 : -8192); })),
       0.25f, -0.125f},
      {"8-bit mono", wave_file(fmt_chunk(1, 1, 44100, 8), bytes(2000, 192)), 0.125f, 0.125f},
      {"float mono", wave_file(fmt_chunk(3, 1, 44100, 32), float_data), 0.4f, 0.4f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerRig rig(c.file);
    const auto [left, right] = rig.render(10);
    EXPECT_TRUE(rig.player->has_file());
    EXPECT_TRUE(rig.master.messages.empty());
    EXPECT_NEAR(left[500], c.left, 1e-4f);
    EXPECT_NEAR(right[500], c.right, 1e-4f);
  }
}

TEST(WaveIn, AtTheEndOfTheDataTheOutputsStopUntilTheNextRisingGate) {
  PlayerRig rig(ramp_file(1000));
  auto [left, right] = rig.render(50);
  EXPECT_NEAR(ramp_frame(left[500]), frame_at(500), 0.5f);
  EXPECT_EQ(left[1100], 0.0f);
  EXPECT_EQ(rig.left_state(), ST_STOP);
  rig.set_gate(0.0f);
  rig.render(1);
  rig.set_gate(1.0f);  // rises at sample 13 x 96
  std::tie(left, right) = rig.render(4);
  EXPECT_EQ(rig.left_state(), ST_RUN);
  EXPECT_NEAR(ramp_frame(left[200]), frame_at(200), 0.5f);
}

TEST(WaveIn, ARisingGateRestartsTheFileAtThatSample) {
  PlayerRig rig(ramp_file(5000));
  rig.render(10);
  rig.set_gate(0.0f);
  rig.render(1);  // a falling Gate does not stop the file
  rig.set_gate(1.0f);
  const auto [left, right] = rig.render(2);
  EXPECT_NEAR(ramp_frame(left[20]), frame_at(20), 0.5f);
}

// While the Gate stays high the loop repeats; once it falls the file plays on to its end.
TEST(WaveIn, TheLoopRepeatsWhileTheGateIsHigh) {
  PlayerRig rig(ramp_file(3000, smpl_chunk(1000, 1500)));
  rig.render(1);
  EXPECT_EQ(rig.player->loop_start(), 2000);
  EXPECT_EQ(rig.player->loop_end(), 3000);
  auto [left, right] = rig.render(200);  // some 19000 samples: far past the file's length
  for (size_t i = 8000; i < left.size(); ++i) {
    const float frame = ramp_frame(left[i]);
    // The jump from the loop's end back to its start rings a little in the interpolation.
    ASSERT_GT(frame, 900.0f) << i;
    ASSERT_LT(frame, 1600.0f) << i;
  }
  EXPECT_EQ(rig.left_state(), ST_RUN);
  rig.set_gate(0.0f);
  std::tie(left, right) = rig.render(150);
  float highest = 0.0f;
  for (float v : left) highest = std::max(highest, ramp_frame(v));
  EXPECT_GT(highest, 2900.0f);
  EXPECT_EQ(left.back(), 0.0f);
  EXPECT_EQ(rig.left_state(), ST_STOP);
}

// Loops that do not run forwards inside the data, or a record cut short, never loop.
TEST(WaveIn, ADegenerateLoopPlaysTheFileToItsEnd) {
  const struct {
    const char* name;
    bytes smpl;
  } cases[] = {
      {"empty loop", smpl_chunk(500, 500)},           {"backwards", smpl_chunk(900, 100)},
      {"past the data", smpl_chunk(100, 90000)},      {"starts past the data", smpl_chunk(5000, 6000)},
      {"record cut short", smpl_chunk(100, 200, 52)}, {"huge frames", smpl_chunk(0xFFFFFFF0u, 0xFFFFFFFFu)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerRig rig(ramp_file(1000, c.smpl));
    const auto [left, right] = rig.render(50);
    EXPECT_EQ(left.back(), 0.0f);
    EXPECT_EQ(rig.left_state(), ST_STOP);
  }
}

// Where the increment is exactly one frame (a file at 32768 Hz played at that rate and 5 V), each
// output sample is the next frame at half level, bit for bit, across the refills of the stream
// buffer; the outputs stop at the end of the data.
TEST(WaveIn, AtOneFramePerSampleThePlayerGivesTheFilesFramesExactly) {
  constexpr size_t kFrames = 9000;
  constexpr float kRate = 32768.0f;
  auto code = [](size_t i, int c) {
    return static_cast<int16_t>(static_cast<int64_t>((i * 7919 + c * 104729) % 65521) - 32760);
  };
  for (int channels : {1, 2}) {
    SCOPED_TRACE(testing::Message() << channels << " channels");
    PlayerRig rig(wave_file(fmt_chunk(1, channels, 32768, 16), pcm16(kFrames, channels, code)), 1.0f, 0.5f, kRate);
    rig.open();
    ASSERT_EQ(rig.player->pitch_to_increment(0.5f), P::kOneFrame);
    // Past the data the stream buffer's zeros play out before the outputs stop.
    const auto [left, right] = rig.render(150);
    // Output sample t plays frame t + 1.
    for (size_t t = 0; t + 1 < kFrames; ++t) {
      ASSERT_EQ(left[t], 0.5f * static_cast<float>(code(t + 1, 0)) / 32768.0f) << t;
      ASSERT_EQ(right[t], 0.5f * static_cast<float>(code(t + 1, channels - 1)) / 32768.0f) << t;
    }
    EXPECT_EQ(left.back(), 0.0f);
    EXPECT_EQ(rig.left_state(), ST_STOP);
  }
}

// The routines that render side by side in eight lanes play the very samples of the four-lane
// routines, mono and stereo: pitches whose samples read the next frame (a few cents sharp or
// flat), the same frame or frames apart, a streaming pitch, refills that fall inside a group, a
// streaming Gate that restarts the file and splits the blocks at odd samples, and a pitch that
// starts and stops streaming while the file plays (the routine chosen again).
TEST(WaveIn, WideLanesGiveTheSameBitsAsFour) {
  if (!wide_lanes_supported()) GTEST_SKIP() << "this processor runs four lanes only";
  auto code = [](size_t i, int c) {
    return static_cast<int16_t>(static_cast<int64_t>((i * 7919 + c * 104729) % 65521) - 32760);
  };
  const struct {
    const char* name;
    float pitch;
    std::function<float(uint32_t)> streamed;
    // Where the pitch starts to stream, then stands at its first level again (in blocks).
    int32_t streams_from = 0, streams_to = 120;
  } cases[] = {
      {"5 V", 0.5f, nullptr},
      {"a few cents sharp", 0.5004f, nullptr},
      {"a few cents flat", 0.4997f, nullptr},
      {"a fifth up", 0.5583f, nullptr},
      {"two octaves down", 0.3f, nullptr},
      {"three octaves up", 0.8f, nullptr},
      {"streaming", 0.5f, [](uint32_t t) { return 0.5f + 0.08f * std::sin(static_cast<float>(t) * 0.003f); }},
      {"5 V, streaming for a while, then 5 V again", 0.5f,
       [](uint32_t t) { return 0.5f + 0.02f * std::sin(static_cast<float>(t) * 0.01f); }, 37, 81},
  };
  for (int channels : {1, 2}) {
    const bytes file = wave_file(fmt_chunk(1, channels, 44100, 16), pcm16(12000, channels, code));
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << channels << " channels, " << c.name);
      auto play = [&](int32_t width) {
        set_wide_lanes(width > 4);
        PlayerRig rig(file, 1.0f, c.pitch);
        rig.open();
        rig.stream_gate([](uint32_t t) { return t % 1537 < 1201 ? 1.0f : 0.0f; });
        auto out = rig.render(c.streamed ? c.streams_from : 120);
        auto add = [&out](const std::pair<std::vector<float>, std::vector<float>>& more) {
          out.first.insert(out.first.end(), more.first.begin(), more.first.end());
          out.second.insert(out.second.end(), more.second.begin(), more.second.end());
        };
        if (c.streamed) {
          rig.stream_pitch(c.streamed);
          add(rig.render(c.streams_to - c.streams_from));
          rig.set_pitch(c.pitch);
          add(rig.render(120 - c.streams_to));
        }
        return out;
      };
      const auto four = play(4);
      const auto eight = play(8);
      ASSERT_EQ(four.first.size(), eight.first.size());
      for (size_t i = 0; i < four.first.size(); ++i) {
        ASSERT_EQ(std::bit_cast<uint32_t>(eight.first[i]), std::bit_cast<uint32_t>(four.first[i])) << "left " << i;
        ASSERT_EQ(std::bit_cast<uint32_t>(eight.second[i]), std::bit_cast<uint32_t>(four.second[i]))
            << "right " << i;
      }
    }
  }
  set_wide_lanes(true);
}

TEST(WaveIn, PitchShiftOneOctaveUpPlaysTwiceAsFast) {
  PlayerRig rig(ramp_file(20000), 1.0f, 0.6f);
  const auto [left, right] = rig.render(30);
  const float speed = (ramp_frame(left[2000]) - ramp_frame(left[1000])) / 1000.0f;
  EXPECT_NEAR(speed, 760.0f * 44100.0f / 16777216.0f, 0.01f);
}

TEST(WaveIn, RefusesFilesItCannotPlayWithTheirMessages) {
  const bytes tone = pcm16(100, 1, [](size_t, int) { return int16_t{100}; });
  const std::string cant_open = "Can't open: take.";
  const struct {
    const char* name;
    bytes file;
    std::string message;
  } cases[] = {
      {"not RIFF", bytes(100, 'x'), cant_open},
      {"no file", {}, cant_open},
      {"another form", riff_writer::riff("AVI ", {fmt_chunk(1, 1, 44100, 16)}),
       "This is not a valid WAVE file format"},
      {"no format", riff_writer::riff("WAVE", {riff_writer::chunk("data", tone)}),
       "This is not a valid WAVE file format"},
      {"no data", riff_writer::riff("WAVE", {fmt_chunk(1, 1, 44100, 16)}), "This is not a valid WAVE file format"},
      {"short format",
       riff_writer::riff("WAVE", {riff_writer::chunk("fmt ", bytes(10, 1)), riff_writer::chunk("data", tone)}),
       "This is not a valid WAVE file format"},
      {"three channels", wave_file(fmt_chunk(1, 3, 44100, 16), tone),
       "Multichannel WAVE file format is not supported"},
      {"no channels", wave_file(fmt_chunk(1, 0, 44100, 16), tone), "This is not a valid WAVE file format"},
      {"no rate", wave_file(fmt_chunk(1, 1, 0, 16), tone), "This is not a valid WAVE file format"},
      {"24-bit PCM", wave_file(fmt_chunk(1, 1, 44100, 24), tone),
       "Convert it to 16 bit uncompressed mono or stereo."},
      {"64-bit float", wave_file(fmt_chunk(3, 1, 44100, 64), tone),
       "Convert it to 16 bit uncompressed mono or stereo."},
      {"compressed", wave_file(fmt_chunk(2, 1, 44100, 4), tone), "Convert it to PCM or Float."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerRig rig(c.file);
    if (c.file.empty()) rig.master.files.clear();
    const auto [left, right] = rig.render(2);
    EXPECT_FALSE(rig.player->has_file());
    ASSERT_EQ(rig.master.messages.size(), 1u);
    EXPECT_NE(rig.master.messages[0].find(c.message), std::string::npos) << rig.master.messages[0];
    EXPECT_EQ(left.back(), 0.0f);
  }
}

// A data chunk that claims more than the file holds (a recording never finished) plays the frames
// the file holds and then ends, never reading past the file.
TEST(WaveIn, AChunkThatRunsPastTheFilePlaysWhatTheFileHolds) {
  bytes file = ramp_file(100);
  // The data chunk's size field sits behind "RIFF", size, "WAVE", the 24-byte format chunk and "data".
  riff_writer::bytes size;
  riff_writer::put_u32(size, 0x7FFFFFF0u);
  std::copy(size.begin(), size.end(), file.begin() + 12 + 24 + 4);
  PlayerRig rig(file);
  // The stream buffer's zeros behind the data play out before the outputs stop.
  const auto [left, right] = rig.render(50);
  EXPECT_TRUE(rig.player->has_file());
  EXPECT_TRUE(rig.master.messages.empty());
  EXPECT_NEAR(ramp_frame(left[50]), frame_at(50), 0.05f);
  EXPECT_EQ(left[150], 0.0f);
  EXPECT_EQ(rig.left_state(), ST_STOP);
}

// A disk file's data is read into memory of the player's own, an embedded copy's is played in
// place: both sound the same, also when the file ends inside its data chunk.
TEST(WaveIn, AFileFromDiskPlaysAsItsEmbeddedCopy) {
  auto code = [](size_t i, int c) { return static_cast<int16_t>((i * 977 + c * 3331) % 60000 - 30000); };
  bytes cut = wave_file(fmt_chunk(1, 2, 44100, 16), pcm16(3000, 2, code));
  cut.resize(cut.size() - 1001);  // half a frame short as well
  const struct {
    const char* name;
    bytes file;
  } kCases[] = {
      {"looped", wave_file(fmt_chunk(1, 2, 44100, 16), pcm16(3000, 2, code), smpl_chunk(100, 2500))},
      {"cut short", cut},
  };
  for (const auto& c : kCases) {
    PlayerRig in_memory(c.file);
    PlayerRig on_disk(c.file, 1.0f, 0.5f, 44100.0f, true);
    const auto expected = in_memory.render(300);
    const auto got = on_disk.render(300);
    EXPECT_TRUE(on_disk.player->has_file()) << c.name;
    EXPECT_NE(expected.first, std::vector<float>(expected.first.size(), 0.0f)) << c.name;
    EXPECT_EQ(got.first, expected.first) << c.name;
    EXPECT_EQ(got.second, expected.second) << c.name;
  }
}

}  // namespace wave_in_test
