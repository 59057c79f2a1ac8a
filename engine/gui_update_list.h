// The hand-over of GUI refreshes from the render side: objects the engine asks to be refreshed, and
// the list the GUI thread drains.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

// An object the engine asks to be refreshed on the GUI thread. The DSP side marks it pending from
// the audio thread and queues it only when it was not pending yet; the GUI's update list clears
// the flag and then calls Refresh. Hence the flag is atomic.
class Refreshable {
 public:
  virtual ~Refreshable() = default;
  virtual void Refresh() {}

  // Sets the flag; true when it was clear, i.e. when the caller should queue the object.
  bool MarkUpdatePending() { return !update_pending_.exchange(true); }
  bool IsUpdatePending() const { return update_pending_.load(); }
  void SetUpdatePending(bool pending) { update_pending_.store(pending); }

 private:
  std::atomic<bool> update_pending_{false};
};

// The objects the engine asked to refresh on the GUI thread. The audio side never waits for it: a
// push that finds it busy or full fails, and the engine tries again after its next span. The
// drain refreshes a batch taken out under the lock, so no Refresh ever runs with the lock held.
class GuiUpdateList {
 public:
  static constexpr size_t kCapacity = 1024;

  GuiUpdateList();
  // Any thread; no wait, no allocation.
  bool TryPush(Refreshable* item);
  // GUI: each item's pending flag is cleared, then its Refresh called. Items taken out
  // before a Clear that happens during the drain are not refreshed.
  void Drain();
  // Forgets every queued item and clears its pending flag.
  void Clear();
  bool IsEmpty();

 private:
  std::mutex lock_;
  std::vector<Refreshable*> items_;
  std::vector<Refreshable*> batch_;  // GUI thread only
  std::atomic<uint32_t> clears_{0};
  bool draining_ = false;
};
