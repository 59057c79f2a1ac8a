#include "vst/rv_panel.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/container.h"
#include "core/document.h"
#include "gui/panel_view_window.h"
#include "platform/os/message_service.h"
#include "vst/app_vst.h"

namespace {

int32_t side_of(int32_t stored) { return std::min(stored, RvPanel::kMaxSide); }

bool any_invalid(const std::vector<ui::window*>& windows) {
  for (const ui::window* w : windows)
    if (w->shown() && (!w->invalid_area().empty() || any_invalid(w->children()))) return true;
  return false;
}

}  // namespace

RvPanel::RvPanel(CRavelcordAppVST& app) {
  const CRavelcordDocBase* document = app.GetDocument();
  if (document != nullptr && document->panel_width > 0 && document->panel_height > 0) {
    width_ = side_of(document->panel_width);
    height_ = side_of(document->panel_height);
  }
  view_ = std::make_unique<CRavelcordViewVST>(&app);
  view_->SetDocOb(document ? document->FindMainContainer() : nullptr);
  view_->SetRectTo({0, 0, width_, height_});
  // The panel's message boxes are shown as every text of the plug-in is: recorded and written
  // out, never a modal box in the host.
  tree_.on_message_box = [](const std::string& text) { os::show_message(text, os::message_icon::information); };
}

RvPanel::~RvPanel() {
  close();
  view_.reset();
}

void RvPanel::open() {
  // Opened twice without a close: the first build goes first.
  if (is_open()) close();
  view_->SetParentWindow(&tree_);
  if (CDocOb* shown = view_->GetDocOb()) shown->BuildClientView(*view_);
  view_->Show();
  // Keys and characters go to the tree's focus window: the view's until a node takes it.
  tree_.set_focus(view_->GetCWnd());
}

void RvPanel::close() {
  view_->Hide();
  tree_.set_screen(nullptr);
}

bool RvPanel::is_open() const { return view_->HasFlags(kVisualShown); }

bool RvPanel::needs_paint() const { return any_invalid(tree_.top_level()); }

void RvPanel::paint_all(ui::canvas& target) {
  tree_.set_screen(&target);
  target.fill_rect({0, 0, target.width(), target.height()}, kBackground);
  for (ui::window* w : tree_.top_level()) tree_.invalidate(w);
  tree_.paint(target);
}
