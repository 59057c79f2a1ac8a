// The visuals that the panel's own document objects make for the views (group boxes, sub-panels,
// tab boxes), and the window that hosts a container's client view (gui/my_view.h) outside the
// plug-in's editor. Modules are framed one layer up (controls/ctl_wnd.h), whose factory hands
// everything else to this one.
#pragma once

#include <vector>

#include "core/visual_factory.h"
#include "gui/paint_object.h"
#include "gui/wnd_ob.h"

// A window that hosts a client view: top-level (the editor's frame stands for it), or a child of
// a window of the tree, such as a frame's client window, given as parent.
class CViewHost : public CWndOb {
 public:
  CViewHost(ui::window_tree& tree, int view_type, const ui::rect& r, uint32_t flags = 0,
            ui::window* parent = nullptr);
  ~CViewHost() override;

  int GetViewType() override { return view_type_; }
  std::unique_ptr<it_visual_ob> NewChildIterator() override {
    return std::make_unique<it_visual_ob_list>(children_);
  }
  void Show() override;
  // The default skin, as the editor's own view answers: a page's bitmap widgets need its pictures.
  // A structure view keeps none.
  SkinInfo* GetSkin() override;
  // The host's window is made inside this one when shown (a frame's client area), not top-level.
  void SetParentWindow(ui::window* parent) { parent_window_ = parent; }
  ui::window_tree& GetTree() const { return tree_; }

 private:
  ui::window_tree& tree_;
  ui::window* parent_window_;
  int view_type_;
  std::vector<CVisualOb*> children_;
};

// The factory of the panel's own visuals; the module frames' factory passes the rest to it.
visual_factory& panel_visual_factory();
