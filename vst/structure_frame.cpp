#include "vst/structure_frame.h"

#include <algorithm>
#include <memory>

#include "core/container.h"
#include "gui/client_view.h"
#include "vst/rv_panel.h"

namespace {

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
  auto host = std::make_unique<CViewHost>(panel.tree(), kViewStructure,
                                          ui::rect{0, 0, client.width, client.height}, 0, frame.client());
  object.BuildClientView(*host);
  host->Show();
  frame.set_client_handler(std::make_unique<structure_client>(std::move(host)));
  return true;
}
