/*
 * Presents one field of a target parameter, picked by kind_, as a parameter that widgets can bind
 * to. Reads and writes go straight to the target and no copy is kept here. The constructor joins
 * the target's watcher list, so a change of the field is passed on to this object's own watchers.
 * With a null target the text is empty and writes do nothing.
 */
#include "gui/param_msg_map.h"

#include "engine/utilities.h"
#include "gui/my_wnd_widget.h"

ParamMsgMap::ParamMsgMap(generic_parameter* target, int kind) : target_(target), kind_(kind) {
  SetFlags(kVisualOwned, true);
  SetRectTo({-1, -1, -1, -1});
  if (target_) target_->AddWatcher(this);
}

// The generic_parameter part tells its own watchers as it goes.
ParamMsgMap::~ParamMsgMap() {
  if (target_) target_->RemoveWatcher(this);
}

void ParamMsgMap::OnNotify(Notifier* source, int code, intptr_t data) {
  if (target_ && source == static_cast<Notifier*>(target_)) {
    // The kind doubles as the notification code: a kNrpn map announces a change on code 33 alone,
    // and the target's other codes, except its going away, fall through to the base class.
    if (code == kind_) {
      notify_value_changed();
      return;
    }
    if (code == kNotifyGoingAway) {
      // Inside the dying target's own walk: forget it, and leave its list alone.
      target_ = nullptr;
      // target_ is already null here, so a watcher that reads again gets empty text.
      notify_value_changed();
      return;
    }
  }
  CVisualOb::OnNotify(source, code, data);
}

ui::rect ParamMsgMap::GetLocalRect() {
  const ui::rect r = GetRect();
  return {0, 0, r.width(), r.height()};
}

std::string ParamMsgMap::get_text() const {
  if (!target_) return {};
  switch (kind_) {
    case kName: return target_->get_name();
    case kValue: return target_->get_display_text();
    case kController: return std::to_string(target_->get_midi_controller_id());
    case kNrpn: return std::to_string(target_->get_midi_nrpn());
    default: return {};
  }
}

void ParamMsgMap::set_text(const std::string& text) {
  if (!target_) return;
  switch (kind_) {
    case kName: target_->set_name(text); return;
    case kController: target_->set_midi_controller_id(read_decimal(text)); return;
    case kNrpn: target_->set_midi_nrpn(read_decimal(text)); return;
    default: return;
  }
}

std::string ParamMsgMap::get_comment() const {
  switch (kind_) {
    case kName: return "Parameter Name";
    case kValue: return target_ ? target_->get_comment() : std::string();
    case kController: return "Controller";
    case kNrpn: return "Non Registered Parameter Number";
    default: return {};
  }
}

int ParamMsgMap::get_datatype() const {
  return kind_ == kController || kind_ == kNrpn ? kDatatypeList : kDatatypeText;
}

std::string ParamMsgMap::get_list_spec() const {
  if (kind_ == kController) return std::string("<None>=-1,") + kMidiControllerList;
  if (kind_ == kNrpn) return "range 0,16383";
  return {};
}

// The value field stays read-only, in step with set_text, which ignores kValue.
bool ParamMsgMap::is_editable() const {
  if (!target_) return false;
  if (kind_ == kName) return target_->is_shown();
  return kind_ != kValue;
}
