/*
 * Moves through and edits a node's children by a position in the caller's own vector, or by a flag
 * on a decorator's single slot. Edits keep the position on the same item where it survives, and a
 * position past the end means no current item.
 */
#include "gui/visual_iterators.h"

#include <algorithm>

void it_visual_ob_list::Next() {
  if (!IsDone()) ++at_;
}

CVisualOb* it_visual_ob_list::remove_current() {
  if (IsDone()) return nullptr;
  CVisualOb* item = list_[at_];
  // The next item slides into this position; after the last one, IsDone becomes true.
  list_.erase(list_.begin() + static_cast<std::ptrdiff_t>(at_));
  return item;
}

bool it_visual_ob_list::find(CVisualOb* item) {
  auto it = std::find(list_.begin(), list_.end(), item);
  at_ = it == list_.end() ? kNone : static_cast<std::size_t>(it - list_.begin());
  return it != list_.end();
}

void it_visual_ob_list::add_head(CVisualOb* item) {
  list_.insert(list_.begin(), item);
  // Everything shifted by one, so the current item stays current.
  if (!IsDone()) ++at_;
}

void it_visual_ob_list::insert_before(CVisualOb* item) {
  if (IsDone()) {
    add_head(item);
    return;
  }
  list_.insert(list_.begin() + static_cast<std::ptrdiff_t>(at_), item);
  ++at_;
}

void it_visual_ob_list::prev() {
  if (IsDone()) return;
  at_ = at_ == 0 ? kNone : at_ - 1;
}

CVisualOb* it_visual_ob_single::remove_current() {
  if (IsDone()) return nullptr;
  CVisualOb* item = slot_;
  slot_ = nullptr;
  return item;
}

bool it_visual_ob_single::find(CVisualOb* item) {
  current_ = item && slot_ == item;
  return current_;
}
