/*
 * Passes refresh requests through two vectors reserved up front, so a push never allocates.
 * TryPush fails rather than wait for the lock. Drain swaps the vectors under it and refreshes
 * outside it.
 */
#include "engine/gui_update_list.h"

GuiUpdateList::GuiUpdateList() {
  items_.reserve(kCapacity);
  batch_.reserve(kCapacity);
}

bool GuiUpdateList::TryPush(Refreshable* item) {
  std::unique_lock guard(lock_, std::try_to_lock);
  if (!guard.owns_lock() || items_.size() == items_.capacity()) return false;
  items_.push_back(item);
  return true;
}

void GuiUpdateList::Drain() {
  // A Refresh that idles again must not walk the batch under way.
  if (draining_) return;
  draining_ = true;
  const uint32_t clears = clears_.load();
  {
    std::lock_guard guard(lock_);
    items_.swap(batch_);
  }
  for (Refreshable* item : batch_) {
    item->SetUpdatePending(false);
    // After a Clear during the batch the counts differ, and the remaining items only lose their
    // pending mark.
    if (clears_.load() == clears) item->Refresh();
  }
  batch_.clear();
  draining_ = false;
}

void GuiUpdateList::Clear() {
  std::lock_guard guard(lock_);
  for (Refreshable* item : items_) item->SetUpdatePending(false);
  items_.clear();
  clears_.fetch_add(1);
}

bool GuiUpdateList::IsEmpty() {
  std::lock_guard guard(lock_);
  return items_.empty();
}
