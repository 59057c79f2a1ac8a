// The structure view through the built plug-in: rvpanel opens the patch's own structure view over
// its panel, as the container's "Structure..." does, and paints the wires in their datatype
// colours; a wire drawn there by a drag, with the layout unlocked from a module's menu, is saved
// with the patch and plays when the host renders it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "controls/ctl_wnd.h"
#include "core/plug.h"
#include "platform/os/embedded_patch.h"
#include "tests/e2e/host_runner.h"
#include "tests/e2e/skin_faces.h"
#include "tests/support/patch_writer.h"

namespace structure_view_test {

namespace {

using host_runner::run_result;

// The pixels of the colour in the columns from left to right (the whole width by default).
int Count(const ui::canvas& c, ui::colour wanted, int32_t left = 0, int32_t right = -1) {
  int n = 0;
  if (right < 0) right = c.width();
  for (int32_t y = 0; y < c.height(); ++y)
    for (int32_t x = left; x < std::min(right, c.width()); ++x)
      if ((c.pixel(x, y) | 0xff000000u) == (wanted | 0xff000000u)) ++n;
  return n;
}

ui::colour Datatype(int datatype) {
  const uint32_t c = CPlug2::GetDatatypeColour(datatype, false);
  return ui::rgb(c & 0xff, c >> 8 & 0xff, c >> 16 & 0xff);
}

// The loudest sample of any channel; 0 with none.
float Loudest(const host_runner::float_wav& wav) {
  float peak = 0;
  for (const std::vector<float>& channel : wav.channels)
    for (float sample : channel) peak = std::max(peak, std::abs(sample));
  return peak;
}

constexpr const char* kDown = "0xff54";
constexpr const char* kEnter = "0xff0d";

class StructureView : public ::testing::Test {
 protected:
  // A module of the type at 20, 20 and, beside it, the patch's own inputs and outputs, none wired.
  std::string InstallOne(const std::string& type) {
    fixture::PatchWriter patch;
    patch.header.panel_width = 480;
    patch.header.panel_height = 320;
    CUG* module = patch.add(type);
    module->SetRect(kViewStructure, {20, 20, 30, 30});
    patch.main().GetIOModule()->SetRect(kViewStructure, {200, 20, 210, 30});
    return host_runner::install_patch(folder, "One.so", patch);
  }

  run_result Rvpanel(const std::string& plugin, std::vector<std::string> steps, const std::string& png) {
    std::vector<std::string> args = {"--plugin", plugin, "--structure"};
    args.insert(args.end(), steps.begin(), steps.end());
    args.insert(args.end(), {"--png", folder.file(png)});
    return host_runner::run(RV_PANEL_PATH, args, folder);
  }

  host_runner::temp_folder folder;
};

}  // namespace

TEST_F(StructureView, ShowsTheModulesWiresInTheirDatatypeColours) {
  fixture::PatchWriter patch;
  patch.header.panel_width = 480;
  patch.header.panel_height = 320;
  CUG* osc = patch.add("Oscillator");
  CUG* vca = patch.add("VCA");
  osc->SetRect(kViewStructure, {20, 20, 30, 30});
  vca->SetRect(kViewStructure, {220, 60, 230, 70});
  patch.main().GetIOModule()->SetRect(kViewStructure, {220, 160, 230, 170});
  patch.wire(osc, "Audio Out", vca, "Signal");
  const std::string plugin = host_runner::install_patch(folder, "Wired.so", patch);

  const run_result r = Rvpanel(plugin, {}, "structure.png");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const ui::canvas picture = skin_faces::read_picture(folder.file("structure.png"));
  EXPECT_GT(Count(picture, Ctl_Wnd::kFaceColour), 500);
  // Below its title the oscillator's box shows the ink of its plug labels' texts; between the
  // boxes runs the audio wire, 2 pixels wide.
  int ink = 0;
  for (int32_t y = 76; y < 180; ++y)
    for (int32_t x = 41; x < 110; ++x)
      if ((picture.pixel(x, y) | 0xff000000u) != (Ctl_Wnd::kFaceColour | 0xff000000u)) ++ink;
  EXPECT_GT(ink, 400);
  EXPECT_GT(Count(picture, Datatype(DT_FSAMPLE), 115, 235), 200);
}

TEST_F(StructureView, AWireDrawnByADragIsSavedAndPlays) {
  const std::string plugin = InstallOne("Oscillator");
  host_runner::played silent;
  ASSERT_NO_FATAL_FAILURE(host_runner::play_to_wav(plugin, {"--length", "4410"}, folder, silent, "silent.wav"));
  EXPECT_EQ(Loudest(silent.wav), 0.0f);

  // The oscillator's menu unlocks the layout ("Connect...", "Mute", "Help...", "Lock Layout");
  // then a drag from its "Audio Out" label to the spare plug of the patch's outputs.
  // The edited patch goes beside a second copy of the plug-in, which then plays it.
  const std::string wired_plugin = host_runner::install_plugin(folder, "Wired.so");
  const run_result r = Rvpanel(plugin, {"--right-click", "75,67",
                                        "--key",         kDown,
                                        "--key",         kDown,
                                        "--key",         kDown,
                                        "--key",         kDown,
                                        "--key",         kEnter,
                                        "--press",       "80,127",
                                        "--move",        "150,100",
                                        "--move",        "237,82",
                                        "--release",     "237,82",
                                        "--save-patch",  os::data_file_name_for(wired_plugin)},
                               "wired.png");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const ui::canvas picture = skin_faces::read_picture(folder.file("wired.png"));
  EXPECT_GT(Count(picture, Datatype(DT_FSAMPLE), 115, 215), 150);

  host_runner::played wired;
  ASSERT_NO_FATAL_FAILURE(
      host_runner::play_to_wav(wired_plugin, {"--length", "4410"}, folder, wired, "wired.wav"));
  EXPECT_GT(Loudest(wired.wav), 0.3f) << wired.run.out;
}

// GenProg paints its spectrogram (the current test's, at first all dark) pixel by pixel, below
// its title and plug labels in its box, and nowhere else: no other part of the view is black.
TEST_F(StructureView, GenProgPaintsItsSpectrogramInsideItsFace) {
  const std::string plugin = InstallOne("GenProg");
  ASSERT_EQ(Rvpanel(plugin, {}, "genprog.png").status, 0);
  const ui::canvas picture = skin_faces::read_picture(folder.file("genprog.png"));

  ui::rect black{picture.width(), picture.height(), 0, 0};
  int count = 0;
  for (int32_t y = 0; y < picture.height(); ++y)
    for (int32_t x = 0; x < picture.width(); ++x)
      if ((picture.pixel(x, y) & 0xffffffu) == 0) {
        ++count;
        black = {std::min(black.left, x), std::min(black.top, y), std::max(black.right, x + 1),
                 std::max(black.bottom, y + 1)};
      }
  // The box's corner lies where the view's client area (below its title bar) puts (20, 20).
  EXPECT_GT(count, 80 * 80);
  EXPECT_GE(black.left, 40);
  EXPECT_GE(black.top, 60 + 30);
  EXPECT_LE(black.width(), 101);
  EXPECT_LE(black.height(), 101);
}

}  // namespace structure_view_test
