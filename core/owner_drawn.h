// The mix-in of document objects that draw their own face on the panel and take its mouse and
// keys themselves. A host window of the visual layer (CMyOwnerDrawn, gui/owner_drawn_host.h)
// calls these operations; the object asks it for a repaint with code 28 on its own notifier.
// The mix-in lives and dies with its object. GUI thread only.
#pragma once

#include <cstdint>

#include "platform/ui/canvas.h"
#include "platform/ui/menu.h"

class CVisualOb;
class Notifier;

struct owner_drawn_size {
  int32_t cx = 100;
  int32_t cy = 100;
};

class hasOwnerDrawn {
 public:
  explicit hasOwnerDrawn(Notifier& notifier) : notifier_(notifier) {}
  virtual ~hasOwnerDrawn() = default;
  hasOwnerDrawn(const hasOwnerDrawn&) = delete;
  hasOwnerDrawn& operator=(const hasOwnerDrawn&) = delete;

  // Points are in the host's client coordinates. Button up and moves arrive only while the host
  // holds the mouse capture.
  virtual void OnLButtonDown(CVisualOb& host, uint32_t key_flags, ui::point p) {}
  virtual void OnLButtonUp(CVisualOb& host, uint32_t key_flags, ui::point p) {}
  virtual void OnMouseMove(CVisualOb& host, uint32_t key_flags, ui::point p) {}
  virtual void OnKeyDown(CVisualOb& host, uint32_t key, uint32_t repeat, uint32_t flags) {}
  virtual void OnKeyUp(CVisualOb& host, uint32_t key, uint32_t repeat, uint32_t flags) {}
  // The whole face, in the host's client coordinates.
  virtual void OnPaint(CVisualOb& host, ui::canvas& dc) {}
  // Entries of the object's own, ahead of its module's.
  virtual void OnContextMenu(CVisualOb& host, ui::menu& menu, ui::point p) {}
  // The size of the face, which is also the host's minimum size.
  virtual owner_drawn_size GetDefaultSize() { return {}; }

  // A new host for this object, added to parent as an owned child at the back and watching the
  // object's notifier; null when no visual layer is installed.
  CVisualOb* CreateHostWindow(CVisualOb& parent);
  Notifier& GetOwnerNotifier() const { return notifier_; }

 private:
  Notifier& notifier_;
};
