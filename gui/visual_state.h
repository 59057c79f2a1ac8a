// Inside the visual layer only: the input state a root keeps for its tree.
#pragma once

#include <array>

#include "core/doc_ob.h"
#include "gui/visual_ob.h"

// What one tree of visuals knows of its input: the node with the focus, the one keys go to, the one
// holding the mouse, the menu's target and router, and the press or drag in hand. Each root keeps
// its own, so that panels of instances shown side by side, on one thread or on two, never meet in
// it. A node it refers to knows so, and is forgotten when it goes.
struct visual_state {
  visual_state() = default;
  visual_state(const visual_state&) = delete;
  visual_state& operator=(const visual_state&) = delete;
  ~visual_state() {
    for (CVisualOb** slot : slots())
      if (*slot && (*slot)->held_by_ == this) (*slot)->held_by_ = nullptr;
  }

  std::array<CVisualOb**, 5> slots() { return {&focus, &key_receiver, &capture, &menu_target, &menu_router}; }
  bool refers_to(const CVisualOb* node) {
    for (CVisualOb** slot : slots())
      if (*slot == node) return true;
    return false;
  }
  void refer(CVisualOb*& slot, CVisualOb* node) {
    if (slot == node) return;
    CVisualOb* old = slot;
    // A node that moved here from another tree leaves that tree's state.
    if (node && node->held_by_ && node->held_by_ != this) node->held_by_->forget(node);
    slot = node;
    if (node) node->held_by_ = this;
    if (old && !refers_to(old)) old->held_by_ = nullptr;
  }
  void forget(CVisualOb* node) {
    for (CVisualOb** slot : slots())
      if (*slot == node) *slot = nullptr;
    node->held_by_ = nullptr;
  }

  CVisualOb* focus = nullptr;
  CVisualOb* key_receiver = nullptr;
  CVisualOb* capture = nullptr;
  CVisualOb* menu_target = nullptr;
  CVisualOb* menu_router = nullptr;  // a CWndOb
  ui::point press;
  bool resizing = false;
  bool moved = false;
  bool click_pending = false;
};

// The first document object met going up from the node.
inline CDocOb* doc_ob_above(CVisualOb* node) {
  for (; node; node = node->GetParent())
    if (CDocOb* doc = node->GetDocOb()) return doc;
  return nullptr;
}
