#include "gui/dialog_host.h"

#include <atomic>
#include <charconv>
#include <utility>

#include "core/doc_ob.h"
#include "engine/utilities.h"

namespace {
std::atomic<DialogFrameHook> dialog_frame_hook{nullptr};
}  // namespace

void SetDialogFrameHook(DialogFrameHook hook) { dialog_frame_hook = hook; }

ui::frame_window* OpenDialogFrame(CVisualOb& asker, std::string title, ui::size client_size, bool modal) {
  const DialogFrameHook hook = dialog_frame_hook;
  return hook ? hook(asker, std::move(title), client_size, modal) : nullptr;
}

doc_object_link::doc_object_link(CDocOb* object) : object_(object) {
  if (object_) object_->AddWatcher(this);
}

doc_object_link::~doc_object_link() {
  if (object_) object_->RemoveWatcher(this);
}

void doc_object_link::OnNotify(Notifier* source, int code, intptr_t) {
  // The source forgets its watchers itself as it goes.
  if (code == kNotifyGoingAway && source == object_) object_ = nullptr;
}

void spin_field::place(ui::frame_window& frame, const ui::rect& field, const ui::rect& spin, int lowest,
                       int highest, int value) {
  frame.add_control(field_, field);
  frame.add_control(spin_, spin);
  field_.set_text(int_to_string(value));
  spin_.set_range(lowest, highest);
  spin_.set_position(value);
  spin_.buddy_value = [this] { return string_to_int(field_.text(), 10); };
  spin_.on_scroll = [this](int32_t position) { field_.set_text(int_to_string(position)); };
  field_.on_arrow = [this](int direction) { spin_.step(direction); };
}

bool spin_field::read(int& value) const {
  const std::string& text = field_.text();
  int read_value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), read_value);
  if (error != std::errc() || end != text.data() + text.size()) return false;
  if (read_value < spin_.lowest() || read_value > spin_.highest()) return false;
  value = read_value;
  return true;
}

bool spin_field::read_or_refuse(int& value, std::string& status) {
  if (read(value)) return true;
  status =
      "Enter a whole number from " + int_to_string(spin_.lowest()) + " to " + int_to_string(spin_.highest()) + ".";
  if (ui::window* w = field_.get_window()) {
    if (w->parent()) w->tree().invalidate(w->parent());
    w->tree().set_focus(w);
  }
  return false;
}
