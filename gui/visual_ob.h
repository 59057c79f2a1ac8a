// The visual objects: the tree of nodes that shows a patch on the panel and in the structure
// view. A node keeps a rectangle in its parent's coordinates, behaviour flags and a tab index; it
// paints through its parent, is hit tested, selects and drags the document object it shows and
// follows that object's notifications. Two branches: CPaintObject (gui/paint_object.h) draws into
// its window ancestor, CWndOb (gui/wnd_ob.h) stands on a window of the window tree. GUI thread
// only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/doc_ob.h"
#include "core/notifier.h"
#include "gui/visual_iterators.h"
#include "platform/ui/menu.h"
#include "platform/ui/window_tree.h"

class CDocOb;
class CRavelcordDocBase;
class CVisualOb;
class CWndOb;
class generic_parameter;
class SkinInfo;
struct visual_state;

struct visual_size {
  int32_t cx = 0;
  int32_t cy = 0;
  friend bool operator==(const visual_size&, const visual_size&) = default;
};

// Key flags of mouse messages.
enum : uint32_t { kKeyLeftButton = 0x1, kKeyShift = 0x4, kKeyControl = 0x8 };

// Behaviour flags of a visual.
enum : uint32_t {
  kVisualCentred = 0x4,  // in a grid cell: centred in its column
  kVisualShown = 0x8,
  kVisualStretchWidth = 0x10,  // in a grid cell: as wide as its column; the column takes spare width
  kVisualResizable = 0x20,     // edit mode offers a size grip at the bottom-right
  kVisualHitThroughChildren = 0x80,
  kVisualOwned = 0x100,  // deleted by its parent when the parent hides
  kVisualMovable = 0x200,
  kVisualSelectable = 0x400,
  kVisualStretchHeight = 0x800,  // in a grid cell: as high as its row; the row takes spare height
  kVisualUnlinkOnDestroy = 0x1000,
  kVisualTooltip = 0x4000,
  kVisualNoAutoScroll = 0x8000,
  kVisualRedrawAtOnce = 0x10000,
  kVisualHitThroughChildrenUnlessEditing = 0x20000,
  kVisualInvalidateOnMove = 0x40000,
  kVisualParentCaption = 0x80000,
  kVisualPluginRoot = 0x100000,  // the container that fills it adds no scroll frame
};

constexpr int kKeyTab = '\t';
constexpr int kKeyEnter = '\r';

// A document rectangle as the panel draws it.
// A stored rectangle as a visual's. Coordinates beyond a million pixels mean nothing on a panel;
// a damaged file's are cut to that, so that the sums of layout and drawing cannot overflow.
constexpr int32_t kMaxPanelCoordinate = 1 << 20;
inline ui::rect to_ui(const doc_rect& r) {
  const auto cut = [](int32_t v) { return std::clamp(v, -kMaxPanelCoordinate, kMaxPanelCoordinate); };
  return {cut(r.left), cut(r.top), cut(r.right), cut(r.bottom)};
}

class CVisualOb : public Notifiable {
 public:
  CVisualOb();
  CVisualOb(const CVisualOb&) = delete;
  CVisualOb& operator=(const CVisualOb&) = delete;
  ~CVisualOb() override;

  // Codes of the object this node shows: 34 brings the node to the front, 35 with this node's
  // view type takes the object's rectangle, 8 forgets the object.
  void OnNotify(Notifier* source, int code, intptr_t data) override;
  virtual std::string GetCaption();
  virtual bool IsEditMode();
  virtual int GetGridSize() { return 1; }
  // The window that owns popup menus and message boxes.
  virtual ui::window* GetHostWnd();
  virtual SkinInfo* GetSkin();
  virtual std::unique_ptr<it_visual_ob> NewChildIterator() { return std::make_unique<it_visual_ob_list_empty>(); }
  virtual void OnKeyDown(uint32_t key, uint32_t repeat, uint32_t flags);
  virtual void OnKeyUp(uint32_t key, uint32_t repeat, uint32_t flags);
  virtual void OnChar(uint32_t character, uint32_t repeat, uint32_t flags) {}
  virtual void KillFocus();
  virtual ui::point MapToScreen(ui::point p);
  virtual void CaptureMouse();
  virtual int GetViewType();
  virtual void MoveSnapped(int dx, int dy);
  virtual void AcceptDropped(CVisualOb* parent) {}
  virtual void DropSelected(int x, int y);
  virtual void SelectOnClick(uint32_t key_flags);
  virtual CDocOb* FinishClickSelect();
  virtual void OnLButtonDown(uint32_t key_flags, int x, int y) { LButtonDownBody(key_flags, x, y); }
  virtual void OnLButtonUp(uint32_t key_flags, int x, int y) { LButtonUpBody(key_flags, x, y); }
  virtual void OnMouseMove(uint32_t key_flags, int x, int y) { DragTo(key_flags, x, y); }
  virtual void PaintBackground(ui::canvas& dc) {}
  // Draws the child's area again at once where the tree has a screen, and has the window show it.
  void RedrawChild(CVisualOb* child) { RedrawChildPart(child, child->GetLocalRect()); }
  // Only part of it, in the child's own coordinates.
  virtual void RedrawChildPart(CVisualOb* child, const ui::rect& part);
  virtual void Draw(ui::canvas& dc) = 0;
  virtual void Restack();
  virtual void TakeFocus();
  virtual CDocOb* GetDocOb() { return nullptr; }
  virtual void SetSelected(bool selected);
  // A node that shows no document object of its own (a widget, a layout, a self-drawn face)
  // offers the menu of the nearest node above that does, which also gets its commands.
  virtual void FillContextMenu(ui::menu& menu, int x, int y);
  // Shows a context menu that the window router filled, at a point of the tree. The root view
  // window tracks it and relays the command chosen; every other node passes it up.
  virtual void TrackContextMenu(const ui::menu& menu, ui::point at, CWndOb* router);
  // Pops up the program menu of a parameter at a point of the tree: an entry for each value from
  // 0 to the parameter's highest (at most the program commands' range), showing the list item
  // of that value, command 34927 plus the value. This node becomes the menu target and gets the
  // command chosen.
  void ShowProgramMenu(ui::point at, const generic_parameter& parameter);
  virtual void OnCommand(int id, int x, int y);
  virtual void OffsetWindows(int dx, int dy);
  virtual void Hide();
  virtual void Show();
  // A layout may enlarge the rectangle it is given; the caller's copy then shows the result.
  virtual void SetRect(ui::rect& r) { rect_ = r; }
  virtual ui::rect GetRect() { return rect_; }
  virtual ui::rect GetLocalRect() = 0;
  virtual int GetLayer() { return 100; }
  virtual bool HitTest(int x, int y);
  virtual void InvalidateArea(const ui::rect& r) {}
  virtual visual_size GetMinSize() { return {10, 10}; }
  virtual void AddChild(CVisualOb* child, bool at_front);

  void SetRectTo(ui::rect r) { SetRect(r); }
  uint32_t GetFlags() const { return flags_; }
  bool HasFlags(uint32_t bits) const { return (flags_ & bits) != 0; }
  void SetFlags(uint32_t bits, bool set) { flags_ = set ? flags_ | bits : flags_ & ~bits; }
  CVisualOb* GetParent() const { return parent_; }
  void SetParent(CVisualOb* parent) { parent_ = parent; }
  int32_t GetTabIndex() const { return tab_index_; }
  void SetTabIndex(int32_t index) { tab_index_ = index; }

  void AddOwnedChild(CVisualOb* child, bool at_front);
  void AdoptChild(CVisualOb* child);
  void RemoveChild(CVisualOb* child);
  void ShowChildren();
  void HideChildren();
  void DeleteOwnedChildren();
  std::vector<CVisualOb*> Children();
  void MoveBy(int dx, int dy);
  void ResizeBy(int dx, int dy);
  void MoveSelectedChildren(int dx, int dy);
  void OffsetChildren(int dx, int dy);
  visual_size ChildrenExtent();
  void KeepChildInside(CVisualOb* child);
  void KeepSelectedInside();
  void ResortChild(CVisualOb* child);
  void BringToFront();
  // The deepest node under the point (own coordinates); this node when no child is hit.
  CVisualOb* ChildAt(int x, int y);
  void DrawChildren(ui::canvas& dc);
  ui::point MapPointTo(CVisualOb* other, ui::point p);
  CWndOb* GetWindowAncestor();
  CRavelcordDocBase* GetDocument();
  bool HasSelectedDocOb();
  void FocusNextByTabIndex(bool forward);
  // TAB and Enter move the focus forward, Shift+TAB backward; answers 0 for those, else the character.
  uint32_t HandleTabChar(uint32_t character, bool shift);
  // The modifier keys (kKeyShift, kKeyControl) held in the input in hand, as the window tree this
  // node stands on knows them; 0 off a tree.
  uint32_t HeldKeys();
  void LButtonDownBody(uint32_t key_flags, int x, int y);
  void DragTo(uint32_t key_flags, int x, int y);
  void LButtonUpBody(uint32_t key_flags, int x, int y);

  // The input state of the tree this node stands in (its root keeps it): each panel has its own.
  CVisualOb* GetFocusObject();
  CVisualOb* GetKeyReceiver();
  void SetKeyReceiver(CVisualOb* receiver);
  CVisualOb* GetCaptureObject();
  CVisualOb* GetMenuTarget();
  void SetMenuTarget(CVisualOb* target);
  // The window whose context menu made the target (it keeps the menu's point), or null.
  CWndOb* GetMenuRouter();
  void SetMenuRouter(CWndOb* router);
  void ReleaseMouse();

  static constexpr const char* kLockedMessage =
      "Ravelcord is in 'Locked' Mode.  To make changes, first un-select menu 'Edit->Lock Layout'.";

 protected:
  void SetFocusObject(CVisualOb* node);
  void SetCaptureObject(CVisualOb* node);
  // Drops every reference of the tree's input state to this node.
  void ForgetInput();
  // Starts or stops watching the document object (shown nodes watch it).
  void Watch(bool on);
  // The document object told that it is being destroyed: forget it.
  virtual void OnDocObGone() {}

 private:
  ui::rect rect_{0, 0, 2, 2};
  uint32_t flags_ = kVisualUnlinkOnDestroy;
  CVisualOb* parent_ = nullptr;
  int32_t tab_index_ = -1;
  CDocOb* watched_ = nullptr;

  friend struct visual_state;
  visual_state& tree_state();
  // A root's: made at the first use of its tree's input state.
  std::unique_ptr<visual_state> tree_state_;
  // The state that refers to this node, which it tells when it goes.
  visual_state* held_by_ = nullptr;
};
