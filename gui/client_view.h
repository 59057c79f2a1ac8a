// The visuals that document objects make for the views, and the window that hosts a container's
// client view (gui/my_view.h) outside the plug-in's editor. The framed module windows, wires,
// plug labels, scroll frames and program strip come with their own classes; until then a module
// or panel decoration shows as a CDocObBox, and the view holds the children directly.
#pragma once

#include <vector>

#include "core/visual_factory.h"
#include "gui/paint_object.h"
#include "gui/wnd_ob.h"

// The box of one document object in a view: selectable, movable in edit mode, and kept on the
// object's rectangle for the view in both directions.
class CDocObBox : public CPaintObject {
 public:
  CDocObBox(CDocOb* object, int view_type);

  CDocOb* GetDocOb() override { return object_; }
  // The tool tip of a control: its hint, " : " and its value text; empty for other objects.
  std::string GetCaption() override;
  // Stores the rectangle and gives it to the object.
  void SetRect(ui::rect& r) override;
  void Paint(ui::canvas& dc) override;

  static constexpr ui::colour kFaceColour = 0xffd4d0c8u;

 protected:
  void OnDocObGone() override { object_ = nullptr; }

 private:
  CDocOb* object_;
  int view_type_;
};

// A top-level window that hosts a client view (the editor's frame stands for it).
class CViewHost : public CWndOb {
 public:
  CViewHost(ui::window_tree& tree, int view_type, const ui::rect& r, uint32_t flags = 0);
  ~CViewHost() override;

  int GetViewType() override { return view_type_; }
  std::unique_ptr<it_visual_ob> NewChildIterator() override {
    return std::make_unique<it_visual_ob_list>(children_);
  }
  void Show() override;

 private:
  ui::window_tree& tree_;
  int view_type_;
  std::vector<CVisualOb*> children_;
};

// The visual factory that the registry installs.
visual_factory& panel_visual_factory();
