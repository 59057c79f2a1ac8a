// The skin-bitmap control: the frame or handle position a value shows, painted from the skin's
// pictures; presses, drags and keys turned into values, bracketed as one gesture for the host.
#include "gui/bmp_ctrl.h"
#include "platform/ui/keys.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/anim_bitmap.h"
#include "core/cug.h"
#include "core/skin_info.h"
#include "gui/paint_object.h"
#include "gui/skin_bitmap_io.h"
#include "gui/skin_folder.h"
#include "platform/ui/window_tree.h"
#include "registry/startup.h"
#include "tests/gui/skinned_host.h"
#include "tests/support/test_parameter.h"

namespace bmp_ctrl_test {

namespace {

// A parameter holding its normalised value, telling its watchers of each change.
class NormalParameter : public TestParameter {
 public:
  // The starting value is stored without telling anyone; only later changes through set_normalized
  // notify.
  explicit NormalParameter(float value = 0.0f) : TestParameter("Level", kDatatypeDouble), value_(value) {}
  float get_normalized() const override { return value_; }
  void set_normalized(float v) override {
    // A repeated value is silent, which is what lets the tests count changes. NaN compares unequal
    // even to itself, so setting NaN notifies each time.
    if (v == value_) return;
    // Stored before the notification, so a watcher that reads the parameter back sees the new
    // value.
    value_ = v;
    notify_value_changed();
  }

 private:
  float value_;
};

// The codes a parameter sent: the gesture's begin and end, and value changes.
class CodeRecorder : public Notifiable {
 public:
  // Only the code is kept, in order of arrival; the sender and the payload are dropped, so one
  // recorder should watch one parameter at a time.
  void OnNotify(Notifier*, int code, intptr_t) override { codes.push_back(code); }
  std::vector<int> codes;
};

// The control's top left corner in the host. Press, Move and Release add it to their coordinates,
// which are therefore relative to the control.
constexpr ui::point kAt{20, 30};

// Puts one control at a time on a painted host. Tests act on it through the window tree, or
// directly for keys and commands, then check the parameter's value, the codes it sent, the drawing
// position, or the whole screen against one composed from the backdrop and pieces of the skin
// bitmap.
class BitmapControl : public testing::Test {
 protected:
  void SetUp() override {
    register_serialisable_classes();
    // No skin folders: the default skin's pictures are the compiled-in ones.
    skin::set_skins_root("/nonexistent/rv_skins/");
    host_ = std::make_unique<gui_test::SkinnedHost>(tree_, &skin_, ui::rect{0, 0, 200, 150});
    host_->Show();
    // Has to come before any control is added: Expected starts from this picture, so a control
    // already on it would end up in every comparison.
    backdrop_ = Paint();
  }
  void TearDown() override {
    // The host goes first, taking the controls still on it, while the skin and the tree it was
    // built from are alive. The skins root is not part of the fixture, so the folder SetUp chose
    // must be replaced for later tests.
    host_.reset();
    skin::set_skins_root(std::string());
  }

  CMyBmpCtrl* Add(const std::string& bitmap, std::unique_ptr<control_mapper_bmc> mapper) {
    auto* control = new CMyBmpCtrl(bitmap, std::move(mapper));
    host_->AddOwnedChild(control, false);  // the skin comes through the parent
    // Asked only once the control has its parent: without a bitmap the minimum size is a 20 x 20
    // fallback, and the rectangle below would not fit the picture.
    const visual_size size = control->GetMinSize();
    control->SetRectTo({kAt.x, kAt.y, kAt.x + size.cx, kAt.y + size.cy});
    control->Show();
    return control;
  }
  CMyBmpCtrl* AddOn(const std::string& bitmap, generic_parameter& parameter) {
    return Add(bitmap, std::make_unique<control_mapper_bmc_param>(&parameter));
  }

  // Invalidates the whole host first, so the new canvas is complete whatever was pending. It also
  // leaves no invalid area behind, which the moved-handle test needs in order to see only what its
  // own change asks for.
  ui::canvas Paint() {
    ui::canvas screen(200, 150);
    host_->InvalidateArea(host_->GetLocalRect());
    tree_.paint(screen);
    return screen;
  }
  // What the picture's part at (sx, sy) looks like drawn at the control's place.
  ui::canvas Expected(const CAnimBitmap& bitmap, int sx, int sy, int w, int h, int dx = 0, int dy = 0,
                      ui::canvas* over = nullptr) {
    // Works on a copy, so neither the backdrop nor the picture passed in changes. Passing an
    // earlier result as the base stacks a second piece on it, as the slider tests do with a handle
    // over its groove.
    ui::canvas expected = over ? *over : backdrop_;
    skin::draw(bitmap, expected, kAt.x + dx, kAt.y + dy, w, h, sx, sy);
    return expected;
  }
  // Counts differing pixels over the size of the first canvas, so the second must be at least as
  // large; the tests here compare canvases of 200 x 150.
  static int Differences(const ui::canvas& a, const ui::canvas& b) {
    int differ = 0;
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x) differ += a.pixel(x, y) != b.pixel(x, y);
    return differ;
  }

  void Press(int x, int y, uint32_t keys = 0) {
    tree_.mouse(ui::mouse_event::left_down, keys, {kAt.x + x, kAt.y + y});
  }
  void Move(int x, int y, uint32_t keys = 0) { tree_.mouse(ui::mouse_event::move, keys, {kAt.x + x, kAt.y + y}); }
  void Release(int x, int y) { tree_.mouse(ui::mouse_event::left_up, 0, {kAt.x + x, kAt.y + y}); }

  CodeRecorder recorder_;
  SkinInfo skin_;
  ui::window_tree tree_;
  // Declared after the skin and the tree it is built from, so that it is destroyed before them.
  std::unique_ptr<gui_test::SkinnedHost> host_;
  // The host painted with no control on it.
  ui::canvas backdrop_{200, 150};
};

TEST_F(BitmapControl, AKnobShowsTheFrameOfItsValue) {
  // The last frame is 24, so 0.5 gives 12. At 0.995 the product is 23.88, yet the last frame is
  // expected: truncating value x 24 would fail here.
  const struct {
    float value;
    int frame;
  } cases[] = {{0.0f, 0}, {0.5f, 12}, {0.995f, 24}, {1.0f, 24}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    NormalParameter level(c.value);
    CMyBmpCtrl* knob = AddOn("knob_med", level);
    const CAnimBitmap* strip = knob->GetBitmap();
    ASSERT_NE(strip, nullptr);
    ASSERT_EQ(strip->GetFrameCountMinusOne(), 24);
    // The drawing position is a pixel offset down the strip, not a frame number: frame 12 of 32
    // pixels is at 384.
    EXPECT_EQ(knob->GetDrawingPosition(), c.frame * 32);
    EXPECT_EQ(Differences(Paint(), Expected(*strip, 0, c.frame * 32, 32, 32)), 0);
    // Deleted before the parameter leaves scope, since the knob's mapper holds its address.
    delete knob;
  }
  // Every frame k at the value k / 24.
  NormalParameter level;
  CMyBmpCtrl* knob = AddOn("knob_med", level);
  for (int k = 0; k <= 24; ++k) {
    level.set_normalized(static_cast<float>(k) / 24.0f);
    EXPECT_EQ(knob->GetDrawingPosition(), k * 32) << k;
  }
  delete knob;
}

TEST_F(BitmapControl, ASliderHandleMovesOnALineWithTheValue) {
  // (low, high) of the handle range; a vertical handle is at the top for 1.
  const struct {
    const char* bitmap;
    bool vertical;
    double at_0, at_1;
  } sliders[] = {{"vslider_med", true, 26, 1}, {"hslider_med", false, 8, 33}};
  for (const auto& s : sliders) {
    for (float value : {0.0f, 0.5f, 1.0f}) {
      SCOPED_TRACE(std::string(s.bitmap) + " at " + std::to_string(value));
      NormalParameter level(value);
      CMyBmpCtrl* slider = AddOn(s.bitmap, level);
      const CAnimBitmap& b = *slider->GetBitmap();
      const int position = slider->GetDrawingPosition();
      // The tolerance admits either rounding of a middle value: at 0.5 the vertical handle belongs
      // at 13.5, so 13 and 14 both pass. At the ends the target is whole, so only the exact pixel
      // does.
      EXPECT_LT(std::fabs(position - (s.at_0 + (s.at_1 - s.at_0) * value)), 1.0);
      const doc_rect& h = b.GetHandleRect();
      // The first frame is the groove; the handle is a separate part of the same picture, drawn
      // over it. A vertical handle keeps its own left edge and takes the position as its top, a
      // horizontal one the reverse.
      ui::canvas groove = Expected(b, 0, 0, b.GetFrameWidth(), b.GetFrameHeight());
      const ui::canvas expected =
          s.vertical ? Expected(b, h.left, h.top, h.right - h.left, h.bottom - h.top, h.left, position, &groove)
                     : Expected(b, h.left, h.top, h.right - h.left, h.bottom - h.top, position, h.top, &groove);
      EXPECT_EQ(Differences(Paint(), expected), 0);
      delete slider;
    }
  }
}

// A moved handle asks for a paint only where it was and where it is: the groove around it stays,
// and painting those areas over the old picture gives what a paint of everything gives.
TEST_F(BitmapControl, AMovedSliderHandleAsksForItsOldAndNewPlaceOnly) {
  for (const char* bitmap : {"vslider_med", "hslider_med"}) {
    SCOPED_TRACE(bitmap);
    NormalParameter level(0.0f);
    CMyBmpCtrl* slider = AddOn(bitmap, level);
    // Kept as the old picture to be repaired below; painting it also clears what adding the
    // control had invalidated.
    ui::canvas shown = Paint();
    const doc_rect& h = slider->GetBitmap()->GetHandleRect();
    const bool vertical = slider->GetBitmap()->GetMouseResponse() == CAnimBitmap::kDragVertical;
    const auto handle_at = [&](int position) {
      return vertical ? ui::rect{h.left, position, h.right, position + h.bottom - h.top}
                      : ui::rect{position, h.top, position + h.right - h.left, h.bottom};
    };
    const int before = slider->GetDrawingPosition();
    level.set_normalized(0.5f);
    const int after = slider->GetDrawingPosition();
    ASSERT_NE(before, after);
    // The two places are expected as one rectangle covering both and the gap between them, moved
    // from the control's coordinates to the host's.
    const ui::rect moved = ui::offset(ui::unite(handle_at(before), handle_at(after)), kAt.x, kAt.y);
    const std::vector<ui::rect> asked = tree_.invalid_areas();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], moved);
    tree_.paint_area(shown, asked[0]);
    EXPECT_EQ(Differences(shown, Paint()), 0);
    delete slider;
  }
}

// The first code must be the gesture's begin and the last its end, with the value changes between
// them, so that the host can take the drag as one edit.
TEST_F(BitmapControl, ADragIsOneGestureMovingTwoThirdsOfAPercentAPixel) {
  // Up 10 pixels: 0.66 percent a pixel, 0.1 with Control held; Shift changes nothing.
  const struct {
    const char* bitmap;
    uint32_t keys;
    int dx, dy;
    float expected;
  } cases[] = {
      {"vslider_med", 0, 0, -10, 0.5f + 0.066f},
      {"vslider_med", kKeyControl, 0, -10, 0.5f + 0.01f},
      {"vslider_med", kKeyShift, 0, -10, 0.5f + 0.066f},
      {"vslider_med", 0, 30, 10, 0.5f - 0.066f},  // only the vertical movement counts
      {"hslider_med", 0, 10, -30, 0.5f + 0.066f},
      {"hslider_med", kKeyControl, -10, 0, 0.5f - 0.01f},
      {"vslider_med", 0, 0, -200, 1.0f},  // limited to the range
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.bitmap) + " " + std::to_string(c.dx) + "," + std::to_string(c.dy));
    NormalParameter level(0.5f);
    CMyBmpCtrl* slider = AddOn(c.bitmap, level);
    level.AddWatcher(&recorder_);
    // The recorder is shared by all the cases, so codes of the previous drag have to go.
    recorder_.codes.clear();
    Press(10, 10);
    // Going there in two moves checks that the total distance counts: a control that added the
    // full distance at each move would overshoot. The keys are held only during the moves, not at
    // the press.
    Move(10 + c.dx / 2, 10 + c.dy / 2, c.keys);
    Move(10 + c.dx, 10 + c.dy, c.keys);
    Release(10 + c.dx, 10 + c.dy);
    EXPECT_NEAR(level.get_normalized(), c.expected, 1e-5);
    // Two moves normally make two changes, four codes in all. The 200-pixel drag is already at the
    // top after its first half (0.5 + 0.66, limited to 1), so its second half changes nothing and
    // three codes are enough.
    ASSERT_GE(recorder_.codes.size(), 3u);
    EXPECT_EQ(recorder_.codes.front(), kNotifyEditBegun);
    EXPECT_EQ(recorder_.codes[1], kNotifyValueChanged);
    EXPECT_EQ(recorder_.codes.back(), kNotifyEditEnded);
    // The parameter ends with this turn of the loop while the recorder lives on, so they are
    // parted here.
    level.RemoveWatcher(&recorder_);
    delete slider;
  }
}

TEST_F(BitmapControl, AParameterHoldingNaNIsDraggedFromZero) {
  NormalParameter broken(std::nanf(""));
  CMyBmpCtrl* slider = AddOn("vslider_med", broken);
  Press(10, 20);
  Move(10, 10);
  Release(10, 10);
  // Ten pixels up at 0.66 percent each. Arithmetic starting from NaN would stay NaN, so this
  // result shows that the drag took zero as its start.
  EXPECT_NEAR(broken.get_normalized(), 0.066f, 1e-5);
  delete slider;
}

TEST_F(BitmapControl, ARotaryKnobTurnsWithTheCircleAndDragsNearItsVerticalLine) {
  // The knob is 32 pixels square with its centre at (16, 16). The second press is 12 pixels to the
  // right, 12 / 16 = 0.75 of the reach; y grows downwards, so moving to (28, 28) turns 45 degrees
  // clockwise and adds about 0.118.
  const struct {
    ui::point from, to;
    float expected;
  } cases[] = {
      // Up the vertical centre line: one percent a pixel.
      {{16, 4}, {16, 0}, 0.54f},
      // An eighth of a turn clockwise at three quarters of the reach: pi/4 x 0.75 x 20 percent.
      {{28, 16}, {28, 28}, 0.5f + static_cast<float>(M_PI / 4 * 0.75 * 20 / 100)},
  };
  for (const auto& c : cases) {
    NormalParameter level(0.5f);
    CMyBmpCtrl* knob = AddOn("knob_med", level);
    Press(c.from.x, c.from.y);
    Move(c.to.x, c.to.y);
    Release(c.to.x, c.to.y);
    EXPECT_NEAR(level.get_normalized(), c.expected, 1e-4);
    delete knob;
  }
}

TEST_F(BitmapControl, AMomentaryButtonIsOnWhileHeldAndALatchingOneAlternates) {
  NormalParameter momentary;
  CMyBmpCtrl* button = AddOn("button_sm", momentary);
  momentary.AddWatcher(&recorder_);
  Press(5, 5);
  EXPECT_EQ(momentary.get_normalized(), 1.0f);
  EXPECT_EQ(button->GetDrawingPosition(), 20);
  Release(5, 5);
  EXPECT_EQ(momentary.get_normalized(), 0.0f);
  // Press and release are a single gesture with two changes in it. Checked before the space bar is
  // tried, because that adds codes of its own.
  EXPECT_EQ(recorder_.codes,
            (std::vector<int>{kNotifyEditBegun, kNotifyValueChanged, kNotifyValueChanged, kNotifyEditEnded}));
  // The space bar presses as the mouse does.
  button->OnKeyDown(ui::keys::kSpace, 1, 0);
  EXPECT_EQ(momentary.get_normalized(), 1.0f);
  button->OnKeyUp(ui::keys::kSpace, 1, 0);
  EXPECT_EQ(momentary.get_normalized(), 0.0f);
  momentary.RemoveWatcher(&recorder_);
  delete button;

  NormalParameter toggle;
  CMyBmpCtrl* latching = AddOn("button_sm", toggle);
  // From here a press flips the value and the release leaves it, so three clicks from 0 give 1, 0,
  // 1.
  latching->SetLatching(true);
  std::vector<float> seen;
  for (int press = 0; press < 3; ++press) {
    Press(5, 5);
    Release(5, 5);
    seen.push_back(toggle.get_normalized());
  }
  EXPECT_EQ(seen, (std::vector<float>{1.0f, 0.0f, 1.0f}));
  delete latching;
}

TEST_F(BitmapControl, AStepControlShowsTheNextFrameAtEachClickAndWraps) {
  auto stepped = std::make_unique<CAnimBitmap>("stepped");
  stepped->SetPicture(10, 40, std::vector<uint32_t>(400, 0x80808000u), false);
  // Four frames of 10 pixels fill the 40-pixel picture; the last argument is the index of the last
  // frame, not the count.
  stepped->SetFrames(10, 10, 3);
  stepped->SetMouseResponse(CAnimBitmap::kClickSteps);
  // Must be in the skin before the control is added, which is when the control looks for it by
  // name.
  skin_.AddBitmap(std::move(stepped));
  // With no mapper there is no parameter: the control keeps the value itself, in percent, and
  // GetValue reads it.
  CMyBmpCtrl* control = Add("stepped", nullptr);
  std::vector<float> seen;
  for (int click = 0; click < 5; ++click) {
    Press(5, 5);
    Release(5, 5);
    seen.push_back(control->GetValue());
  }
  // Three steps cover the range, so each is a third of 100, cut to a whole percent: 33.3 gives 33
  // and 66.7 gives 66. The click after the last frame goes back to 0.
  EXPECT_EQ(seen, (std::vector<float>{33, 66, 100, 0, 33}));
}

TEST_F(BitmapControl, ArrowKeysStepByOnePercentWithinTheRange) {
  NormalParameter level(0.995f);
  CMyBmpCtrl* knob = AddOn("knob_med", level);
  level.AddWatcher(&recorder_);
  // 0.995 + 0.01 would pass the top, so the step is limited to 1.
  knob->OnKeyDown(ui::keys::kUp, 1, 0);
  EXPECT_EQ(level.get_normalized(), 1.0f);
  knob->OnKeyDown(ui::keys::kRight, 1, 0);  // at the top already: no change, no gesture
  EXPECT_EQ(recorder_.codes, (std::vector<int>{kNotifyEditBegun, kNotifyValueChanged, kNotifyEditEnded}));
  knob->OnKeyDown(ui::keys::kDown, 1, 0);
  knob->OnKeyDown(ui::keys::kLeft, 1, 0);
  // Left lowers the value as Down does: two steps from 1 give 0.98.
  EXPECT_NEAR(level.get_normalized(), 0.98f, 1e-5);
  level.RemoveWatcher(&recorder_);
  delete knob;
}

TEST_F(BitmapControl, TheArrowKeysOfThePanelStepTheControlThatWasClicked) {
  NormalParameter level(0.5f);
  CMyBmpCtrl* knob = AddOn("knob_med", level);
  Press(5, 5);
  Release(5, 5);
  // The baseline is read after the click instead of assuming 0.5, so any change made by the click
  // itself does not matter.
  const float clicked = level.get_normalized();
  // Sent to the tree and not to the knob: the key arrives only if the click made the knob the one
  // that receives keys.
  tree_.key(ui::keys::kUp, true);
  tree_.key(ui::keys::kUp, false);
  EXPECT_NEAR(level.get_normalized(), clicked + 0.01f, 1e-5);
  tree_.key(ui::keys::kDown, true);
  // A second key-down with no key-up between, as a held key repeats, steps again: one up and two
  // down end 0.01 below the baseline.
  tree_.key(ui::keys::kDown, true);
  EXPECT_NEAR(level.get_normalized(), clicked - 0.01f, 1e-5);
  delete knob;
}

TEST_F(BitmapControl, AMenuCommandItsMapperLeavesGoesOnToWhatHoldsTheControl) {
  // What a module's frame is to its knob: the module's menu opens over the knob as well.
  class Holder : public CPaintObject {
   public:
    void OnCommand(int id, int, int) override { ids.push_back(id); }
    std::vector<int> ids;
  };
  auto* holder = new Holder;
  host_->AddOwnedChild(holder, false);
  NormalParameter level;
  auto* knob = new CMyBmpCtrl("knob_med", std::make_unique<control_mapper_bmc_param>(&level));
  holder->AddOwnedChild(knob, false);
  knob->OnCommand(kCommandMute, 0, 0);
  EXPECT_EQ(holder->ids, std::vector<int>{kCommandMute});
  // The holder stays in the host until TearDown, but the parameter ends with this test, so the
  // knob is taken out and deleted now.
  holder->RemoveChild(knob);
  delete knob;
}

TEST_F(BitmapControl, AReadOnlyControlKeepsItsValueWhateverIsPressed) {
  NormalParameter lit(1.0f);
  CMyBmpCtrl* led = AddOn("led", lit);
  led->SetFlags(kVisualReadOnly, true);
  lit.AddWatcher(&recorder_);
  Press(9, 9);
  Move(9, 0);
  Release(9, 0);
  // The value is already at the top, so the upward drag could not raise it; this key is the one
  // that would lower it.
  led->OnKeyDown(ui::keys::kDown, 1, 0);
  EXPECT_EQ(lit.get_normalized(), 1.0f);
  // Not even an empty gesture may reach the host: a begin with no change would fail here.
  EXPECT_TRUE(recorder_.codes.empty());
  lit.RemoveWatcher(&recorder_);
  delete led;
}

TEST_F(BitmapControl, ABarGraphLightsWholeSegmentsFromTheBottom) {
  auto bar = std::make_unique<CAnimBitmap>("bar");
  bar->SetPicture(4, 80, std::vector<uint32_t>(320, 0x20408000u), false);
  bar->SetType(CAnimBitmap::kBarGraph);
  // Two frames of 40 pixels fill the 80-pixel picture; 1 is the index of the last.
  bar->SetFrames(4, 40, 1);
  bar->SetSegmentCount(5);
  bar->SetHandleRange(2, 6);
  skin_.AddBitmap(std::move(bar));
  // A position is the number of lit steps x 6 + 2 - 1, using the handle range 2 and 6 set above.
  // Full is six steps, giving 37; half is three, giving 19; zero leaves 1.
  const struct {
    float value;
    int position;
  } cases[] = {{1.0f, 6 * 6 + 2 - 1}, {0.5f, 3 * 6 + 2 - 1}, {0.0f, 1}};
  for (const auto& c : cases) {
    NormalParameter level(c.value);
    CMyBmpCtrl* graph = AddOn("bar", level);
    EXPECT_EQ(graph->GetDrawingPosition(), c.position) << c.value;
    // Clicks go to what lies under a bar graph.
    EXPECT_FALSE(graph->HitTest(2, 2));
    delete graph;
  }
}

TEST_F(BitmapControl, AFullTurnKnobFollowsTheValueAlongItsSweep) {
  // Offset and factor in turns; the frame is (value x factor + offset) mod 1 of the 36 frames.
  const struct {
    float value, offset, factor;
    int frame;
  } cases[] = {{0.0f, 0.25f, 0.5f, 9}, {1.0f, 0.25f, 0.5f, 27}, {0.5f, 0.75f, 0.5f, 0}, {1.0f, -0.25f, 0.5f, 9}};
  // The third case gives 0.5 x 0.5 + 0.75 = 1, a whole turn, which must wrap to frame 0 and not
  // run past the strip. The last has a negative offset: 0.5 - 0.25 = 0.25 of 36 frames, frame 9.
  for (const auto& c : cases) {
    NormalParameter choice(c.value);
    auto* knob = new CMyBmpCtrl("switch_rotary", std::make_unique<control_mapper_bmc_param>(&choice));
    knob->SetAnimation(c.offset, c.factor);
    host_->AddOwnedChild(knob, false);
    knob->SetRectTo({0, 0, 32, 32});
    knob->Show();
    ASSERT_NE(knob->GetBitmap(), nullptr);
    EXPECT_EQ(knob->GetDrawingPosition(), c.frame * 32) << c.value << " " << c.offset;
    delete knob;
  }
}

TEST_F(BitmapControl, ControlsWithoutTheirBitmapStayHiddenAndAskForTwentyPixels) {
  NormalParameter level;
  CMyBmpCtrl* missing = AddOn("no_such_bitmap", level);
  // Add has called Show, so the control stays hidden in spite of being asked to appear.
  EXPECT_FALSE(missing->HasFlags(kVisualShown));
  EXPECT_EQ(missing->GetMinSize(), (visual_size{20, 20}));
  // Lands inside the 20 x 20 rectangle the control was given, so a control that still took the
  // mouse would change the value.
  Press(5, 5);  // nothing held, nothing changed
  Release(5, 5);
  EXPECT_EQ(level.get_normalized(), 0.0f);
}

TEST_F(BitmapControl, TheToolTipIsTheParametersComment) {
  class Commented : public NormalParameter {
   public:
    std::string get_comment() const override { return "Cutoff of the filter"; }
  } level;
  CMyBmpCtrl* knob = AddOn("knob_med", level);
  EXPECT_EQ(knob->GetCaption(), "Cutoff of the filter");
  std::string text;
  ui::rect area;
  // Asked of the host at a point 3 pixels inside the knob, so the text has to be found through the
  // control under the pointer.
  ASSERT_TRUE(host_->tool_text({kAt.x + 3, kAt.y + 3}, text, area));
  EXPECT_EQ(text, "Cutoff of the filter");
}

}  // namespace

}  // namespace bmp_ctrl_test
