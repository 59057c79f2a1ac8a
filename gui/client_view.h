// The visuals that document objects make for the views, and the client view of a container: a
// CMyView filled with its children's visuals, which follows the children as they come and go.
// The framed module windows, wires, plug labels, scroll frames and program strip come with their
// own classes; until then a module or panel decoration shows as a CDocObBox, and the view holds
// the children directly.
#pragma once

#include <vector>

#include "core/visual_factory.h"
#include "gui/visual_ob.h"

class CContainer;

// The box of one document object in a view: selectable, movable in edit mode, and kept on the
// object's rectangle for the view in both directions.
class CDocObBox : public CPaintObject {
 public:
  CDocObBox(CDocOb* object, int view_type);

  CDocOb* GetDocOb() override { return object_; }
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

// The view of a container's children for one view type. It watches the container: a child added
// gets its visual, a child removed takes its visual with it.
class CMyView : public CWndOb {
 public:
  explicit CMyView(int view_type) : view_type_(view_type) {}
  ~CMyView() override;

  // Fills the view with the visuals of the container's children, in child order.
  void SetContainer(CContainer* container);
  CContainer* GetContainer() const { return container_; }
  // The tree that a view with no window ancestor opens its window on.
  void SetWindowTree(ui::window_tree* tree) { tree_ = tree; }

  void OnNotify(Notifier* source, int code, intptr_t data) override;
  bool IsEditMode() override;
  int GetGridSize() override;
  int GetViewType() override { return view_type_; }
  std::unique_ptr<it_visual_ob> NewChildIterator() override { return std::make_unique<it_visual_ob_list>(children_); }
  void Show() override;
  void Hide() override;
  // The visual showing the object, or null.
  CVisualOb* FindVisualOf(const CDocOb* object);

 private:
  void AddVisualOf(CDocOb* object, bool at_front);
  void WatchContainer(bool on);

  int view_type_;
  CContainer* container_ = nullptr;
  bool watching_ = false;
  ui::window_tree* tree_ = nullptr;
  std::vector<CVisualOb*> children_;
};

// A top-level window that hosts a client view (the editor's frame stands for it).
class CViewHost : public CWndOb {
 public:
  CViewHost(ui::window_tree& tree, int view_type, const ui::rect& r, uint32_t flags = 0);
  ~CViewHost() override;

  int GetViewType() override { return view_type_; }
  std::unique_ptr<it_visual_ob> NewChildIterator() override { return std::make_unique<it_visual_ob_list>(children_); }
  void Show() override;

 private:
  ui::window_tree& tree_;
  int view_type_;
  std::vector<CVisualOb*> children_;
};

// The visual factory that the registry installs.
visual_factory& panel_visual_factory();
