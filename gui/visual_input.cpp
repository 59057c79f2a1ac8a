// The input side of a visual: focus, keys, the mouse capture, clicks that select, drags that move
// or size, and the menus it pops up.
#include <algorithm>

#include "core/cug.h"
#include "core/doc_ob.h"
#include "core/generic_parameter.h"
#include "core/iterators.h"
#include "gui/visual_ob.h"
#include "gui/visual_state.h"
#include "gui/wnd_ob.h"

// Climbs to the node without a parent, so every node of one tree reaches the same state. A subtree
// taken out of its tree counts as a tree of its own and gets a fresh state at the first call.
visual_state& CVisualOb::tree_state() {
  CVisualOb* root = this;
  while (root->parent_) root = root->parent_;
  if (!root->tree_state_) root->tree_state_ = std::make_unique<visual_state>();
  return *root->tree_state_;
}

void CVisualOb::ForgetInput() {
  // Goes by held_by_ and not tree_state(): the destructor calls this after RemoveChild has cleared
  // parent_, when a climb would end at this node and miss the tree's real state.
  if (held_by_) held_by_->forget(this);
}

CVisualOb* CVisualOb::GetFocusObject() { return tree_state().focus; }
CVisualOb* CVisualOb::GetKeyReceiver() { return tree_state().key_receiver; }

void CVisualOb::SetKeyReceiver(CVisualOb* receiver) {
  visual_state& s = tree_state();
  s.refer(s.key_receiver, receiver);
}

CVisualOb* CVisualOb::GetCaptureObject() { return tree_state().capture; }
CVisualOb* CVisualOb::GetMenuTarget() { return tree_state().menu_target; }

void CVisualOb::SetMenuTarget(CVisualOb* target) {
  visual_state& s = tree_state();
  s.refer(s.menu_target, target);
}

// The cast down relies on SetMenuRouter, which accepts nothing but a CWndOb for this slot.
CWndOb* CVisualOb::GetMenuRouter() { return static_cast<CWndOb*>(tree_state().menu_router); }

void CVisualOb::SetMenuRouter(CWndOb* router) {
  visual_state& s = tree_state();
  s.refer(s.menu_router, router);
}

void CVisualOb::FillContextMenu(ui::menu& menu, int x, int y) {
  // A node with a document object stops the climb and adds nothing here. Otherwise the point is
  // turned into the parent's coordinates: (5, 6) in a node at (30, 40) becomes (35, 46).
  if (GetDocOb() || !parent_) return;
  parent_->FillContextMenu(menu, x + rect_.left, y + rect_.top);
}

void CVisualOb::TrackContextMenu(const ui::menu& menu, ui::point at, CWndOb* router) {
  if (parent_) parent_->TrackContextMenu(menu, at, router);
}

void CVisualOb::ShowProgramMenu(ui::point at, const generic_parameter& parameter) {
  // Capped so that the highest command id stays at or below kCommandLastProgram; a negative
  // maximum shows no menu.
  const int highest = std::min(parameter.get_max(), kCommandLastProgram - kCommandFirstProgram);
  if (highest < 0) return;
  std::vector<std::string> texts(static_cast<size_t>(highest) + 1);
  it_enum_list items(parameter.get_list_spec());
  for (items.First(); !items.IsDone(); items.Next()) {
    const enum_entry& item = *items.CurrentItem();
    // Texts are filed by value, so the menu runs in value order whatever the list's order. Of
    // items sharing a value the first non-empty text stays, and a value without an item becomes a
    // blank entry.
    if (item.value >= 0 && item.value <= highest && texts[static_cast<size_t>(item.value)].empty())
      texts[static_cast<size_t>(item.value)] = item.text;
  }
  ui::menu menu;
  for (int i = 0; i <= highest; ++i) menu.append(kCommandFirstProgram + i, texts[static_cast<size_t>(i)]);
  // Target and router are set before the menu is tracked, so that a chosen command does not meet
  // those of an earlier menu.
  SetMenuTarget(this);
  SetMenuRouter(nullptr);
  TrackContextMenu(menu, at, nullptr);
}

void CVisualOb::SetFocusObject(CVisualOb* node) {
  visual_state& s = tree_state();
  s.refer(s.focus, node);
}

void CVisualOb::SetCaptureObject(CVisualOb* node) {
  visual_state& s = tree_state();
  s.refer(s.capture, node);
}

void CVisualOb::ReleaseMouse() {
  visual_state& s = tree_state();
  CVisualOb* held = s.capture;
  s.refer(s.capture, nullptr);
  if (!held) return;
  // GetWindowAncestor starts at the parent, so a holder that is itself a window has to be tested
  // first.
  if (CWndOb* window = dynamic_cast<CWndOb*>(held) ? dynamic_cast<CWndOb*>(held) : held->GetWindowAncestor();
      window && window->GetCWnd())
    window->GetCWnd()->tree().release_capture();
}

void CVisualOb::OnKeyDown(uint32_t key, uint32_t repeat, uint32_t flags) {
  CVisualOb* receiver = GetKeyReceiver();
  // The test against this node ends the forwarding: a receiver that keeps this base method would
  // otherwise call itself forever.
  if (receiver && receiver != this) receiver->OnKeyDown(key, repeat, flags);
}

void CVisualOb::OnKeyUp(uint32_t key, uint32_t repeat, uint32_t flags) {
  CVisualOb* receiver = GetKeyReceiver();
  if (receiver && receiver != this) receiver->OnKeyUp(key, repeat, flags);
}

void CVisualOb::KillFocus() {
  // Clears the focus only while this node holds it, so a late call cannot take it from another
  // node.
  if (GetFocusObject() == this) SetFocusObject(nullptr);
}

void CVisualOb::CaptureMouse() {
  // Ancestors go first, because each may store itself as the capture; the node first asked writes
  // last and stays the holder.
  if (parent_) parent_->CaptureMouse();
  SetCaptureObject(this);
}

// Snaps the horizontal centre and the top edge to the parent's grid. With a grid of 10, edges 12
// and 32 and dx 9, the centre 22 goes to 10 * (31 / 10) = 30, a move of 8; a top of 20 with dy 4
// stays at 20.
void CVisualOb::MoveSnapped(int dx, int dy) {
  const int g = std::max(parent_ ? parent_->GetGridSize() : 1, 1);
  const ui::rect r = GetRect();
  const int cx = (r.left + r.right) / 2;
  const int sx = g * ((cx + dx) / g) - cx;
  const int sy = g * ((r.top + dy) / g) - r.top;
  if (sx == 0 && sy == 0) return;
  // Tells FinishClickSelect that this press became a drag, so the group selection is kept.
  tree_state().moved = true;
  SetRectTo(ui::offset(r, sx, sy));
}

void CVisualOb::DropSelected(int x, int y) {
  KeepSelectedInside();
  for (CVisualOb* child : Children()) {
    const ui::rect r = child->GetRect();
    // Selected children are passed over, since the dragged ones lie under the pointer themselves.
    // Only the first other child hit is offered the drop.
    if (!child->HasSelectedDocOb() && child->HitTest(x - r.left, y - r.top)) {
      child->AcceptDropped(this);
      return;
    }
  }
}

void CVisualOb::SelectOnClick(uint32_t key_flags) {
  visual_state& state = tree_state();
  state.moved = false;
  const bool shift = key_flags & kKeyShift;
  const bool control = key_flags & kKeyControl;
  state.click_pending = false;
  CDocOb* doc = doc_ob_above(this);
  if (doc) {
    const bool was_selected = doc->GetSelectedFlag();
    // Control on a selected object deselects it; every other click selects. A plain click on an
    // unselected object selects it alone at once. On a selected one it stays pending, so that a
    // drag can move the whole group, and FinishClickSelect narrows the selection if nothing moved.
    const bool select = !(control && was_selected);
    state.click_pending = !shift && !control;
    bool exclusive = false;
    if (!was_selected && state.click_pending) {
      exclusive = true;
      state.click_pending = false;
    }
    doc->SetSelected(select, exclusive);
  }
  TakeFocus();
  if (IsEditMode() && HasFlags(kVisualMovable)) {
    if (doc) doc->BringToFront();
    if (parent_) parent_->ResortChild(this);
    Restack();
  }
}

CDocOb* CVisualOb::FinishClickSelect() {
  visual_state& state = tree_state();
  CDocOb* doc = doc_ob_above(this);
  if (doc && state.click_pending && !state.moved) doc->SetSelected(doc->GetSelectedFlag(), true);
  state.click_pending = false;
  return doc;
}

void CVisualOb::LButtonDownBody(uint32_t key_flags, int x, int y) {
  visual_state& state = tree_state();
  state.resizing = false;
  SelectOnClick(key_flags);
  if (IsEditMode()) {
    // A Control click may just have deselected the object, which leaves nothing to drag.
    if (!HasSelectedDocOb()) return;
    const ui::rect local = GetLocalRect();
    // The grip is tested before moving, so it wins on a node that allows both. With a right edge
    // of 100, x counts from 90 on, and y must be as near the bottom.
    if (HasFlags(kVisualResizable) && local.right - x <= 10 && local.bottom - y <= 10) {
      CaptureMouse();
      state.press = {x, y};
      state.resizing = true;
      return;
    }
    if (HasFlags(kVisualMovable)) {
      state.press = {x, y};
      SetSelected(true);
      CaptureMouse();
    }
  } else if (GetViewType() == kViewStructure && HasFlags(kVisualSelectable)) {
    if (ui::window* host = GetHostWnd()) host->tree().message_box(kLockedMessage);
  }
}

void CVisualOb::DragTo(uint32_t, int x, int y) {
  visual_state& state = tree_state();
  const int dx = x - state.press.x;
  const int dy = y - state.press.y;
  if (dx == 0 && dy == 0) return;
  if (state.resizing) {
    ResizeBy(dx, dy);
    // The top-left corner stays put in a resize, so the press point must follow the pointer. In a
    // move it is kept: x and y are in the node's own coordinates, and a node that moved by 8
    // shortens the next distance by 8, leaving the part that did not fill a grid step.
    state.press = {x, y};
  } else {
    if (CWndOb* window = GetWindowAncestor()) window->AutoScroll({x, y});
    if (parent_) parent_->MoveSelectedChildren(dx, dy);
  }
  if (CDocOb* doc = GetDocOb() ? GetDocOb() : parent_ ? parent_->GetDocOb() : nullptr) doc->SetModified();
}

void CVisualOb::LButtonUpBody(uint32_t, int x, int y) {
  ReleaseMouse();
  if (IsEditMode() && HasSelectedDocOb() && HasFlags(kVisualMovable) && !tree_state().resizing && parent_) {
    const ui::rect r = GetRect();
    // The drop point goes to the parent in the parent's coordinates. The pending click is finished
    // afterwards, so the drop still finds the whole selection.
    parent_->DropSelected(x + r.left, y + r.top);
  }
  FinishClickSelect();
}

void CVisualOb::TakeFocus() {
  CVisualOb* old = GetFocusObject();
  // The old holder is told while it is still the focus object; after SetFocusObject its KillFocus
  // would find another node there and do nothing.
  if (old && old != this) old->KillFocus();
  SetFocusObject(this);
}

void CVisualOb::FocusNextByTabIndex(bool forward) {
  // The sibling after (or before) the node in the tab order, or the first (or last) of all.
  auto pick = [forward](CVisualOb* parent, const CVisualOb* from) {
    CVisualOb* best = nullptr;
    for (CVisualOb* sibling : parent->Children()) {
      const int32_t t = sibling->tab_index_;
      if (t < 0) continue;
      // Equal indexes are skipped too: going forward from 2 among 1, 2, 3 and 5 gives 3. A
      // negative index keeps a node out of the order.
      if (from && (forward ? t <= from->tab_index_ : t >= from->tab_index_)) continue;
      if (!best || (forward ? t < best->tab_index_ : t > best->tab_index_)) best = sibling;
    }
    return best;
  };
  CVisualOb* level = this;
  CVisualOb* searched = nullptr;
  while (CVisualOb* parent = level->parent_) {
    if (CVisualOb* next = pick(parent, level)) {
      next->TakeFocus();
      return;
    }
    searched = parent;
    // A parent with a tab index is a stop in its own parent's order, so the search goes on after
    // it one level up. One without bounds the cycle, and the wrap below restarts among its
    // children.
    if (parent->tab_index_ < 0) break;
    level = parent;
  }
  CWndOb* window = GetWindowAncestor();
  CVisualOb* wrap = searched ? pick(searched, nullptr) : nullptr;
  if (!wrap) {
    if (window) window->TakeFocus();
    return;
  }
  // TakeFocus does not call KillFocus on a node that already has the focus. Passing it through the
  // window makes a lone stop lose and regain it.
  if (wrap == GetFocusObject() && window) window->TakeFocus();
  wrap->TakeFocus();
}

uint32_t CVisualOb::HandleTabChar(uint32_t character, bool shift) {
  if (character == kKeyTab) {
    FocusNextByTabIndex(!shift);
    return 0;
  }
  if (character == kKeyEnter) {
    FocusNextByTabIndex(true);
    return 0;
  }
  return character;
}

uint32_t CVisualOb::HeldKeys() {
  // Starts at this node, which may be a window itself, and climbs past windows that have no CWnd.
  for (CVisualOb* node = this; node; node = node->parent_)
    if (auto* window = dynamic_cast<CWndOb*>(node); window && window->GetCWnd())
      return window->GetCWnd()->tree().key_flags();
  return 0;
}
