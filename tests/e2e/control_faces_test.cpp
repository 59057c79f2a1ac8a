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
#include "tests/e2e/host_runner.h"
#include "tests/e2e/skin_faces.h"
#include "tests/support/panel_records.h"
#include "tests/support/patch_writer.h"

namespace control_faces_test {

namespace {

using skin_faces::find;
using skin_faces::frame;
using skin_faces::slider_at;

class ControlFacesOnThePanel : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skin of one background colour and no control bitmaps: the controls take the default's.
    skin_faces::use_plain_skin(patch);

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
    return skin_faces::panel_picture(plugin, steps, folder, "faces-" + std::to_string(++renders) + ".png");
  }

  // The default skin's bitmap, as the plug-in has it compiled in.
  CAnimBitmap& Bitmap(const std::string& name) {
    CAnimBitmap* bitmap = skin::get_bitmap(default_skin, name, nullptr);
    EXPECT_NE(bitmap, nullptr) << name;
    return *bitmap;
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
  EXPECT_NE(find(picture, frame(Bitmap("knob_med"), 0), kKnobArea).x, -1);
  const CAnimBitmap& slider = Bitmap("vslider_med");
  EXPECT_NE(find(picture, slider_at(slider, slider.GetHandleRangeHigh()), kSliderArea).x, -1);
  EXPECT_NE(find(picture, frame(Bitmap("button_sm"), 0), kButtonArea).x, -1);
  // The LED's frame is as wide as its title, in whose middle it sits; growing to the right would
  // cover the meter, so it grows to the left.
  EXPECT_NE(find(picture, frame(Bitmap("led"), 0), {230, 20, 320, 70}).x, -1);
  EXPECT_NE(find(picture, frame(Bitmap("bar_graph1"), 1), {320, 20, 360, 110}).x, -1);
}

TEST_F(ControlFacesOnThePanel, DraggingAndPressingChangeWhatTheFacesShow) {
  const ui::point knob = find(Render(), frame(Bitmap("knob_med"), 0), kKnobArea);
  ASSERT_NE(knob.x, -1);
  // Up the knob's vertical centre line by 50 pixels: half way, the middle frame of 25.
  const std::string from = std::to_string(knob.x + 16) + "," + std::to_string(knob.y + 8);
  const std::string to = std::to_string(knob.x + 16) + "," + std::to_string(knob.y - 42);
  const ui::canvas turned = Render({"--press", from, "--move", to, "--release", to});
  EXPECT_EQ(find(turned, frame(Bitmap("knob_med"), 12), kKnobArea), knob);

  // Up the slider by 50 pixels: 33 percent, the handle a third of its range up.
  const CAnimBitmap& slider = Bitmap("vslider_med");
  const ui::point groove = find(Render(), slider_at(slider, slider.GetHandleRangeHigh()), kSliderArea);
  ASSERT_NE(groove.x, -1);
  const doc_rect& h = slider.GetHandleRect();
  const std::string grip = std::to_string(groove.x + h.left + 5) + "," + std::to_string(groove.y + 30);
  const std::string up = std::to_string(groove.x + h.left + 5) + "," + std::to_string(groove.y - 20);
  const int low = slider.GetHandleRangeLow(), high = slider.GetHandleRangeHigh();
  EXPECT_EQ(find(Render({"--press", grip, "--move", up, "--release", up}),
                 slider_at(slider, static_cast<int>(high - (high - low) * 0.33)), kSliderArea),
            groove);

  // The small button is on while held and off once released.
  const ui::point button = find(Render(), frame(Bitmap("button_sm"), 0), kButtonArea);
  ASSERT_NE(button.x, -1);
  const std::string on = std::to_string(button.x + 10) + "," + std::to_string(button.y + 10);
  EXPECT_EQ(find(Render({"--press", on}), frame(Bitmap("button_sm"), 1), kButtonArea), button);
  EXPECT_EQ(find(Render({"--press", on, "--release", on}), frame(Bitmap("button_sm"), 0), kButtonArea), button);
}

}  // namespace

}  // namespace control_faces_test
