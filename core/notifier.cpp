/*
 * Keeps the list of watchers and calls them in order, even when a call changes the list. NotifyAll
 * links a Walk into walks_ for its duration, and RemoveWatcher corrects the position in it.
 * FindParameter is separate: it searches whatever iterator the object hands out.
 */
#include "core/notifier.h"

#include <algorithm>

#include "core/generic_parameter.h"

Notifier::WatcherList* Notifier::GetWatcherList() { return &watchers_; }

void Notifier::AddWatcher(Notifiable* watcher) {
  if (WatcherList* list = GetWatcherList()) list->push_back(watcher);
}

void Notifier::RemoveWatcher(Notifiable* watcher) {
  WatcherList* list = GetWatcherList();
  if (!list) return;
  const auto found = std::find(list->begin(), list->end(), watcher);
  if (found == list->end()) return;
  const std::size_t index = static_cast<std::size_t>(found - list->begin());
  list->erase(found);
  // Entries behind the removed one move down by one. With A, B, C and A removing itself in its own
  // call, next is 1 and index 0, so next drops to 0, where B now stands.
  for (Walk* walk = walks_; walk; walk = walk->outer)
    if (walk->list == list && index < walk->next) --walk->next;
}

void Notifier::NotifyAll(int code, intptr_t data) {
  WatcherList* list = GetWatcherList();
  if (!list) return;
  Walk walk{list, 0, walks_};
  walks_ = &walk;
  // Unlinks the walk also when a watcher throws.
  struct Unlink {
    Walk*& head;
    Walk* outer;
    ~Unlink() { head = outer; }
  } unlink{walks_, walk.outer};
  while (walk.next < list->size()) {
    // The position moves on before the call, so that a watcher removing itself counts as already
    // passed.
    Notifiable* watcher = (*list)[walk.next++];
    watcher->OnNotify(this, code, data);
  }
}

std::unique_ptr<ParameterIterator> HasParameters::NewParameterIterator() {
  return std::make_unique<EmptyIterator>();
}

generic_parameter* HasParameters::FindParameter(const std::string& name, bool per_program) {
  std::unique_ptr<ParameterIterator> it = NewParameterIterator();
  if (!it) return nullptr;
  for (it->First(); !it->IsDone(); it->Next()) {
    generic_parameter* parameter = it->CurrentItem();
    if (parameter && parameter->has_programs() == per_program && parameter->get_name() == name) return parameter;
  }
  return nullptr;
}
