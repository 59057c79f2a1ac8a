// The small window in which a self-drawing document object (hasOwnerDrawn) paints its face and
// takes the mouse and keys. It keeps no state of the object: it passes the window's messages on,
// keeps a visual's selection, focus and capture, and repaints when the object notifies code 28.
// The frame of the object's module owns it.
#pragma once

#include "core/owner_drawn.h"
#include "gui/wnd_ob.h"

class CMyOwnerDrawn : public CWndOb {
 public:
  // Watches the owner's notifier; as large as the owner's default size.
  explicit CMyOwnerDrawn(hasOwnerDrawn& owner);
  ~CMyOwnerDrawn() override;

  // Code 28 repaints the whole face while the window exists; the owner's going away is
  // remembered, so that nothing reaches it after.
  void OnNotify(Notifier* source, int code, intptr_t data) override;
  void OnKeyDown(uint32_t key, uint32_t repeat, uint32_t flags) override;
  void OnKeyUp(uint32_t key, uint32_t repeat, uint32_t flags) override;
  // The owner's entries; then those of the module that frames it.
  void FillContextMenu(ui::menu& menu, int x, int y) override;
  void Show() override;
  visual_size GetMinSize() override;

  // window_handler
  void on_paint(ui::canvas& dc) override;
  void on_mouse(ui::mouse_event event, uint32_t key_flags, ui::point p) override;

  hasOwnerDrawn* GetOwner() const { return owner_; }

  // What the window shows before the owner paints: the three-dimensional dark shadow.
  static constexpr ui::colour kBackgroundColour = 0xff404040u;

 private:
  bool HoldsCapture() const;

  hasOwnerDrawn* owner_;
};
