/*
 * Sizes, lays out and draws a text with one button. client_size_for needs no frame and wraps the
 * text to find the client area to ask for; the constructor wraps it again to the client width it
 * really got, and painting uses those lines. The button and the two keys all end in closing the
 * frame.
 */
#include "gui/message_dialog.h"

#include <algorithm>

#include "gui/dialog_host.h"

namespace {

// What the panel keeps free around a message box, so that its frame stays inside.
constexpr int32_t kPanelRoom = 2 * ui::frame_window::kBorder + 8;

// At least 1, so that a panel smaller than the margins still gives a width to wrap to.
int32_t text_width_within(ui::size panel) {
  return std::clamp(panel.width - kPanelRoom - 2 * message_dialog::kMargin, 1, message_dialog::kMostTextWidth);
}

int32_t widest_line(const std::vector<std::string>& lines) {
  const ui::font f = ui::popup_font();
  int32_t widest = 0;
  for (const std::string& line : lines) widest = std::max(widest, ui::measure_text(f, line).width);
  return widest;
}

}  // namespace

ui::size message_dialog::client_size_for(const std::string& text, ui::size panel) {
  const std::vector<std::string> lines = WrapDialogText(text, text_width_within(panel));
  const int32_t text_width = std::max(widest_line(lines), std::max(kLeastTextWidth, kButtonSize.width));
  // Three margins: above the text, between text and button, and under the button. Three lines of
  // text give 12 + 45 + 12 + 23 + 12 = 104.
  const int32_t wanted_height =
      kMargin + static_cast<int32_t>(lines.size()) * kLineHeight + kMargin + kButtonSize.height + kMargin;
  const int32_t most_height = std::max(panel.height - kPanelRoom - ui::frame_window::kCaptionHeight, 1);
  return {std::min(text_width + 2 * kMargin, std::max(panel.width - kPanelRoom, 1)),
          std::min(wanted_height, most_height)};
}

message_dialog::message_dialog(ui::frame_window& frame, const std::string& text) : frame_(frame) {
  const ui::rect client = frame_.client() ? frame_.client()->client_rect() : ui::rect{};
  lines_ = WrapDialogText(text, std::max(client.width() - 2 * kMargin, 1));
  const int32_t left = (client.width() - kButtonSize.width) / 2;
  const int32_t top = std::max(client.height() - kMargin - kButtonSize.height, 0);
  frame_.add_control(ok_, {left, top, left + kButtonSize.width, top + kButtonSize.height});
  ok_.set_caption("OK");
  // The button acts on the call for its release, whereas on_key acts as the key goes down.
  ok_.on_press = [this](bool down) {
    if (!down) frame_.close();
  };
}

void message_dialog::on_key(uint32_t key, bool down) {
  if (down && (key == ui::keys::kReturn || key == ui::keys::kSpace)) frame_.close();
}

void message_dialog::on_paint(ui::canvas& dc) {
  ui::window* client = frame_.client();
  if (!client) return;
  const ui::rect area = client->client_rect();
  dc.fill_rect(area, ui::frame_window::kFaceColour);
  const ui::text_selection text(dc, ui::popup_font(), ui::flat::kText, ui::align_left | ui::align_top);
  // Kept so that the narrower clip for the text does not outlast this call.
  const ui::rect clip = dc.clip_box();
  // Lines that do not fit above the button on a small panel are cut.
  dc.intersect_clip(
      {kMargin, kMargin, area.width() - kMargin, std::max(area.height() - kMargin - kButtonSize.height, 0)});
  int32_t y = kMargin;
  for (const std::string& line : lines_) {
    dc.text_out(kMargin, y, line);
    y += kLineHeight;
  }
  dc.set_clip(clip);
}
