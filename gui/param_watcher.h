// What a widget mixes in to follow the one parameter it shows and edits: the parameter's
// notifications become three plain calls, and a deleted parameter is forgotten. Widgets never poll.
#pragma once

#include "core/notifier.h"

class generic_parameter;

class ParamWatcher {
 public:
  ParamWatcher() : helper_(this) {}
  ParamWatcher(const ParamWatcher&) = delete;
  ParamWatcher& operator=(const ParamWatcher&) = delete;
  virtual ~ParamWatcher();

  virtual void OnValueChanged() = 0;
  virtual void OnListChanged() {}
  virtual void OnEnableChanged() {}
  // Binds once, straight after construction, and shows the current value at once; null only
  // forgets. A second binding to another parameter is not offered: the first list keeps its entry.
  virtual void SetParameter(generic_parameter* parameter);

  generic_parameter* GetParameter() const { return parameter_; }

 private:
  // The entry in the parameter's watcher list; it stands in that one list only, so a value, list
  // or enable code is acted on whatever its source.
  class ParamWatcherHelper : public Notifiable {
   public:
    explicit ParamWatcherHelper(ParamWatcher* owner) : owner_(owner) {}
    void OnNotify(Notifier* source, int code, intptr_t data) override;

   private:
    ParamWatcher* owner_;
  };

  generic_parameter* parameter_ = nullptr;
  ParamWatcherHelper helper_;
};
