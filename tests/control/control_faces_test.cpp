// The skinned faces of the panel controls: the widget a Slider builds for its appearance, bound
// to its value, and the LED and peak meter faces showing the level their twin hands over.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "controls/led.h"
#include "controls/peak_meter.h"
#include "controls/slider.h"
#include "controls/volt_meter.h"
#include "core/anim_bitmap.h"
#include "core/container.h"
#include "core/module_database.h"
#include "core/notifier.h"
#include "core/plug.h"
#include "core/skin_info.h"
#include "gui/bmp_ctrl.h"
#include "gui/my_button.h"
#include "gui/my_edit.h"
#include "gui/my_slider_ctrl.h"
#include "gui/my_text_label.h"
#include "gui/skin_bitmap_io.h"
#include "gui/skin_folder.h"
#include "gui/ug_wnd_title.h"
#include "modules/control/ug_led.h"
#include "modules/control/ug_slider.h"
#include "modules/control/ug_volt_meter.h"
#include "platform/ui/window_tree.h"
#include "registry/startup.h"
#include "tests/gui/skinned_host.h"

namespace control_faces_test {

namespace {

// Sets up a registry, a container that owns the modules and a shown frame for their widgets. Tests
// add a module, build its widgets, then drive them with the mouse or a twin's level and compare
// the painted pixels.
class ControlFaces : public ::testing::Test {
 protected:
  void SetUp() override {
    register_serialisable_classes();
    skin::set_skins_root("/nonexistent/rv_skins/");
    registry = module_database::acquire("/tmp/ravelcord.so");
    // A window standing for the control's frame.
    frame = std::make_unique<gui_test::SkinnedHost>(tree, &skin, ui::rect{0, 0, 120, 120});
    frame->Show();
    // Taken before any widget exists, because ShowsRows draws its expected picture on top of this
    // one.
    backdrop = Paint();
  }
  void TearDown() override {
    // The order matters: the widgets go first, as they refer to the modules, then the modules let
    // go of their twins while holder still keeps them alive. The registry that made the modules is
    // released after them.
    frame.reset();
    for (CUG* made : made_) made->ClearDspUnit();
    holder.reset();
    module_database::release();
    skin::set_skins_root(std::string());
  }

  // The container owns the module, so the returned pointer stays good until TearDown resets
  // holder. The type name and Control must match, or the cast gives null and the expectation
  // fails.
  template <class Control>
  Control* Add(const char* type_name) {
    auto* made = dynamic_cast<Control*>(holder->AddChild(registry->create_doc_object_by_name(type_name)));
    EXPECT_NE(made, nullptr) << type_name;
    made_.push_back(made);
    return made;
  }
  // The frame's children after the module's title strip, which comes first.
  std::vector<CVisualOb*> Widgets(CUG& module) {
    // Works on a copy of the list, so dropping the title strip here does not remove it from the
    // frame.
    std::vector<CVisualOb*> children = frame->Children();
    auto* title = children.empty() ? nullptr : dynamic_cast<CUGWndTitle*>(children.front());
    EXPECT_TRUE(title && title->GetModule() == &module);
    if (title) children.erase(children.begin());
    return children;
  }
  // The control's widgets, built into the frame, shown and laid out at (10, 10).
  std::vector<CMyBmpCtrl*> Build(CUG& control) {
    control.BuildVisuals(*frame);
    std::vector<CMyBmpCtrl*> faces;
    for (CVisualOb* child : frame->Children()) {
      // The cast passes over the title strip and the plain platform widgets, so only skinned faces
      // are laid out and returned.
      auto* face = dynamic_cast<CMyBmpCtrl*>(child);
      if (!face) continue;
      const visual_size size = face->GetMinSize();
      // The fixed corner is what the mouse positions in the tests and the offsets in ShowsRows
      // rely on; moving it means changing both.
      face->SetRectTo({10, 10, 10 + size.cx, 10 + size.cy});
      face->Show();
      faces.push_back(face);
    }
    return faces;
  }
  ui::canvas Paint() {
    ui::canvas screen(120, 120);
    // The canvas is new on each call, so the whole frame is marked for painting and not just the
    // parts that changed since the last paint.
    frame->InvalidateArea(frame->GetLocalRect());
    tree.paint(screen);
    return screen;
  }
  // The face's area shows rows [from, to) of the bitmap's frame that starts at row top, drawn
  // over what the frame shows without it.
  bool ShowsRows(const ui::canvas& screen, const CAnimBitmap& bitmap, int top, int from, int to) {
    // Starting from the backdrop makes see-through pixels of the bitmap compare correctly. Frames
    // are stacked vertically in the picture, so a top of 0 picks the first frame and a top of
    // GetFrameHeight() the second.
    ui::canvas expected = backdrop;
    skin::draw(bitmap, expected, 10, 10 + from, bitmap.GetFrameWidth(), to - from, 0, top + from);
    for (int y = from; y < to; ++y)
      for (int x = 0; x < bitmap.GetFrameWidth(); ++x)
        if (screen.pixel(10 + x, 10 + y) != expected.pixel(10 + x, 10 + y)) return false;
    return true;
  }

  module_database* registry = nullptr;
  std::unique_ptr<CContainer> holder = std::make_unique<CContainer>(nullptr);
  SkinInfo skin;
  ui::window_tree tree;
  std::unique_ptr<gui_test::SkinnedHost> frame;
  ui::canvas backdrop{120, 120};

 private:
  // Pointers without ownership, kept so that TearDown can detach each module from its twin.
  std::vector<CUG*> made_;
};

TEST_F(ControlFaces, ASliderBuildsTheSkinnedWidgetOfItsAppearance) {
  // Appearances 0 and 6 are left out because they build platform widgets, which the next test
  // covers. The pairs 4 and 5, and 8 and 9, share a picture and differ only in latching.
  const struct {
    int appearance;
    const char* bitmap;  // none: no skinned widget
    bool latching;
  } cases[] = {
      {1, "vslider_med", false}, {2, "hslider_med", false}, {3, "knob_med", false},  {4, "button", false},
      {5, "button", true},       {7, "knob_sm", false},     {8, "button_sm", false}, {9, "button_sm", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.appearance);
    auto* slider = Add<Ctl_Slider>("Slider");
    slider->FindPlug("Appearance")->SetValueText(std::to_string(c.appearance));
    const std::vector<CMyBmpCtrl*> faces = Build(*slider);
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_EQ(faces[0]->GetBitmapName(), c.bitmap);
    EXPECT_EQ(faces[0]->IsLatching(), c.latching);
    EXPECT_EQ(faces[0]->GetTabIndex(), 1);
    EXPECT_TRUE(faces[0]->HasFlags(kVisualOwned));
    // The frame serves every case, so a face left behind would make the next Build return two.
    frame->DeleteOwnedChildren();
  }
}

TEST_F(ControlFaces, APlainSliderOrButtonIsAPlatformWidgetAndTheReadoutAnEditBox) {
  // Appearance and readout act independently: -1 and 12 give no control widget but still get the
  // edit box, and with the readout off -1 builds nothing at all.
  const struct {
    const char* appearance;
    const char* readout;
    std::vector<std::string> widgets;  // in the order added; the tab indexes 1 and 2
  } cases[] = {
      {"0", "1", {"slider", "edit"}}, {"6", "1", {"button", "edit"}}, {"-1", "1", {"edit"}},
      {"12", "1", {"edit"}},          {"3", "0", {"skinned"}},        {"-1", "0", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.appearance) + " " + c.readout);
    auto* slider = Add<Ctl_Slider>("Slider");
    slider->FindPlug("Appearance")->SetValueText(c.appearance);
    slider->FindPlug("Show Readout")->SetValueText(c.readout);
    slider->BuildVisuals(*frame);
    std::vector<std::string> built;
    for (CVisualOb* child : Widgets(*slider)) {
      if (dynamic_cast<CMySliderCtrl*>(child)) built.push_back("slider");
      else if (dynamic_cast<CMyButton*>(child)) built.push_back("button");
      else if (dynamic_cast<CMyBmpCtrl*>(child)) built.push_back("skinned");
      else if (dynamic_cast<CMyEdit*>(child)) built.push_back("edit");
      // The edit box keeps tab index 2 even when it is the only widget.
      EXPECT_EQ(child->GetTabIndex(), dynamic_cast<CMyEdit*>(child) ? 2 : 1);
      if (auto* widget = dynamic_cast<CMyWndWidget*>(child)) {
        // The cast gives the address of the slider's parameter base, which is the type the widget
        // holds, so both sides compare as the same kind of pointer.
        EXPECT_EQ(widget->GetParameter(), static_cast<generic_parameter*>(slider));
      }
    }
    EXPECT_EQ(built, c.widgets);
    frame->DeleteOwnedChildren();
  }
}

// The codes the slider's parameter sent to its watchers.
class CodeRecorder : public Notifiable {
 public:
  void OnNotify(Notifier*, int code, intptr_t) override {
    // Other codes are dropped, so the test can check the order of the gesture without depending on
    // them.
    if (code == kNotifyEditBegun || code == kNotifyEditEnded || code == kNotifyValueChanged) codes.push_back(code);
  }
  std::vector<int> codes;
};

TEST_F(ControlFaces, DraggingAKnobSetsTheSlidersValueBetweenLoAndHiInOneGesture) {
  CodeRecorder recorder;
  auto* slider = Add<Ctl_Slider>("Slider");
  slider->FindPlug("Appearance")->SetValueText("3");
  slider->FindPlug("Lo Value")->SetValueText("-5");
  slider->FindPlug("Hi Value")->SetValueText("5");
  slider->SetValueDouble(-1, 0.0);
  ASSERT_EQ(Build(*slider).size(), 1u);
  // Added only after the plugs and the value are set, so the recorded codes come from the drag
  // alone.
  static_cast<generic_parameter*>(slider)->AddWatcher(&recorder);
  // Up the knob's vertical centre line by 10 pixels: 10 percent of the 10 V range.
  tree.mouse(ui::mouse_event::left_down, 0, {26, 16});
  tree.mouse(ui::mouse_event::move, 0, {26, 11});
  tree.mouse(ui::mouse_event::move, 0, {26, 6});
  tree.mouse(ui::mouse_event::left_up, 0, {26, 6});
  // The drag starts at 0 V, the middle of -5 to 5. Moving from y 16 to y 6 adds 10 percent of 10
  // V, which gives 1 V.
  EXPECT_NEAR(slider->GetValueDouble(-1), 1.0, 1e-5);
  // Beginning, at least one value change and end make three codes. The exact count stays open
  // because there are two moves, and the assertion guards the read of codes[1].
  ASSERT_GE(recorder.codes.size(), 3u);
  EXPECT_EQ(recorder.codes.front(), kNotifyEditBegun);
  EXPECT_EQ(recorder.codes[1], kNotifyValueChanged);
  EXPECT_EQ(recorder.codes.back(), kNotifyEditEnded);
  // The recorder lives on this test's stack while the slider lasts until TearDown, so it has to be
  // removed here.
  static_cast<generic_parameter*>(slider)->RemoveWatcher(&recorder);
}

TEST_F(ControlFaces, AButtonPlaysHiWhilePressedAndLoOnceReleased) {
  auto* slider = Add<Ctl_Slider>("Slider");
  slider->FindPlug("Appearance")->SetValueText("8");
  slider->FindPlug("Lo Value")->SetValueText("0");
  slider->FindPlug("Hi Value")->SetValueText("10");
  const std::vector<CMyBmpCtrl*> faces = Build(*slider);
  ASSERT_EQ(faces.size(), 1u);
  const CAnimBitmap& button = *faces[0]->GetBitmap();
  tree.mouse(ui::mouse_event::left_down, 0, {15, 15});
  EXPECT_EQ(slider->GetValueDouble(-1), 10.0);
  // The pressed picture is the second frame, one frame height down; after the release the first
  // one shows again.
  EXPECT_TRUE(ShowsRows(Paint(), button, button.GetFrameHeight(), 0, button.GetFrameHeight()));
  tree.mouse(ui::mouse_event::left_up, 0, {15, 15});
  EXPECT_EQ(slider->GetValueDouble(-1), 0.0);
  EXPECT_TRUE(ShowsRows(Paint(), button, 0, 0, button.GetFrameHeight()));
}

// The twin plays what the button shows in every program: the nearer of Lo and Hi.
TEST_F(ControlFaces, AButtonHandsItsTwinLoOrHiForEveryProgram) {
  auto* slider = Add<Ctl_Slider>("Slider");
  slider->FindPlug("Appearance")->SetValueText("8");
  slider->FindPlug("Lo Value")->SetValueText("0");
  slider->FindPlug("Hi Value")->SetValueText("10");
  slider->SetValueDouble(0, 3.0);
  slider->SetValueDouble(1, 7.0);
  auto twin = std::make_unique<ug_slider>();
  ug_control* played = twin.get();
  slider->BindDspUnit(played);
  slider->HandValuesToTwin();
  // Lo is 0 and Hi is 10, so the stored 3 is nearer to Lo and plays as 0, and the stored 7 is
  // nearer to Hi and plays as 10.
  EXPECT_EQ(played->program_values().get(0), 0.0);
  EXPECT_EQ(played->program_values().get(1), 10.0);
  // Shown as a slider, the stored values play as they are.
  slider->FindPlug("Appearance")->SetValueText("0");
  slider->HandValuesToTwin();
  EXPECT_EQ(played->program_values().get(0), 3.0);
  EXPECT_EQ(played->program_values().get(1), 7.0);
  // The twin is destroyed at the end of this test, before TearDown runs, so the slider must let go
  // of it now.
  slider->ClearDspUnit();
}

TEST_F(ControlFaces, TheLedLightsWithTheLevelItsTwinReports) {
  auto* led = Add<Ctl_LED>("LED Indicator");
  // The unique_ptr takes over the twin, while the control goes on using it for its level. That is
  // why the test ends with ClearDspUnit, before the twin is destroyed.
  std::unique_ptr<ug_base> twin(led->CreateDspUnit());
  auto* led_twin = dynamic_cast<ug_led*>(twin.get());
  ASSERT_NE(led_twin, nullptr);
  const std::vector<CMyBmpCtrl*> faces = Build(*led);
  ASSERT_EQ(faces.size(), 1u);
  EXPECT_EQ(faces[0]->GetBitmapName(), "led");
  EXPECT_TRUE(faces[0]->HasFlags(kVisualReadOnly));
  const CAnimBitmap& bitmap = *faces[0]->GetBitmap();
  const int fh = bitmap.GetFrameHeight();
  EXPECT_TRUE(ShowsRows(Paint(), bitmap, 0, 0, fh));
  // The level is in percent and the store alone repaints nothing; Refresh makes the control read
  // it and update its face.
  led_twin->shown_level()->store(100.0f);
  led->Refresh();
  EXPECT_TRUE(ShowsRows(Paint(), bitmap, fh, 0, fh));
  led_twin->shown_level()->store(0.0f);
  led->Refresh();
  EXPECT_TRUE(ShowsRows(Paint(), bitmap, 0, 0, fh));
  // A click changes nothing.
  tree.mouse(ui::mouse_event::left_down, 0, {15, 15});
  tree.mouse(ui::mouse_event::left_up, 0, {15, 15});
  EXPECT_EQ(led->get_normalized(), 0.0f);
  frame->DeleteOwnedChildren();
  led->ClearDspUnit();
}

TEST_F(ControlFaces, ThePeakMeterLightsWholeSegmentsOfItsLevel) {
  auto* meter = Add<Ctl_PeakMeter>("Peak Meter");
  std::unique_ptr<ug_base> twin(meter->CreateDspUnit());
  // The peak meter's twin is a ug_led as well, so its level is set in the same way as the LED's.
  auto* meter_twin = dynamic_cast<ug_led*>(twin.get());
  ASSERT_NE(meter_twin, nullptr);
  const std::vector<CMyBmpCtrl*> faces = Build(*meter);
  ASSERT_EQ(faces.size(), 1u);
  EXPECT_EQ(faces[0]->GetBitmapName(), "bar_graph1");
  const CAnimBitmap& bar = *faces[0]->GetBitmap();
  const int fh = bar.GetFrameHeight();
  // Level (percent) to lit rows from the bottom: ten segments of 6 rows over a bottom rim.
  const struct {
    float level;
    // One rim row plus 6 for each full segment: 64 percent fills six of the ten segments, so 6 * 6
    // + 1 = 37, and the started seventh stays dark. At 0 the rim is still lit.
    int lit_rows;
  } cases[] = {{0.0f, 1}, {50.0f, 31}, {64.0f, 37}, {100.0f, 61}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    meter_twin->shown_level()->store(c.level);
    meter->Refresh();
    const ui::canvas screen = Paint();
    // Unlit frame (below the lit one in the picture) above the bar; the lit frame's rows in it.
    EXPECT_TRUE(ShowsRows(screen, bar, fh, 0, fh - c.lit_rows));
    // Both checks split at fh - lit_rows, so together they cover each row of the face once, and a
    // bar one row too high or too low fails one of them.
    EXPECT_TRUE(ShowsRows(screen, bar, 0, fh - c.lit_rows, fh));
  }
  frame->DeleteOwnedChildren();
  meter->ClearDspUnit();
}

TEST_F(ControlFaces, TheVoltMetersLabelShowsItsReading) {
  auto* meter = Add<Ctl_VoltMeter>("Volt Meter");
  std::unique_ptr<ug_base> twin(meter->CreateDspUnit());
  auto* meter_twin = dynamic_cast<ug_volt_meter*>(twin.get());
  ASSERT_NE(meter_twin, nullptr);
  meter->BuildVisuals(*frame);
  const std::vector<CVisualOb*> children = Widgets(*meter);
  ASSERT_EQ(children.size(), 1u);
  auto* label = dynamic_cast<CMyTextLabel*>(children[0]);
  ASSERT_NE(label, nullptr);
  // The text before any reading has been stored.
  EXPECT_EQ(label->GetText(), "0.000");
  // The two fields are stored in one call and reach the label at the next Refresh.
  meter_twin->shown_report()->store({0.25f, 1});
  meter->Refresh();
  EXPECT_EQ(label->GetText(), "5.00");
  frame->DeleteOwnedChildren();
  meter->ClearDspUnit();
}

}  // namespace

}  // namespace control_faces_test
