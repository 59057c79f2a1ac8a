// A container's "Structure..." in the plug-in: its structure view opens in a frame over the open
// panel, with its modules' boxes, plug labels and wires; with no panel open it is not opened.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "controls/ctl_wnd.h"
#include "core/container.h"
#include "core/plug.h"
#include "gui/my_view.h"
#include "platform/os/message_service.h"
#include "tests/support/patch_writer.h"
#include "vst/app_vst.h"
#include "vst/rv_panel.h"

namespace structure_frame_test {

namespace {

class StructureFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = std::filesystem::temp_directory_path() / ("rv-structure-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    patch.header.panel_width = 480;
    patch.header.panel_height = 320;
    auto* sub = dynamic_cast<CContainer*>(patch.add("Container"));
    ASSERT_NE(sub, nullptr);
    sub->SetTitle("Voice");
    CUG* osc = patch.add("Oscillator", sub);
    CUG* vca = patch.add("VCA", sub);
    osc->SetRect(kViewStructure, {20, 20, 30, 30});
    vca->SetRect(kViewStructure, {200, 40, 210, 50});
    patch.wire(osc, "Audio Out", vca, "Signal");
    const std::string plugin = (folder / "Structure.so").string();
    patch.write_data_file_for(plugin);
    ASSERT_TRUE(app.LoadDocument(plugin));
    for (const auto& child : app.GetDocument()->FindMainContainer()->GetChildren())
      if (auto* found = dynamic_cast<CContainer*>(child.get()); found && found->GetTitle() == "Voice")
        voice = found;
    ASSERT_NE(voice, nullptr);
    os::clear_recorded_messages();
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  static int count(const ui::canvas& c, ui::colour wanted) {
    int n = 0;
    for (int32_t y = 0; y < c.height(); ++y)
      for (int32_t x = 0; x < c.width(); ++x)
        if ((c.pixel(x, y) | 0xff000000u) == wanted) ++n;
    return n;
  }

  std::filesystem::path folder;
  fixture::PatchWriter patch;
  CRavelcordAppVST app;
  CContainer* voice = nullptr;
};

}  // namespace

TEST_F(StructureFrame, OpensOverTheOpenPanelWithTheContainersBoxesAndWires) {
  RvPanel panel(app);
  panel.open();
  voice->OnCommand(kViewPanel, CMyView::kCommandStructure);
  const std::vector<ui::frame_window*> frames = panel.open_frames();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames.front()->title(), "Voice");
  ui::canvas picture(panel.width(), panel.height());
  panel.paint_all(picture);
  // The boxes' faces, and the audio wire (2 pixels wide over some 100) in its colour.
  EXPECT_GT(count(picture, Ctl_Wnd::kFaceColour), 500);
  const uint32_t audio = CPlug2::GetDatatypeColour(DT_FSAMPLE, false);
  EXPECT_GT(count(picture, ui::rgb(audio & 0xff, audio >> 8 & 0xff, audio >> 16 & 0xff)), 200);
  // Closing the frame takes the view down; closing the editor takes any frame with it.
  frames.front()->close();
  panel.paint_all(picture);
  EXPECT_TRUE(panel.open_frames().empty());
  EXPECT_EQ(count(picture, Ctl_Wnd::kFaceColour), 0);
  voice->OnCommand(kViewPanel, CMyView::kCommandStructure);
  EXPECT_EQ(panel.open_frames().size(), 1u);
  panel.close();
  EXPECT_TRUE(os::recorded_messages().empty());
}

TEST_F(StructureFrame, WithNoPanelOpenTheViewIsNotOpened) {
  {
    RvPanel panel(app);
    panel.open();
    panel.close();
  }
  voice->OnCommand(kViewPanel, CMyView::kCommandStructure);
  app.Refresh();
  const std::vector<std::string> shown = os::recorded_messages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown.front(), "The structure of Voice cannot be opened in the plug-in.");
}

}  // namespace structure_frame_test
