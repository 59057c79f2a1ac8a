/*
 * Keeps one entry in a parameter's watcher list while both sides live, and turns the codes that
 * arrive there into virtual calls on the owner.
 */
#include "gui/param_watcher.h"

#include "core/generic_parameter.h"

ParamWatcher::~ParamWatcher() {
  if (parameter_) parameter_->RemoveWatcher(&helper_);
}

// parameter_ is stored before OnValueChanged runs, so an override can already read it through
// GetParameter.
void ParamWatcher::SetParameter(generic_parameter* parameter) {
  parameter_ = parameter;
  if (!parameter) return;
  parameter->AddWatcher(&helper_);
  OnValueChanged();
}

void ParamWatcher::ParamWatcherHelper::OnNotify(Notifier* source, int code, intptr_t data) {
  switch (code) {
    case kNotifyGoingAway:
      // Called from inside the dying parameter's own walk: forget it, but leave its list alone.
      if (source == owner_->parameter_) owner_->SetParameter(nullptr);
      break;
    case kNotifyValueChanged: owner_->OnValueChanged(); break;
    case kNotifyListChanged: owner_->OnListChanged(); break;
    case kNotifyEnableChanged: owner_->OnEnableChanged(); break;
    default: break;
  }
}
