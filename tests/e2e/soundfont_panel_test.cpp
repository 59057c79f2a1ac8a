// The SoundFont player's face and menus through the built plug-in: the face painted with a bank
// and without one, a preset chosen from the face's menu changing what plays, and "Unload
// Soundfont" from the module's menu silencing the player and bringing back the unloaded face.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "controls/control.h"
#include "core/plug.h"
#include "tests/e2e/host_runner.h"
#include "tests/e2e/skin_faces.h"
#include "tests/e2e/x_server.h"
#include "tests/support/patch_writer.h"
#include "tests/support/sf2_writer.h"

namespace soundfont_panel_test {

namespace {

using host_runner::peak;

constexpr ui::colour kArrowFill = ui::rgb(0, 155, 0);
constexpr ui::colour kArrowEdge = ui::rgb(0, 255, 0);

class SoundfontPanel : public ::testing::Test {
 protected:
  // A "Soundfont Player" of the main container on the panel at (20, 20), playing a bank embedded in the patch
  // (none with an empty file name).
  std::string Install(const std::string& file_name) {
    const std::string bank_path = folder.file("two.sf2");
    fixture::write_file(bank_path, sf2_writer::write(sf2_writer::two_preset_bank()));
    fixture::PatchWriter patch;
    patch.header.option_word = 1;  // an instrument
    patch.header.panel_width = 200;
    patch.header.panel_height = 120;
    auto* player = static_cast<CControl*>(patch.add("Soundfont Player"));
    player->SetRect(kViewPanel, {20, 20, 120, 76});
    player->FillAllPrograms(file_name);
    for (const char* plug : {"MIDI In", "Left Out", "Right Out"}) patch.expose(player, plug);
    patch.embed(bank_path);
    const std::string plugin =
        host_runner::install_patch(folder, "Player" + std::to_string(++installs) + ".so", patch);
    std::remove(bank_path.c_str());
    return plugin;
  }

  ui::canvas Picture(const std::string& plugin, const std::vector<std::string>& steps = {}) {
    return skin_faces::panel_picture(plugin, steps, folder, "face-" + std::to_string(++renders) + ".png");
  }

  // The face's top-left corner: the first arrow's top edge starts at (92, 3) of the face;
  // (-1, -1) when no arrow is drawn.
  static ui::point FaceAt(const ui::canvas& picture) {
    for (int32_t y = 0; y < picture.height(); ++y)
      for (int32_t x = 0; x < picture.width(); ++x)
        if (picture.pixel(x, y) == kArrowEdge) return {x - 92, y - 3};
    return {-1, -1};
  }

  // The face's pixels, 100 by 56 from its corner.
  static std::vector<ui::colour> Face(const ui::canvas& picture, ui::point at) {
    std::vector<ui::colour> pixels;
    for (int32_t y = 0; y < 56; ++y)
      for (int32_t x = 0; x < 100; ++x) pixels.push_back(picture.pixel(at.x + x, at.y + y));
    return pixels;
  }

  // Pixels of the face's row band [top, bottom) that are not the background's (the face's corner).
  static int Inked(const ui::canvas& picture, ui::point at, int32_t top, int32_t bottom, int32_t right = 90) {
    const ui::colour background = picture.pixel(at.x + 99, at.y + 55);
    int inked = 0;
    for (int32_t y = top; y < bottom; ++y)
      for (int32_t x = 0; x < right; ++x) inked += picture.pixel(at.x + x, at.y + y) != background;
    return inked;
  }

  // Plays a note at 100 (channel 1, note 69) for 10000 samples with the editor open after the
  // steps; the left output.
  std::vector<float> Play(const std::string& plugin, const std::vector<std::string>& steps,
                          std::string* out = nullptr) {
    const std::string wav = folder.file("out-" + std::to_string(++renders) + ".wav");
    std::vector<std::string> args = {
        "--plugin", plugin, "--editor", "--idle",     "100",    "--render-in-editor", "--length", "12000",
        "--wav",    wav,    "--midi",   "100:904564", "--midi", "10000:804500"};
    for (const std::string& step : steps) args.insert(args.end(), {"--mouse", step});
    const host_runner::run_result r = host_runner::run_host(args, folder);
    EXPECT_EQ(r.status, 0) << r.err;
    if (out) *out = r.out + r.err;
    host_runner::float_wav played;
    std::string why;
    EXPECT_TRUE(host_runner::read_float_wav(wav, played, why)) << why << r.err;
    return played.channels.empty() ? std::vector<float>() : played.channels[0];
  }

  host_runner::temp_folder folder;
  int installs = 0;
  int renders = 0;
};

TEST_F(SoundfontPanel, TheFaceShowsTheLoadedBanksChoiceOrNotLoaded) {
  const ui::canvas loaded = Picture(Install("two.sf2"));
  const ui::canvas none = Picture(Install(""));
  const ui::point at = FaceAt(loaded);
  ASSERT_NE(at.x, -1) << "no drop-down arrow on the face";
  // The three arrows of channel, bank and preset, each filled below its top edge.
  for (int32_t row : {3, 15, 27}) {
    EXPECT_EQ(loaded.pixel(at.x + 92, at.y + row), kArrowEdge) << row;
    EXPECT_EQ(loaded.pixel(at.x + 96, at.y + row + 2), kArrowFill) << row;
  }
  EXPECT_EQ(FaceAt(none), at);
  // Loaded: the channel, bank and preset lines; not loaded: "NOT LOADED" alone above "[LOAD]".
  EXPECT_GT(Inked(loaded, at, 16, 24), 0);
  EXPECT_GT(Inked(loaded, at, 28, 36), 0);
  EXPECT_EQ(Inked(none, at, 16, 40), 0);
  EXPECT_GT(Inked(none, at, 0, 10), 0);
  // "[LOAD]" is drawn the same either way.
  EXPECT_GT(Inked(none, at, 44, 56, 40), 0);
  EXPECT_EQ(Inked(loaded, at, 44, 56, 40), Inked(none, at, 44, 56, 40));
  EXPECT_NE(Face(loaded, at), Face(none, at));
}

// The value keeps each channel's bank and program after the file name; channel 1 here plays
// program 1 of bank 0.
TEST_F(SoundfontPanel, TheStoredChannelSettingsChooseThePresetPlayed) {
  std::string settings = ",  0   1";
  for (int ch = 1; ch < 16; ++ch) settings += ch == 9 ? ",128   0" : ",  0   0";
  host_runner::played played;
  host_runner::play_to_wav(Install("two.sf2" + settings),
                           {"--length", "12000", "--midi", "100:904564", "--midi", "10000:804500"}, folder,
                           played);
  ASSERT_FALSE(played.wav.channels.empty());
  EXPECT_NEAR(peak(played.wav.channels[0], 1000, 9000), 0.0625f, 0.005f);
}

class SoundfontPanelInEditor : public SoundfontPanel {
 protected:
  void SetUp() override { REQUIRE_X_SERVER(); }
};

TEST_F(SoundfontPanelInEditor, APresetChosenFromTheFacesMenuIsPlayed) {
  const std::string plugin = Install("two.sf2");
  const ui::point at = FaceAt(Picture(plugin));
  ASSERT_NE(at.x, -1);
  const std::vector<float> first = Play(plugin, {});
  ASSERT_FALSE(first.empty());
  EXPECT_NEAR(peak(first, 1000, 9000), 0.25f, 0.01f);

  // The preset row's arrow opens the bank's presets, " 1 - Sine" and " 2 - Soft"; Up from none
  // lights the last.
  const std::string arrow = std::to_string(at.x + 96) + "," + std::to_string(at.y + 29);
  const std::vector<float> second =
      Play(plugin, {"press:" + arrow, "release:" + arrow, "key:0xff52", "key:0xff0d"});
  ASSERT_FALSE(second.empty());
  EXPECT_NEAR(peak(second, 1000, 9000), 0.0625f, 0.005f);
}

TEST_F(SoundfontPanelInEditor, UnloadSoundfontSilencesThePlayerAndTheFaceShowsLoadAgain) {
  const std::string plugin = Install("two.sf2");
  const ui::canvas before = Picture(plugin);
  const ui::point at = FaceAt(before);
  ASSERT_NE(at.x, -1);
  // The module's menu ends with "Unload Soundfont"; Up from none lights it.
  const std::string face = std::to_string(at.x + 50) + "," + std::to_string(at.y + 30);
  const std::vector<float> unloaded = Play(plugin, {"right:" + face, "key:0xff52", "key:0xff0d"});
  ASSERT_FALSE(unloaded.empty());
  EXPECT_EQ(peak(unloaded, 0, unloaded.size()), 0.0f);

  // The panel after the same gesture: the face of a player with no bank.
  const ui::canvas after = Picture(plugin, {"--right-click", face, "--key", "65362", "--key", "65293"});
  const ui::canvas none = Picture(Install(""));
  EXPECT_EQ(Face(after, at), Face(none, at));
}

// "[LOAD]" on a player with no bank opens the file dialog in the type's folder beside the
// plug-in; the bank named there is loaded and played.
TEST_F(SoundfontPanelInEditor, ABankChosenFromTheLoadPromptIsPlayed) {
  const std::string plugin = Install("");
  const ui::point at = FaceAt(Picture(plugin));
  ASSERT_NE(at.x, -1);
  const std::string types = folder.file("Player" + std::to_string(installs));
  std::filesystem::create_directories(types);
  fixture::write_file(types + "/picked.sf2", sf2_writer::write(sf2_writer::sine_bank()));
  EXPECT_EQ(peak(Play(plugin, {}), 0, 12000), 0.0f);

  const std::string load = std::to_string(at.x + 10) + "," + std::to_string(at.y + 50);
  std::vector<std::string> steps = {"press:" + load, "release:" + load};
  for (const char* key : {"key:0x70", "key:0x69", "key:0x63", "key:0x6b", "key:0x65", "key:0x64", "key:0xff0d"})
    steps.push_back(key);
  const std::vector<float> played = Play(plugin, steps);
  ASSERT_FALSE(played.empty());
  EXPECT_NEAR(peak(played, 1000, 9000), 0.25f, 0.01f);
}

}  // namespace

}  // namespace soundfont_panel_test
