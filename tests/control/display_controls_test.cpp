// What the display, editor and entry controls hold: the console's lines, the curve editors'
// texts and points, the text and list entries' lists, the meters' normalised values.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "controls/combo.h"
#include "controls/led.h"
#include "controls/peak_meter.h"
#include "controls/self_drawing.h"
#include "controls/text.h"
#include "controls/tty.h"
#include "controls/wave_shape.h"
#include "controls/wave_shape2.h"
#include "core/container.h"
#include "core/module_database.h"
#include "core/plug.h"
#include "platform/classlib/archive.h"
#include "registry/startup.h"
#include "tests/control/document_rig.h"
#include "tests/engine/test_modules.h"

namespace display_controls_test {

namespace {

// Counts only the notifications that carry the watched code, so a test needs one counter for each
// code. The tests keep it on the stack and remove it again, because the watched object outlives
// it.
struct CodeCounter : Notifiable {
  explicit CodeCounter(int watched) : code(watched) {}
  void OnNotify(Notifier*, int c, intptr_t data) override {
    if (c == code) ++count;
  }
  int code;
  int count = 0;
};

class DisplayControls : public DocumentRig {
 protected:
  // Copies the lines into a plain vector of strings, so that a test can compare a whole screen
  // with a literal list.
  std::vector<std::string> screen(Ctl_tty* tty) {
    const auto lines = tty->GetScreenLines();
    return {lines.begin(), lines.end()};
  }
};

TEST_F(DisplayControls, TheConsoleShowsTheLastSevenLinesWithoutLineFeeds) {
  auto* tty = add<Ctl_tty>("Monitor");
  CodeCounter repaints(kNotifyRedraw);
  // The cast picks the base whose AddWatcher is called; the removal at the end goes through the
  // same base.
  static_cast<CDocOb*>(tty)->AddWatcher(&repaints);
  tty->AddLine("Open\n");
  // Just the trailing line feed is dropped: the carriage return inside the text stays part of the
  // line.
  tty->AddLine("a\rb\n");
  EXPECT_TRUE(tty->GetScreenLines().empty());
  tty->Refresh();
  EXPECT_EQ(screen(tty), (std::vector<std::string>{"Open", "a\rb"}));
  for (int i = 0; i < 10; ++i) tty->AddLine("line " + std::to_string(i));
  tty->Refresh();
  EXPECT_EQ(screen(tty),
            (std::vector<std::string>{"line 3", "line 4", "line 5", "line 6", "line 7", "line 8", "line 9"}));
  // A refresh with nothing new still repaints.
  tty->Refresh();
  // One repaint for each of the three Refresh calls; the twelve AddLine calls cause none.
  EXPECT_EQ(repaints.count, 3);
  static_cast<CDocOb*>(tty)->RemoveWatcher(&repaints);
}

TEST_F(DisplayControls, TheConsoleHandsItsRingToTheTwinItMakes) {
  for (const auto& [type, first_line] : {std::pair{"MIDI Monitor", "Sound ON"}, std::pair{"Monitor", "Open"}}) {
    SCOPED_TRACE(type);
    auto* tty = add<Ctl_tty>(type);
    TestMaster master;  // outlives the twin, whose queued events come from its pool
    std::unique_ptr<ug_base> twin(tty->CreateDspUnit());
    ASSERT_NE(twin, nullptr);
    twin->SetMaster(&master);
    twin->open();
    // The twin's first line reaches the screen through the ring, with one refresh asked for.
    EXPECT_EQ(master.gui_updates, (std::vector<Refreshable*>{tty}));
    tty->Refresh();
    EXPECT_EQ(screen(tty), (std::vector<std::string>{first_line}));
    // The twin is destroyed at the end of this pass while the control stays in the document, so
    // closing and clearing have to come first.
    twin->close();
    tty->ClearDspUnit();
  }
}

TEST_F(DisplayControls, OnlyTheExactClearCommandClearsTheConsole) {
  auto* tty = add<Ctl_tty>("MIDI Monitor");
  // The fifth text clears all before it. The last one, without its closing bracket, neither
  // clears, or "after" would be gone, nor appears as a line.
  for (const char* line : {"kept", "<CLS> ", "<note>", "", "<CLS>", "after", "", "<CLS"}) tty->AddLine(line);
  tty->Refresh();
  // An empty text is a line of its own.
  EXPECT_EQ(screen(tty), (std::vector<std::string>{"after", ""}));
}

TEST_F(DisplayControls, TheConsoleBoundsWhatWaitsForTheScreen) {
  auto* tty = add<Ctl_tty>("Monitor");
  // Nothing is refreshed in between, so the ring fills up: numbers 0 to kLines - 1 are kept and
  // the last five are lost.
  for (size_t i = 0; i < text_line_ring::kLines + 5; ++i) tty->AddLine(std::to_string(i));
  // Dropped as well, since the ring is still full; the last line on the screen is therefore a
  // number and not a row of x.
  tty->AddLine(std::string(1000, 'x'));
  tty->Refresh();
  // The ring keeps its first lines; those written while it was full are dropped.
  ASSERT_EQ(tty->GetScreenLines().size(), Ctl_tty::kScreenLines);
  EXPECT_EQ(tty->GetScreenLines().back(), std::to_string(text_line_ring::kLines - 1));
  // The refresh has emptied the ring, so the same text is now accepted, cut to the bytes that one
  // line can hold.
  tty->AddLine(std::string(1000, 'x'));
  tty->Refresh();
  EXPECT_EQ(tty->GetScreenLines().back(), std::string(text_line::kBytes, 'x'));
}

TEST_F(DisplayControls, ConsoleLinesCrossFromAnotherThreadInOrder) {
  auto* tty = add<Ctl_tty>("Monitor");
  std::atomic<bool> done{false};
  // The writer never waits for the reader, so lines may be dropped when the ring is full. The test
  // therefore checks the order of the numbers and not that each one arrives.
  std::thread writer([&] {
    for (int i = 0; i < 20000; ++i) tty->AddLine(std::to_string(i));
    done = true;
  });
  // Each screen runs oldest to newest, and no screen goes back behind the one before.
  int last = -1;
  // Gathered in a flag and checked after the join: leaving the test early with the thread still
  // joinable would end the whole program.
  bool ordered = true;
  while (!done) {
    tty->Refresh();
    int previous = -1;
    for (const std::string& line : tty->GetScreenLines()) {
      const int n = std::stoi(line);
      // Gaps are allowed, repeats and steps back are not. A line mixed from two texts could also
      // break the order or make stoi throw.
      ordered = ordered && n > previous;
      previous = n;
    }
    // Equal is fine, because a refresh that found nothing new shows the same screen again. An
    // empty screen gives -1, which passes only until the first line has been seen.
    ordered = ordered && previous >= last;
    last = previous;
  }
  writer.join();
  tty->Refresh();
  EXPECT_TRUE(ordered);
}

TEST_F(DisplayControls, ANewPointEditorDrawsTheStraightLine) {
  auto* shaper = add<Ctl_WaveShape>("WaveShaper");
  EXPECT_EQ(shaper->GetValueText(0), Ctl_WaveShape::kDefaultPoints);
  // The drawing is 100 pixels wide and high with y running downwards, so the line rises from (0,
  // 100) at the lower left to (100, 0) at the upper right.
  for (int k = 0; k < Ctl_WaveShape::kPointCount; ++k)
    EXPECT_EQ(shaper->GetPoints()[k], (Ctl_WaveShape::point{10 * k, 100 - 10 * k})) << k;
  // Emptied, the current program takes the straight line again.
  shaper->SetValueText(0, "");
  EXPECT_EQ(shaper->GetValueText(0), Ctl_WaveShape::kDefaultPoints);
}

TEST_F(DisplayControls, PointTextsSetThePointsTheyGive) {
  // A pair in volts becomes x = 50 + 10 * volts and y = 50 - 10 * volts, so (0.0,2.0) lands on
  // {50, 30}. As y is turned over, -1e300 ends at the upper limit just as 1e300 does for x.
  const struct {
    const char* text;
    int point;
    Ctl_WaveShape::point expected;
  } cases[] = {
      // The middle point 2 V up; the others stay on the line.
      {"(-5.0,-5.0)(-4.0,-4.0)(-3.0,-3.0)(-2.0,-2.0)(-1.0,-1.0)(0.0,2.0)", 5, {50, 30}},
      {"(-5.0,-5.0)(-4.0,-4.0)(-3.0,-3.0)(-2.0,-2.0)(-1.0,-1.0)(0.0,2.0)", 6, {60, 40}},
      // Pairs past the eleventh are ignored.
      {"(0,0)(0,0)(0,0)(0,0)(0,0)(0,0)(0,0)(0,0)(0,0)(0,0)(0,0)(1,1)", 10, {50, 50}},
      // Numbers far outside the drawing keep within the pixel range; a text without a pair
      // or without its bracket changes nothing.
      {"(1e300,-1e300)", 0, {2147483647, 2147483647}},
      {"(nan,nan)", 0, {50, 50}},  // no number: 0 V
      {")(1,1)", 0, {0, 100}},
      {"1,2)", 0, {0, 100}},
      {"(((", 0, {0, 100}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // A new control for each case, so that points the text does not give are still on the straight
    // line.
    auto* shaper = add<Ctl_WaveShape>("WaveShaper");
    shaper->SetValueText(0, c.text);
    // The text is kept as it was given, even where its numbers were limited or it held no usable
    // pair.
    EXPECT_EQ(shaper->GetValueText(0), c.text);
    EXPECT_EQ(shaper->GetPoints()[c.point], c.expected);
  }
}

TEST_F(DisplayControls, AReadPointEditorDrawsItsStoredCurve) {
  auto* shaper = add<Ctl_WaveShape>("WaveShaper");
  shaper->SetValueText(0, "(-5.0,-5.0)(-4.0,1.5)");
  CDocOb::ReadScope scope(CDocOb::kCurrentFileVersion);
  // The copy gets no SetValueText call, so its points have to be set by loading. The pair
  // (-4.0,1.5) gives {10, 35}, and point 2, which the text leaves out, stays on the line at {20,
  // 80}.
  std::unique_ptr<Ctl_WaveShape> read = classlib::load_object<Ctl_WaveShape>(classlib::store_object(shaper), true);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->GetPoints()[1], (Ctl_WaveShape::point{10, 35}));
  EXPECT_EQ(read->GetPoints()[2], (Ctl_WaveShape::point{20, 80}));
}

TEST_F(DisplayControls, AFormulaEditorStartsEveryProgramAtTheDefaultFormula) {
  auto* shaper = add<Ctl_WaveShape2>("WaveShaper2");
  EXPECT_EQ(shaper->GetValueText(0), Ctl_WaveShape2::kDefaultFormula);
  // Program 127 is the last one, so the default is checked at both ends of the program memory.
  EXPECT_EQ(shaper->GetValueText(127), Ctl_WaveShape2::kDefaultFormula);
  shaper->SetValueText(0, "");
  EXPECT_EQ(shaper->GetValueText(0), Ctl_WaveShape2::kDefaultFormula);
}

TEST_F(DisplayControls, AProgramNameEntryOffersItsTextsAsAList) {
  holder->AddChild(registry->create_doc_object_by_name("Patch Select"));
  auto* names = add<Ctl_Text>("Text Entry");
  names->FindPlug("Ignore Program Change")->SetValueText("0");
  names->SetValueText(0, "Lead");
  names->SetValueText(2, "Pad");
  // The title decides: with the same texts stored, there is no list until the entry is called
  // "Program Name".
  EXPECT_EQ(names->get_list_spec(), "");
  names->SetTitle("Program Name");
  const std::string list = names->get_list_spec();
  // Only the first entry carries a number and the rest count on from it, so the empty text of
  // program 1 must keep its place for "Pad" to stay at 2.
  EXPECT_EQ(list.substr(0, 14), "Lead=0,,Pad,,,");
  // 127 commas separate 128 entries, numbered 0 to 127.
  EXPECT_EQ(std::count(list.begin(), list.end(), ','), 127);
  EXPECT_EQ(names->get_max(), 127);
}

TEST_F(DisplayControls, ATextEntryKeepsTheExtensionOfItsWiredPlug) {
  auto* entry = add<Ctl_Text>("Text Entry");
  EXPECT_EQ(entry->GetFileExtension(), "xxx");
  EXPECT_FALSE(entry->is_filename());
  CodeCounter rebuilds(kNotifyChildChanged);
  holder->AddWatcher(&rebuilds);
  entry->SetTextFromPlug("wav");
  // The same extension again changes nothing and must not ask for a second rebuild.
  entry->SetTextFromPlug("wav");
  EXPECT_EQ(entry->GetFileExtension(), "wav");
  EXPECT_EQ(rebuilds.count, 1);
  holder->RemoveWatcher(&rebuilds);
}

TEST_F(DisplayControls, AListEntryFollowsItsFedPlug) {
  auto* choice = add<Ctl_Combo>("List Entry");
  choice->FindPlug("Ignore Program Change")->SetValueText("0");
  holder->AddChild(registry->create_doc_object_by_name("Patch Select"));
  CUG* oscillator = add<CUG>("Oscillator");
  CPlug2* waveform = oscillator->FindPlug("Waveform");
  holder->AddLine(choice->FindPlug("Choice"), waveform);
  // The fed module chose a value: the current program takes it.
  const int32_t other_program = choice->GetValueInt(1);
  waveform->SetValueText("3");
  choice->OnPlugMessage(choice->FindPlug("Choice"), waveform, kUpstreamValueChosen);
  EXPECT_EQ(choice->GetValueInt(0), 3);
  // If program 1 had held 3 already, finding it unchanged would prove nothing.
  EXPECT_NE(other_program, 3);
  EXPECT_EQ(choice->GetValueInt(1), other_program);
  // A changed list reaches a drop-down list as a list change, other appearances as a rebuild.
  CodeCounter list_changes(kNotifyListChanged);
  CodeCounter rebuilds(kNotifyChildChanged);
  // List changes are watched on the control itself, rebuilds on the container that holds it.
  static_cast<generic_parameter*>(choice)->AddWatcher(&list_changes);
  holder->AddWatcher(&rebuilds);
  choice->OnPlugMessage(choice->FindPlug("Choice"), waveform, kUpstreamListRequest);
  EXPECT_EQ(list_changes.count, 1);
  EXPECT_EQ(rebuilds.count, 0);
  // Appearance 4 is the button stack; the default 0 is the drop-down list.
  choice->FindPlug("Appearance")->SetValueText("4");
  // Changing the appearance may itself ask for a rebuild, so the count starts afresh and covers
  // just the list request.
  rebuilds.count = 0;
  choice->OnPlugMessage(choice->FindPlug("Choice"), waveform, kUpstreamListRequest);
  EXPECT_EQ(list_changes.count, 1);
  EXPECT_EQ(rebuilds.count, 1);
  holder->RemoveWatcher(&rebuilds);
  static_cast<generic_parameter*>(choice)->RemoveWatcher(&list_changes);
}

TEST_F(DisplayControls, MetersShowTheirOwnLevels) {
  auto* led = add<Ctl_LED>("LED Indicator");
  led->SetValueDouble(0, 4.5);
  EXPECT_EQ(led->get_normalized(), 0.0f);  // the brightness, not the value
  auto* meter = add<Ctl_PeakMeter>("Peak Meter");
  meter->SetValueDouble(0, 9.0);
  EXPECT_FLOAT_EQ(meter->get_normalized(), 0.9f);
}

TEST_F(DisplayControls, ASelfDrawingControlTakesOverNothingFromItsWire) {
  // Made directly from the slider's registry entry, so that the test gets this class whatever the
  // registry would create under that name. The container then takes ownership.
  auto made = std::make_unique<Ctl_SelfDrawing>(registry->find_by_name("Slider"));
  auto* control = static_cast<Ctl_SelfDrawing*>(holder->AddChild(std::move(made)));
  control->SetDatatype(kDatatypeDouble);
  control->SetValueDouble(0, 1.5);
  CUG* oscillator = add<CUG>("Oscillator");
  ASSERT_NE(holder->AddLine(control->FindPlug("Signal Out"), oscillator->FindPlug("Pitch")), nullptr);
  // Title and value are still those from before the wire to "Pitch" was added.
  EXPECT_EQ(control->GetTitle(), "Slider");
  EXPECT_EQ(control->GetValueDouble(0), 1.5);
  CodeCounter repaints(kNotifyRedraw);
  static_cast<CDocOb*>(control)->AddWatcher(&repaints);
  control->Refresh();
  EXPECT_EQ(repaints.count, 1);
  static_cast<CDocOb*>(control)->RemoveWatcher(&repaints);
}

}  // namespace

}  // namespace display_controls_test
