// The effect's editor as a host first meets it, in-process: the has-editor flag, the size it asks
// for, and neutral answers to calls it cannot serve. Windows on a display are tested end to end.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <latch>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/panel_box2.h"
#include "gui/dialog_host.h"
#include "gui/panel_view_window.h"
#include "gui/visual_ob.h"
#include "platform/os/message_service.h"
#include "platform/ui/common_controls.h"
#include "platform/ui/keys.h"
#include "platform/ui/window_tree.h"
#include "tests/effect/effect_loader.h"
#include "tests/support/effect_driver.h"
#include "tests/support/panel_records.h"
#include "tests/support/patch_writer.h"
#include "vst/rv_panel.h"
#include "vst/rv_vst.h"

namespace editor_test {

namespace {

constexpr audioMasterCallback host = effect_driver::quiet_host;

struct sized_patch {
  int32_t version;
  int32_t width;
  int32_t height;
  int16_t expected_right;
  int16_t expected_bottom;
};

class EditorInProcess : public ::testing::Test {
 protected:
  void TearDown() override {
    if (effect) effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
  }
  void create(const sized_patch& size) {
    fixture::PatchWriter patch;
    patch.header.version = size.version;
    patch.header.panel_width = size.width;
    patch.header.panel_height = size.height;
    // An older header goes with the tree of its own version.
    effect = effect_loader::create_with_patch(
        size.version < 93 ? fixture::legacy_patch(patch.header) : patch.bytes(), host);
    ASSERT_NE(effect, nullptr);
  }
  intptr_t dispatch(int32_t opcode, void* ptr = nullptr) {
    return effect->dispatcher(effect, opcode, 0, 0, ptr, 0.0f);
  }

  AEffect* effect = nullptr;
};

class EditorSize : public EditorInProcess, public ::testing::WithParamInterface<sized_patch> {};

}  // namespace

TEST_P(EditorSize, ReportsTheEditorAndThePanelSize) {
  ASSERT_NO_FATAL_FAILURE(create(GetParam()));
  EXPECT_NE(effect->flags & effFlagsHasEditor, 0);
  ERect* rect = nullptr;
  ASSERT_EQ(dispatch(effEditGetRect, &rect), 1);
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->top, 0);
  EXPECT_EQ(rect->left, 0);
  EXPECT_EQ(rect->right, GetParam().expected_right);
  EXPECT_EQ(rect->bottom, GetParam().expected_bottom);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, EditorSize,
    ::testing::Values(sized_patch{93, 400, 300, 400, 300},
                      // A header older than the panel size, and one that holds none: the default size.
                      sized_patch{56, 400, 300, 449, 218}, sized_patch{93, 0, 0, 449, 218},
                      sized_patch{93, 640, -5, 449, 218},
                      // A damaged size is bounded, not wrapped into the rectangle's 16 bits.
                      sized_patch{93, 100000, 70000, 4096, 4096}));

TEST_F(EditorInProcess, CallsItCannotServeAnswerNeutrally) {
  ASSERT_NO_FATAL_FAILURE(create({93, 400, 300, 400, 300}));
  EXPECT_EQ(dispatch(effEditGetRect, nullptr), 0);
  EXPECT_EQ(dispatch(effEditOpen, nullptr), 0);
  // Closing and idling an editor that is not open change nothing.
  EXPECT_EQ(dispatch(effEditClose), 0);
  EXPECT_EQ(dispatch(effEditIdle), 0);
  EXPECT_EQ(dispatch(effIdle), 1);

  // Without a display open declines, and the reason is shown at the next idle call.
  const char* display = std::getenv("DISPLAY");
  const std::optional<std::string> saved = display ? std::optional<std::string>(display) : std::nullopt;
  ::unsetenv("DISPLAY");
  os::clear_recorded_messages();
  EXPECT_EQ(dispatch(effEditOpen, reinterpret_cast<void*>(uintptr_t{0x400001})), 0);
  dispatch(effIdle);
  if (saved) ::setenv("DISPLAY", saved->c_str(), 1);
  ASSERT_EQ(os::recorded_messages().size(), 1u);
  EXPECT_NE(os::recorded_messages()[0].find("cannot open the X display"), std::string::npos);
  EXPECT_EQ(dispatch(effEditClose), 0);
}

TEST_F(EditorInProcess, ThePanelOpenedTwiceWithoutACloseKeepsOneBuild) {
  ASSERT_NO_FATAL_FAILURE(create({93, 400, 300, 400, 300}));
  RvPanel panel(static_cast<RvVst*>(effect->object)->GetApp());
  panel.open();
  panel.open();
  ASSERT_EQ(panel.tree().top_level().size(), 1u);
  // One root view (the sanitizer build's leak check finds a first build left behind).
  EXPECT_NE(panel.view()->GetContent(), nullptr);
  panel.close();
  EXPECT_TRUE(panel.tree().top_level().empty());
  EXPECT_EQ(panel.view()->GetContent(), nullptr);
}

namespace {

// Two instances of a patch with a slider in a titled group, whose panels fill 200 x 120.
class TwoInstances : public ::testing::Test {
 protected:
  void SetUp() override {
    fixture::PatchWriter patch;
    patch.header.panel_width = 200;
    patch.header.panel_height = 120;
    patch.add("Slider");
    auto* group = dynamic_cast<CPanelBox2*>(patch.main().AddChild(CDocOb::CreateByTypeName("Panel Group")));
    ASSERT_NE(group, nullptr);
    group->SetTitle("Filter");
    group->SetRect(kViewPanel, {10, 10, 190, 110});
    for (AEffect*& e : effects) {
      e = effect_loader::create_with_patch(patch.bytes(), host);
      ASSERT_NE(e, nullptr);
    }
  }
  void TearDown() override {
    for (AEffect* e : effects)
      if (e) e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);
  }
  CRavelcordAppVST& app(size_t i) { return static_cast<RvVst*>(effects[i]->object)->GetApp(); }
  static void click(RvPanel& panel, ui::point at) {
    panel.tree().mouse(ui::mouse_event::left_down, 0, at);
    panel.tree().mouse(ui::mouse_event::left_up, 0, at);
  }

  std::array<AEffect*, 2> effects{};
};

}  // namespace

// Hosts show the editors of several instances at once: what one panel's input does to the focus
// and the mouse capture stays in that panel.
TEST_F(TwoInstances, FocusAndCaptureTakenInOnePanelLeaveTheOtherAlone) {
  RvPanel first(app(0));
  RvPanel second(app(1));
  first.open();
  second.open();
  click(first, {100, 60});
  CVisualOb* focused = first.view()->GetFocusObject();
  ASSERT_NE(focused, nullptr);
  EXPECT_EQ(second.view()->GetFocusObject(), nullptr);
  // A drag in hand in the first panel (a node holds the mouse) while the second is clicked.
  focused->CaptureMouse();
  click(second, {100, 60});
  ASSERT_NE(second.view()->GetFocusObject(), nullptr);
  EXPECT_NE(second.view()->GetFocusObject(), focused);
  EXPECT_EQ(first.view()->GetFocusObject(), focused);
  EXPECT_EQ(first.view()->GetCaptureObject(), focused);
  EXPECT_EQ(second.view()->GetCaptureObject(), nullptr);
  first.view()->ReleaseMouse();
  second.close();
  EXPECT_EQ(first.view()->GetFocusObject(), focused);
  first.close();
}

// A dialog that a visual of one panel asks for opens over that panel, which keeps it until it
// closes (a closed one goes at the next paint) and destroys it with the editor.
TEST_F(TwoInstances, ADialogOpensOverThePanelOfTheVisualThatAsksAndGoesWithIt) {
  RvPanel first(app(0));
  RvPanel second(app(1));
  first.open();
  second.open();
  ui::frame_window* frame = OpenDialogFrame(*first.view(), "Dialog", {100, 50});
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(first.open_frames(), std::vector<ui::frame_window*>{frame});
  EXPECT_TRUE(second.open_frames().empty());
  ASSERT_EQ(first.tree().top_level().size(), 3u);  // the view, the modal cover, the frame
  EXPECT_NE(first.tree().window_at({2, 2}), first.view()->GetCWnd());
  EXPECT_EQ(first.tree().focus(), frame->client());
  // Centred over the panel's 200 x 120.
  const ui::rect placed = frame->get_window()->get_rect();
  EXPECT_EQ(placed.left, (200 - placed.width()) / 2);
  EXPECT_EQ(placed.top, (120 - placed.height()) / 2);

  first.tree().key(ui::keys::kEscape, true);
  EXPECT_TRUE(first.open_frames().empty());
  EXPECT_EQ(first.tree().focus(), first.view()->GetCWnd());
  ui::canvas screen(first.width(), first.height());
  first.paint_all(screen);
  EXPECT_EQ(first.tree().top_level().size(), 1u);

  // A view beside the panel: no cover, the panel keeps its mouse.
  ASSERT_NE(OpenDialogFrame(*first.view(), "Again", {100, 50}, false), nullptr);
  EXPECT_EQ(first.tree().top_level().size(), 2u);
  EXPECT_EQ(first.tree().window_at({2, 2}), first.view()->GetCWnd());
  first.close();
  EXPECT_TRUE(first.open_frames().empty());
  EXPECT_TRUE(first.tree().top_level().empty());
  second.close();
}

// And their input may come on two threads at once.
TEST_F(TwoInstances, InputInPanelsOfTwoInstancesOnTwoThreadsAtOnce) {
  std::latch start(static_cast<std::ptrdiff_t>(effects.size()));
  std::array<int, 2> strayed{};
  std::vector<std::thread> threads;
  for (size_t i = 0; i < effects.size(); ++i) {
    threads.emplace_back([&, i] {
      RvPanel panel(app(i));
      panel.open();
      start.arrive_and_wait();
      for (int round = 0; round < 200; ++round) {
        const ui::point at{20 + round % 160, 20 + round % 80};
        panel.tree().mouse(ui::mouse_event::left_down, 0, at);
        CVisualOb* focused = panel.view()->GetFocusObject();
        focused->CaptureMouse();
        panel.tree().mouse(ui::mouse_event::move, 0, {at.x + 1, at.y});
        panel.tree().key_typed(ui::keys::kTab, '\t');
        if (panel.view()->GetCaptureObject() != focused) ++strayed[i];
        panel.tree().mouse(ui::mouse_event::left_up, 0, at);
      }
      panel.close();
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(strayed[0], 0);
  EXPECT_EQ(strayed[1], 0);
}

// Hosts make and show instances on threads of their own: the panels' windows share no state.
TEST(EditorThreads, PanelsOfTwoInstancesOpenAndPaintOnTwoThreadsAtOnce) {
  fixture::PatchWriter patch;
  patch.header.panel_width = 200;
  patch.header.panel_height = 120;
  patch.add("Slider");
  // Its title is drawn in a skin font, which the panels' font cache makes.
  auto* group = dynamic_cast<CPanelBox2*>(patch.main().AddChild(CDocOb::CreateByTypeName("Panel Group")));
  ASSERT_NE(group, nullptr);
  group->SetTitle("Filter");
  group->SetRect(kViewPanel, {10, 10, 190, 110});
  std::array<AEffect*, 2> effects{};
  for (AEffect*& e : effects) {
    e = effect_loader::create_with_patch(patch.bytes(), host);
    ASSERT_NE(e, nullptr);
  }
  // The skins' pictures and fonts are shared by every instance and made at the first panel's
  // open: both threads open their first panel together, so that both fill the caches at once.
  std::latch start(static_cast<std::ptrdiff_t>(effects.size()));
  std::array<uint32_t, 2> painted{};
  std::vector<std::thread> threads;
  for (size_t i = 0; i < effects.size(); ++i) {
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      for (int round = 0; round < 20; ++round) {
        RvPanel panel(static_cast<RvVst*>(effects[i]->object)->GetApp());
        panel.open();
        ui::canvas target(panel.width(), panel.height());
        panel.paint_all(target);
        painted[i] = target.pixel(panel.width() / 2, panel.height() / 2);
        panel.close();
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(painted[0], painted[1]);
  for (AEffect* e : effects) e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);
}

// What the editor's window shows after a change is painted piecemeal: only the areas that wait for
// a paint, each with the very pixels a paint of the whole panel gives.
TEST(EditorRepaint, APartialRepaintDrawsWhatAWholeOneWouldAndOnlyAroundTheChange) {
  fixture::PatchWriter patch;
  fixture::build_demo_synth(patch, true);
  fixture::add_demo_panel(patch);
  AEffect* effect = effect_loader::create_with_patch(patch.bytes(), host);
  ASSERT_NE(effect, nullptr);
  {
    RvPanel panel(static_cast<RvVst*>(effect->object)->GetApp());
    panel.open();
    const int32_t width = panel.width();
    const int32_t height = panel.height();
    ui::canvas shown(width, height);
    panel.paint_all(shown);
    // The first slider's handle, in its group box at the left.
    const ui::point slider{55, 75};
    struct change {
      const char* what;
      std::function<void()> make;
      bool small;  // the change touches one control, not a covering window
    };
    ui::window_tree& tree = panel.tree();
    const change changes[] = {
        {"a slider dragged",
         [&] {
           tree.mouse(ui::mouse_event::left_down, kKeyLeftButton, slider);
           tree.mouse(ui::mouse_event::move, kKeyLeftButton, {slider.x, slider.y - 20});
           tree.mouse(ui::mouse_event::left_up, 0, {slider.x, slider.y - 20});
         },
         true},
        {"a context menu opened", [&] { tree.mouse(ui::mouse_event::right_down, 0, slider); }, false},
        {"the pointer on the menu's second item",
         [&] {
           ASSERT_EQ(tree.own_surfaces().size(), 1u);
           const ui::rect r = tree.own_surfaces().front()->get_rect();
           tree.mouse(ui::mouse_event::move, 0, {r.left + 20, r.top + 30});
         },
         false},
        {"the menu closed by Escape", [&] { tree.key_typed(ui::keys::kEscape, 0x1b); }, false},
        {"a property page opened",
         [&] {
           tree.mouse(ui::mouse_event::right_down, 0, slider);
           // The menu's last item, Properties...
           tree.key_typed(ui::keys::kUp, 0);
           tree.key_typed(ui::keys::kReturn, 0x0d);
           EXPECT_EQ(panel.open_frames().size(), 1u);
         },
         false},
        {"the page closed",
         [&] {
           for (ui::frame_window* f : panel.open_frames()) f->close();
         },
         false},
    };
    // Each window on a surface of its own (the menu, the page's frame) keeps its own picture.
    std::map<ui::window*, ui::canvas> own;
    const auto differing = [](const ui::canvas& a, const ui::canvas& b) {
      int wrong = 0;
      for (int32_t y = 0; y < a.height(); ++y)
        for (int32_t x = 0; x < a.width(); ++x) wrong += a.pixel(x, y) != b.pixel(x, y);
      return wrong;
    };
    for (const change& c : changes) {
      SCOPED_TRACE(c.what);
      c.make();
      const std::vector<ui::rect> changed = panel.paint_changed(shown);
      int64_t area = 0;
      for (const ui::rect& r : changed) area += int64_t{r.width()} * r.height();
      if (c.small) {
        EXPECT_GT(area, 0);
        EXPECT_LT(area * 10, int64_t{width} * height);
      }
      for (ui::window* w : tree.own_surfaces()) {
        auto [at, made] = own.try_emplace(w, w->get_rect().width(), w->get_rect().height());
        tree.paint_surface(w, at->second, made);
      }
      EXPECT_FALSE(panel.needs_paint());
      // The main surface painted whole, and each surface of its own.
      ui::canvas whole(width, height);
      whole.fill_rect({0, 0, width, height}, RvPanel::kBackground);
      tree.paint_area(whole, {0, 0, width, height});
      EXPECT_EQ(differing(shown, whole), 0);
      for (ui::window* w : tree.own_surfaces()) {
        ui::canvas alone(w->get_rect().width(), w->get_rect().height());
        tree.paint_surface(w, alone, true);
        EXPECT_EQ(differing(own.at(w), alone), 0);
      }
    }
    panel.close();
  }
  effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
}

}  // namespace editor_test
