// The SoundFont oscillator's and player's panels without an engine: the lists of banks and
// presets a bank gives, choices from the lists and the plugs, "Unload Soundfont", the "[LOAD]"
// prompt, the player's settings in its value, and the face with and without a bank.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "controls/osc_sf.h"
#include "controls/sample_play2.h"
#include "core/plug.h"
#include "gui/my_button.h"
#include "gui/visual_ob.h"
#include "modules/sound/soundfont_bank.h"
#include "tests/control/record_rig.h"
#include "tests/support/sf2_writer.h"

namespace soundfont_panels_test {

namespace {

std::string g_prompt_answer;

// A face's host with nothing of its own: no parent, the built-in font.
class bare_host : public CVisualOb {
 public:
  void Draw(ui::canvas&) override {}
  ui::rect GetLocalRect() override { return {0, 0, 100, 56}; }
  void OnNotify(Notifier*, int, intptr_t) override {}
};

class SoundfontPanels : public record_rig::Records {
 protected:
  void SetUp() override {
    record_rig::Records::SetUp();
    std::filesystem::create_directories(folder);
    // Sine (0) and Soft (1) in bank 0, a drum kit (program 0) in bank 128.
    sf2_writer::bank b = sf2_writer::two_preset_bank();
    b.presets.push_back({"Kit", 0, 128, {{{41, 0}}}});
    Write("three.sf2", b);
    // A bank whose one preset plays only a ROM sample.
    sf2_writer::bank rom = sf2_writer::sine_bank();
    rom.samples[0].type = 0x8001;
    rom.samples[0].rom_end = 1000;
    Write("rom.sf2", rom);
  }
  void TearDown() override {
    SetFilePromptHook(nullptr);
    std::filesystem::remove_all(folder);
    record_rig::Records::TearDown();
  }
  void Write(const std::string& name, const sf2_writer::bank& b) {
    const sf2_writer::bytes bytes = sf2_writer::write(b);
    std::ofstream(path(name), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  std::string path(const std::string& name) const { return (folder / name).string(); }

  // The face as the panel paints it, on the panel's background.
  static std::vector<ui::colour> Face(hasOwnerDrawn& face) {
    bare_host host;
    ui::canvas dc(100, 56, ui::rgb(64, 64, 64));
    face.OnPaint(host, dc);
    std::vector<ui::colour> pixels;
    for (int32_t y = 0; y < 56; ++y)
      for (int32_t x = 0; x < 100; ++x) pixels.push_back(dc.pixel(x, y));
    return pixels;
  }

  std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("rv-sf-panels-" + std::to_string(::getpid()));
};

TEST_F(SoundfontPanels, TheOscillatorListsTheBanksAndPresetsItCanPlay) {
  auto* osc = add<Cosc_sf>("Soundfont Oscillator");
  CPlug2* bank = osc->FindPlug("Bank");
  CPlug2* patch = osc->FindPlug("Patch");
  EXPECT_EQ(osc->GetPlugListSpec(bank, "1,2,3"), "<none>");
  EXPECT_EQ(osc->GetPlugListSpec(patch, "1,2,3"), "<none>");

  osc->FindPlug("File Name")->SetValueText(path("three.sf2"));
  ASSERT_NE(osc->GetBank(), nullptr);
  EXPECT_EQ(osc->GetPlugListSpec(bank, "1,2,3"), "Bank   0=0,Bank 128=128");
  EXPECT_EQ(osc->GetPlugListSpec(patch, "1,2,3"), "  1 - Sine=0,  2 - Soft=1");
  EXPECT_EQ(osc->GetPlugListSpec(osc->FindPlug("File Name"), "sf2"), "sf2");
  // The drum bank's presets once bank 128 is chosen.
  bank->SetValueText("128");
  EXPECT_EQ(osc->GetChannelSettings()[0].bank, 128);
  EXPECT_EQ(osc->GetPlugListSpec(patch, "1,2,3"), "  1 - Kit=0");

  // Only ROM samples: no bank to list and no preset.
  osc->FindPlug("File Name")->SetValueText(path("rom.sf2"));
  ASSERT_NE(osc->GetBank(), nullptr);
  EXPECT_EQ(osc->GetPlugListSpec(bank, "1,2,3"), "Bank 0");
  EXPECT_EQ(osc->GetPlugListSpec(patch, "1,2,3"), "<none>");
}

TEST_F(SoundfontPanels, AChoiceFromTheListsReachesTheBankAndThePlugs) {
  auto* osc = add<Cosc_sf>("Soundfont Oscillator");
  osc->FindPlug("File Name")->SetValueText(path("three.sf2"));
  SoundFontBank* bank = osc->GetBank();
  ASSERT_NE(bank, nullptr);
  EXPECT_EQ(bank->GetChannelProgram(0), 0);
  EXPECT_EQ(bank->GetChannelBank(9), 128);

  // A list's choice is read by the plug it came from last: here "Patch".
  osc->FindPlug("Patch")->SetValueText("0");
  osc->FindPlug("Patch")->SetValueText("1");
  EXPECT_EQ(bank->GetChannelProgram(0), 1);
  osc->OnCommand(kViewPanel, kCommandFirstSoundfontChoice + 0);
  EXPECT_EQ(osc->FindPlug("Patch")->GetValueText(), "0");
  EXPECT_EQ(bank->GetChannelProgram(0), 0);
  // Numbers no slot can hold change nothing.
  osc->FindPlug("Patch")->SetValueText("200");
  EXPECT_EQ(osc->GetChannelSettings()[0].program, 0);
  EXPECT_EQ(bank->GetChannelProgram(0), 0);
}

TEST_F(SoundfontPanels, UnloadSoundfontEmptiesTheFileNameAndTheFaceShowsNotLoaded) {
  auto* osc = add<Cosc_sf>("Soundfont Oscillator");
  auto* never = add<Cosc_sf>("Soundfont Oscillator");
  ui::menu without;
  osc->BuildContextMenu(without, 0, 0, kViewPanel);
  osc->FindPlug("File Name")->SetValueText(path("three.sf2"));
  ui::menu with;
  osc->BuildContextMenu(with, 0, 0, kViewPanel);
  ASSERT_EQ(with.items().size(), without.items().size() + 1);
  EXPECT_EQ(with.items().back().text, "Unload Soundfont");
  EXPECT_NE(Face(*osc), Face(*never));

  osc->OnCommand(kViewPanel, with.items().back().command);
  EXPECT_EQ(osc->FindPlug("File Name")->GetValueText(), "");
  EXPECT_EQ(osc->GetBank(), nullptr);
  EXPECT_EQ(Face(*osc), Face(*never));
}

TEST_F(SoundfontPanels, LoadPromptsForABankAndConfirmingTheSameFileReadsItAgain) {
  auto* osc = add<Cosc_sf>("Soundfont Oscillator");
  bare_host host;
  g_prompt_answer = path("three.sf2");
  SetFilePromptHook([](CVisualOb&, bool open, const std::string& extension, const std::string&,
                       std::function<void(const std::string&)> chosen) {
    if (!open || extension != "sf2") return false;
    chosen(g_prompt_answer);
    return true;
  });
  osc->OnLButtonUp(host, 0, {40, 50});  // beside "[LOAD]"
  EXPECT_EQ(osc->GetBank(), nullptr);
  osc->OnLButtonUp(host, 0, {10, 50});
  EXPECT_EQ(osc->FindPlug("File Name")->GetValueText(), g_prompt_answer);
  ASSERT_NE(osc->GetBank(), nullptr);
  // Read again, the bank starts from its first preset.
  osc->FindPlug("Patch")->SetValueText("1");
  osc->OnLButtonUp(host, 0, {10, 50});
  ASSERT_NE(osc->GetBank(), nullptr);
  EXPECT_EQ(osc->FindPlug("Patch")->GetValueText(), "0");
  EXPECT_EQ(osc->GetBank()->GetChannelProgram(0), 0);

  // The player takes the file alone as its value.
  auto* player = add<Ctl_SamplePlay2>("Soundfont Player");
  player->OnLButtonUp(host, 0, {10, 50});
  EXPECT_EQ(player->GetFileName(), g_prompt_answer);
  EXPECT_NE(player->GetBank(), nullptr);
}

TEST_F(SoundfontPanels, ThePlayersValueKeepsEveryChannelsBankAndProgram) {
  auto* player = add<Ctl_SamplePlay2>("Soundfont Player");
  // No settings part: bank 0, program 0 everywhere, the drums on channel 10.
  player->SetValueText(0, path("three.sf2"));
  ASSERT_NE(player->GetBank(), nullptr);
  std::string defaults;
  for (int ch = 0; ch < 16; ++ch) defaults += ch == 9 ? ",128   0" : ",  0   0";
  EXPECT_EQ(player->GetSettingsPart(), defaults);
  EXPECT_EQ(player->GetBank()->GetChannelBank(9), 128);

  // A choice on the shown channel is written back; a short settings part counts as none.
  player->FindPlug("Patch")->SetValueText("1");
  EXPECT_EQ(player->GetSettingsPart().substr(0, 8), ",  0   1");
  EXPECT_EQ(player->GetBank()->GetChannelProgram(0), 1);
  player->SetValueText(0, path("three.sf2") + ",  0   1");
  EXPECT_EQ(player->GetSettingsPart(), defaults);

  // The channel arrow's list picks the channel the other two show.
  bare_host host;
  player->OnLButtonUp(host, 0, {96, 5});
  EXPECT_EQ(player->GetListKind(), Ctl_SamplePlay2::kListChannel);
  player->OnCommand(kViewPanel, kCommandFirstSoundfontChoice + 9);
  EXPECT_EQ(player->GetShownChannel(), 9);
  EXPECT_EQ(player->FindPlug("Bank")->GetValueText(), "0");  // the plugs follow at the next choice
  player->OnLButtonUp(host, 0, {96, 17});
  EXPECT_EQ(player->GetListKind(), Ctl_SamplePlay2::kListBank);
  player->OnCommand(kViewPanel, kCommandFirstSoundfontChoice + 0);
  EXPECT_EQ(player->GetSettingsPart().substr(72, 8), ",  0   0");

  player->UnloadSoundfont();
  EXPECT_EQ(player->GetValueText(0), "");
  EXPECT_EQ(player->GetBank(), nullptr);
}

}  // namespace

}  // namespace soundfont_panels_test
