// The effect's editor: the size the host gives the plug-in's window, and the panel's X11 window
// inside the host's window between the host's open and close. Owned by the effect; every call
// comes on the host's GUI thread, and nothing here touches the engine.
#pragma once

#include <cstdint>

#include "platform/ui/x11_window.h"
#include "platform/vst2/audio_effect.h"

class RvVst;

class rv_vst_editor : public AEffEditor, private ui::window_listener {
 public:
  // The size of a patch whose header gives none.
  static constexpr int32_t kDefaultWidth = 449;
  static constexpr int32_t kDefaultHeight = 218;
  // A side longer than this is cut to it: a damaged header must not ask for a giant window.
  static constexpr int32_t kMaxSide = 4096;

  explicit rv_vst_editor(RvVst* effect);
  ~rv_vst_editor() override;

  bool getRect(ERect** rect) override;
  // False, with a queued message, when the window cannot be made (no display, a bad parent).
  bool open(void* parent_window) override;
  void close() override;
  // Pumps the window's events, then runs the application's idle work.
  void idle() override;
  // Only the window's events: the effect's idle call while the editor is open.
  void pump_events() { window_.pump(); }
  bool is_view_attached() const { return window_.is_open(); }

 private:
  // Paints the panel; a plain fill of the panel's background until the panel view draws it.
  void paint(ui::canvas& surface) override;

  RvVst* owner_;
  ERect rect_{};
  ui::x11_window window_;
};
