// The effect's editor: the size the host gives the plug-in's window, and the panel's X11 window
// inside the host's window between the host's open and close. The window shows the patch's panel
// (RvPanel); paint and input go through the panel's window tree into the visuals. Owned by the
// effect; every call comes on the host's GUI thread, and nothing here touches the engine.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ui/x11_window.h"
#include "platform/vst2/audio_effect.h"
#include "vst/rv_panel.h"

class RvVst;

class rv_vst_editor : public AEffEditor, private ui::window_listener {
 public:
  explicit rv_vst_editor(RvVst* effect);
  ~rv_vst_editor() override;

  bool getRect(ERect** rect) override;
  // False, with a queued message, when the window cannot be made (no display, a bad parent).
  // A parent the server refused once is refused again at once, without a word to the server and
  // without a second message: hosts that retry would otherwise pay a connection for each call.
  bool open(void* parent_window) override;
  void close() override;
  // Pumps the window's events and the tree's timers, then runs the application's idle work.
  void idle() override;
  // Only the window's events and timers.
  void pump_events();
  // The effect's idle call while the editor is open: pumps, unless the editor's idle call has
  // since the last one (a host that calls both each cycle pumps once; one that calls this one
  // more often keeps the window answering at its pace).
  void effect_idle();
  bool is_view_attached() const;
  // The view window (tests drive it through the tree).
  CRavelcordViewVST* view() const { return panel_.view(); }
  ui::window_tree& tree() { return panel_.tree(); }
  RvPanel& panel() { return panel_; }

 private:
  // Paints the window tree into the surface: all of it, or what waits for a paint.
  void paint(ui::canvas& surface, bool everything, std::vector<ui::rect>& changed) override;
  void mouse_down(ui::mouse_button button, int32_t x, int32_t y, uint32_t modifiers) override;
  void mouse_up(ui::mouse_button button, int32_t x, int32_t y, uint32_t modifiers) override;
  void mouse_move(int32_t x, int32_t y, uint32_t modifiers) override;
  void mouse_left() override;
  void mouse_wheel(int32_t steps, int32_t x, int32_t y, uint32_t modifiers) override;
  void key_down(uint32_t keysym, const std::string& text, uint32_t modifiers) override;
  void key_up(uint32_t keysym, uint32_t modifiers) override;
  // The tree's menus, lists, tips and dialogs, each in an X window of its own.
  void own_surfaces(std::vector<ui::own_surface>& shown) override;
  void paint_own(uintptr_t key, ui::canvas& surface, bool everything, std::vector<ui::rect>& changed) override;
  void close_own(uintptr_t key) override;
  void own_moved(uintptr_t key, ui::point top_left) override;
  void screen_area(const ui::rect& area) override;
  // The texts this instance showed since the last call go to the open panel's message boxes.
  void show_panel_messages();
  // The window repaints at the next pump when input or a timer left anything invalid.
  void repaint_if_invalid();

  RvVst* owner_;
  ERect rect_{};
  RvPanel panel_;
  uint32_t last_tick_ms_ = 0;
  bool idle_pumped_ = false;
  ui::x11_window window_;
  void* refused_parent_ = nullptr;
};
