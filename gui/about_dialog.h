// The about box of a panel: the patch's about text and a title line, closed by "Cool!". The panel
// view shows it for its patch; a hosted plug-in's menu can show one for the plug-in. It fills a
// frame's client area, which owns it. GUI thread only.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/common_controls.h"
#include "platform/ui/frame_window.h"

class CVisualOb;

class about_dialog : public ui::window_handler {
 public:
  static constexpr ui::size kClientSize{279, 170};

  about_dialog(ui::frame_window& frame, std::string title_line, std::string about_text);

  const std::string& title_line() const { return title_line_; }
  // The about text as shown: its lines (at "\n", a "\r" before it dropped) wrapped at words to
  // the box's width; a word wider than the box is cut.
  const std::vector<std::string>& shown_lines() const { return lines_; }
  ui::push_button& cool_button() { return cool_; }

  void on_paint(ui::canvas& dc) override;
  // Return and Space do what "Cool!" does: the dialog keeps the focus, as the default button.
  void on_key(uint32_t key, bool down) override;

 private:
  ui::frame_window& frame_;
  std::string title_line_;
  std::vector<std::string> lines_;
  ui::push_button cool_;
};

// Opens the about box over the asker's panel; false when no frame opens there.
bool ShowAboutDialog(CVisualOb& asker, std::string title_line, std::string about_text);
