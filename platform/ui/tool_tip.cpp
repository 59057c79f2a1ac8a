/*
 * Wraps a text into lines, sizes a top-level window around them and paints it. show() does the
 * measuring and keeps the lines and the line height; on_paint() only reads them back, so both have
 * to use the same font and border. show() and the destructor start with hide(), so one object
 * holds at most one window.
 */
#include "platform/ui/tool_tip.h"

#include <algorithm>

namespace ui {

namespace {

// A caption read from a patch may be of any length; a tip shows no more than this of it.
constexpr std::size_t kMaxTipText = 1024;
constexpr int32_t kTipFrame = 1;

// At most kMaxTipText bytes, cut where no UTF-8 sequence is split.
std::string_view bounded(std::string_view text) {
  if (text.size() <= kMaxTipText) return text;
  // text[end] is the first byte left out. If a two-byte character sits at 1023 and 1024, that byte
  // is a continuation byte, so end steps back to 1023 and the whole character is dropped.
  std::size_t end = kMaxTipText;
  while (end > 0 && (static_cast<uint8_t>(text[end]) & 0xc0) == 0x80) --end;
  return text.substr(0, end);
}

}  // namespace

std::vector<std::string> wrap_text(const font& f, std::string_view text, int32_t max_width) {
  std::vector<std::string> lines;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find('\n', start);
    std::string_view paragraph =
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!paragraph.empty() && paragraph.back() == '\r') paragraph.remove_suffix(1);
    std::string line;
    for (std::size_t at = 0; at < paragraph.size();) {
      const std::size_t space = std::min(paragraph.find(' ', at), paragraph.size());
      const std::string_view word = paragraph.substr(at, space - at);
      at = space + 1;
      // A run of spaces yields empty words, so it shrinks to one space and leading spaces vanish.
      if (word.empty()) continue;
      std::string joined = line.empty() ? std::string(word) : line + ' ' + std::string(word);
      if (!line.empty() && measure_text(f, joined).width > max_width) {
        lines.push_back(std::move(line));
        line = std::string(word);
      } else {
        line = std::move(joined);
      }
    }
    // Pushed even when empty: "a\n\nb" gives three lines and an empty text gives one.
    lines.push_back(std::move(line));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return lines;
}

tool_tip::~tool_tip() { hide(); }

font tool_tip::tip_font() { return popup_font(); }

void tool_tip::show(window_tree& tree, const std::string& text, point pointer, const rect& bounds) {
  hide();
  const font f = tip_font();
  text_ = std::string(bounded(text));
  lines_ = wrap_text(f, text_, window_tree::kTipMaxWidth);
  int32_t text_width = 0;
  for (const std::string& line : lines_) text_width = std::max(text_width, measure_text(f, line).width);
  line_height_ = measure_text(f, "X").height;
  const int32_t border = kTipFrame + kPadding;
  const int32_t width = text_width + 2 * border;
  // The border counts on both sides: three lines of 15 with a border of 1 + 3 make 3 * 15 + 2 * 4
  // = 53.
  const int32_t height = static_cast<int32_t>(lines_.size()) * line_height_ + 2 * border;
  const int32_t left = place_within(pointer.x + kPointerOffsetX, width, bounds.left, bounds.right);
  const int32_t top = place_within(pointer.y + kPointerOffsetY, height, bounds.top, bounds.bottom);
  tree_ = &tree;
  tree_alive_ = tree.lifetime();
  window_ = tree.create(nullptr, {left, top, left + width, top + height}, this);
  tree.set_passive(window_);
  tree.set_surface(window_, surface_kind::popup);
}

void tool_tip::hide() {
  window* gone = window_;
  if (!gone) return;
  // Cleared before the window is destroyed, so a nested hide() returns at once.
  window_ = nullptr;
  // A tree destroyed first took the window with it.
  if (!tree_alive_.expired()) tree_->destroy(gone);
  tree_ = nullptr;
}

void tool_tip::on_paint(canvas& dc) {
  if (!window_) return;
  const rect client = window_->client_rect();
  dc.fill_rect(client, kFaceColour);
  dc.frame_rect(client, kFrameColour, kTipFrame);
  const text_selection text(dc, tip_font(), kTextColour, align_left | align_top);
  const int32_t border = kTipFrame + kPadding;
  for (std::size_t i = 0; i < lines_.size(); ++i)
    dc.text_out(border, border + static_cast<int32_t>(i) * line_height_, lines_[i]);
}

}  // namespace ui
