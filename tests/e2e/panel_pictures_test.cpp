// Whole pictures of a patch's controls through the built plug-in: the editor in a host window on a
// private X server shows what the off-screen renderer (rvpanel) paints for every appearance, knobs
// and sliders show their skin bitmaps' frames for their values, a value the host sets shows after
// one idle call, and the meters show the level their input carries while the host plays.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "controls/control.h"
#include "core/anim_bitmap.h"
#include "core/plug.h"
#include "core/skin_info.h"
#include "gui/skin_bitmap_io.h"
#include "gui/skin_folder.h"
#include "platform/ui/common_controls.h"
#include "platform/ui/png_file.h"
#include "tests/e2e/host_runner.h"
#include "tests/e2e/skin_faces.h"
#include "tests/e2e/x_server.h"
#include "tests/support/panel_records.h"
#include "tests/support/patch_writer.h"

namespace panel_pictures_test {

namespace {

using host_runner::run_result;

using skin_faces::find;
using skin_faces::frame;
using skin_faces::kBackground;
using skin_faces::slider_at;

class PanelPictures : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_X_SERVER();
    // A skin of one background colour and no control bitmaps: the controls take the default's.
    skin_faces::use_plain_skin(patch);
  }

  CControl* AddControl(const std::string& type, doc_rect r, const char* appearance = nullptr,
                       bool readout = false) {
    auto* control = dynamic_cast<CControl*>(patch.add(type));
    EXPECT_NE(control, nullptr) << type;
    if (!control) return nullptr;
    control->SetRect(kViewPanel, r);
    if (appearance) fixture::plug_or_throw(control, "Appearance")->SetValueText(appearance);
    if (CPlug2* shown = control->FindPlug("Show Readout")) shown->SetValueText(readout ? "1" : "0");
    return control;
  }
  // A slider from 0 to 10 at the value in every program.
  CControl* AddSlider(doc_rect r, const char* appearance, const char* value, bool readout = false) {
    CControl* slider = AddControl("Slider", r, appearance, readout);
    fixture::plug_or_throw(slider, "Lo Value")->SetValueText("0");
    fixture::plug_or_throw(slider, "Hi Value")->SetValueText("10");
    slider->FillAllPrograms(value);
    return slider;
  }

  std::string Install() {
    return host_runner::install_patch(folder, "Pictures-" + std::to_string(++installs) + ".so", patch);
  }

  ui::canvas Rvpanel(const std::string& plugin) {
    return skin_faces::rvpanel_picture(plugin, folder, folder.file("panel-" + std::to_string(++shots) + ".png"));
  }

  // The host window with the editor open, after the extra arguments (rendering, host calls) and
  // then exactly one idle call.
  ui::canvas Editor(const std::string& plugin, const std::vector<std::string>& extra = {}) {
    return skin_faces::editor_picture(plugin, extra, folder,
                                      folder.file("editor-" + std::to_string(++shots) + ".png"), last);
  }

  // The default skin's bitmap, as the plug-in has it compiled in.
  CAnimBitmap& Bitmap(const std::string& name) {
    CAnimBitmap* bitmap = skin::get_bitmap(default_skin, name, nullptr);
    EXPECT_NE(bitmap, nullptr) << name;
    return *bitmap;
  }
  // The knob's frame for a value from 0 to 1: the frames spread evenly over the range.
  static int KnobFrame(const CAnimBitmap& b, double value) {
    return (b.GetFrameCountMinusOne() * static_cast<int>(value * 100 + 0.5) + 50) / 100;
  }
  // The bar graph with its bottom `lit` rows from the lit frame (the first), the rest unlit.
  static ui::canvas BarWithLitRows(const CAnimBitmap& b, int lit) {
    const int fw = b.GetFrameWidth(), fh = b.GetFrameHeight();
    ui::canvas face(fw, fh, kBackground);
    if (lit > 0) skin::draw(b, face, 0, fh - lit, fw, lit, 0, fh - lit);
    if (lit < fh) skin::draw(b, face, 0, 0, fw, fh - lit, 0, fh);
    return face;
  }
  fixture::PatchWriter patch;
  host_runner::temp_folder folder;
  SkinInfo default_skin;
  run_result last;
  int installs = 0;
  int shots = 0;
};

constexpr ui::rect kKnobArea{20, 20, 90, 90};

TEST_F(PanelPictures, TheEditorShowsWhatThePanelRendererPaintsForEveryAppearance) {
  patch.header.panel_width = 800;
  patch.header.panel_height = 660;
  // Every slider appearance, without and with its read-out.
  for (int readout = 0; readout < 2; ++readout)
    for (int appearance = -1; appearance <= 9; ++appearance) {
      const int x = 10 + 70 * (appearance + 1), y = 10 + 130 * readout;
      AddSlider({x, y, x + 60, y + 120}, std::to_string(appearance).c_str(), "3", readout == 1);
    }
  // Every list entry appearance, listing an oscillator's waveforms.
  for (int appearance = 0; appearance <= 7; ++appearance) {
    CUG* oscillator = patch.add("Oscillator");
    oscillator->SetRect(kViewPanel, {790, 650, 795, 655});
    const int x = 10 + 98 * appearance;
    CControl* list = AddControl("List Entry", {x, 270, x + 92, 420}, std::to_string(appearance).c_str());
    patch.wire(list, "Choice", oscillator, "Waveform");
  }
  AddControl("Text Entry", {10, 450, 130, 490})->SetValueText(0, "take one");
  AddControl("LED Indicator", {150, 450, 190, 490});
  AddControl("Peak Meter", {210, 450, 250, 550});
  AddControl("Volt Meter", {270, 450, 350, 490});
  // Knobs and vertical sliders at the ends and the middle of their range, and knobs with read-outs.
  const char* values[] = {"0", "5", "10"};
  for (int i = 0; i < 3; ++i) {
    AddSlider({10 + 70 * i, 570, 70 + 70 * i, 630}, "3", values[i]);
    AddSlider({380 + 70 * i, 450, 440 + 70 * i, 540}, "1", values[i]);
  }
  AddSlider({600, 450, 680, 560}, "3", "2.5", true);
  AddSlider({700, 450, 780, 560}, "3", "7.5", true);
  const std::string plugin = Install();

  const ui::canvas painted = Rvpanel(plugin);
  const ui::canvas shown = Editor(plugin);
  ASSERT_EQ(painted.width(), 800);
  ASSERT_EQ(painted.height(), 660);
  ASSERT_GE(shown.width(), 800);
  ASSERT_GE(shown.height(), 660);
  EXPECT_EQ(skin_faces::differing(painted, shown, {0, 0, 800, 660}), 0);

  // The knobs: the first frame, the middle one and the last.
  const CAnimBitmap& knob = Bitmap("knob_med");
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(values[i]);
    const ui::rect area{10 + 70 * i, 570, 70 + 70 * i, 630};
    EXPECT_NE(find(painted, frame(knob, KnobFrame(knob, i * 0.5)), area).x, -1);
  }
  EXPECT_EQ(KnobFrame(knob, 1.0), knob.GetFrameCountMinusOne());

  // The sliders' handles: found where they lie, on one straight line through the range.
  const CAnimBitmap& slider = Bitmap("vslider_med");
  const int low = slider.GetHandleRangeLow(), high = slider.GetHandleRangeHigh();
  std::vector<int> handle;
  for (int i = 0; i < 3; ++i) {
    const ui::rect area{380 + 70 * i, 450, 440 + 70 * i, 540};
    for (int position = low; position <= high && handle.size() == static_cast<size_t>(i); ++position)
      if (find(painted, slider_at(slider, position), area).x != -1) handle.push_back(position);
    ASSERT_EQ(handle.size(), static_cast<size_t>(i + 1)) << "no handle found for " << values[i];
  }
  EXPECT_EQ(handle[0], high);
  EXPECT_EQ(handle[2], low);
  EXPECT_LE(std::abs(2 * handle[1] - handle[0] - handle[2]), 2);

  // The read-outs: a white field with ink on it, different for different values.
  const auto field_of = [&](ui::rect area) {
    ui::rect found{area.right, area.bottom, area.left, area.top};
    for (int y = area.top; y < area.bottom; ++y)
      for (int x = area.left; x < area.right; ++x)
        if (painted.pixel(x, y) == ui::flat::kField)
          found = {std::min(found.left, x), std::min(found.top, y), std::max(found.right, x + 1),
                   std::max(found.bottom, y + 1)};
    return found;
  };
  const ui::rect low_field = field_of({600, 450, 680, 560}), high_field = field_of({700, 450, 780, 560});
  ASSERT_FALSE(low_field.empty());
  ASSERT_FALSE(high_field.empty());
  int ink = 0;
  for (int y = low_field.top; y < low_field.bottom; ++y)
    for (int x = low_field.left; x < low_field.right; ++x) ink += painted.pixel(x, y) != ui::flat::kField;
  EXPECT_GT(ink, 5);
  ASSERT_EQ(low_field.width(), high_field.width());
  int different = 0;
  for (int y = 0; y < low_field.height(); ++y)
    for (int x = 0; x < low_field.width(); ++x)
      different += painted.pixel(low_field.left + x, low_field.top + y) !=
                   painted.pixel(high_field.left + x, high_field.top + y);
  EXPECT_GT(different, 5);
}

TEST_F(PanelPictures, AValueTheHostSetsShowsOnTheKnobAfterOneIdleCall) {
  CControl* knob = AddSlider({20, 20, 90, 90}, "3", "0");
  knob->SetTitle("Cutoff");
  knob->SetValueDouble(1, 10.0);
  // The host is offered programs only by a patch that selects them.
  CUG* select = patch.add("Patch Select");
  ASSERT_TRUE(fixture::plug_or_throw(select, "MIDI In")->Connect(patch.main().GetIOModule()->LastBoundaryPlug()));
  const std::string chunk = folder.file("bank.chunk");
  fixture::write_file(chunk, host_runner::bank_chunk(
                                 knob->get_order_index(),
                                 std::vector<std::string>(static_cast<size_t>(patch.header.program_count), "10")));
  const std::string plugin = Install();
  const CAnimBitmap& face = Bitmap("knob_med");
  const ui::canvas first = frame(face, 0), turned = frame(face, face.GetFrameCountMinusOne());
  const std::vector<std::string> render = {"--render-in-editor", "--length", "2048", "--block", "256"};

  const ui::point at = find(Editor(plugin, render), first, kKnobArea);
  ASSERT_NE(at.x, -1);
  const struct {
    const char* name;
    std::vector<std::string> args;
  } cases[] = {
      {"setParameter", {"--param", "1024:0:1"}},
      {"program change", {"--program", "1024:1"}},
      {"bank chunk", {"--chunk-at", "1024:" + chunk}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = render;
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("--print-end");
    EXPECT_EQ(find(Editor(plugin, args), turned, kKnobArea), at) << last.out;
  }
}

TEST_F(PanelPictures, TheMetersShowTheLevelTheirInputCarriesWhileTheHostPlays) {
  CControl* led = AddControl("LED Indicator", {20, 20, 60, 60});
  CControl* peak = AddControl("Peak Meter", {80, 20, 120, 110});
  CControl* volts = AddControl("Volt Meter", {140, 20, 240, 60});
  // A constant voltage into each, the same for all three.
  CUG* source = patch.add("Fixed Values");
  std::vector<CPlug2*> levels;
  for (CControl* meter : {led, peak, volts}) {
    CPlug2* spare = source->GetPlugs().back().get();
    ASSERT_TRUE(spare->Connect(fixture::plug_or_throw(meter, "Signal in")));
    levels.push_back(spare);
  }
  const auto played = [&](const char* level) {
    for (CPlug2* plug : levels) plug->SetValueText(level);
    return Editor(Install(), {"--render-in-editor", "--length", "44100", "--block", "256", "--print-end"});
  };
  const ui::canvas quiet = played("0");
  const ui::canvas half = played("5");
  const std::string half_out = last.out;
  const ui::canvas quarter = played("2.5");

  // The LED is on above its threshold (3.333 V), off below.
  const CAnimBitmap& light = Bitmap("led");
  // The LED sits in the middle of its frame, which is as wide as its title.
  const ui::rect led_area{20, 20, 90, 70};
  EXPECT_NE(find(quiet, frame(light, 0), led_area).x, -1);
  EXPECT_NE(find(half, frame(light, light.GetFrameCountMinusOne()), led_area).x, -1);
  EXPECT_NE(find(quarter, frame(light, 0), led_area).x, -1);

  // The peak meter reads 0 dB at 5 V (90 of 100) and 6 dB less at 2.5 V: its lit segments
  // follow, each a handle range's height.
  const CAnimBitmap& bar = Bitmap("bar_graph1");
  const auto lit_rows = [&](double percent) {
    const int lit = (bar.GetSegmentCount() + 1) * static_cast<int>(percent + 0.5) / 100;
    return lit * bar.GetHandleRangeHigh() + bar.GetHandleRangeLow() - 1;
  };
  const ui::rect bar_area{80, 20, 120, 110};
  EXPECT_NE(find(half, BarWithLitRows(bar, lit_rows(90.0)), bar_area).x, -1);
  EXPECT_NE(find(quarter, BarWithLitRows(bar, lit_rows(22.5 * std::log10(0.5) + 90.0)), bar_area).x, -1);
  EXPECT_LT(lit_rows(22.5 * std::log10(0.5) + 90.0), lit_rows(90.0));

  // The volt meter's text is the average, 5.00 V, as the host reads it once the editor has shown it
  // (the last report, after the idle call).
  std::string shown_text;
  for (const host_runner::parameter_line& line : host_runner::parameter_lines(half_out))
    if (line.index == volts->get_order_index()) shown_text = line.display;
  EXPECT_EQ(shown_text, "5.00") << half_out;
  const ui::rect text_area{140, 20, 240, 60};
  EXPECT_GT(skin_faces::differing(quiet, half, text_area), 10);
  EXPECT_GT(skin_faces::differing(quarter, half, text_area), 10);
}

}  // namespace

}  // namespace panel_pictures_test
