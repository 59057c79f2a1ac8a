#include "vst/rv_vst_editor.h"

#include <algorithm>
#include <string>
#include <utility>

#include "gui/visual_ob.h"
#include "platform/os/clock.h"
#include "vst/rv_vst.h"

namespace {

// Timer steps longer than this (a host that stopped calling idle) are cut to it.
constexpr uint32_t kMaxTimerStepMs = 1000;
// What one step of the wheel turns, as the visuals count it.
constexpr int32_t kWheelNotch = 120;

// The key flags of the visuals' mouse messages.
uint32_t key_flags_of(uint32_t modifiers) {
  uint32_t flags = 0;
  if (modifiers & ui::modifier_shift) flags |= kKeyShift;
  if (modifiers & ui::modifier_control) flags |= kKeyControl;
  if (modifiers & ui::modifier_left_button) flags |= kKeyLeftButton;
  return flags;
}

}  // namespace

rv_vst_editor::rv_vst_editor(RvVst* effect) : AEffEditor(effect), owner_(effect), panel_(effect->GetApp()) {
  rect_.right = static_cast<int16_t>(panel_.width());
  rect_.bottom = static_cast<int16_t>(panel_.height());
}

rv_vst_editor::~rv_vst_editor() { close(); }

bool rv_vst_editor::getRect(ERect** rect) {
  *rect = &rect_;
  return true;
}

bool rv_vst_editor::open(void* parent_window) {
  if (parent_window != nullptr && parent_window == refused_parent_) {
    close();
    return false;
  }
  std::string error;
  if (!window_.open(reinterpret_cast<uintptr_t>(parent_window), rect_.right, rect_.bottom, this, error)) {
    if (window_.parent_was_refused()) refused_parent_ = parent_window;
    // Shown by the next idle call, as every queued text is.
    owner_->GetApp().QueueMessage(error);
    return false;
  }
  system_window_ = parent_window;
  panel_.tree().set_native_host(&window_);
  panel_.open();
  // What the patch's load and the engine said before the editor opened.
  show_panel_messages();
  last_tick_ms_ = os::milliseconds();
  return true;
}

void rv_vst_editor::close() {
  // The panel first: a hosted plug-in's editor in it closes while its native window still stands.
  // Its menus and dialogs go with it, and the windows of their own with the window.
  panel_.close();
  panel_.tree().set_native_host(nullptr);
  window_.close();
  panel_.tree().set_screen_area(panel_.off_screen_area());
  system_window_ = nullptr;
}

bool rv_vst_editor::is_view_attached() const { return window_.is_open() && panel_.is_open(); }

void rv_vst_editor::show_panel_messages() {
  if (!panel_.is_open()) return;
  for (std::string& text : owner_->PanelMessages().take()) panel_.show_message_box(std::move(text));
}

void rv_vst_editor::pump_events() {
  show_panel_messages();
  const uint32_t now = os::milliseconds();
  panel_.tree().advance(std::min(now - last_tick_ms_, kMaxTimerStepMs));
  last_tick_ms_ = now;
  // Before the window's pump, which paints: what the timers changed shows in this call.
  repaint_if_invalid();
  window_.pump();
}

void rv_vst_editor::idle() {
  // The values the host and the engine sent first, so that this call's paint shows them.
  owner_->GetApp().OnIdle();
  pump_events();
  idle_pumped_ = true;
}

void rv_vst_editor::effect_idle() {
  if (std::exchange(idle_pumped_, false)) return;
  pump_events();
}

void rv_vst_editor::repaint_if_invalid() {
  if (window_.is_open() && panel_.needs_paint()) window_.invalidate();
}

void rv_vst_editor::paint(ui::canvas& surface, bool everything, std::vector<ui::rect>& changed) {
  // Immediate repaints (drags) go to the surface too, and leave their areas invalid: the window
  // shows them at its next paint.
  if (everything) panel_.paint_all(surface);
  else changed = panel_.paint_changed(surface);
}

void rv_vst_editor::own_surfaces(std::vector<ui::own_surface>& shown) {
  for (ui::window* w : panel_.tree().own_surfaces())
    shown.push_back({reinterpret_cast<uintptr_t>(w), w->get_rect(), w->surface() == ui::surface_kind::dialog});
}

void rv_vst_editor::paint_own(uintptr_t key, ui::canvas& surface, bool everything,
                              std::vector<ui::rect>& changed) {
  for (ui::window* w : panel_.tree().own_surfaces())
    if (reinterpret_cast<uintptr_t>(w) == key) changed = panel_.tree().paint_surface(w, surface, everything);
}

void rv_vst_editor::close_own(uintptr_t key) {
  for (ui::frame_window* frame : panel_.open_frames())
    if (reinterpret_cast<uintptr_t>(frame->get_window()) == key) frame->close();
  repaint_if_invalid();
}

void rv_vst_editor::own_moved(uintptr_t key, ui::point top_left) {
  // Where the window manager put the dialog is where the tree has it, so that what opens from it
  // (a list) opens beside it on the screen.
  for (ui::frame_window* frame : panel_.open_frames())
    if (reinterpret_cast<uintptr_t>(frame->get_window()) == key) frame->move_to(top_left);
  repaint_if_invalid();
}

void rv_vst_editor::screen_area(const ui::rect& area) { panel_.tree().set_screen_area(area); }

void rv_vst_editor::mouse_down(ui::mouse_button button, int32_t x, int32_t y, uint32_t modifiers) {
  if (button == ui::mouse_button::middle) return;
  panel_.tree().mouse(button == ui::mouse_button::left ? ui::mouse_event::left_down : ui::mouse_event::right_down,
                      key_flags_of(modifiers), {x, y});
  repaint_if_invalid();
}

void rv_vst_editor::mouse_up(ui::mouse_button button, int32_t x, int32_t y, uint32_t modifiers) {
  if (button != ui::mouse_button::left) return;
  panel_.tree().mouse(ui::mouse_event::left_up, key_flags_of(modifiers), {x, y});
  repaint_if_invalid();
}

void rv_vst_editor::mouse_move(int32_t x, int32_t y, uint32_t modifiers) {
  panel_.tree().mouse(ui::mouse_event::move, key_flags_of(modifiers), {x, y});
  repaint_if_invalid();
}

void rv_vst_editor::mouse_left() {
  panel_.tree().mouse_left();
  repaint_if_invalid();
}

void rv_vst_editor::mouse_wheel(int32_t steps, int32_t x, int32_t y, uint32_t modifiers) {
  panel_.tree().wheel(steps * kWheelNotch, key_flags_of(modifiers), {x, y});
  repaint_if_invalid();
}

void rv_vst_editor::key_down(uint32_t keysym, const std::string& text, uint32_t modifiers) {
  std::size_t at = 0;
  const uint32_t typed = text.empty() ? 0 : ui::next_utf8_character(text, at);
  panel_.tree().key_typed(keysym, typed, key_flags_of(modifiers));
  repaint_if_invalid();
}

void rv_vst_editor::key_up(uint32_t keysym, uint32_t modifiers) {
  panel_.tree().key(keysym, false, key_flags_of(modifiers));
  repaint_if_invalid();
}
