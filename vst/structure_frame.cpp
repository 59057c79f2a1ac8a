#include "vst/structure_frame.h"

#include <algorithm>
#include <memory>

#include "core/container.h"
#include "gui/client_view.h"
#include "gui/panel_view_window.h"
#include "platform/ui/popup_menu.h"
#include "vst/rv_panel.h"

namespace {

// The view host of the frame: a right click in the view opens the menu of the object under it,
// and the command chosen goes to that object, as in the panel: a module's "Lock Layout", which
// lets a drag there draw wires, is reached so.
class structure_host : public CViewHost {
 public:
  using CViewHost::CViewHost;
  ~structure_host() override { popup_.close(); }

  void TrackContextMenu(const ui::menu& menu, ui::point at, CWndOb*) override {
    ui::window* own = GetCWnd();
    if (!own) return;
    menu_ = menu;
    const ui::point origin = own->screen_origin();
    popup_.open(own->tree(), menu_, at, ui::offset(own->client_rect(), origin.x, origin.y),
                [this](int32_t id) { send_to_menu_target(*this, id); });
  }

 private:
  ui::menu menu_;
  ui::popup_menu popup_;
};

// The frame's client handler: it owns the view host, so the frame deletes the visuals before
// its windows.
class structure_client : public ui::window_handler {
 public:
  explicit structure_client(std::unique_ptr<CViewHost> host) : host_(std::move(host)) {}

 private:
  std::unique_ptr<CViewHost> host_;
};

// The frame leaves this much of the panel around it, and is never smaller than the least side.
constexpr int32_t kPanelMargin = 40;
constexpr int32_t kLeastSide = 120;

}  // namespace

bool open_structure_frame(RvPanel& panel, CDocOb& object, const std::string& title) {
  if (!dynamic_cast<CContainer*>(&object)) return false;
  const ui::size client{std::max(panel.width() - kPanelMargin, kLeastSide),
                        std::max(panel.height() - kPanelMargin - ui::frame_window::kCaptionHeight, kLeastSide)};
  ui::frame_window& frame = panel.open_frame(title, client, false);
  auto host = std::make_unique<structure_host>(panel.tree(), kViewStructure,
                                               ui::rect{0, 0, client.width, client.height}, 0, frame.client());
  object.BuildClientView(*host);
  host->Show();
  frame.set_client_handler(std::make_unique<structure_client>(std::move(host)));
  return true;
}
