// The frame in which a view shows a module: a border around the grid of the module's widgets,
// kept on the module's stored rectangle for the view. The module's visual factory makes it; the
// view that shows it owns it.
#pragma once

#include <string>
#include <vector>

#include "core/doc_ob.h"
#include "core/visual_factory.h"
#include "gui/group.h"

class CUG;

class Ctl_Wnd : public CBorder {
 public:
  // At the module's stored rectangle for the view type.
  explicit Ctl_Wnd(CUG* module, int view_type = kViewPanel);
  ~Ctl_Wnd() override;

  // The title code is the frame's own business once it has a title strip; every other code is a
  // painted object's. A change of selection first has the plug labels redraw their wires.
  void OnNotify(Notifier* source, int code, intptr_t data) override;
  // A control's hint, " : " and its value text; empty for a module that is no control.
  std::string GetCaption() override;
  CDocOb* GetDocOb() override;
  // Builds the inner group and the module's widgets, then takes the module's rectangle: its
  // minimum size, or for a resizable frame the stored size where that is not smaller, placed by
  // place_grown_frame among the other module frames of its parent.
  void Show() override;
  // Also stores the rectangle in the module for the frame's view, and has the plug labels tell
  // their plugs where they now are, so that the wires follow.
  void SetRect(ui::rect& r) override;
  // Each widget in a new row of the inner group.
  void AddChild(CVisualOb* child, bool at_front) override;
  // The arrow keys move the selected objects of the view by one pixel, in edit mode.
  void HandleKeyDown(uint32_t key, uint32_t repeat, uint32_t flags) override;
  // The structure view's frames (visual flag 0x4) have a face; the panel's show the skin.
  void Paint(ui::canvas& dc) override;
  // The module's context menu.
  void FillContextMenu(ui::menu& menu, int x, int y) override;
  // Hands the code to each plug label of the inner group, with no source.
  void NotifyPlugWindows(int code, intptr_t data);

  static constexpr ui::colour kFaceColour = 0xffd4d0c8u;

 protected:
  void OnDocObGone() override { module_ = nullptr; }

 private:
  CUG* module_;
};

// Where a frame stored at `stored` shows at a size it needs: from the stored corner, growing right
// and down; when that would cover one of the neighbours that the stored rectangle kept clear of,
// growing left, up or both instead, as far as the view's origin allows; when every way covers a
// new neighbour, right and down after all.
ui::rect place_grown_frame(const ui::rect& stored, visual_size size, const std::vector<ui::rect>& neighbours);

// The visual factory that the registry installs: modules are framed by a Ctl_Wnd, everything
// else is made by the panel's own factory.
visual_factory& module_visual_factory();
