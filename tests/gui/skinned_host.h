// A panel host window that answers a skin of the test's own for everything on it.
#pragma once

#include "core/doc_ob.h"
#include "gui/client_view.h"
#include "platform/ui/window_tree.h"

class SkinInfo;

namespace gui_test {

class SkinnedHost : public CViewHost {
 public:
  SkinnedHost(ui::window_tree& tree, SkinInfo* skin, const ui::rect& r = {0, 0, 400, 300})
      : CViewHost(tree, kViewPanel, r), skin_(skin) {}
  SkinInfo* GetSkin() override { return skin_; }

 private:
  SkinInfo* skin_;
};

}  // namespace gui_test
