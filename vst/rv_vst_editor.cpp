#include "vst/rv_vst_editor.h"

#include <algorithm>
#include <string>

#include "core/document.h"
#include "vst/rv_vst.h"

namespace {

// The window's own background, what shows where the panel has no background bitmap: the
// system's caption-text colour.
constexpr ui::colour kPanelBackground = ui::rgb(255, 255, 255);

int16_t side_of(int32_t stored, int32_t fallback) {
  return static_cast<int16_t>(stored > 0 ? std::min(stored, rv_vst_editor::kMaxSide) : fallback);
}

}  // namespace

rv_vst_editor::rv_vst_editor(RvVst* effect) : AEffEditor(effect), owner_(effect) {
  const CRavelcordDocBase* document = effect->GetApp().GetDocument();
  const bool sized = document != nullptr && document->panel_width > 0 && document->panel_height > 0;
  rect_.right = sized ? side_of(document->panel_width, kDefaultWidth) : kDefaultWidth;
  rect_.bottom = sized ? side_of(document->panel_height, kDefaultHeight) : kDefaultHeight;
}

rv_vst_editor::~rv_vst_editor() { close(); }

bool rv_vst_editor::getRect(ERect** rect) {
  *rect = &rect_;
  return true;
}

bool rv_vst_editor::open(void* parent_window) {
  std::string error;
  if (!window_.open(reinterpret_cast<uintptr_t>(parent_window), rect_.right, rect_.bottom, this, error)) {
    // Shown by the next idle call, as every queued text is.
    CRavelcordAppVST& app = owner_->GetApp();
    if (app.QueueMessage(error) && app.MarkUpdatePending() && !app.GetGuiUpdates().TryPush(&app))
      app.SetUpdatePending(false);
    return false;
  }
  system_window_ = parent_window;
  return true;
}

void rv_vst_editor::close() {
  window_.close();
  system_window_ = nullptr;
}

void rv_vst_editor::idle() {
  window_.pump();
  owner_->GetApp().OnIdle();
}

void rv_vst_editor::paint(ui::canvas& surface) {
  surface.fill_rect({0, 0, surface.width(), surface.height()}, kPanelBackground);
}
