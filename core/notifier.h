// The observer mechanism of the document model and its small mix-ins. Everything here runs on the
// GUI thread and takes no lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/iterators.h"

class Notifiable;
class generic_parameter;

// One number space shared by all sources; each source sends only its own codes. The datum is 0
// unless noted.
enum NotifyCode : int {
  kNotifyInvalidateView = 4,    // to a container's views: draw the whole view again
  kNotifyGoingAway = 8,         // a parameter or plug is being destroyed
  kNotifySelected = 9,          // data: the new selected flag (0 or 1)
  kNotifyTitleChanged = 10,     // data: pointer to the new text (0 from a panel group box)
  kNotifyChildChanged = 14,     // data: the child module whose plugs, names or title changed
  kNotifyRemoving = 16,         // data: the child or plug that goes away
  kNotifyChildAdded = 17,       // data: the new child
  kNotifySubPanelDeleted = 18,  // data: the sub-panel
  kNotifyMuteToggled = 19,      // data: pointer to the mute flag (a bool)
  kNotifySkinChanged = 20,
  kNotifyRedraw = 28,        // data: 0, or a value of the sender's own
  kNotifyValueChanged = 31,  // data: 1 when only the display is refreshed from the engine
  kNotifyMidiControllerChanged = 32,
  kNotifyMidiNrpnChanged = 33,
  kNotifyBroughtToFront = 34,  // pasted or inserted into a container
  kNotifyRectChanged = 35,     // data: the view type for rectangles (0x80 panel, 0x100 structure)
  kNotifyHighlightSet = 36,
  kNotifyListChanged = 37,
  kNotifyEnableChanged = 38,
  // To a panel view in a scroll frame: the corner scrolled to becomes the panel's origin, and
  // the frame's size the panel's size.
  kNotifyFixPanelOrigin = 42,
  kNotifyTabBoxDeleted = 43,
  kNotifySubPanelTargetChanged = 48,  // data: the sub-panel
  // A gesture on the panel: the value may change many times between the two (the host's
  // beginEdit and endEdit).
  kNotifyEditBegun = 60,
  kNotifyEditEnded = 61,
};

// Data of kNotifyValueChanged when the change only refreshes the display (the host is not told).
constexpr intptr_t kValueChangedQuiet = 1;

// Keeps the watchers of an object, not owned, and calls them in order. Watchers add and remove
// themselves; a source never removes them and tells nobody when it is destroyed. Not copyable:
// a copy would call watchers that never registered with it.
class Notifier {
 public:
  using WatcherList = std::vector<Notifiable*>;

  Notifier() = default;
  Notifier(const Notifier&) = delete;
  Notifier& operator=(const Notifier&) = delete;

  // A derived class may answer null, which turns every operation below into a no-op.
  virtual WatcherList* GetWatcherList();
  virtual ~Notifier() = default;

  // Appends at the tail; a watcher added twice is called twice.
  void AddWatcher(Notifiable* watcher);
  // Removes the first entry of the watcher, also while a notification is under way.
  void RemoveWatcher(Notifiable* watcher);
  // Head to tail. A watcher may remove itself or any other watcher inside OnNotify: the walk goes
  // on with the entry that followed. A watcher added during the walk is called in it too. A
  // watcher must not destroy the source from inside OnNotify.
  void NotifyAll(int code, intptr_t data);

 private:
  // One per NotifyAll under way on this object (they nest when a watcher notifies again);
  // RemoveWatcher moves their positions so that no entry is skipped or called twice.
  struct Walk {
    WatcherList* list;
    std::size_t next;
    Walk* outer;
  };

  WatcherList watchers_;
  Walk* walks_ = nullptr;
};

class Notifiable {
 public:
  virtual ~Notifiable() = default;
  virtual void OnNotify(Notifier* source, int code, intptr_t data) = 0;
};

// A watcher that ignores everything, for sources that need one to hand.
class Notify_nobody : public Notifiable {
 public:
  void OnNotify(Notifier* source, int code, intptr_t data) override {}
};

// An object that exposes its parameters through an iterator and finds them by name.
class HasParameters {
 public:
  virtual ~HasParameters() = default;
  // A new iterator that the caller owns; an object without parameters answers an empty one.
  virtual std::unique_ptr<ParameterIterator> NewParameterIterator();

  // The first parameter of exactly that name (case-sensitive) whose has_programs() equals
  // per_program, or null.
  generic_parameter* FindParameter(const std::string& name, bool per_program);
};
