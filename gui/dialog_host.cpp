/*
 * Gives the dialogs their common parts: text wrapped to a pixel width, frames obtained through a
 * replaceable function pointer, a pointer that clears itself when its object goes, and a number
 * box tied to a spin control. OpenDialogFrame gives null until a hook is set. A spin_field is
 * placed in a frame first and read later; callbacks between its two controls keep them in step.
 */
#include "gui/dialog_host.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <utility>
#include <vector>

#include "core/doc_ob.h"
#include "engine/utilities.h"

namespace {
std::atomic<DialogFrameHook> dialog_frame_hook{nullptr};

// Word-wraps one line to the width; a word wider than the width is cut where it overflows.
void wrap_line(const std::string& line, int32_t width, std::vector<std::string>& out) {
  const ui::font f = ui::popup_font();
  std::string current;
  std::size_t at = 0;
  while (at <= line.size()) {
    const std::size_t space = std::min(line.find(' ', at), line.size());
    std::string word = line.substr(at, space - at);
    at = space + 1;
    std::string joined = current.empty() ? word : current + " " + word;
    if (ui::measure_text(f, joined).width <= width) {
      current = std::move(joined);
      continue;
    }
    if (!current.empty()) out.push_back(current);
    current.clear();
    while (!word.empty() && ui::measure_text(f, word).width > width) {
      std::size_t fits = word.size() - 1;
      while (fits > 1 && ui::measure_text(f, word.substr(0, fits)).width > width) --fits;
      out.push_back(word.substr(0, fits));
      word.erase(0, fits);
    }
    // The rest of a cut word opens the next line, so following words can still join it.
    current = std::move(word);
  }
  out.push_back(current);
}

}  // namespace

std::vector<std::string> WrapDialogText(const std::string& text, int32_t width) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  // The bound is inclusive, so "a\n" gives "a" and an empty line, and an empty text still gives
  // one empty line.
  while (at <= text.size()) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    wrap_line(line, width, lines);
    at = end + 1;
  }
  return lines;
}

void SetDialogFrameHook(DialogFrameHook hook) { dialog_frame_hook = hook; }

ui::frame_window* OpenDialogFrame(CVisualOb& asker, std::string title, ui::size client_size, bool modal) {
  // Read once, so that the test and the call use the same pointer even if it is set in between.
  const DialogFrameHook hook = dialog_frame_hook;
  return hook ? hook(asker, std::move(title), client_size, modal) : nullptr;
}

doc_object_link::doc_object_link(CDocOb* object) : object_(object) {
  if (object_) object_->AddWatcher(this);
}

doc_object_link::~doc_object_link() {
  if (object_) object_->RemoveWatcher(this);
}

// Clearing the pointer also stops the destructor from calling RemoveWatcher on an object that is
// gone.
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
  // The callbacks hold this, so the spin_field must stay at its address for as long as its
  // controls can call them.
  spin_.buddy_value = [this] { return string_to_int(field_.text(), 10); };
  spin_.on_scroll = [this](int32_t position) { field_.set_text(int_to_string(position)); };
  field_.on_arrow = [this](int direction) { spin_.step(direction); };
}

// The whole text has to parse: "12a" stops early, an empty box or a number too big for int gives
// an error, and a leading space or plus sign is refused. On false, value keeps what it had.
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
