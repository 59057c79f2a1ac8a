/*
 * Lays out and paints a small message box at fixed pixel positions inside a frame's client area.
 * The constructor wraps the text once, and on_paint only centres and clips the finished lines. The
 * button and the keys both end in closing the frame, which owns the dialog once ShowAboutDialog
 * has handed it over.
 */
#include "gui/about_dialog.h"

#include <memory>
#include <utility>

#include "gui/dialog_host.h"

namespace {

constexpr ui::rect kAboutTextBox{10, 11, 268, 120};
constexpr ui::rect kAboutCool{234, 127, 268, 150};
constexpr ui::rect kAboutTitleBox{10, 130, 231, 150};
constexpr ui::point kAboutCreditLine{12, 153};
constexpr int32_t kAboutTextInset = 4;

}  // namespace

about_dialog::about_dialog(ui::frame_window& frame, std::string title_line, std::string about_text)
    : frame_(frame), title_line_(std::move(title_line)) {
  // The box is 258 wide, so with 4 pixels of inset on each side the lines wrap at 250.
  lines_ = WrapDialogText(about_text, kAboutTextBox.width() - 2 * kAboutTextInset);
  frame_.add_control(cool_, kAboutCool);
  cool_.set_caption("Cool!");
  cool_.on_press = [this](bool down) {
    // Acts on release, not on press.
    if (!down) frame_.close();
  };
}

void about_dialog::on_key(uint32_t key, bool down) {
  if (down && (key == ui::keys::kReturn || key == ui::keys::kSpace)) frame_.close();
}

void about_dialog::on_paint(ui::canvas& dc) {
  ui::window* client = frame_.client();
  if (!client) return;
  dc.fill_rect(client->client_rect(), ui::frame_window::kFaceColour);
  for (const ui::rect& box : {kAboutTextBox, kAboutTitleBox}) {
    dc.fill_rect(box, ui::flat::kReadOnlyField);
    dc.frame_rect(box, ui::flat::kFrame);
  }
  const ui::text_selection text(dc, ui::popup_font(), ui::flat::kText, ui::align_left | ui::align_top);
  // intersect_clip can only narrow the clip, so the first one is kept and put back between the
  // boxes. They don't overlap, and without this the title would be clipped away entirely.
  const ui::rect clip = dc.clip_box();
  dc.intersect_clip(kAboutTextBox);
  int32_t y = kAboutTextBox.top + kAboutTextInset;
  for (const std::string& line : lines_) {
    const ui::size extent = dc.text_extent(line);
    // Centres the line: one 100 pixels wide starts at 10 + (258 - 100) / 2 = 89.
    dc.text_out(kAboutTextBox.left + (kAboutTextBox.width() - extent.width) / 2, y, line);
    // The minimum of 13 keeps a blank line from collapsing when its measured height is smaller.
    y += std::max(extent.height, 13);
  }
  dc.set_clip(clip);
  dc.intersect_clip(kAboutTitleBox);
  dc.text_out(kAboutTitleBox.left + kAboutTextInset, kAboutTitleBox.top + 3, title_line_);
  // The credit line lies below the title box, so it needs the full clip again.
  dc.set_clip(clip);
  dc.text_out(kAboutCreditLine.x, kAboutCreditLine.y, "VST Plugin Technology by Steinberg");
}

bool ShowAboutDialog(CVisualOb& asker, std::string title_line, std::string about_text) {
  // The box has no caption text of its own; its bar still moves and closes it.
  ui::frame_window* frame = OpenDialogFrame(asker, {}, about_dialog::kClientSize);
  if (!frame) return false;
  frame->set_client_handler(std::make_unique<about_dialog>(*frame, std::move(title_line), std::move(about_text)));
  return true;
}
