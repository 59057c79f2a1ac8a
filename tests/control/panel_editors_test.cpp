// The editors' mouse, keys and menus on their documents: the envelope editor's point drag, pan,
// zoom, keys and menu commands, the curve editor's point drag within its neighbours, and the
// widgets the sequencers' edit fields make for the sequencer editor.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "controls/drum_seq.h"
#include "controls/env_edit.h"
#include "controls/step_seq2.h"
#include "controls/wave_shape.h"
#include "core/container.h"
#include "core/module_database.h"
#include "core/skin_info.h"
#include "gui/bmp_ctrl.h"
#include "gui/group.h"
#include "gui/my_combobox.h"
#include "gui/my_edit.h"
#include "gui/my_text_label.h"
#include "gui/skin_folder.h"
#include "platform/ui/window_tree.h"
#include "registry/startup.h"
#include "tests/gui/skinned_host.h"

namespace panel_editors_test {

namespace {

class PanelEditors : public ::testing::Test {
 protected:
  void SetUp() override {
    register_serialisable_classes();
    registry = module_database::acquire("/tmp/ravelcord.so");
    // The face: 300 by 100, so that 100 pixels are a second of the initial 3-second view.
    face = std::make_unique<gui_test::SkinnedHost>(tree, &skin, ui::rect{0, 0, 300, 100});
    face->Show();
  }
  void TearDown() override {
    face.reset();
    holder.reset();
    module_database::release();
  }

  template <class Control>
  Control* Add(const char* type_name) {
    auto* made = dynamic_cast<Control*>(holder->AddChild(registry->create_doc_object_by_name(type_name)));
    EXPECT_NE(made, nullptr) << type_name;
    return made;
  }

  ui::window_tree tree;
  SkinInfo skin;
  module_database* registry = nullptr;
  std::unique_ptr<CContainer> holder = std::make_unique<CContainer>();
  std::unique_ptr<gui_test::SkinnedHost> face;
};

class EnvelopeEditing : public PanelEditors {
 protected:
  void SetUp() override {
    PanelEditors::SetUp();
    envelope = Add<Ctl_Env_Edit>("Multistage Env");
    ASSERT_NE(envelope, nullptr);
  }
  // Time 0.1 at x 10, 0.4 at 40, 1.0 at 100; level 1 at y 0, 0.8 at 10, 0 at 50.
  void Drag(ui::point from, ui::point to) {
    envelope->OnLButtonDown(*face, 0, from);
    envelope->OnMouseMove(*face, 0, to);
  }
  const env_seg& Point(int index) const { return envelope->GetPoints()[index]; }

  Ctl_Env_Edit* envelope = nullptr;
};

TEST_F(EnvelopeEditing, ADraggedPointFollowsTheMouseAndIsStoredOnRelease) {
  Drag({40, 10}, {70, 30});
  EXPECT_EQ(envelope->GetCurrentPoint(), 1);
  EXPECT_NEAR(Point(1).time, 0.7f, 1e-5f);
  EXPECT_NEAR(Point(1).level, 0.4f, 1e-5f);
  // The text is the one from before until the button is released.
  EXPECT_EQ(envelope->GetValueText(-1), Ctl_Env_Edit::kDefaultShape);
  envelope->OnLButtonUp(*face, 0, {70, 30});
  EXPECT_EQ(envelope->GetValueText(-1), "(0.100000,1.000000)S(0.700000,0.400000)(1.000000,0.000000)");
}

struct move_case {
  const char* name;
  int current;
  float dt;
  float dl;
  float time;
  float level;
};

class PointMoves : public EnvelopeEditing, public ::testing::WithParamInterface<move_case> {};

TEST_P(PointMoves, StayWithinTheNeighboursAndTheLevels) {
  envelope->SetCurSegment(GetParam().current);
  envelope->MoveCurrentPoint(GetParam().dt, GetParam().dl);
  EXPECT_NEAR(Point(GetParam().current).time, GetParam().time, 1e-5f);
  EXPECT_NEAR(Point(GetParam().current).level, GetParam().level, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Limits, PointMoves,
                         ::testing::Values(move_case{"PastTheNextPoint", 1, 5.0f, 0.0f, 1.0f, 0.8f},
                                           move_case{"BeforeThePreviousPoint", 1, -5.0f, 0.0f, 0.1f, 0.8f},
                                           move_case{"FirstNotBeforeTimeZero", 0, -1.0f, 0.0f, 0.0f, 1.0f},
                                           move_case{"LastUpTo999Seconds", 2, 2000.0f, 0.0f, 999.0f, 0.0f},
                                           move_case{"LastKeepsLevelZero", 2, 0.0f, -0.5f, 1.0f, 0.0f},
                                           move_case{"LevelAtMostOne", 1, 0.0f, -3.0f, 0.4f, 1.0f},
                                           move_case{"LevelAtLeastMinusOne", 1, 0.0f, 3.0f, 0.4f, -1.0f}),
                         [](const ::testing::TestParamInfo<move_case>& param) { return param.param.name; });

TEST_F(EnvelopeEditing, PanningNeverShowsTimeZeroMoreThanTenPixelsIn) {
  Drag({200, 80}, {150, 80});
  EXPECT_NEAR(envelope->GetTimeOffset(), -0.5f, 1e-5f);
  envelope->OnMouseMove(*face, 0, {299, 80});
  EXPECT_NEAR(envelope->GetTimeOffset(), 3.0f * 10 / 300, 1e-5f);
}

TEST_F(EnvelopeEditing, TheGlassesZoomWhileHeld) {
  // "-" at the right end zooms out, and on every idle call while held; "+" beside it zooms in.
  envelope->OnLButtonDown(*face, 0, {295, 5});
  EXPECT_NEAR(envelope->GetVisibleSpan(), 3.0f * 1.1f, 1e-5f);
  const float out = envelope->GetVisibleSpan();
  EXPECT_TRUE(envelope->OnIdle());
  EXPECT_NEAR(envelope->GetVisibleSpan(), out * 1.1f, 1e-4f);
  envelope->OnLButtonUp(*face, 0, {295, 5});
  EXPECT_FALSE(envelope->OnIdle());
  envelope->OnLButtonDown(*face, 0, {282, 5});
  EXPECT_LT(envelope->GetVisibleSpan(), out * 1.1f);
}

TEST_F(EnvelopeEditing, ADragPastTheRightEdgeScrollsThePointWithTheView) {
  envelope->SetValueText(-1, "(0.1,1.0)S(0.4,0.8)(5.0,0.0)");
  Drag({40, 10}, {295, 10});
  const float time = Point(1).time;
  ASSERT_TRUE(envelope->OnIdle());
  // One scroll step (5 pixels of time) further, the view moved back by as much.
  EXPECT_NEAR(Point(1).time, time + 3.0f * 5 / 300, 1e-5f);
  EXPECT_NEAR(envelope->GetTimeOffset(), time - Point(1).time, 1e-5f);
}

TEST_F(EnvelopeEditing, KeysPickAndNudgeTheCurrentPointAndStoreTheShape) {
  constexpr uint32_t kTab = 0xff09, kRight = 0xff53, kUp = 0xff52, kBackTab = 0xfe20;
  envelope->OnKeyDown(*face, kTab, 1, 0);
  EXPECT_EQ(envelope->GetCurrentPoint(), 1);
  envelope->OnKeyDown(*face, kRight, 1, 0);
  envelope->OnKeyDown(*face, kUp, 1, 0);
  EXPECT_NEAR(Point(1).time, 0.41f, 1e-5f);
  EXPECT_NEAR(Point(1).level, 0.82f, 1e-5f);
  // A nudge is the program's shape at once, not only on the screen.
  EXPECT_EQ(envelope->GetValueText(-1), "(0.100000,1.000000)S(0.410000,0.820000)(1.000000,0.000000)");
  // Auto-repeats are ignored; Shift+Tab goes back, and not past the first point.
  envelope->OnKeyDown(*face, kRight, 1, 0x4000);
  EXPECT_NEAR(Point(1).time, 0.41f, 1e-5f);
  envelope->OnKeyDown(*face, kBackTab, 1, 0);
  envelope->OnKeyDown(*face, kBackTab, 1, 0);
  EXPECT_EQ(envelope->GetCurrentPoint(), 0);
}

TEST_F(EnvelopeEditing, TheMenuOfAPointAndItsCommandsEditTheStoredShape) {
  ui::menu last;
  envelope->OnContextMenu(*face, last, {100, 50});
  // The last point cannot be deleted.
  ASSERT_EQ(last.items().size(), 2u);
  EXPECT_EQ(last.items()[0].text, "Ins Segment");
  ui::menu sustain;
  envelope->OnContextMenu(*face, sustain, {40, 10});
  ASSERT_EQ(sustain.items().size(), 3u);
  EXPECT_EQ(sustain.items()[0].text, "Del Segment");
  EXPECT_TRUE(sustain.items()[2].checked);
  ui::menu nothing;
  envelope->OnContextMenu(*face, nothing, {200, 90});
  EXPECT_TRUE(nothing.empty());

  envelope->SetCurSegment(1);
  envelope->OnCommand(kViewPanel, Ctl_Env_Edit::kCommandInsert);
  EXPECT_EQ(envelope->GetValueText(-1),
            "(0.100000,1.000000)(0.250000,0.900000)S(0.400000,0.800000)(1.000000,0.000000)");
  envelope->OnCommand(kViewPanel, Ctl_Env_Edit::kCommandSustain);
  EXPECT_EQ(envelope->GetSustainPoint(), -1);
  envelope->SetCurSegment(1);
  envelope->OnCommand(kViewPanel, Ctl_Env_Edit::kCommandDelete);
  EXPECT_EQ(envelope->GetValueText(-1), "(0.100000,1.000000)(0.400000,0.800000)(1.000000,0.000000)");
  envelope->SetCurSegment(2);
  envelope->OnCommand(kViewPanel, Ctl_Env_Edit::kCommandDelete);
  EXPECT_EQ(envelope->GetPoints().size(), 3u);
}

TEST_F(EnvelopeEditing, TheEditBoxesEditTheStoredShape) {
  envelope->SetCurSegment(1);
  envelope->FindParameter("Segment Rate", false)->set_text("0.5");
  envelope->FindParameter("Segment Level", false)->set_text("4");
  EXPECT_EQ(envelope->GetValueText(-1), "(0.100000,1.000000)S(0.600000,0.400000)(1.000000,0.000000)");
}

class CurveEditing : public PanelEditors {
 protected:
  void SetUp() override {
    PanelEditors::SetUp();
    shaper = Add<Ctl_WaveShape>("WaveShaper");
    ASSERT_NE(shaper, nullptr);
  }
  void Drag(ui::point from, const std::vector<ui::point>& moves) {
    shaper->OnLButtonDown(*face, 0, from);
    for (ui::point p : moves) shaper->OnMouseMove(*face, 0, p);
    shaper->OnLButtonUp(*face, 0, moves.back());
  }
  Ctl_WaveShape* shaper = nullptr;
};

TEST_F(CurveEditing, APointDraggedStaysWithinItsNeighboursAndTheDrawing) {
  // Past the next point (x 60): one pixel short of it; and up past the top.
  Drag({50, 50}, {{90, 50}, {90, -40}});
  EXPECT_EQ(shaper->GetPoints()[5], (Ctl_WaveShape::point{59, 0}));
  EXPECT_EQ(shaper->GetValueText(-1).substr(55, 22), "(0.9,5.0)(1.0,1.0)(2.0");
  // The first point keeps x 0, and a move lost at a limit is not made up on the way back.
  Drag({0, 100}, {{-20, 120}, {10, 90}});
  EXPECT_EQ(shaper->GetPoints()[0], (Ctl_WaveShape::point{0, 90}));
  // A press off every point drags nothing.
  Drag({30, 50}, {{30, 10}});
  EXPECT_EQ(shaper->GetPoints()[3], (Ctl_WaveShape::point{30, 70}));
  EXPECT_EQ(shaper->GetDraggedPoint(), -1);
}

// Each sequencer field makes the widget the editor shows it with.
TEST_F(PanelEditors, SequencerFieldsMakeTheirOwnWidgets) {
  auto* sequencer = Add<CStepSeq2>("Step Sequencer");
  ASSERT_NE(sequencer, nullptr);
  struct expected {
    int field;
    bool (*is)(CVisualOb*);
  };
  const auto group = [](CVisualOb* v) { return dynamic_cast<CGroup*>(v) != nullptr && v->Children().size() == 2; };
  const auto edit = [](CVisualOb* v) { return dynamic_cast<CMyEdit*>(v) != nullptr; };
  const auto list = [](CVisualOb* v) { return dynamic_cast<CMyCombobox*>(v) != nullptr; };
  const auto bitmap = [](CVisualOb* v) { return dynamic_cast<CMyBmpCtrl*>(v) != nullptr; };
  const expected cases[] = {
      {parameter_sequencer::kStepNum, group}, {parameter_sequencer::kBar, group},
      {parameter_sequencer::kPattern, group}, {parameter_sequencer::kBpm, edit},
      {parameter_sequencer::kNote, edit},     {parameter_sequencer::kStepCount, edit},
      {parameter_sequencer::kMode, list},     {parameter_sequencer::kBeat, bitmap},
      {parameter_sequencer::kSlide, bitmap},
  };
  for (const expected& c : cases) {
    parameter_sequencer* field = sequencer->FindField(parameter_sequencer::kField, c.field);
    ASSERT_NE(field, nullptr) << c.field;
    CVisualOb* widget = field->create_default_control();
    ASSERT_NE(widget, nullptr) << c.field;
    // Shown on the face, which deletes it with its other owned children.
    face->AddOwnedChild(widget, false);
    widget->Show();
    EXPECT_TRUE(c.is(widget)) << field->get_name();
    EXPECT_TRUE(widget->HasFlags(kVisualOwned));
  }
}

// Every node of a visual's tree below it, depth first.
void collect(CVisualOb& node, std::vector<CVisualOb*>& into) {
  for (CVisualOb* child : node.Children()) {
    into.push_back(child);
    collect(*child, into);
  }
}

// The drum sequencer's editor: a row button named for every row of the drum map, a grid cell for
// each of the 16 steps it edits, at the corner the document keeps, which follows the editor.
TEST_F(PanelEditors, TheDrumEditorHasARowButtonForEveryRowAndACellForEveryStep) {
  auto* drums = Add<CDrumSeq>("Drum Sequencer");
  ASSERT_NE(drums, nullptr);
  drums->SetRect(kViewPanel, {30, 40, 31, 41});
  CVisualOb* editor = drums->CreateVisual(kViewPanel);
  ASSERT_NE(editor, nullptr);
  face->AddOwnedChild(editor, false);
  editor->Show();
  EXPECT_EQ(editor->GetDocOb(), drums);
  EXPECT_EQ(editor->GetRect().left, 30);
  EXPECT_EQ(editor->GetRect().top, 40);
  // Laid out at its minimum size, which the document now keeps.
  EXPECT_EQ(drums->GetRect(kViewPanel).right, 30 + editor->GetMinSize().cx);

  std::vector<CVisualOb*> nodes;
  collect(*editor, nodes);
  std::vector<std::string> rows;
  int steps = 0;
  for (CVisualOb* node : nodes) {
    if (auto* row = dynamic_cast<CMyTextButton*>(node)) rows.push_back(row->GetText());
    if (auto* cell = dynamic_cast<CMyBmpCtrl*>(node); cell && cell->GetBitmapName() == "button") ++steps;
  }
  ASSERT_EQ(rows.size(), static_cast<size_t>(CDrumSeq::kRowCount));
  for (int row = 0; row < CDrumSeq::kRowCount; ++row) EXPECT_EQ(rows[row], CDrumSeq::kDrumMap[row].short_name);
  EXPECT_EQ(steps, CDrumSeq::kGridSteps);
}

}  // namespace

}  // namespace panel_editors_test
