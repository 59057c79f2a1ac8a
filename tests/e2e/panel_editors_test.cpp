// The editors on the built plug-in's panel: the envelope editor, the two wave-shaper curve editors
// and the step sequencer's editor. Their faces as the panel paints them (rvpanel), and gestures
// sent by the test host on a private X server changing what the plug-in plays and stores.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "controls/step_seq2.h"
#include "core/plug.h"
#include "gui/my_button.h"
#include "gui/my_edit.h"
#include "gui/owner_drawn_host.h"
#include "gui/panel_view_window.h"
#include "gui/param_watcher.h"
#include "gui/pattern_copy_dialog.h"
#include "platform/ui/png_file.h"
#include "registry/startup.h"
#include "tests/e2e/host_runner.h"
#include "tests/e2e/x_server.h"
#include "tests/support/patch_writer.h"
#include "vst/app_vst.h"
#include "vst/rv_panel.h"

namespace panel_editors_test {

namespace {

using host_runner::run_result;

const ui::colour kGrid = ui::rgb(0, 100, 0);
const ui::colour kCurve = ui::rgb(0, 255, 0);
const ui::colour kCurrent = ui::rgb(255, 255, 255);

// Where a node of the plug-in's panel lies, in panel (and editor) coordinates: the panel is opened
// in this process from the plug-in's patch file, as rvpanel opens it, and searched.
ui::rect find_on_panel(const std::string& plugin, const std::function<bool(CVisualOb&)>& wanted) {
  register_serialisable_classes();
  CRavelcordAppVST app;
  if (!app.CRavelcordAppBase::InitInstance() || !app.LoadDocument(plugin)) return {};
  RvPanel panel(app);
  panel.open();
  ui::rect found{};
  std::function<bool(CVisualOb&)> search = [&](CVisualOb& node) {
    if (wanted(node)) {
      const ui::point at = node.MapToScreen({0, 0});
      const ui::rect local = node.GetLocalRect();
      found = {at.x, at.y, at.x + local.width(), at.y + local.height()};
      return true;
    }
    for (CVisualOb* child : node.Children())
      if (search(*child)) return true;
    return false;
  };
  search(*panel.view());
  panel.close();
  return found;
}

// The editor's "Copy" button on the panel, and the "Copy ->" button of the dialog it opens, as the
// panel opened in this process shows them.
std::pair<ui::point, ui::point> pattern_copy_buttons(const std::string& plugin) {
  register_serialisable_classes();
  CRavelcordAppVST app;
  if (!app.CRavelcordAppBase::InitInstance() || !app.LoadDocument(plugin)) return {};
  RvPanel panel(app);
  panel.open();
  CVisualOb* copy = nullptr;
  std::function<void(CVisualOb&)> search = [&](CVisualOb& node) {
    if (auto* button = dynamic_cast<CMyButton*>(&node); button && button->GetCaptionText() == "Copy")
      copy = button;
    for (CVisualOb* child : node.Children()) search(*child);
  };
  search(*panel.view());
  std::pair<ui::point, ui::point> found;
  if (copy) {
    const ui::rect local = copy->GetLocalRect();
    const ui::point corner = copy->MapToScreen({0, 0});
    found.first = {corner.x + local.width() / 2, corner.y + local.height() / 2};
    panel.tree().mouse(ui::mouse_event::left_down, kKeyLeftButton, found.first);
    panel.tree().mouse(ui::mouse_event::left_up, 0, found.first);
    for (ui::frame_window* frame : panel.open_frames()) {
      auto* dialog = dynamic_cast<pattern_copy_dialog*>(frame->client_handler());
      if (!dialog || !dialog->copy_button().get_window()) continue;
      ui::window* button = dialog->copy_button().get_window();
      const ui::point origin = button->screen_origin();
      found.second = {origin.x + button->get_rect().width() / 2, origin.y + button->get_rect().height() / 2};
    }
  }
  panel.close();
  return found;
}

ui::rect face_of(const std::string& plugin) {
  return find_on_panel(plugin, [](CVisualOb& node) { return dynamic_cast<CMyOwnerDrawn*>(&node) != nullptr; });
}

ui::rect widget_of(const std::string& plugin, const std::string& parameter) {
  return find_on_panel(plugin, [&](CVisualOb& node) {
    auto* watcher = dynamic_cast<ParamWatcher*>(&node);
    return watcher && watcher->GetParameter() && watcher->GetParameter()->get_name() == parameter &&
           dynamic_cast<CMyEdit*>(&node) != nullptr;
  });
}

std::string at(int32_t x, int32_t y) { return std::to_string(x) + "," + std::to_string(y); }

class PanelEditors : public ::testing::Test {
 protected:
  ui::canvas Picture(const std::string& plugin, const std::vector<std::string>& steps = {}) {
    std::vector<std::string> args = {"--plugin", plugin};
    args.insert(args.end(), steps.begin(), steps.end());
    const std::string png = folder.file("face-" + std::to_string(++runs) + ".png");
    args.insert(args.end(), {"--png", png});
    const run_result run = host_runner::run(RV_PANEL_PATH, args, folder);
    EXPECT_EQ(run.status, 0) << run.err;
    ui::canvas picture;
    std::string error;
    EXPECT_TRUE(ui::read_png(png, picture, error)) << error;
    return picture;
  }

  // The editor opened on the test host, the mouse and key steps sent, then length samples
  // rendered with it open; the output, and the chunk the host keeps after the session.
  run_result RunEditor(const std::string& plugin, const std::vector<std::string>& steps, int64_t length,
                       host_runner::float_wav& wav, std::string* chunk = nullptr,
                       const std::string& midi_out = {}) {
    const std::string out = folder.file("out-" + std::to_string(++runs) + ".wav");
    const std::string saved = folder.file("chunk-" + std::to_string(runs) + ".bin");
    std::vector<std::string> args = {"--plugin", plugin,
                                     "--editor", "--idle",
                                     "100",      "--render-in-editor",
                                     "--length", std::to_string(length),
                                     "--wav",    out,
                                     "--print",  "--save-chunk",
                                     saved};
    if (!midi_out.empty()) args.insert(args.end(), {"--midi-out", midi_out});
    for (const std::string& step : steps) args.insert(args.end(), {"--mouse", step});
    run_result r = host_runner::run_host(args, folder);
    std::string why;
    EXPECT_TRUE(host_runner::read_float_wav(out, wav, why)) << why << r.err;
    if (chunk) *chunk = host_runner::read_file(saved);
    return r;
  }

  static int count_of(const ui::canvas& picture, const ui::rect& area, ui::colour c) {
    int count = 0;
    for (int32_t y = area.top; y < area.bottom; ++y)
      for (int32_t x = area.left; x < area.right; ++x) count += picture.pixel(x, y) == c;
    return count;
  }

  // The host's begin-edit and end-edit calls in order, "begin" and "end".
  static std::vector<std::string> gestures(const std::string& out) {
    static const std::regex call(R"re((\d+) \S+ index=(-?\d+) .*)re");
    std::vector<std::string> seen;
    std::istringstream lines(out);
    std::smatch m;
    for (std::string line; std::getline(lines, line);)
      if (std::regex_match(line, m, call) && (m[1] == "43" || m[1] == "44"))
        seen.push_back(m[1] == "43" ? "begin" : "end");
    return seen;
  }

  host_runner::temp_folder folder;
  int runs = 0;
};

// A "Multistage Env" of the default shape, its gate held (the plug's own 1), playing to the host.
class EnvelopeEditor : public PanelEditors {
 protected:
  void SetUp() override {
    fixture::PatchWriter patch;
    patch.header.panel_width = 360;
    patch.header.panel_height = 240;
    envelope = patch.add("Multistage Env");
    envelope->SetRect(kViewPanel, {10, 10, 310, 190});
    patch.expose(envelope, "Signal Out");
    plugin = host_runner::install_patch(folder, "Env.so", patch);
    face = face_of(plugin);
    ASSERT_GT(face.width(), 100) << "the resizable frame keeps its stored width";
    ASSERT_GT(face.height(), 50);
  }

  // Where the face draws a point of the default view (3 seconds across, from time 0).
  ui::point PointOnPanel(float time, float level) const {
    const int32_t w = face.width(), h = face.height();
    return {face.left + static_cast<int32_t>(time * w / 3.0f),
            face.top + static_cast<int32_t>(h / 2 - level * (h / 2))};
  }

  CUG* envelope = nullptr;
  std::string plugin;
  ui::rect face;
};

TEST_F(EnvelopeEditor, TheFaceShowsTheGridAndThePointsOfTheShape) {
  const ui::canvas picture = Picture(plugin);
  // The level-0 line across the face and the middle line down it.
  const int32_t middle = face.top + face.height() / 2;
  EXPECT_GT(count_of(picture, {face.left, middle, face.right, middle + 1}, kGrid), face.width() / 2);
  const int32_t centre = face.left + face.width() / 2;
  EXPECT_GT(count_of(picture, {centre, face.top, centre + 1, face.bottom}, kGrid), face.height() / 3);
  // The sustain point's square in green, with its S above it; the first point is current, white.
  const ui::point sustain = PointOnPanel(0.4f, 0.8f);
  EXPECT_EQ(picture.pixel(sustain.x - 3, sustain.y + 2), kCurve);
  EXPECT_EQ(picture.pixel(sustain.x + 2, sustain.y - 3), kCurve);
  EXPECT_GT(count_of(picture, {sustain.x - 3, sustain.y - 11, sustain.x + 4, sustain.y - 4}, kCurve), 10);
  const ui::point first = PointOnPanel(0.1f, 1.0f);
  EXPECT_EQ(picture.pixel(first.x - 3, first.y + 2), kCurrent);
  const ui::point last = PointOnPanel(1.0f, 0.0f);
  EXPECT_EQ(picture.pixel(last.x + 2, last.y + 2), kCurve);

  // Pressing the sustain point makes it current: its square turns white.
  const ui::canvas pressed = Picture(plugin, {"--press", at(sustain.x, sustain.y)});
  EXPECT_EQ(pressed.pixel(sustain.x - 3, sustain.y + 2), kCurrent);
  EXPECT_EQ(pressed.pixel(first.x - 3, first.y + 2), kCurve);
}

// The sustain point dragged down a quarter of the face: the envelope sustains at the new level,
// the host heard one gesture, and the chunk it keeps holds the new shape.
TEST_F(EnvelopeEditor, DraggingTheSustainPointChangesWhatPlaysAndWhatIsStored) {
  REQUIRE_X_SERVER();
  constexpr int64_t kLength = 44100;  // a second: attack, decay, then the sustain
  host_runner::float_wav plain, dragged;
  std::string chunk;
  const run_result before = RunEditor(plugin, {}, kLength, plain, &chunk);
  ASSERT_EQ(before.status, 0) << before.err;
  ASSERT_FALSE(plain.channels.empty());
  EXPECT_NEAR(plain.channels[0].back(), 0.8f, 0.01f);
  EXPECT_NE(chunk.find("S(0.4"), std::string::npos) << "no shape in the chunk";

  const ui::point sustain = PointOnPanel(0.4f, 0.8f);
  const int32_t down = face.height() / 4;
  const run_result after =
      RunEditor(plugin,
                {"press:" + at(sustain.x, sustain.y), "move:" + at(sustain.x, sustain.y + down / 2),
                 "move:" + at(sustain.x, sustain.y + down), "release:" + at(sustain.x, sustain.y + down)},
                kLength, dragged, &chunk);
  ASSERT_EQ(after.status, 0) << after.err;
  EXPECT_EQ(gestures(after.out), (std::vector<std::string>{"begin", "end"}));

  // The stored shape: the first and last points as they were, the sustain point lower.
  static const std::regex shape(R"re(\(0\.100000,1\.000000\)S\(([0-9.]+),([0-9.]+)\)\(1\.000000,0\.000000\))re");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(chunk, m, shape)) << "no shape in the chunk";
  const float time = std::stof(m[1]);
  const float level = std::stof(m[2]);
  EXPECT_NEAR(time, 0.4f, 3.0f / face.width() + 1e-4f);
  EXPECT_NEAR(level, 0.8f - down / (face.height() * 0.5f), 0.001f);
  ASSERT_FALSE(dragged.channels.empty());
  EXPECT_NEAR(dragged.channels[0].back(), level, 0.01f);
  // The attack before the sustain point is as it was.
  const auto peak = static_cast<size_t>(0.1 * 44100);
  EXPECT_NEAR(dragged.channels[0][peak], plain.channels[0][peak], 0.01f);
}

// Points nudged with the keys and deleted from the menu are kept in the program's shape at once,
// without a drag after them: the chunk holds them and the envelope plays them.
TEST_F(EnvelopeEditor, NudgesAndMenuCommandsAreStoredWithoutADrag) {
  REQUIRE_X_SERVER();
  const ui::point sustain = PointOnPanel(0.4f, 0.8f);
  const ui::point first = PointOnPanel(0.1f, 1.0f);
  host_runner::float_wav wav;
  std::string chunk;
  // The sustain point picked and raised by two key presses; the first point's menu, its first
  // entry ("Del Segment") chosen with the keys.
  const run_result r =
      RunEditor(plugin,
                {"press:" + at(sustain.x, sustain.y), "release:" + at(sustain.x, sustain.y), "key:0xff52",
                 "key:0xff52", "right:" + at(first.x, first.y + 1), "key:0xff54", "key:0xff0d"},
                44100, wav, &chunk);
  ASSERT_EQ(r.status, 0) << r.err;
  static const std::regex shape(R"re(S\(0\.400000,([0-9.]+)\)\(1\.000000,0\.000000\))re");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(chunk, m, shape)) << "no shape in the chunk";
  const float level = std::stof(m[1]);
  EXPECT_NEAR(level, 0.8f + 2.0f / (face.height() / 2), 0.001f);
  EXPECT_EQ(chunk.find("(0.100000,1.000000)"), std::string::npos) << "the first point is still stored";
  // Without the first point the envelope rises straight to the sustain level over 0.4 s.
  ASSERT_FALSE(wav.channels.empty());
  EXPECT_NEAR(wav.channels[0][static_cast<size_t>(0.1 * 44100)], level / 4, 0.01f);
  EXPECT_NEAR(wav.channels[0].back(), level, 0.01f);
}

// A "WaveShaper" fed 0 V, playing to the host, its frame at (20, 20).
class CurveEditor : public PanelEditors {
 protected:
  void SetUp() override {
    patch.header.panel_width = 320;
    patch.header.panel_height = 200;
    CUG* values = patch.add("Fixed Values");
    shaper = patch.add("WaveShaper");
    shaper->SetRect(kViewPanel, {20, 20, 120, 120});
    CPlug2* spare = values->GetPlugs().back().get();
    ASSERT_TRUE(spare->Connect(fixture::plug_or_throw(shaper, "Signal In")));
    spare->SetValueText("0");
    patch.expose(shaper, "Signal Out");
  }

  fixture::PatchWriter patch;
  CUG* shaper = nullptr;
};

TEST_F(CurveEditor, TheFaceShowsTheGridAndTheCurvesPoints) {
  const std::string plugin = host_runner::install_patch(folder, "Shape.so", patch);
  // The face is 100 by 100 in the module's frame; the straight line's middle point at its centre.
  const ui::rect face = face_of(plugin);
  ASSERT_EQ(face.width(), 100);
  ASSERT_EQ(face.height(), 100);
  const ui::point middle{face.left + 50, face.top + 50};
  const ui::canvas picture = Picture(plugin);
  EXPECT_GT(count_of(picture, {face.left, middle.y, face.right, middle.y + 1}, kGrid) +
                count_of(picture, {face.left, middle.y, face.right, middle.y + 1}, kCurve),
            80);
  EXPECT_EQ(picture.pixel(middle.x - 3, middle.y + 2), kCurve);
  EXPECT_EQ(picture.pixel(middle.x + 2, middle.y - 3), kCurve);
  // Dragged up by 20 pixels on the panel, the square follows.
  const ui::canvas dragged =
      Picture(plugin, {"--press", at(middle.x, middle.y), "--move", at(middle.x, middle.y - 10), "--move",
                       at(middle.x, middle.y - 20), "--release", at(middle.x, middle.y - 20)});
  EXPECT_EQ(dragged.pixel(middle.x - 3, middle.y - 18), kCurve);
  EXPECT_EQ(dragged.pixel(middle.x + 2, middle.y - 23), kCurve);
}

// The middle point dragged up by 20 pixels: 0 V in now comes out at +2 V, the text reads (0.0,2.0)
// for the sixth point, and the host heard one gesture.
TEST_F(CurveEditor, DraggingAPointChangesTheShapersOutput) {
  REQUIRE_X_SERVER();
  const std::string plugin = host_runner::install_patch(folder, "Shape.so", patch);
  const ui::rect face = face_of(plugin);
  ASSERT_EQ(face.width(), 100);
  const int32_t x = face.left + 50, y = face.top + 50;
  host_runner::float_wav plain, dragged;
  std::string chunk;
  ASSERT_EQ(RunEditor(plugin, {}, 4410, plain).status, 0);
  ASSERT_FALSE(plain.channels.empty());
  EXPECT_NEAR(plain.channels[0].back(), 0.0f, 0.003f);

  const run_result after = RunEditor(
      plugin, {"press:" + at(x, y), "move:" + at(x, y - 10), "move:" + at(x, y - 20), "release:" + at(x, y - 20)},
      4410, dragged, &chunk);
  ASSERT_EQ(after.status, 0) << after.err;
  ASSERT_FALSE(dragged.channels.empty());
  EXPECT_NEAR(dragged.channels[0].back(), 0.2f, 0.003f);
  EXPECT_NE(chunk.find("(-1.0,-1.0)(0.0,2.0)(1.0,1.0)"), std::string::npos) << "the dragged point is not stored";
  EXPECT_EQ(gestures(after.out), (std::vector<std::string>{"begin", "end"}));
}

TEST_F(CurveEditor, TheFormulaEditorPlotsItsFormulaOverItsGrid) {
  CUG* formula = patch.add("WaveShaper2");
  formula->SetRect(kViewPanel, {150, 20, 250, 120});
  const std::string plugin = host_runner::install_patch(folder, "Formula.so", patch);
  const ui::canvas picture = Picture(plugin);
  const ui::rect face = find_on_panel(plugin, [](CVisualOb& node) {
    return dynamic_cast<CMyOwnerDrawn*>(&node) != nullptr && node.MapToScreen({}).x >= 150;
  });
  ASSERT_GE(face.width(), 100);
  // 5 sin(x / pi): 0 V at the middle column, and about +4.8 V near the right end (x = 5 V).
  const int32_t w = face.width(), h = face.height();
  const auto plotted_y = [&](double volts) {
    return face.top + static_cast<int32_t>(h / 2 - volts * 0.475 * h * 0.2 + 0.5);
  };
  EXPECT_EQ(picture.pixel(face.left + w / 2, plotted_y(0.0)), kCurve);
  const int32_t column = face.left + w / 2 + static_cast<int32_t>(0.95 * w / 2) - 1;
  const double x = (column - face.left - w / 2) * 10.0 / (0.95 * w);
  int near = 0;
  for (int32_t dy = -1; dy <= 1; ++dy)
    near += picture.pixel(column, plotted_y(5 * std::sin(x / M_PI)) + dy) == kCurve;
  EXPECT_GT(near, 0);
}

// A "Step Sequencer" of four C4 steps playing its MIDI to the host.
class StepSequencerEditor : public PanelEditors {
 protected:
  void SetUp() override {
    patch.header.panel_width = 400;
    patch.header.panel_height = 200;
    sequencer = fixture::add_step_sequencer(
        patch, {{48, 100, 1, 0, false}, {48, 100, 1, 0, false}, {48, 100, 1, 0, false}, {48, 100, 1, 0, false}});
    sequencer->SetRect(kViewPanel, {10, 10, 20, 20});
    plugin = host_runner::install_patch(folder, "Steps.so", patch);
  }

  fixture::PatchWriter patch;
  CStepSeq2* sequencer = nullptr;
  std::string plugin;
};

TEST_F(StepSequencerEditor, TheEditorShowsEveryEditFieldInItsGrid) {
  // Each edit field has its widget, the step fields below the pattern fields, in rows.
  std::vector<ui::rect> boxes;
  for (const char* name : {"BPM", "Pattern", "StepCount", "StepNum", "Note", "Velocity", "Modulation"}) {
    boxes.push_back(widget_of(plugin, name));
    EXPECT_GT(boxes.back().width(), 0) << name;
  }
  EXPECT_GE(boxes[0].left, 10);
  EXPECT_GE(boxes[0].top, 10);
  EXPECT_GT(boxes[1].top, boxes[0].top);     // "Pattern" a row below "BPM"
  EXPECT_GT(boxes[3].top, boxes[1].top);     // the step row below the header
  EXPECT_LT(boxes[4].top, boxes[3].bottom);  // "Note" in the row of "StepNum"
  EXPECT_GT(boxes[4].bottom, boxes[3].top);
  EXPECT_GT(boxes[4].left, boxes[3].left);
  EXPECT_GT(boxes[5].left, boxes[4].left);
  EXPECT_GT(boxes[6].left, boxes[5].left);
  // The boxes are painted where they stand: not the panel's background.
  const ui::canvas picture = Picture(plugin);
  const ui::rect note = boxes[4];
  EXPECT_NE(picture.pixel(note.left + note.width() / 2, note.top + note.height() / 2), RvPanel::kBackground);
}

// Step 0's note typed into the "Note" box as D4: the first note of every bar is 50 from the next
// bar on.
TEST_F(StepSequencerEditor, ANoteTypedOnTheEditorChangesTheNotePlayed) {
  REQUIRE_X_SERVER();
  const ui::rect note = widget_of(plugin, "Note");
  ASSERT_GT(note.width(), 0);
  const std::string in = at(note.left + note.width() / 2, note.top + note.height() / 2);
  const std::string midi = folder.file("midi.txt");
  host_runner::float_wav wav;
  std::string chunk;
  // End, three BackSpaces, "D", "4", Enter.
  const run_result r = RunEditor(plugin,
                                 {"press:" + in, "release:" + in, "key:0xff57", "key:0xff08", "key:0xff08",
                                  "key:0xff08", "key:0x44", "key:0x34", "key:0xff0d"},
                                 44100, wav, &chunk, midi);
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<uint32_t> notes_on;
  for (const host_runner::midi_line& line : host_runner::read_midi_out(midi))
    if ((line.bytes & 0xF0) == 0x90) notes_on.push_back(line.bytes >> 8 & 0x7F);
  ASSERT_GE(notes_on.size(), 6u);
  // Bars of four steps. The twin took the first bar at engine start, before the edit; from the
  // next bar on the first step is D4 (50), the others still C4 (48).
  EXPECT_EQ(notes_on[0], 48u);
  EXPECT_EQ(notes_on[4], 50u);
  EXPECT_EQ(notes_on[5], 48u);
}

// A song of patterns 1 and 2, pattern 2 copied from pattern 1 in the editor's "Copy" dialog:
// the song's second bar plays the copy.
TEST_F(PanelEditors, APatternCopiedInTheDialogPlaysInTheSong) {
  REQUIRE_X_SERVER();
  fixture::PatchWriter patch;
  patch.header.panel_width = 400;
  patch.header.panel_height = 240;
  CStepSeq2* sequencer = fixture::add_step_sequencer(patch, {{48, 100, 1, 0, false}});
  sequencer->SetRect(kViewPanel, {10, 10, 20, 20});
  sequencer->SetPatternStepCount(2, 1);
  sequencer->SetStep(2, 0, {55, 100, 1, 0, false});
  sequencer->SetSongMode(true);
  sequencer->SetSongEntry(0, 1);
  sequencer->SetSongEntry(1, 2);
  sequencer->SetSongEntry(2, -1);
  // Pattern 1 current again: the dialog offers 1 into 2.
  sequencer->SetPattern(1);
  const std::string plugin = host_runner::install_patch(folder, "Copy.so", patch);
  const auto [copy, copy_in_dialog] = pattern_copy_buttons(plugin);
  ASSERT_NE(copy_in_dialog.x, 0) << "no pattern copy dialog";
  const std::string midi = folder.file("midi.txt");
  host_runner::float_wav wav;
  const run_result r = RunEditor(
      plugin,
      {"press:" + at(copy.x, copy.y), "release:" + at(copy.x, copy.y),
       "press:" + at(copy_in_dialog.x, copy_in_dialog.y), "release:" + at(copy_in_dialog.x, copy_in_dialog.y)},
      static_cast<int64_t>(13 * 918.75), wav, nullptr, midi);
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<uint32_t> notes_on;
  for (const host_runner::midi_line& line : host_runner::read_midi_out(midi))
    if ((line.bytes & 0xF0) == 0x90) notes_on.push_back(line.bytes >> 8 & 0x7F);
  EXPECT_EQ(notes_on, (std::vector<uint32_t>{48, 48}));
}

}  // namespace

}  // namespace panel_editors_test
