// The MIDI file modules and the MIDI automator in the built plug-in, driven by the test host: a
// file embedded in the patch plays at the samples of its ticks for several tempi and host block
// splits, the automator moves a slider from MIDI and sends the slider's controllers, and a
// recording is read back.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "controls/control.h"
#include "core/plug.h"
#include "tests/e2e/host_runner.h"
#include "tests/support/patch_writer.h"
#include "tests/support/smf_writer.h"

namespace midi_file_test {

namespace {

using MidiLine = host_runner::midi_line;

// Builds a patch of modules, installs it as a plug-in in a temporary folder, runs the test host on
// it and checks the MIDI, audio or recording left there. run() does this for the fixture's shared
// patch, so a test must add, set and expose its modules before calling it. The player test makes
// the same steps itself, with a new patch for each tempo and block split. MIDI messages are
// compared as one number, the status in the lowest byte and the data bytes above it.
class MidiFileModules : public ::testing::Test {
 protected:
  // Runs the plug-in with the patch; the MIDI it sent.
  std::vector<MidiLine> run(const std::vector<std::string>& extra) {
    const std::string plugin = host_runner::install_patch(folder, "Midi.so", patch);
    std::vector<std::string> args = {"--plugin", plugin, "--midi-out", folder.file("midi.txt")};
    args.insert(args.end(), extra.begin(), extra.end());
    result = host_runner::run_host(args, folder);
    // EXPECT, not ASSERT: a fatal assertion needs a function returning void. After a failed run
    // the MIDI file is therefore still read.
    EXPECT_EQ(result.status, 0) << result.err;
    return host_runner::read_midi_out(folder.file("midi.txt"));
  }

  fixture::PatchWriter patch;
  host_runner::temp_folder folder;
  // Kept after run() returns, so that a test can search the host's error output.
  host_runner::run_result result;
};

TEST_F(MidiFileModules, APlayerPlaysItsEmbeddedFileAtTheSamplesOfItsTicks) {
  struct Tempo {
    uint32_t us_per_quarter;
    double samples_per_tick;  // at 44.1 kHz and 96 ticks a quarter note
  };
  // Microseconds a quarter × 44100 / 96 ticks: 0.5 s is 22050 samples, so 229.6875 a tick.
  for (const Tempo& tempo : {Tempo{500000, 229.6875}, Tempo{400000, 183.75}, Tempo{1000000, 459.375}}) {
    for (const char* blocks : {"512", "1,100,33,1000"}) {
      SCOPED_TRACE(testing::Message() << tempo.us_per_quarter << " us, blocks " << blocks);
      fixture::PatchWriter local;
      const std::string song = folder.file("tune.mid");
      // The numbers before the events are ticks since the previous event of the same track: 7 and
      // then 13 put the last note at tick 20, where the second track has its program change.
      fixture::write_file(song, fixture::smf_file_bytes(96, {{{0, fixture::smf_tempo(tempo.us_per_quarter)},
                                                              {0, {0x90, 60, 100}},
                                                              {7, {0x80, 60, 0}},
                                                              {13, {0x91, 64, 90}}},
                                                             {{20, {0xC2, 9}}}}));
      CUG* player = local.add("MIDI Player");
      player->FindPlug("File Name")->SetValueText("tune");
      local.expose(player, "MIDI Out");
      local.embed(song);
      // With the file gone from disk before the host runs, the player can only get the song from
      // the patch.
      std::filesystem::remove(song);
      const std::string plugin = host_runner::install_patch(folder, "Player.so", local);
      result = host_runner::run_host(
          {"--plugin", plugin, "--midi-out", folder.file("midi.txt"), "--length", "10000", "--blocks", blocks},
          folder);
      ASSERT_EQ(result.status, 0) << result.err;
      std::vector<MidiLine> notes;
      // Leaves out system messages such as the clock, F8. Program changes and channel pressure (C0
      // to DF) have a single data byte, so the third byte is masked off before comparing.
      for (const MidiLine& m : host_runner::read_midi_out(folder.file("midi.txt")))
        if ((m.bytes & 0xFF) < 0xF0)
          notes.push_back({m.sample, (m.bytes & 0xE0) == 0xC0 ? m.bytes & 0xFFFF : m.bytes});
      // A fraction of a sample is cut off, not rounded: tick 7 at 229.6875 is 1607.8125, so sample
      // 1607.
      const auto at = [&](int ticks) { return static_cast<int64_t>(ticks * tempo.samples_per_tick); };
      // Both events of tick 20 fall on one sample, and the first track's must come first.
      EXPECT_EQ(notes,
                (std::vector<MidiLine>{{0, 0x643C90}, {at(7), 0x3C80}, {at(20), 0x5A4091}, {at(20), 0x09C2}}));
      std::filesystem::remove(plugin);
      std::filesystem::remove(folder.file("Player.dat"));
    }
  }
}

TEST_F(MidiFileModules, AnAutomatorMovesASliderFromMidiAndSendsTheSlidersControllersOnAProgramChange) {
  patch.main().FindPlug("MIDI Automation")->SetValueText("1");
  CUG* midi_in = patch.add("MIDI Adder2");
  CUG* automator = patch.add("MIDI Automator");
  CUG* select = patch.add("Patch Select");
  auto* slider = dynamic_cast<CControl*>(patch.add("Slider"));
  ASSERT_NE(slider, nullptr);
  slider->FindPlug("MIDI Controller ID")->SetValueText("7");
  slider->FindPlug("Ignore Program Change")->SetValueText("0");
  patch.expose(midi_in, "In");
  // The adder passes the one host input on to both the automator and the patch selector.
  patch.wire(midi_in, "Out", automator, "MIDI In");
  patch.wire(midi_in, "Out", select, "MIDI In");
  patch.expose(slider, "Signal Out");
  patch.expose(automator, "MIDI Out");
  const std::vector<MidiLine> sent =
      run({"--length", "20000", "--midi", "1000:B0077F", "--midi", "9000:C005", "--wav", folder.file("out.wav")});
  host_runner::float_wav wav;
  std::string why;
  ASSERT_TRUE(host_runner::read_float_wav(folder.file("out.wav"), wav, why)) << why;
  EXPECT_FLOAT_EQ(wav.channels[0][8000], 1.0f) << "controller 7 at 127 takes the slider to 10 V";
  // The program change loads the slider's value of program 5 and sends it as controllers.
  const float level = wav.channels[0][19000];
  EXPECT_NE(level, 1.0f) << "program 5 has a value of its own";
  // 16256 is 127 × 128, so 1.0 gives a high part of 127 and a low part of 0. A level of 0.5 gives
  // 8128, which splits into 63 and 64.
  const uint32_t value = static_cast<uint32_t>(level * 16256.0f + 0.5f);
  std::vector<MidiLine> controllers;
  for (const MidiLine& m : sent)
    if ((m.bytes & 0xF0) == 0xB0) controllers.push_back(m);
  ASSERT_EQ(controllers.size(), 2u) << "the controller moved by MIDI is not sent back";
  // The upper seven bits go out as controller 7, the lower seven as controller 39 (0x27), its fine
  // partner 32 higher.
  EXPECT_EQ(controllers[0].bytes, 0x07B0u | (value >> 7) << 16);
  EXPECT_EQ(controllers[1].bytes, 0x27B0u | (value & 0x7F) << 16);
  EXPECT_EQ(controllers[0].sample, controllers[1].sample);
  EXPECT_GE(controllers[0].sample, 9000);
  EXPECT_LT(controllers[0].sample, 9000 + 96);
}

TEST_F(MidiFileModules, ARecorderWritesWhatTheHostSentIntoTheFileTypesFolder) {
  CUG* recorder = patch.add("MIDI Recorder");
  patch.expose(recorder, "MIDI In");
  std::filesystem::create_directories(folder.file("Midi"));
  run({"--length", "50000", "--midi", "44100:933C64", "--midi", "44541:833C00", "--midi", "45000:F8"});
  const std::string bytes = host_runner::read_file(folder.file("Midi/ravelco.mid"));
  const std::vector<uint8_t> file(bytes.begin(), bytes.end());
  // Division E7 28 means 25 frames of 40 ticks, so a tick is 1 ms. Sample 44100 is 1000 ms,
  // written 87 68 (7 × 128 + 104), and 441 samples later is 0A. The track's 13 bytes hold the two
  // notes and the end mark; the clock sent at 45000 is not recorded.
  const std::vector<uint8_t> expected = {
      'M',  'T',  'h',  'd',  0, 0, 0, 6,  0,    0,    0,    1,    0xE7, 0x28,
      'M',  'T',  'r',  'k',  0, 0, 0, 13, 0x87, 0x68, 0x93, 0x3C, 0x64,  // 1000 ms
      0x0A, 0x83, 0x3C, 0x00,                                             // 10 ms later
      0x00, 0xFF, 0x2F, 0x00};
  EXPECT_EQ(file, expected);
}

TEST_F(MidiFileModules, ARecorderNeverWritesOutsideTheFileTypesFolder) {
  CUG* recorder = patch.add("MIDI Recorder");
  recorder->FindPlug("File Name")->SetValueText("../escaped");
  patch.expose(recorder, "MIDI In");
  // The folder has to exist for "Midi/.." to resolve; otherwise opening the file would fail for
  // that reason alone.
  std::filesystem::create_directories(folder.file("Midi"));
  run({"--length", "1000", "--midi", "10:903C64"});
  EXPECT_FALSE(std::filesystem::exists(folder.file("escaped.mid")));
  // The module's title and the file's path.
  EXPECT_NE(result.err.find("MIDI Recorder : File open error : " + folder.file("Midi/../escaped")),
            std::string::npos)
      << result.err;
}

}  // namespace

}  // namespace midi_file_test
