// Voice allocation heard through the built plug-in: two voices of sine oscillators, and which
// notes still sound after a third note arrives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "core/plug.h"
#include "tests/e2e/host_runner.h"
#include "tests/support/patch_writer.h"

namespace voice_allocation_test {

namespace {

using host_runner::install_plugin;

// "Midi to CV" -> sine oscillator -> VCA opened by the gate, in a container of two voices.
std::string two_voice_plugin(const host_runner::temp_folder& folder) {
  fixture::PatchWriter patch;
  auto* voices = static_cast<CContainer*>(patch.add("Container"));
  // Two voices are the fewest that let one note be lost while another is kept, so a third note
  // forces a choice the tests can hear.
  voices->FindPlug("Polyphony")->SetValueText("2");
  CUG* notes = patch.add("Midi to CV", voices);
  CUG* oscillator = patch.add("Oscillator", voices);
  CUG* amplifier = patch.add("VCA", voices);
  oscillator->FindPlug("Waveform")->SetValueText("0");
  amplifier->FindPlug("Response Curve")->SetValueText("2");
  patch.wire(notes, "Pitch", oscillator, "Pitch");
  patch.wire(notes, "Gate", amplifier, "Volume");
  patch.wire(oscillator, "Audio Out", amplifier, "Signal");
  CPlug2* midi_in = patch.expose(notes, "MIDI In");
  CPlug2* audio_out = patch.expose(amplifier, "Output");
  CUG* io = patch.main().GetIOModule();
  // The boundary plug is asked for again at each connection rather than kept from the first, so
  // each wire goes to whichever plug is last at that moment.
  midi_in->Connect(io->LastBoundaryPlug());
  audio_out->Connect(io->LastBoundaryPlug());
  const std::string plugin = install_plugin(folder, "TwoVoices.so");
  patch.write_data_file_for(plugin);
  return plugin;
}

// Equal temperament from note 69 at 440 Hz: note 60 gives 440 * 2^(-9/12), about 261.6 Hz.
double note_hz(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// The amplitude of one frequency in samples [from, to) (a single DFT bin).
double level_at(const std::vector<float>& s, double hz, size_t from, size_t to) {
  // Summing against both cosine and sine makes the result independent of the phase at which a
  // voice started. The factor 2 / (to - from) turns a steady sine of amplitude A into about A. The
  // range must not be empty and must lie within the samples.
  double re = 0, im = 0;
  for (size_t i = from; i < to; ++i) {
    const double phase = 2 * std::numbers::pi * hz * static_cast<double>(i) / 44100.0;
    re += s[i] * std::cos(phase);
    im += s[i] * std::sin(phase);
  }
  return 2 * std::hypot(re, im) / static_cast<double>(to - from);
}

std::vector<float> play(const std::string& plugin, const host_runner::temp_folder& folder,
                        const std::vector<std::string>& midi, int32_t length = 30000) {
  const std::string wav = folder.file("voices.wav");
  std::vector<std::string> args = {"--plugin", plugin, "--length", std::to_string(length),
                                   "--block",  "256",  "--wav",    wav};
  // Each text is a sample position and the message bytes in hex: "2000:903E64" starts note 62 at
  // sample 2000 with velocity 100.
  for (const auto& m : midi) args.insert(args.end(), {"--midi", m});
  const auto result = host_runner::run_host(args, folder);
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  host_runner::float_wav out;
  std::string why;
  EXPECT_TRUE(host_runner::read_float_wav(wav, out, why)) << why;
  // A failed read gives silence of the full length, so callers can still index the samples and
  // their level checks fail instead.
  return out.channels.empty() ? std::vector<float>(static_cast<size_t>(length)) : out.channels[0];
}

}  // namespace

TEST(VoiceAllocation, AThirdHeldNoteStealsTheOldestOfTwoVoices) {
  host_runner::temp_folder folder;
  const auto out = play(two_voice_plugin(folder), folder, {"0:903C64", "2000:903E64", "4000:904064"});
  // Measuring from sample 8000 leaves 4000 samples after the third note for the change of voice to
  // settle.
  EXPECT_LT(level_at(out, note_hz(60), 8000, 30000), 0.01);
  EXPECT_GT(level_at(out, note_hz(62), 8000, 30000), 0.1);
  EXPECT_GT(level_at(out, note_hz(64), 8000, 30000), 0.1);
}

TEST(VoiceAllocation, ANewNoteTakesTheReleasedVoiceBeforeAHeldOne) {
  host_runner::temp_folder folder;
  // Note 60 is released at sample 1000, so at 4000 only note 62 is held and must survive.
  const auto out =
      play(two_voice_plugin(folder), folder, {"0:903C64", "1000:803C00", "2000:903E64", "4000:904064"});
  EXPECT_LT(level_at(out, note_hz(60), 8000, 30000), 0.01);
  EXPECT_GT(level_at(out, note_hz(62), 8000, 30000), 0.1);
  EXPECT_GT(level_at(out, note_hz(64), 8000, 30000), 0.1);
}

// Many more events over a session than a MIDI queue holds: each queue is drained as it is read.
TEST(VoiceAllocation, ThousandsOfNotesPlayWithNoStuckNote) {
  host_runner::temp_folder folder;
  constexpr int kNotes = 3000, kEvery = 400, kHeld = 200;
  std::vector<std::string> midi;
  char text[32];
  for (int k = 0; k < kNotes; ++k) {
    // The pitch cycles through notes 81 to 84, so neighbouring notes always differ. Note 1 becomes
    // "400:905264" and "600:805200".
    const int note = 0x51 + k % 4;
    std::snprintf(text, sizeof text, "%d:90%02X64", k * kEvery, note);
    midi.emplace_back(text);
    std::snprintf(text, sizeof text, "%d:80%02X00", k * kEvery + kHeld, note);
    midi.emplace_back(text);
  }
  const int32_t end = kNotes * kEvery;
  const auto out = play(two_voice_plugin(folder), folder, midi, end + 4000);
  const auto peak = [&](int from, int to) {
    float p = 0;
    for (int i = from; i < to; ++i) p = std::max(p, std::fabs(out[static_cast<size_t>(i)]));
    return p;
  };
  // The step of 97 leaves remainder 1 by 4, so the sampled notes cover all four pitches. It stops
  // at note 2910, hence the separate check of the last one.
  for (int k = 0; k < kNotes; k += 97) EXPECT_GT(peak(k * kEvery + 50, k * kEvery + kHeld), 0.3f) << "note " << k;
  EXPECT_GT(peak(end - kEvery + 50, end - kEvery + kHeld), 0.3f) << "the last note";
  // Listening starts 100 samples after the last release; a voice whose note-off was lost would
  // keep its amplifier open here.
  EXPECT_LT(peak(end - kEvery + kHeld + 100, end + 4000), 1e-4f) << "a note still sounds";
}

}  // namespace voice_allocation_test
