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
    current = std::move(word);
  }
  out.push_back(current);
}

}  // namespace

about_dialog::about_dialog(ui::frame_window& frame, std::string title_line, std::string about_text)
    : frame_(frame), title_line_(std::move(title_line)) {
  const int32_t width = kAboutTextBox.width() - 2 * kAboutTextInset;
  std::size_t at = 0;
  while (at <= about_text.size()) {
    const std::size_t end = std::min(about_text.find('\n', at), about_text.size());
    std::string line = about_text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    wrap_line(line, width, lines_);
    at = end + 1;
  }
  frame_.add_control(cool_, kAboutCool);
  cool_.set_caption("Cool!");
  cool_.on_press = [this](bool down) {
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
  const ui::rect clip = dc.clip_box();
  dc.intersect_clip(kAboutTextBox);
  int32_t y = kAboutTextBox.top + kAboutTextInset;
  for (const std::string& line : lines_) {
    const ui::size extent = dc.text_extent(line);
    dc.text_out(kAboutTextBox.left + (kAboutTextBox.width() - extent.width) / 2, y, line);
    y += std::max(extent.height, 13);
  }
  dc.set_clip(clip);
  dc.intersect_clip(kAboutTitleBox);
  dc.text_out(kAboutTitleBox.left + kAboutTextInset, kAboutTitleBox.top + 3, title_line_);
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
