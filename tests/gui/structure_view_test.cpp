// The structure view: plug labels in their modules' boxes, wires between them in their datatype
// colours, and the wiring drag that joins two plugs through the document's connection rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/module_database.h"
#include "core/plug.h"
#include "core/wire.h"
#include "gui/line_wnd.h"
#include "gui/plug_wnd.h"
#include "gui/skin_font.h"
#include "platform/os/message_service.h"
#include "tests/gui/view_fixture.h"

namespace structure_view_test {

namespace {

using gui_test::ViewFixture;

// The wires' constants keep red in the lowest byte, so they go through the skin's own conversion
// before being compared with canvas pixels: 0x960000 is a blue of 150, not a red.
ui::colour screen_colour(uint32_t colorref) { return skin::colour_of(static_cast<int32_t>(colorref)); }

// Tests add their modules to root_, then assign OpenView's result to view_ themselves. The helpers
// that look up labels and wires or map points go through view_, so it has to be set before they
// are called.
class StructureView : public ViewFixture {
 protected:
  void SetUp() override {
    ViewFixture::SetUp();
    // Acquired once here and paired with the release in TearDown. Add needs it to make modules by
    // type name.
    registry_ = module_database::acquire("/tmp/ravelcord.so");
    // The recorded messages are not part of the fixture, so they are emptied here to keep those of
    // an earlier test out of this one.
    os::clear_recorded_messages();
  }
  void TearDown() override {
    // The base fixture goes first, so the registry is still held while the base takes down what
    // the test built.
    ViewFixture::TearDown();
    module_database::release();
  }

  CUG* Add(const char* type_name, int32_t x, int32_t y) {
    // The cast is unchecked: type_name has to name a module type. The root takes the new object
    // over, and the pointer handed back is for use only.
    auto* module = static_cast<CUG*>(root_->AddChild(registry_->create_doc_object_by_name(type_name)));
    EXPECT_NE(module, nullptr) << type_name;
    module->SetRect(kView, {x, y, x + 10, y + 10});
    return module;
  }

  // The label of the module's plug in the open view.
  CPlugWnd* LabelOf(CUG* module, const char* plug_name) {
    CPlug2* plug = module->FindPlug(plug_name);
    // Null means either that the module has no such plug or that the view shows no label for it.
    // Tests use the second case to show that a plug is not drawn.
    return plug ? Find(view_, plug) : nullptr;
  }
  // Searches depth first, because labels sit inside their modules' boxes rather than directly
  // under the view. Labels are matched by plug pointer, not by text, since two modules of one type
  // have plugs of the same name.
  static CPlugWnd* Find(CVisualOb* node, const CPlug2* plug) {
    for (CVisualOb* child : node->Children()) {
      if (auto* label = dynamic_cast<CPlugWnd*>(child); label && label->GetPlug() == plug) return label;
      if (CPlugWnd* found = Find(child, plug)) return found;
    }
    return nullptr;
  }
  // The label's middle in the view's (here the tree's) coordinates.
  ui::point MiddleOf(CPlugWnd* label) {
    const ui::rect r = label->GetLocalRect();
    return label->MapPointTo(view_, {r.width() / 2, r.height() / 2});
  }
  // Null if the view has no visual for the wire, or has one of another class.
  CLineWnd* WireOf(CLine2* wire) { return dynamic_cast<CLineWnd*>(view_->FindVisualOf(wire)); }

  void Drag(CPlugWnd* from, CPlugWnd* to) {
    // Both ends are worked out before the press, so nothing the drag changes on screen can shift
    // its target. From (100, 50) to (200, 70) the pointer passes (150, 60) on the way.
    const ui::point a = MiddleOf(from);
    const ui::point b = MiddleOf(to);
    Press(a.x, a.y);
    Move((a.x + b.x) / 2, (a.y + b.y) / 2);
    Move(b.x, b.y);
    Release(b.x, b.y);
  }

  ui::canvas Paint() {
    // Each call paints onto a fresh white canvas and returns it by value, so a test can keep one
    // picture and compare it with a later one.
    ui::canvas screen(400, 300, ui::rgb(255, 255, 255));
    tree_.paint(screen);
    return screen;
  }

  // A pixel of the wire's middle segment, in the tree's coordinates.
  ui::point MiddleOfWire(CLineWnd* line) {
    const auto& points = line->GetPoints();
    // Two points give i = 1, the only segment; four give i = 2, the segment between the second and
    // third points. With fewer than two points i - 1 would wrap, so the line must be routed first.
    const size_t i = points.size() / 2;
    const ui::point mid{(points[i - 1].x + points[i].x) / 2, (points[i - 1].y + points[i].y) / 2};
    return line->MapPointTo(view_, mid);
  }

  module_database* registry_ = nullptr;
  // Null until the test opens a view; the routing test never does.
  CMyView* view_ = nullptr;
};

TEST_F(StructureView, BoxesShowTheirPlugLabelsAndWiresTheirDatatypeColours) {
  CUG* osc = Add("Oscillator", 20, 20);
  CUG* vca = Add("VCA", 220, 60);
  // The wire exists before the view is opened, so its visual comes from opening the view, not from
  // a change to one already open.
  CLine2* audio = root_->AddLine(osc->FindPlug("Audio Out"), vca->FindPlug("Signal"));
  view_ = OpenView();
  ASSERT_NE(view_, nullptr);

  // Parameter plugs are not drawn; inputs and outputs are, with the plug's name.
  CPlugWnd* out = LabelOf(osc, "Audio Out");
  CPlugWnd* signal = LabelOf(vca, "Signal");
  ASSERT_NE(out, nullptr);
  ASSERT_NE(signal, nullptr);
  EXPECT_EQ(LabelOf(osc, "Freq Scale"), nullptr);
  EXPECT_NE(LabelOf(osc, "Waveform"), nullptr);
  EXPECT_EQ(out->GetText(), "Audio Out");
  EXPECT_EQ(out->GetFontCategory(), "plug");
  EXPECT_EQ(out->GetCaption(), "");
  EXPECT_EQ(LabelOf(osc, "Pitch")->GetCaption(), "1 Volt per Octave, 5V = Middle A");
  EXPECT_EQ(LabelOf(osc, "Phase Mod")->GetCaption(),
            "Varies the phase (-5 to +5 Volts), used for yamaha style frequency modulation");

  // The wire runs between the connection points, one pixel outside each label.
  const ui::point out_point = out->MapPointTo(view_, out->ConnectionPoint());
  const ui::point in_point = signal->MapPointTo(view_, signal->ConnectionPoint());
  EXPECT_EQ(out_point.x, out->MapPointTo(view_, {0, 0}).x + out->GetLocalRect().width() + 1);
  EXPECT_EQ(in_point.x, signal->MapPointTo(view_, {0, 0}).x - 1);
  // The label writes its connection point back to the document's plug. Routing starts from these
  // plug positions, which is how the wire comes to meet the label.
  EXPECT_EQ(osc->FindPlug("Audio Out")->GetPosition(), (doc_point{out_point.x, out_point.y}));
  CLineWnd* line = WireOf(audio);
  ASSERT_NE(line, nullptr);
  const auto& points = line->GetPoints();
  ASSERT_EQ(points.size(), 2u);  // the input lies far right of the output: straight
  EXPECT_EQ(line->MapPointTo(view_, points.front()), out_point);
  EXPECT_EQ(line->MapPointTo(view_, points.back()), in_point);

  ui::canvas screen = Paint();
  const ui::point mid = MiddleOfWire(line);
  EXPECT_EQ(screen.pixel(mid.x, mid.y), screen_colour(0x960000));
  const ui::point label_at = out->MapPointTo(view_, {0, 0});
  // The local rectangle is moved to the label's place in the view, because the painted canvas is
  // read in those coordinates.
  const ui::rect label_area = ui::offset(out->GetLocalRect(), label_at.x, label_at.y);
  EXPECT_TRUE(gui_test::has_ink(screen, label_area));

  // A selected module's wires are drawn in the highlighted colour; a feedback wire stays red.
  osc->SetSelected(true, true);
  screen = Paint();
  EXPECT_EQ(screen.pixel(mid.x, mid.y), screen_colour(0xFF3200));
  // The module is still selected here, so the next check also shows that the feedback colour wins
  // over the selection colour.
  audio->SetHighlight();
  screen = Paint();
  EXPECT_EQ(screen.pixel(mid.x, mid.y), screen_colour(CLineWnd::kFeedbackColour));
}

TEST_F(StructureView, AWireFollowsItsModuleWhenTheBoxMoves) {
  CUG* osc = Add("Oscillator", 20, 20);
  CUG* vca = Add("VCA", 220, 60);
  CLine2* audio = root_->AddLine(osc->FindPlug("Audio Out"), vca->FindPlug("Signal"));
  view_ = OpenView();
  CLineWnd* line = WireOf(audio);
  ASSERT_NE(line, nullptr);
  const ui::point before = line->MapPointTo(view_, line->GetPoints().back());
  // Only the box is moved. The line is the same object as before, so its last point, the input
  // end, shows whether it was routed again in place.
  view_->FindVisualOf(vca)->MoveBy(-10, 30);
  const ui::point after = line->MapPointTo(view_, line->GetPoints().back());
  EXPECT_EQ(after.x, before.x - 10);
  EXPECT_EQ(after.y, before.y + 30);
  // Moving the box past the output turns the straight wire into one that doubles back.
  view_->FindVisualOf(vca)->MoveBy(-220, 0);
  EXPECT_EQ(line->GetPoints().size(), 4u);
}

TEST_F(StructureView, AWireIsStraightOnlyWhenTheInputLiesMoreThanTwentyPixelsRight) {
  CUG* osc = Add("Oscillator", 20, 20);
  CUG* vca = Add("VCA", 220, 60);
  CPlug2* out = osc->FindPlug("Audio Out");
  CPlug2* in = vca->FindPlug("Signal");
  CLine2* audio = root_->AddLine(out, in);
  struct routing {
    int32_t to_x;
    std::vector<ui::point> points;  // less the first point
  };
  // The output stays at x 100. An input at 121 is 21 to the right, so two points do. At 120 the
  // gap is exactly 20 and the wire gets an elbow: 10 out, down 5, 10 in. At 60 it goes 10 out,
  // back to 10 left of the input (-50), then in to -40.
  for (const routing& r : {routing{121, {{0, 0}, {21, 5}}}, routing{120, {{0, 0}, {10, 0}, {10, 5}, {20, 5}}},
                           routing{60, {{0, 0}, {10, 0}, {-50, 5}, {-40, 5}}}}) {
    // This line belongs to no view, so nothing routes it when the plugs move: the positions are
    // set first and Route is called by hand.
    CLineWnd line(audio);
    out->SetPosition(100, 50);
    in->SetPosition(r.to_x, 55);
    line.Route();
    std::vector<ui::point> relative;
    // Taking the first point away leaves only the shape, whatever margin the line keeps inside its
    // rectangle.
    for (const ui::point& p : line.GetPoints())
      relative.push_back({p.x - line.GetPoints().front().x, p.y - line.GetPoints().front().y});
    EXPECT_EQ(relative, r.points) << "to x " << r.to_x;
    // The rectangle holds the points with 2 pixels to spare, where the first point lies at the
    // output's position.
    const ui::rect box = line.GetRect();
    EXPECT_EQ(box.left + line.GetPoints().front().x, 100);
    EXPECT_EQ(box.top + line.GetPoints().front().y, 50);
  }
}

TEST_F(StructureView, DraggingFromAPlugToAnotherJoinsThemAndSelectsTheNewWire) {
  CUG* osc = Add("Oscillator", 20, 20);
  CUG* vca = Add("VCA", 220, 60);
  view_ = OpenView();
  // Something else is selected beforehand, so the test can see that the new wire replaces the
  // selection instead of joining it.
  osc->SetSelected(true, true);
  Drag(LabelOf(vca, "Signal"), LabelOf(osc, "Audio Out"));  // from the input end works as well
  ASSERT_EQ(osc->FindPlug("Audio Out")->GetLines().size(), 1u);
  CLine2* wire = osc->FindPlug("Audio Out")->GetLines().front();
  // The drag began at the input, yet the wire still runs from output to input: its direction comes
  // from the plugs, not from the gesture.
  EXPECT_EQ(wire->GetFromPlug(), osc->FindPlug("Audio Out"));
  EXPECT_EQ(wire->GetToPlug(), vca->FindPlug("Signal"));
  EXPECT_TRUE(wire->GetSelectedFlag());
  EXPECT_FALSE(osc->GetSelectedFlag());
  EXPECT_FALSE(view_->IsWiring());
  // The new wire is shown between the two labels.
  CLineWnd* line = WireOf(wire);
  ASSERT_NE(line, nullptr);
  EXPECT_TRUE(line->HasFlags(kVisualShown));
  EXPECT_EQ(line->MapPointTo(view_, line->GetPoints().back()),
            LabelOf(vca, "Signal")->MapPointTo(view_, LabelOf(vca, "Signal")->ConnectionPoint()));
}

TEST_F(StructureView, TheRubberBandWireIsDrawnWhileDraggingAndGoneAfter) {
  CUG* osc = Add("Oscillator", 20, 20);
  view_ = OpenView();
  const ui::canvas before = Paint();
  CPlugWnd* out = LabelOf(osc, "Audio Out");
  const ui::point a = MiddleOf(out);
  const ui::point start = out->MapPointTo(view_, out->ConnectionPoint());
  Press(a.x, a.y);
  // The pointer stays level with the connection point, so the pixel halfway along, 50 to the
  // right, lies on the rubber band. The same pixel is compared before, during and after the drag.
  Move(start.x + 100, start.y);
  ASSERT_TRUE(view_->IsWiring());
  const ui::canvas during = Paint();
  EXPECT_NE(during.pixel(start.x + 50, start.y), before.pixel(start.x + 50, start.y));
  Release(start.x + 100, start.y);  // on empty space: nothing is made
  EXPECT_TRUE(osc->FindPlug("Audio Out")->GetLines().empty());
  const ui::canvas after = Paint();
  EXPECT_EQ(after.pixel(start.x + 50, start.y), before.pixel(start.x + 50, start.y));
}

TEST_F(StructureView, TheDragKeepsTheEditorsConnectionRules) {
  CUG* osc = Add("Oscillator", 20, 20);
  CUG* other = Add("Oscillator", 220, 20);
  CUG* list_a = Add("List Entry", 20, 200);
  CUG* list_b = Add("List Entry", 120, 200);
  view_ = OpenView();
  struct refusal {
    CUG* from;
    const char* from_plug;
    CUG* to;
    const char* to_plug;
    const char* message;
  };
  // This first wire is accepted and takes up Waveform's one input, which the third refusal below
  // depends on.
  Drag(LabelOf(list_a, "Choice"), LabelOf(other, "Waveform"));
  ASSERT_EQ(other->FindPlug("Waveform")->GetLines().size(), 1u);
  os::clear_recorded_messages();
  // In the second case Waveform is already taken as well, but the message is about types, so the
  // type check comes before the one about a single input.
  for (const refusal& r :
       {refusal{osc, "Audio Out", other, "Audio Out",
                "Can't connect same direction plugs (plugs on the left = Inputs, right = Outputs"},
        refusal{osc, "Audio Out", other, "Waveform",
                "Can't connect different plug types (eg you can't connect a voltage p_to a filename)"},
        refusal{list_b, "Choice", other, "Waveform", "This type of plug only accepts only one input"}}) {
    CPlugWnd* from = LabelOf(r.from, r.from_plug);
    CPlugWnd* to = LabelOf(r.to, r.to_plug);
    ASSERT_NE(from, nullptr) << r.from_plug;
    ASSERT_NE(to, nullptr) << r.to_plug;
    // Compared with the count before the drag, not with zero, because Waveform already has its
    // wire from above.
    const size_t wires_before = r.to->FindPlug(r.to_plug)->GetLines().size();
    Drag(from, to);
    EXPECT_EQ(r.to->FindPlug(r.to_plug)->GetLines().size(), wires_before) << r.message;
    const std::vector<std::string> shown = os::recorded_messages();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), r.message);
    // Emptied after each case, so a refusal that showed no message would fail the check instead of
    // passing on the previous case's text.
    os::clear_recorded_messages();
  }
}

TEST_F(StructureView, OutsideEditModeAPlugLabelStartsNoWire) {
  CUG* osc = Add("Oscillator", 20, 20);
  CUG* vca = Add("VCA", 220, 60);
  view_ = OpenView();
  // Switched off after the view is open, so the flag has to be obeyed at the time of the drag, not
  // just when the labels are made.
  document_.edit_enabled = false;
  Drag(LabelOf(osc, "Audio Out"), LabelOf(vca, "Signal"));
  EXPECT_TRUE(osc->FindPlug("Audio Out")->GetLines().empty());
  EXPECT_FALSE(view_->IsWiring());
}

TEST_F(StructureView, APastedModuleKeepsTheCornerThePasteGivesItPastEitherEdge) {
  CUG* a = Add("VCA", 0, 0);
  CUG* b = Add("VCA", 140, 26);
  view_ = OpenView();
  ASSERT_NE(view_, nullptr);
  a->SetSelected(true, false);
  // With false as the second argument the first module stays selected, so both are copied.
  b->SetSelected(true, false);
  ASSERT_TRUE(root_->CopySelection());
  // The corners' average, (70, 13), goes to (30, 0): each copy moves by (-40, -13), the first
  // past the view's left and top edges alike, in the document and in the view.
  root_->Paste(30, 0, kView);
  std::vector<std::pair<int32_t, int32_t>> corners, shown;
  for (const auto& child : root_->GetChildren()) {
    auto* copy = dynamic_cast<CUG*>(child.get());
    // The copies are told from the originals by pointer and by being selected, which relies on
    // Paste selecting what it makes.
    if (!copy || copy == a || copy == b || !copy->GetSelectedFlag()) continue;
    corners.emplace_back(copy->GetRect(kView).left, copy->GetRect(kView).top);
    CVisualOb* visual = view_->FindVisualOf(copy);
    ASSERT_NE(visual, nullptr);
    shown.emplace_back(visual->GetRect().left, visual->GetRect().top);
  }
  // The order of the children is not what is tested, so both lists are sorted by x before they are
  // compared.
  std::sort(corners.begin(), corners.end());
  std::sort(shown.begin(), shown.end());
  const std::vector<std::pair<int32_t, int32_t>> offset = {{-40, -13}, {100, 13}};
  EXPECT_EQ(corners, offset);
  EXPECT_EQ(shown, offset);
}

TEST(MultiLineHits, NearTheSegmentWithTheUnselectedWidth) {
  MultiLine line;
  line.SetStart(0, 0);
  line.AddPoint(40, 0);
  line.SetWidth(2);
  line.FitToPoints();  // the points now lie at y = 2 in a 44 by 4 rectangle
  struct hit {
    int y;
    bool expected;
  };
  // Rows 0 and 4 are equally far from the line at y = 2, but only row 0 hits: the hits are rows 0
  // to 3, those of the 4 pixel high rectangle.
  for (const hit& h : {hit{2, true}, hit{1, true}, hit{3, true}, hit{0, true}, hit{4, false}, hit{-1, false}})
    EXPECT_EQ(line.HitTest(20, h.y), h.expected) << "y " << h.y;
  EXPECT_FALSE(line.HitTest(50, 2));                                // beyond the end
  EXPECT_FALSE(MultiLine::NearSegment({5, 5}, {5, 5}, {5, 5}, 4));  // no length, no hit
  // The point (10, 11) is about 0.7 from the diagonal and hits; (10, 13) is about 2.1 away and
  // misses, which fits a reach of half the width of 4.
  EXPECT_TRUE(MultiLine::NearSegment({10, 11}, {0, 0}, {20, 20}, 4));
  EXPECT_FALSE(MultiLine::NearSegment({10, 13}, {0, 0}, {20, 20}, 4));
}

}  // namespace

}  // namespace structure_view_test
