#include "controls/tty.h"

#include "engine/ug_base.h"

RV_IMPLEMENT_SERIAL(Ctl_tty, 1)

tty_line_queue::tty_line_queue() : filling_(std::make_unique<batch>()), reading_(std::make_unique<batch>()) {}

// Render.
void tty_line_queue::Push(std::string_view text) {
  std::unique_lock<std::mutex> hold(mutex_, std::try_to_lock);
  if (!hold.owns_lock() || filling_->count == kLines) return;
  batch& b = *filling_;
  std::array<char, kLineBytes>& line = b.text[b.count];
  size_t length = 0;
  for (char c : text) {
    if (c == '\n') continue;
    if (length == kLineBytes) break;
    line[length++] = c;
  }
  b.length[b.count++] = static_cast<uint16_t>(length);
}

Ctl_tty::Ctl_tty(const Module_Info* type) : Ctl_SelfDrawing(type) { SetDatatype(kDatatypeList); }

std::unique_ptr<CDocOb> Ctl_tty::CreateInstance(const Module_Info* type) { return std::make_unique<Ctl_tty>(type); }

// Render.
void Ctl_tty::AddLine(std::string_view text) {
  pending_.Push(text);
  if (ug_base* twin = GetDspUnit()) twin->request_gui_update();
}

void Ctl_tty::Refresh() {
  pending_.TakeAll([this](std::string_view line) { AppendScreenLine(line); });
  RequestRepaint();
}

void Ctl_tty::AppendScreenLine(std::string_view text) {
  if (!text.empty() && text.front() == '<') {
    if (text == "<CLS>") screen_lines_.clear();
    return;
  }
  screen_lines_.emplace_back(text);
  if (screen_lines_.size() > kScreenLines) screen_lines_.pop_front();
}
