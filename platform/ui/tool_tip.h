// A tool tip on screen: a passive top-level window of a window tree (never hit by the mouse, never
// given the focus) that shows a short text on a pale face in a thin frame, wrapped at the tree's
// tip width. The tree keeps one and shows it when the pointer rests over a tool. GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/window_tree.h"

namespace ui {

// The text in lines no wider than max_width: broken at spaces and at line breaks. A word wider
// than that stands alone on its line.
std::vector<std::string> wrap_text(const font& f, std::string_view text, int32_t max_width);

class tool_tip : public window_handler {
 public:
  tool_tip() = default;
  ~tool_tip() override;
  tool_tip(const tool_tip&) = delete;
  tool_tip& operator=(const tool_tip&) = delete;

  // Shows the text with its top-left below and right of the pointer (tree coordinates), moved left
  // and up as far as it takes to stay inside bounds, while it fits. A tip on show goes first.
  void show(window_tree& tree, const std::string& text, point pointer, const rect& bounds);
  void hide();
  bool is_shown() const { return window_ != nullptr && !tree_alive_.expired(); }
  window* get_window() const { return is_shown() ? window_ : nullptr; }
  const std::string& text() const { return text_; }
  const std::vector<std::string>& lines() const { return lines_; }

  void on_paint(canvas& dc) override;

  static font tip_font();
  // Where the tip's corner goes from the pointer: below the arrow cursor.
  static constexpr int32_t kPointerOffsetX = 2;
  static constexpr int32_t kPointerOffsetY = 20;
  // Between the frame and the text.
  static constexpr int32_t kPadding = 3;
  static constexpr colour kFaceColour = rgb(255, 255, 225);
  static constexpr colour kFrameColour = rgb(0, 0, 0);
  static constexpr colour kTextColour = rgb(0, 0, 0);

 private:
  window_tree* tree_ = nullptr;
  std::weak_ptr<const void> tree_alive_;
  window* window_ = nullptr;
  std::string text_;
  std::vector<std::string> lines_;
  int32_t line_height_ = 0;
};

}  // namespace ui
