#include "gui/panel_box_view.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/anim_bitmap.h"
#include "core/panel_box2.h"
#include "core/portal.h"
#include "core/skin_info.h"
#include "gui/skin_bitmap_io.h"
#include "gui/skin_font.h"
#include "tests/gui/skinned_host.h"
#include "tests/gui/view_fixture.h"

namespace panel_box_view_test {

using namespace gui_test;

namespace {

constexpr ui::colour kWhite = ui::rgb(255, 255, 255);

class PanelDecorations : public ViewFixture {
 protected:
  void SetUp() override {
    ViewFixture::SetUp();
    // "lines": an 8 x 8 frame of corners, with line samples 2 thick to its right and below.
    auto lines = std::make_unique<CAnimBitmap>("lines");
    lines->SetPicture(10, 10, std::vector<uint32_t>(100, 0x3060c000u), false);
    lines->SetFrames(8, 8, 0);
    lines->SetSegmentCount(2);
    ui::canvas probe(1, 1);
    skin::draw(*lines, probe, 0, 0, 1, 1, 0, 0);
    line_colour_ = probe.pixel(0, 0);
    skin_.AddBitmap(std::move(lines));
    // A white panel background, so the checks below see the decorations alone.
    auto background = std::make_unique<CAnimBitmap>("background");
    background->SetPicture(8, 8, std::vector<uint32_t>(64, 0xffffff00u), false);
    skin_.AddBitmap(std::move(background));
    quarter_ = skin::get_font_cache(*skin_.FindFontInfo("panel_group"))->height / 4;
  }

  CMyView* OpenPanel(SkinInfo* skin) {
    host_ = std::make_unique<SkinnedHost>(tree_, skin);
    root_->BuildClientView(*host_);
    host_->Show();
    auto children = host_->Children();
    return children.empty() ? nullptr : ViewIn(children.front());
  }

  ui::colour PixelAt(int x, int y) {
    ui::canvas screen(400, 300);
    host_->InvalidateArea(host_->GetLocalRect());
    tree_.paint(screen);
    return screen.pixel(x, y);
  }

  CPanelBox2* AddGroup(doc_rect r) {
    auto* box = static_cast<CPanelBox2*>(root_->AddChild(std::make_unique<CPanelBox2>(nullptr)));
    box->SetRect(kViewPanel, r);
    return box;
  }

  SkinInfo skin_;
  ui::colour line_colour_ = 0;
  int32_t quarter_ = 0;
};

TEST_F(PanelDecorations, AGroupBoxDrawsItsFrameAtItsRectangleBrokenByTheTitle) {
  CPanelBox2* box = AddGroup({50, 50, 250, 200});
  box->SetTitle("");
  OpenPanel(&skin_);
  // The frame: the rectangle less half the line thickness, the top line lowered by half the
  // title font's height.
  const int x0 = 51, x1 = 249, y0 = 51 + 2 * quarter_, y1 = 199;
  EXPECT_EQ(PixelAt(x0, y0), line_colour_);       // top-left corner
  EXPECT_EQ(PixelAt(x0, 120), line_colour_);      // left edge
  EXPECT_EQ(PixelAt(x1 - 2, 120), line_colour_);  // right edge
  EXPECT_EQ(PixelAt(x1 - 1, 120), line_colour_);
  EXPECT_EQ(PixelAt(x1, 120), kWhite);
  EXPECT_EQ(PixelAt(150, y1 - 2), line_colour_);  // bottom edge
  EXPECT_EQ(PixelAt(150, y1), kWhite);
  EXPECT_EQ(PixelAt(150, 120), kWhite);  // inside
  EXPECT_EQ(PixelAt(50, 120), kWhite);   // outside
  // Without a title the top edge is unbroken; with one it stops before the title.
  EXPECT_EQ(PixelAt(62, y0), line_colour_);
  EXPECT_EQ(PixelAt(150, y0), line_colour_);
  box->SetTitle("Group");
  EXPECT_NE(PixelAt(62, y0), line_colour_);
  EXPECT_EQ(PixelAt(56, y0), line_colour_);  // the line end beside the corner
  EXPECT_EQ(PixelAt(200, y0), line_colour_);
  // Moving the box in the document moves the frame.
  box->SetRect(kViewPanel, {60, 50, 260, 200});
  EXPECT_EQ(PixelAt(x0 + 10, 120), line_colour_);
  EXPECT_EQ(PixelAt(x0, 120), kWhite);
}

TEST_F(PanelDecorations, AGroupBoxIsPickedByItsBorderAndLetsTheInsideThrough) {
  CPanelBox2* box = AddGroup({50, 50, 250, 200});
  CMyView* view = OpenPanel(&skin_);
  ASSERT_NE(view, nullptr);
  CVisualOb* visual = view->FindVisualOf(box);
  ASSERT_NE(dynamic_cast<CPanelBoxWnd*>(visual), nullptr);
  EXPECT_EQ(visual->GetLayer(), 1);
  EXPECT_EQ(view->ChildAt(52, 120), visual);
  EXPECT_EQ(view->ChildAt(150, 52), visual);  // the title strip
  EXPECT_EQ(view->ChildAt(150, 120), view);
  Click(52, 120);
  EXPECT_TRUE(box->GetSelectedFlag());
}

class SubPanels : public PanelDecorations {
 protected:
  void SetUp() override {
    PanelDecorations::SetUp();
    portal_ = static_cast<CPortal*>(root_->AddChild(std::make_unique<CPortal>(nullptr)));
    portal_->SetRect(kViewPanel, {100, 100, 300, 250});
    inner_type_ = std::make_unique<Module_Info>(
        module_type_row{"Container", "", 0, 0, nullptr, nullptr, kViewPanel | kViewStructure, ""}, 898);
    lead_ = static_cast<CContainer*>(root_->AddChild(std::make_unique<CContainer>(inner_type_.get())));
    lead_->SetTitle("Lead");
    types_.push_back(std::make_unique<Module_Info>(
        module_type_row{"Box", "", 0, 0, nullptr, nullptr, kViewPanel | kViewStructure, ""}, 897));
    auto knob = std::make_unique<BoxModule>(types_.back().get());
    lead_->AddChild(std::move(knob));
  }

  void Choose(const std::string& name) {
    portal_->GetSubPanelList();
    generic_parameter* sub_panel = portal_->FindParameter("Sub Panel", false);
    ASSERT_NE(sub_panel, nullptr);
    sub_panel->set_text(name == "Lead" ? "1" : "0");
  }

  CPortalWnd* Frame(CMyView* view) { return dynamic_cast<CPortalWnd*>(view->FindVisualOf(portal_)); }

  std::unique_ptr<Module_Info> inner_type_;
  CPortal* portal_ = nullptr;
  CContainer* lead_ = nullptr;
};

TEST_F(SubPanels, ASubPanelShowsTheNamedModulesPanelInsideItsFrame) {
  Choose("Lead");
  CMyView* view = OpenPanel(&skin_);
  CPortalWnd* frame = Frame(view);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->GetTarget(), lead_);
  ASSERT_NE(frame->GetContent(), nullptr);
  EXPECT_EQ(frame->GetContent()->GetRect(), (ui::rect{4, 4, 196, 146}));
  // The other container's object (a box at 0,0 of its panel), 4 pixels in from the frame's corner.
  EXPECT_EQ(PixelAt(100 + 4 + 10, 100 + 4 + 10), BoxFace::kColour);
  EXPECT_EQ(PixelAt(100 + 4 + 30, 100 + 4 + 10), kWhite);
  EXPECT_EQ(PixelAt(100 + 2, 100 + 10), kWhite);
  // Moving the frame moves what it shows.
  portal_->SetRect(kViewPanel, {150, 100, 350, 250});
  EXPECT_EQ(PixelAt(150 + 4 + 10, 100 + 4 + 10), BoxFace::kColour);
  // Deleting the shown module empties the frame at once.
  lead_->Delete();
  EXPECT_EQ(frame->GetTarget(), nullptr);
  EXPECT_EQ(frame->GetContent(), nullptr);
  EXPECT_NE(PixelAt(150 + 4 + 10, 100 + 4 + 10), BoxFace::kColour);
}

TEST_F(SubPanels, AnUnresolvedSubPanelIsHatchedOnlyWhileEditing) {
  CMyView* view = OpenPanel(&skin_);
  CPortalWnd* frame = Frame(view);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->GetTarget(), nullptr);
  auto hatched = [&] {
    ui::canvas screen(400, 300);
    host_->InvalidateArea(host_->GetLocalRect());
    tree_.paint(screen);
    int count = 0;
    for (int y = 104; y < 246; ++y)
      for (int x = 104; x < 296; ++x) count += screen.pixel(x, y) == CPortalWnd::kUnresolvedColour;
    return count;
  };
  EXPECT_GT(hatched(), 100);
  document_.edit_enabled = false;
  EXPECT_EQ(hatched(), 0);
}

TEST_F(SubPanels, TheFrameFindsItsTargetAgainWhenShownAfterTheNameMatches) {
  CMyView* view = OpenPanel(&skin_);
  EXPECT_EQ(Frame(view)->GetTarget(), nullptr);
  Choose("Lead");
  CPortalWnd* frame = Frame(view);
  frame->Hide();
  frame->Show();
  EXPECT_EQ(frame->GetTarget(), lead_);
  // Deleting the sub-panel itself takes its frame with it.
  portal_->Delete();
  for (CVisualOb* child : view->Children()) EXPECT_EQ(dynamic_cast<CPortalWnd*>(child), nullptr);
}

}  // namespace

}  // namespace panel_box_view_test
