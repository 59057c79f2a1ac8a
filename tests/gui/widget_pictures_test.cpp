// The standard widgets painted off screen: each shows the elements that carry its state (caption,
// item, text, thumb, arrows, label colours), checked by where ink and colours fall rather than by
// a stored picture.
#include <gtest/gtest.h>

#include <string>

#include "gui/my_button.h"
#include "gui/my_combobox.h"
#include "gui/my_edit.h"
#include "gui/my_slider_ctrl.h"
#include "gui/my_text_label.h"
#include "gui/skin_font.h"
#include "tests/gui/view_fixture.h"
#include "tests/gui/widget_fixture.h"

namespace widget_pictures_test {

namespace {

using gui_test::has_ink;
namespace flat = ui::flat;

// Draws the tree into one off-screen picture that the tests read back. A test changes the state
// first, paints next and reads pixels last, because the picture follows a press or a notice only
// at the next Paint().
class WidgetPictures : public gui_test::WidgetFixture {
 protected:
  // Returns a reference to the one member picture, so a test may keep it and read later paints
  // through it, as the button test does after its press and its release.
  const ui::canvas& Paint() {
    picture_.resize(400, 300, ui::rgb(255, 0, 255));
    tree_.paint(picture_);
    return picture_;
  }
  // The area's pixels as they are now.
  std::vector<ui::colour> Pixels(const ui::rect& r) {
    // Goes row by row from the top left, with right and bottom outside the area. The result is a
    // copy, so it still holds the old state when the picture is painted again.
    std::vector<ui::colour> pixels;
    for (int32_t y = r.top; y < r.bottom; ++y)
      for (int32_t x = r.left; x < r.right; ++x) pixels.push_back(picture_.pixel(x, y));
    return pixels;
  }

  ui::canvas picture_;
};

TEST_F(WidgetPictures, AButtonShowsItsCaptionAndAPressedFaceWhileHeld) {
  Place(new CMyButton("Go"), {10, 10, 60, 30});
  const ui::canvas& c = Paint();
  EXPECT_TRUE(has_ink(c, {20, 13, 50, 27}));
  // The button starts at x = 10, so x = 11 is just inside its left edge and clear of the caption:
  // it shows the bare face.
  EXPECT_EQ(c.pixel(11, 20), flat::kFace);
  Press({30, 20});
  Paint();
  EXPECT_EQ(c.pixel(11, 20), flat::kPressedFace);
  Release({30, 20});
  Paint();
  EXPECT_EQ(c.pixel(11, 20), flat::kFace);
}

TEST_F(WidgetPictures, ADropDownListShowsTheChosenItemBesideItsArrow) {
  TestParameter wave("Wave", kDatatypeList, "Sine,Saw", "0");
  auto* combo = Place(new CMyCombobox, {10, 10, 110, 30});
  combo->SetParameter(&wave);
  const ui::rect text_area{12, 12, 110 - ui::drop_down_list::kArrowWidth, 28};
  const ui::rect arrow_area{110 - ui::drop_down_list::kArrowWidth, 12, 109, 28};
  Paint();
  EXPECT_TRUE(has_ink(picture_, arrow_area));
  // Sine is the yardstick: Saw must differ from it, and going back to 0 must give the same pixels,
  // with no ink of Saw left behind.
  const std::vector<ui::colour> sine = Pixels(text_area);
  wave.set_text("1");
  wave.notify_value_changed();
  Paint();
  EXPECT_NE(Pixels(text_area), sine);
  wave.set_text("0");
  wave.notify_value_changed();
  Paint();
  EXPECT_EQ(Pixels(text_area), sine);
}

TEST_F(WidgetPictures, AnEditBoxShowsItsTextAndWithTheFocusItsSelection) {
  TestParameter name("Name", kDatatypeText, "", "abc");
  auto* edit = Place(new CMyEdit, {10, 10, 110, 30});
  edit->SetParameter(&name);
  Paint();
  EXPECT_TRUE(has_ink(picture_, {11, 11, 60, 29}));
  EXPECT_EQ(picture_.pixel(100, 20), flat::kField);
  Click({50, 20});
  Paint();
  bool selected = false;
  // One pixel in the selection colour is enough; how far the selection reaches depends on the
  // font.
  for (const ui::colour p : Pixels({11, 11, 60, 29})) selected |= p == flat::kSelection;
  EXPECT_TRUE(selected);
}

TEST_F(WidgetPictures, ATrackbarsThumbSitsAtTheTopForOneAndTheBottomForZero) {
  gui_test::LevelParameter level;
  level.level = 1.0f;
  auto* slider = Place(new CMySliderCtrl, {10, 40, 40, 156});
  slider->SetParameter(&level);
  // The thumb is sought within three rows of each end of its travel, kMargin in from the slider's
  // edges at 40 and 156. Column 30 ends both areas, short of the ticks at 36.
  const ui::rect top{12, 40 + ui::trackbar::kMargin - 3, 30, 40 + ui::trackbar::kMargin + 3};
  const ui::rect bottom{12, 156 - ui::trackbar::kMargin - 3, 30, 156 - ui::trackbar::kMargin + 3};
  const auto thumb_in = [&](const ui::rect& r) {
    for (const ui::colour p : Pixels(r))
      if (p == flat::kField) return true;
    return false;
  };
  Paint();
  EXPECT_TRUE(thumb_in(top));
  EXPECT_FALSE(thumb_in(bottom));
  EXPECT_TRUE(has_ink(picture_, {36, 40, 39, 156}));  // the ticks
  level.level = 0.0f;
  level.notify_value_changed();
  Paint();
  EXPECT_FALSE(thumb_in(top));
  EXPECT_TRUE(thumb_in(bottom));
}

TEST_F(WidgetPictures, AnUpDownShowsAnArrowInEachHalf) {
  Place(new CMySpinButtonCtrl(nullptr), {50, 40, 68, 60});
  Paint();
  // The control is 20 high from y = 40, so its halves meet at 50; the two areas leave out that
  // line and the border.
  EXPECT_TRUE(has_ink(picture_, {52, 42, 66, 49}));
  EXPECT_TRUE(has_ink(picture_, {52, 51, 66, 58}));
}

TEST_F(WidgetPictures, ALabelFillsItsBackgroundUnlessTransparentAndPlacesItsTextByItsStyle) {
  auto* label = Place(new CMyTextLabel("Hi"), {10, 10, 110, 30});
  Paint();
  const ui::colour blue = skin::colour_of(CMyTextLabel::kDefaultBackColour);
  EXPECT_EQ(picture_.pixel(100, 20), blue);
  EXPECT_TRUE(has_ink(picture_, {10, 10, 40, 30}));
  label->SetStyle(CMyTextLabel::kStyleRightAligned, true);
  Paint();
  EXPECT_FALSE(has_ink(picture_, {10, 10, 40, 30}));
  EXPECT_TRUE(has_ink(picture_, {80, 10, 110, 30}));
  label->SetStyle1(true);
  Paint();
  // The text now stands at the right, so a changed pixel at x = 12 can only come from the
  // background.
  EXPECT_NE(picture_.pixel(12, 20), blue);
}

}  // namespace

}  // namespace widget_pictures_test
