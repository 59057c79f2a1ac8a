#include "vst/rv_panel.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/container.h"
#include "core/document.h"
#include "gui/client_view.h"
#include "gui/dialog_host.h"
#include "gui/file_prompt.h"
#include "gui/message_dialog.h"
#include "gui/my_button.h"
#include "gui/panel_view_window.h"
#include "gui/visual_ob.h"
#include "platform/os/message_service.h"
#include "vst/app_vst.h"
#include "vst/structure_frame.h"

namespace {

int32_t side_of(int32_t stored) { return std::min(stored, RvPanel::kMaxSide); }

// The panels that stand, so that a visual's dialog finds the panel of its tree. Instances may
// show their panels on threads of their own; each panel is only used on its own.
std::mutex panels_lock;
std::vector<RvPanel*> panels;

ui::frame_window* frame_over_panel_of(CVisualOb& asker, std::string title, ui::size client_size, bool modal) {
  ui::window* host = asker.GetHostWnd();
  if (!host) return nullptr;
  RvPanel* shown_on = nullptr;
  {
    const std::lock_guard<std::mutex> hold(panels_lock);
    for (RvPanel* panel : panels)
      if (&panel->tree() == &host->tree()) shown_on = panel;
  }
  return shown_on ? &shown_on->open_frame(std::move(title), client_size, modal) : nullptr;
}

// The client area of a client view's frame: the view's host fills it, and goes with the frame.
class client_view_owner : public ui::window_handler {
 public:
  explicit client_view_owner(std::unique_ptr<CViewHost> host) : host_(std::move(host)) {}
  void on_paint(ui::canvas& dc) override {
    dc.fill_rect({0, 0, dc.width(), dc.height()}, ui::frame_window::kFaceColour);
  }

 private:
  std::unique_ptr<CViewHost> host_;
};

}  // namespace

RvPanel::RvPanel(CRavelcordAppVST& app) : app_(&app) {
  {
    const std::lock_guard<std::mutex> hold(panels_lock);
    panels.push_back(this);
  }
  SetDialogFrameHook(&frame_over_panel_of);
  SetFilePromptHook(&PromptFileName);
  const CRavelcordDocBase* document = app.GetDocument();
  if (document != nullptr && document->panel_width > 0 && document->panel_height > 0) {
    width_ = side_of(document->panel_width);
    height_ = side_of(document->panel_height);
  }
  view_ = std::make_unique<CRavelcordViewVST>(&app);
  view_->SetDocOb(document ? document->FindMainContainer() : nullptr);
  view_->SetRectTo({0, 0, width_, height_});
  tree_.set_screen_area(off_screen_area());
  // The panel's message boxes are shown as every text of the plug-in is: recorded and written
  // out, never a modal box in the host.
  tree_.on_message_box = [](const std::string& text) { os::show_message(text, os::message_icon::information); };
}

RvPanel::~RvPanel() {
  close();
  view_.reset();
  const std::lock_guard<std::mutex> hold(panels_lock);
  std::erase(panels, this);
}

ui::frame_window& RvPanel::open_frame(std::string title, ui::size client_size, bool modal) {
  frames_.push_back(std::make_unique<ui::frame_window>(tree_, std::move(title), client_size,
                                                       ui::rect{0, 0, width_, height_}, modal));
  ui::frame_window* frame = frames_.back().get();
  frame->on_close = [this, frame] { close_frame(frame); };
  return *frame;
}

bool RvPanel::open_client_view(CDocOb& object, int view_type, const std::string& title) {
  // Built unshown first, to learn the size the view asks for.
  auto host = std::make_unique<CViewHost>(tree_, view_type, ui::rect{0, 0, width_, height_});
  object.BuildClientView(*host);
  const std::vector<CVisualOb*> built = host->Children();
  if (built.empty()) return false;
  const visual_size wanted = built.front()->GetMinSize();
  // The frame is a window of its own: as large as the view asks, within the screen.
  const ui::rect screen = tree_.popup_bounds(off_screen_area());
  const int32_t most_width = std::max(screen.width() - kClientViewMargin, 1);
  const int32_t most_height = std::max(screen.height() - kClientViewMargin - ui::frame_window::kCaptionHeight, 1);
  const ui::size client = {std::clamp(wanted.cx, std::min(kClientViewLeast.width, most_width), most_width),
                           std::clamp(wanted.cy, std::min(kClientViewLeast.height, most_height), most_height)};
  ui::frame_window& frame = open_frame(title, client, false);
  const ui::rect area{0, 0, client.width, client.height};
  host->SetParentWindow(frame.client());
  host->SetRectTo(area);
  for (CVisualOb* child : built) child->SetRectTo(area);
  CViewHost* shown = host.get();
  frame.set_client_handler(std::make_unique<client_view_owner>(std::move(host)));
  shown->Show();
  return true;
}

void RvPanel::close_frame(ui::frame_window* frame) {
  for (const auto& held : frames_)
    if (held.get() == frame) frame->hide();
}

std::vector<ui::frame_window*> RvPanel::open_frames() const {
  std::vector<ui::frame_window*> shown;
  for (const auto& held : frames_)
    if (!held->hidden()) shown.push_back(held.get());
  return shown;
}

void RvPanel::show_message_box(std::string text) {
  if (text == shown_message_ && message_frame_ != nullptr) return;
  if (std::find(waiting_messages_.begin(), waiting_messages_.end(), text) != waiting_messages_.end()) return;
  if (waiting_messages_.size() == kMostWaitingMessages) return;
  waiting_messages_.push_back(std::move(text));
  show_next_message();
}

void RvPanel::show_next_message() {
  if (message_frame_ != nullptr || waiting_messages_.empty() || !is_open()) return;
  shown_message_ = std::move(waiting_messages_.front());
  waiting_messages_.pop_front();
  ui::frame_window& frame =
      open_frame(message_dialog::kTitle, message_dialog::client_size_for(shown_message_, {width_, height_}));
  frame.set_client_handler(std::make_unique<message_dialog>(frame, shown_message_));
  message_frame_ = &frame;
  frame.on_close = [this, shown = &frame] {
    close_frame(shown);
    message_frame_ = nullptr;
    show_next_message();
  };
}

void RvPanel::destroy_closed_frames() {
  std::erase_if(frames_, [](const std::unique_ptr<ui::frame_window>& held) { return held->hidden(); });
}

void RvPanel::open() {
  // Opened twice without a close: the first build goes first.
  if (is_open()) close();
  view_->SetParentWindow(&tree_);
  if (CDocOb* shown = view_->GetDocOb()) shown->BuildClientView(*view_);
  view_->Show();
  // Keys and characters go to the tree's focus window: the view's until a node takes it.
  tree_.set_focus(view_->GetCWnd());
  // While the panel is open, the views its menus ask for open in frames over it: a container's
  // structure view, and the client views (a module's properties, a hosted plug-in's panel).
  if (auto* document = dynamic_cast<CRavelcordDocVST*>(view_->GetDocument()))
    document->SetViewOpener([this](CDocOb& object, int view_type, const std::string& title) {
      return view_type == kViewStructure ? open_structure_frame(*this, object, title)
                                         : open_client_view(object, view_type, title);
    });
  show_next_message();
}

void RvPanel::close() {
  if (auto* document = dynamic_cast<CRavelcordDocVST*>(view_->GetDocument())) document->SetViewOpener({});
  // Newest first, so that each gives the focus back to a window that still stands.
  while (!frames_.empty()) frames_.pop_back();
  // The text on show was seen; those still waiting show at the next open.
  message_frame_ = nullptr;
  view_->Hide();
  tree_.set_screen(nullptr);
}

bool RvPanel::is_open() const { return view_->HasFlags(kVisualShown); }

bool RvPanel::detach() {
  const bool was_open = is_open();
  if (was_open) close();
  view_->SetDocOb(nullptr);
  return was_open;
}

void RvPanel::attach(bool open_again) {
  const CRavelcordDocBase* document = app_->GetDocument();
  view_->SetDocOb(document ? document->FindMainContainer() : nullptr);
  if (open_again) open();
}

bool RvPanel::needs_paint() const { return !tree_.invalid_areas().empty() || tree_.own_surfaces_wait(); }

ui::rect RvPanel::picture_area() const {
  ui::rect area{0, 0, width_, height_};
  for (const ui::window* w : tree_.own_surfaces()) area = ui::unite(area, w->get_rect());
  return ui::intersect(area, tree_.popup_bounds(area));
}

void RvPanel::paint_all(ui::canvas& target) {
  // No frame's handler is in a call while the panel paints.
  destroy_closed_frames();
  tree_.set_screen(&target);
  target.fill_rect({0, 0, target.width(), target.height()}, kBackground);
  tree_.paint_area(target, {0, 0, target.width(), target.height()});
  for (ui::window* w : tree_.own_surfaces()) {
    const ui::rect r = w->get_rect();
    ui::canvas own(r.width(), r.height());
    tree_.paint_surface(w, own, true);
    for (int32_t y = std::max(r.top, 0); y < std::min(r.bottom, target.height()); ++y)
      for (int32_t x = std::max(r.left, 0); x < std::min(r.right, target.width()); ++x)
        target.pixels()[static_cast<size_t>(y) * static_cast<size_t>(target.width()) + static_cast<size_t>(x)] =
            own.pixel(x - r.left, y - r.top);
  }
}

std::vector<ui::rect> RvPanel::paint_changed(ui::canvas& target) {
  destroy_closed_frames();
  // What changes shows at the next call: the tree's immediate repaints only mark their areas.
  tree_.set_screen(nullptr);
  std::vector<ui::rect> changed = tree_.invalid_areas();
  for (ui::rect& r : changed) {
    r = ui::intersect(r, {0, 0, target.width(), target.height()});
    target.fill_rect(r, kBackground);
    tree_.paint_area(target, r);
  }
  std::erase_if(changed, [](const ui::rect& r) { return r.empty(); });
  return changed;
}
