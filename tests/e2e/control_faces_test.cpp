// The skinned faces of a patch's controls as the plug-in's panel paints them (rvpanel): a knob, a
// vertical slider, a small button, an LED and a peak meter, each exactly its skin bitmap's frame
// for its value, and a drag and a press changing what they show.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "controls/control.h"
#include "core/anim_bitmap.h"
#include "core/plug.h"
#include "core/skin_info.h"
#include "gui/skin_bitmap_io.h"
#include "gui/skin_folder.h"
#include "platform/ui/png_file.h"
#include "tests/e2e/host_runner.h"
#include "tests/support/panel_records.h"
#include "tests/support/patch_writer.h"

namespace {

constexpr ui::colour kBackground = 0xff203040u;

// Skin bitmap words are 0xBBGGRR00; the picture's pixels come back as 0xffRRGGBB.
uint32_t word_of(ui::colour c) { return (c & 0xffu) << 24 | (c & 0xff00u) << 8 | (c >> 8 & 0xff00u); }

class ControlFacesOnThePanel : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skin of one background colour and no control bitmaps: the controls take the default's.
    auto skins = std::make_shared<std::vector<std::unique_ptr<SkinInfo>>>();
    skins->push_back(std::make_unique<SkinInfo>(nullptr, "Plain", 0));
    auto background = std::make_unique<CAnimBitmap>("background");
    background->SetPicture(1, 1, {word_of(kBackground)}, false);
    skins->front()->AddBitmap(std::move(background));
    patch.header.skins_included = 1;
    patch.header.skin_list = [skins](CArchive& ar) { fixture::write_skin_list(ar, *skins); };
    patch.main().SetSkin("Plain");

    AddControl("Slider", {20, 20, 80, 80}, "3");    // knob
    AddControl("Slider", {100, 20, 160, 90}, "1");  // vertical slider
    AddControl("Slider", {180, 20, 240, 80}, "8");  // small button
    AddControl("LED Indicator", {260, 20, 300, 60});
    AddControl("Peak Meter", {320, 20, 360, 110});
  }

  void AddControl(const std::string& type, doc_rect r, const char* appearance = nullptr) {
    CUG* control = patch.add(type);
    ASSERT_NE(control, nullptr) << type;
    control->SetRect(kViewPanel, r);
    if (appearance) control->FindPlug("Appearance")->SetValueText(appearance);
    if (CPlug2* readout = control->FindPlug("Show Readout")) readout->SetValueText("0");
  }

  ui::canvas Render(const std::vector<std::string>& steps = {}) {
    const std::string plugin = folder.file("Faces.so");
    patch.write_data_file_for(plugin);
    std::vector<std::string> args = {"--plugin", plugin};
    args.insert(args.end(), steps.begin(), steps.end());
    const std::string png = folder.file("faces-" + std::to_string(++renders) + ".png");
    args.insert(args.end(), {"--png", png});
    const host_runner::run_result run = host_runner::run(RV_PANEL_PATH, args, folder);
    EXPECT_EQ(run.status, 0) << run.err;
    ui::canvas picture;
    std::string error;
    EXPECT_TRUE(ui::read_png(png, picture, error)) << error;
    return picture;
  }

  // The default skin's bitmap, as the plug-in has it compiled in.
  CAnimBitmap& Bitmap(const std::string& name) {
    CAnimBitmap* bitmap = skin::get_bitmap(default_skin, name, nullptr);
    EXPECT_NE(bitmap, nullptr) << name;
    return *bitmap;
  }
  // A frame of the bitmap over the background, as a face shows it.
  static ui::canvas Frame(const CAnimBitmap& b, int frame) {
    ui::canvas face(b.GetFrameWidth(), b.GetFrameHeight(), kBackground);
    skin::draw(b, face, 0, 0, b.GetFrameWidth(), b.GetFrameHeight(), 0, frame * b.GetFrameHeight());
    return face;
  }
  // The slider's groove with its handle at the position, over the background.
  static ui::canvas SliderAt(const CAnimBitmap& b, int position) {
    ui::canvas face = Frame(b, 0);
    const doc_rect& h = b.GetHandleRect();
    skin::draw(b, face, h.left, position, h.right - h.left, h.bottom - h.top, h.left, h.top);
    return face;
  }
  // Where the face lies exactly, pixel for pixel, within the module's area; none: (-1, -1).
  static ui::point Find(const ui::canvas& picture, const ui::canvas& face, ui::rect area) {
    for (int y = area.top; y + face.height() <= area.bottom; ++y)
      for (int x = area.left; x + face.width() <= area.right; ++x) {
        bool same = true;
        for (int fy = 0; same && fy < face.height(); ++fy)
          for (int fx = 0; same && fx < face.width(); ++fx)
            same = picture.pixel(x + fx, y + fy) == face.pixel(fx, fy);
        if (same) return {x, y};
      }
    return {-1, -1};
  }

  fixture::PatchWriter patch;
  host_runner::temp_folder folder;
  SkinInfo default_skin;
  int renders = 0;
};

constexpr ui::rect kKnobArea{20, 20, 80, 80};
constexpr ui::rect kSliderArea{100, 20, 160, 90};
constexpr ui::rect kButtonArea{180, 20, 240, 80};

TEST_F(ControlFacesOnThePanel, EachControlShowsItsSkinBitmapsFrameForItsValue) {
  const ui::canvas picture = Render();
  ASSERT_EQ(picture.width(), 400);
  // At rest: the knob's first frame, the handle at the bottom, the button and the LED off and
  // the bar unlit (the lit frame's bottom rim row is the unlit one's too).
  EXPECT_NE(Find(picture, Frame(Bitmap("knob_med"), 0), kKnobArea).x, -1);
  const CAnimBitmap& slider = Bitmap("vslider_med");
  EXPECT_NE(Find(picture, SliderAt(slider, slider.GetHandleRangeHigh()), kSliderArea).x, -1);
  EXPECT_NE(Find(picture, Frame(Bitmap("button_sm"), 0), kButtonArea).x, -1);
  EXPECT_NE(Find(picture, Frame(Bitmap("led"), 0), {260, 20, 300, 60}).x, -1);
  EXPECT_NE(Find(picture, Frame(Bitmap("bar_graph1"), 1), {320, 20, 360, 110}).x, -1);
}

TEST_F(ControlFacesOnThePanel, DraggingAndPressingChangeWhatTheFacesShow) {
  const ui::point knob = Find(Render(), Frame(Bitmap("knob_med"), 0), kKnobArea);
  ASSERT_NE(knob.x, -1);
  // Up the knob's vertical centre line by 50 pixels: half way, the middle frame of 25.
  const std::string from = std::to_string(knob.x + 16) + "," + std::to_string(knob.y + 8);
  const std::string to = std::to_string(knob.x + 16) + "," + std::to_string(knob.y - 42);
  const ui::canvas turned = Render({"--press", from, "--move", to, "--release", to});
  EXPECT_EQ(Find(turned, Frame(Bitmap("knob_med"), 12), kKnobArea), knob);

  // Up the slider by 50 pixels: 33 percent, the handle a third of its range up.
  const CAnimBitmap& slider = Bitmap("vslider_med");
  const ui::point groove = Find(Render(), SliderAt(slider, slider.GetHandleRangeHigh()), kSliderArea);
  ASSERT_NE(groove.x, -1);
  const doc_rect& h = slider.GetHandleRect();
  const std::string grip = std::to_string(groove.x + h.left + 5) + "," + std::to_string(groove.y + 30);
  const std::string up = std::to_string(groove.x + h.left + 5) + "," + std::to_string(groove.y - 20);
  const int low = slider.GetHandleRangeLow(), high = slider.GetHandleRangeHigh();
  EXPECT_EQ(Find(Render({"--press", grip, "--move", up, "--release", up}),
                 SliderAt(slider, static_cast<int>(high - (high - low) * 0.33)), kSliderArea),
            groove);

  // The small button is on while held and off once released.
  const ui::point button = Find(Render(), Frame(Bitmap("button_sm"), 0), kButtonArea);
  ASSERT_NE(button.x, -1);
  const std::string on = std::to_string(button.x + 10) + "," + std::to_string(button.y + 10);
  EXPECT_EQ(Find(Render({"--press", on}), Frame(Bitmap("button_sm"), 1), kButtonArea), button);
  EXPECT_EQ(Find(Render({"--press", on, "--release", on}), Frame(Bitmap("button_sm"), 0), kButtonArea), button);
}

}  // namespace
