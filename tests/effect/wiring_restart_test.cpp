// A wire dragged in the structure view of the playing patch joins an oscillator to the output:
// the running engine is built again with it through the effect's own suspend and resume, with
// the fades of a restart, so the host's audio thread plays on without a click.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/container.h"
#include "core/document.h"
#include "core/plug.h"
#include "core/wire.h"
#include "gui/client_view.h"
#include "gui/plug_wnd.h"
#include "platform/ui/window_tree.h"
#include "tests/effect/effect_loader.h"
#include "tests/effect/host_playing.h"
#include "tests/support/patch_writer.h"
#include "vst/rv_vst.h"

namespace wiring_restart_test {

namespace {

CPlugWnd* label_of(CVisualOb* node, const CPlug2* plug) {
  for (CVisualOb* child : node->Children()) {
    if (auto* label = dynamic_cast<CPlugWnd*>(child); label && label->GetPlug() == plug) return label;
    if (CPlugWnd* found = label_of(child, plug)) return found;
  }
  return nullptr;
}

class WiringRestart : public ::testing::Test {
 protected:
  void SetUp() override {
    io_changes = 0;
    fixture::PatchWriter patch;
    CUG* osc = patch.add("Oscillator");
    // A pulse so slow that it holds one level through the test: without a fade it would start
    // with a jump of its whole height.
    osc->FindPlug("Waveform")->SetValueText("4");
    osc->FindPlug("Pitch")->SetValueText("-3");
    CUG* out = patch.add("VCA");
    patch.expose(out, "Output");
    effect = effect_loader::create_with_patch(patch.bytes(), io_counting_host);
    ASSERT_NE(effect, nullptr);
    vst = static_cast<RvVst*>(static_cast<AudioEffect*>(effect->object));
    CContainer* main = vst->GetMainContainer();
    osc_ = effect_loader::module_of_type(main, "Oscillator");
    vca_ = effect_loader::module_of_type(main, "VCA");
    ASSERT_NE(osc_, nullptr);
    ASSERT_NE(vca_, nullptr);
    // Clear of the host port modules the plug-in adds at the top left.
    osc_->SetRect(kViewStructure, {200, 40, 210, 50});
    vca_->SetRect(kViewStructure, {400, 40, 410, 50});
    // The plug-in locks the layout it loads; an editor of the patch unlocks it.
    vst->GetApp().GetDocument()->edit_enabled = true;
    view_host = std::make_unique<CViewHost>(tree, kViewStructure, ui::rect{0, 0, 600, 400}, kVisualPluginRoot);
    main->BuildClientView(*view_host);
    view_host->Show();
  }
  void TearDown() override {
    view_host.reset();
    if (effect) effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
  }

  ui::point MiddleOf(CPlug2* plug) {
    CPlugWnd* label = label_of(view_host.get(), plug);
    EXPECT_NE(label, nullptr);
    if (!label) return {};
    const ui::rect r = label->GetLocalRect();
    return label->MapPointTo(view_host.get(), {r.width() / 2, r.height() / 2});
  }
  void DragOscillatorToOutput() {
    const ui::point from = MiddleOf(osc_->FindPlug("Audio Out"));
    const ui::point to = MiddleOf(vca_->FindPlug("Signal"));
    tree.mouse(ui::mouse_event::left_down, 0, from);
    tree.mouse(ui::mouse_event::move, 0, to);
    tree.mouse(ui::mouse_event::left_up, 0, to);
  }

  AEffect* effect = nullptr;
  RvVst* vst = nullptr;
  CUG* osc_ = nullptr;
  CUG* vca_ = nullptr;
  ui::window_tree tree;
  std::unique_ptr<CViewHost> view_host;
};

}  // namespace

TEST_F(WiringRestart, TheDraggedWireIsPlayedAtOnceWithoutAClick) {
  effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);
  host_playing host(effect, 0.0f);
  host.play_on(40);
  DragOscillatorToOutput();
  // Far more than the blocks of the fade-in.
  host.play_on(40);
  const std::vector<float>& played = host.stop();

  ASSERT_EQ(osc_->FindPlug("Audio Out")->GetLines().size(), 1u);
  EXPECT_EQ(osc_->FindPlug("Audio Out")->GetLines().front()->GetToPlug(), vca_->FindPlug("Signal"));
  EXPECT_TRUE(vst->GetApp().IsEngineRunning());
  EXPECT_EQ(io_changes, 1);
  ASSERT_GT(played.size(), 4000u);
  // Silence before, the pulse's level after.
  EXPECT_EQ(played.front(), 0.0f);
  const float level = std::fabs(played.back());
  EXPECT_GT(level, 0.1f);
  // The level comes in over the 2 ms of the fade-in: switched on at once, it would jump by
  // most of itself from one sample to the next.
  float largest = 0.0f;
  for (size_t k = 1; k < played.size(); ++k) largest = std::max(largest, std::fabs(played[k] - played[k - 1]));
  EXPECT_LE(largest, level * 0.05f);
}

TEST_F(WiringRestart, ARefusedWireLeavesTheEngineAlone) {
  effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);
  // Two outputs.
  const ui::point from = MiddleOf(osc_->FindPlug("Audio Out"));
  const ui::point to = MiddleOf(vca_->FindPlug("Output"));
  tree.mouse(ui::mouse_event::left_down, 0, from);
  tree.mouse(ui::mouse_event::move, 0, to);
  tree.mouse(ui::mouse_event::left_up, 0, to);
  EXPECT_TRUE(osc_->FindPlug("Audio Out")->GetLines().empty());
  EXPECT_EQ(io_changes, 0);
  EXPECT_TRUE(vst->GetApp().IsEngineRunning());
}

}  // namespace wiring_restart_test
