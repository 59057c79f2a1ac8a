/*
 * Gives nodes drawn inside another node's window their common behaviour. Input arrives at the On
 * methods, which pass it to virtual Handle methods, so a derived node changes its reaction by
 * overriding those. Drawing is split in the same way: Draw covers the node and its children, Paint
 * the node's own surface alone.
 */
#pragma once

#include <cstdint>

#include "gui/visual_ob.h"

// A node without a window: it paints into the context its parent hands down.
class CPaintObject : public CVisualOb {
 public:
  ~CPaintObject() override;
  // Codes 9 and 36 repaint a selectable node.
  void OnNotify(Notifier* source, int code, intptr_t data) override;
  void OnKeyDown(uint32_t key, uint32_t repeat, uint32_t flags) override { HandleKeyDown(key, repeat, flags); }
  void OnKeyUp(uint32_t key, uint32_t repeat, uint32_t flags) override { HandleKeyUp(key, repeat, flags); }
  void OnChar(uint32_t character, uint32_t repeat, uint32_t flags) override {
    HandleChar(character, repeat, flags);
  }
  void KillFocus() override;
  void OnLButtonDown(uint32_t key_flags, int x, int y) override { HandleLButtonDown(key_flags, x, y); }
  void OnLButtonUp(uint32_t key_flags, int x, int y) override { HandleLButtonUp(key_flags, x, y); }
  void OnMouseMove(uint32_t key_flags, int x, int y) override { HandleMouseMove(key_flags, x, y); }
  void Draw(ui::canvas& dc) override;
  void TakeFocus() override;
  void SetSelected(bool selected) override;
  void Hide() override;
  void Show() override;
  void SetRect(ui::rect& r) override;
  ui::rect GetLocalRect() override;
  void InvalidateArea(const ui::rect& r) override;

  virtual void HandleKeyDown(uint32_t key, uint32_t repeat, uint32_t flags) {
    // Names the base class outright: a plain OnKeyDown would come back here through the override
    // above and never end.
    CVisualOb::OnKeyDown(key, repeat, flags);
  }
  virtual void HandleKeyUp(uint32_t key, uint32_t repeat, uint32_t flags) {
    CVisualOb::OnKeyUp(key, repeat, flags);
  }
  virtual void HandleChar(uint32_t character, uint32_t repeat, uint32_t flags);
  // The selection or focus frame and the size grip, in edit mode only.
  virtual void Paint(ui::canvas& dc);
  // An override replaces the inherited press handling; one that still wants it has to call
  // LButtonDownBody itself.
  virtual void HandleLButtonDown(uint32_t key_flags, int x, int y) { LButtonDownBody(key_flags, x, y); }
  virtual void HandleLButtonUp(uint32_t key_flags, int x, int y) { LButtonUpBody(key_flags, x, y); }
  virtual void HandleMouseMove(uint32_t key_flags, int x, int y) { DragTo(key_flags, x, y); }

  // Asks for a repaint of the whole node; nothing happens while it is hidden or has no parent.
  void Invalidate() { InvalidateArea(GetLocalRect()); }

  static constexpr ui::colour kFrameColour = 0xff000000u;
  static constexpr ui::colour kGripColour = 0xff808080u;
};
