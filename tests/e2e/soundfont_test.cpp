// A Soundfont Player in a polyphonic container, playing from a tiny bank embedded in the patch,
// through the built plug-in: a note sounds at the bank's level and ends after its release; a
// damaged bank leaves the plug-in running and the player silent. A Soundfont Oscillator played
// by a "Midi to CV" reads the same bank.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "controls/control.h"
#include "core/plug.h"
#include "tests/e2e/host_runner.h"
#include "tests/support/patch_writer.h"
#include "tests/support/sf2_writer.h"

namespace soundfont_test {

namespace {

using host_runner::peak;

class SoundfontPatch : public ::testing::Test {
 protected:
  // Writes the bank, embeds it in the patch beside the plug-in and removes the disk copy, so
  // that the player finds only the embedded one.
  // With oscillator set, a "Midi to CV" plays a Soundfont Oscillator instead of the player.
  // The oscillator's "Patch" plug holds patch.
  void install(const sf2_writer::bytes& bank, bool oscillator = false, const char* patch_number = "0") {
    const std::string bank_path = folder.file("tiny.sf2");
    fixture::write_file(bank_path, bank);
    fixture::PatchWriter patch;
    patch.header.option_word = 1;  // an instrument
    auto* voices = static_cast<CContainer*>(patch.add("Container"));
    if (CPlug2* polyphony = voices->FindPlug("Polyphony")) polyphony->SetValueText("4");
    CUG* notes = nullptr;
    CUG* sounding = nullptr;
    if (oscillator) {
      notes = patch.add("Midi to CV", voices);
      sounding = patch.add("Soundfont Oscillator", voices);
      fixture::plug_or_throw(sounding, "File Name")->SetValueText("tiny.sf2");
      fixture::plug_or_throw(sounding, "Patch")->SetValueText(patch_number);
      for (const char* plug : {"Gate", "Pitch", "Velocity"}) patch.wire(notes, plug, sounding, plug);
    } else {
      auto* player = static_cast<CControl*>(patch.add("Soundfont Player", voices));
      player->FillAllPrograms("tiny.sf2");
      notes = sounding = player;
    }
    CPlug2* midi_in = patch.expose(notes, "MIDI In");
    CUG* io = patch.main().GetIOModule();
    ASSERT_TRUE(midi_in->Connect(io->LastBoundaryPlug()));
    for (const char* side : oscillator ? std::vector<const char*>{"Left (mono)", "Right"}
                                       : std::vector<const char*>{"Left Out", "Right Out"}) {
      CPlug2* out = patch.expose(sounding, side);
      CPlug2* spare = io->LastBoundaryPlug();
      ASSERT_TRUE(out->Connect(spare));
    }
    patch.embed(bank_path);
    plugin = host_runner::install_patch(folder, "Soundfont.so", patch);
    std::remove(bank_path.c_str());
  }

  host_runner::float_wav play() {
    host_runner::played played;
    host_runner::play_to_wav(plugin, {"--length", "20000", "--midi", "100:904564", "--midi", "10000:804500"},
                             folder, played);
    return played.wav;
  }

  host_runner::temp_folder folder;
  std::string plugin;
};

}  // namespace

TEST_F(SoundfontPatch, PlaysANoteFromTheEmbeddedBank) {
  install(sf2_writer::write(sf2_writer::sine_bank()));
  const auto out = play();
  ASSERT_EQ(out.channels.size(), 2u);
  EXPECT_EQ(peak(out.channels[0], 0, 100), 0.0f);
  // A full-scale sample plays at a quarter of full scale.
  EXPECT_NEAR(peak(out.channels[0], 1000, 9000), 0.25f, 0.01f);
  EXPECT_EQ(out.channels[0], out.channels[1]);
  EXPECT_LT(peak(out.channels[0], 12000, 20000), 1e-6f);
}

TEST_F(SoundfontPatch, TheOscillatorPlaysTheEmbeddedBankWhileTheGateIsHigh) {
  install(sf2_writer::write(sf2_writer::sine_bank()), true);
  const auto out = play();
  ASSERT_EQ(out.channels.size(), 2u);
  EXPECT_NEAR(peak(out.channels[0], 1000, 9000), 0.25f, 0.01f);
  EXPECT_EQ(out.channels[0], out.channels[1]);
}

// The module record keeps the oscillator's preset; loading the patch does not reset it to the
// bank's first.
TEST_F(SoundfontPatch, TheOscillatorPlaysThePresetItsPatchPlugKeeps) {
  install(sf2_writer::write(sf2_writer::two_preset_bank()), true, "1");
  const auto out = play();
  ASSERT_EQ(out.channels.size(), 2u);
  EXPECT_NEAR(peak(out.channels[0], 1000, 9000), 0.0625f, 0.005f);
}

TEST_F(SoundfontPatch, ADamagedBankLeavesThePlayerSilent) {
  sf2_writer::bytes bank = sf2_writer::write(sf2_writer::sine_bank());
  bank.resize(bank.size() / 2);
  install(bank);
  const auto out = play();
  ASSERT_EQ(out.channels.size(), 2u);
  EXPECT_EQ(peak(out.channels[0], 0, 20000), 0.0f);
}

}  // namespace soundfont_test
