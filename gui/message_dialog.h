// The system's message box on a panel: a text and "OK", in a frame over the panel that owns
// the frame and fills it with this dialog. It is sized to its text within the panel. GUI thread
// only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/common_controls.h"
#include "platform/ui/frame_window.h"

class message_dialog : public ui::window_handler {
 public:
  // The caption every message box carries.
  static constexpr const char* kTitle = "Ravelcord";
  // The client area for a text on a panel that large: as wide as the text wants up to
  // kMostTextWidth, as tall as its lines, within the panel.
  static ui::size client_size_for(const std::string& text, ui::size panel);

  message_dialog(ui::frame_window& frame, const std::string& text);

  const std::vector<std::string>& shown_lines() const { return lines_; }
  ui::push_button& ok_button() { return ok_; }

  void on_paint(ui::canvas& dc) override;
  // Return and Space do what "OK" does: the dialog keeps the focus, as the default button.
  void on_key(uint32_t key, bool down) override;

  static constexpr int32_t kMostTextWidth = 360;
  static constexpr int32_t kLeastTextWidth = 120;
  static constexpr int32_t kMargin = 12;
  static constexpr int32_t kLineHeight = 15;
  static constexpr ui::size kButtonSize{75, 23};

 private:
  ui::frame_window& frame_;
  std::vector<std::string> lines_;
  ui::push_button ok_;
};
