#include "controls/tty.h"

#include "engine/ug_base.h"
#include "gui/skin_font.h"
#include "gui/visual_ob.h"

RV_IMPLEMENT_SERIAL(Ctl_tty, 1)

Ctl_tty::Ctl_tty(const Module_Info* type) : Ctl_SelfDrawing(type) { SetDatatype(kDatatypeList); }

std::unique_ptr<CDocOb> Ctl_tty::CreateInstance(const Module_Info* type) {
  return std::make_unique<Ctl_tty>(type);
}

ug_base* Ctl_tty::CreateDspUnit() {
  // The twin is a plain module, not a panel control's: it has no values to take over and nothing
  // to be told when it is made, so the control's part of making it is left out.
  ug_base* twin = CUG::CreateDspUnit();
  if (auto* writer = dynamic_cast<text_console_writer*>(twin)) writer->attach_console(&pending_);
  return twin;
}

// Render.
void Ctl_tty::AddLine(std::string_view text) {
  if (!pending_.Push(text)) return;
  if (ug_base* twin = GetDspUnit()) twin->request_gui_update();
}

void Ctl_tty::Refresh() {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    pending_.TakeAll([this](std::string_view line) { AppendLocked(line); });
  }
  RequestRepaint();
}

void Ctl_tty::AppendScreenLine(std::string_view text) {
  std::lock_guard<std::mutex> hold(mutex_);
  AppendLocked(text);
}

std::deque<std::string> Ctl_tty::GetScreenLines() {
  std::lock_guard<std::mutex> hold(mutex_);
  return screen_lines_;
}

void Ctl_tty::AppendLocked(std::string_view text) {
  if (!text.empty() && text.front() == '<') {
    if (text == "<CLS>") screen_lines_.clear();
    return;
  }
  screen_lines_.emplace_back(text);
  if (screen_lines_.size() > kScreenLines) screen_lines_.pop_front();
}

void Ctl_tty::OnPaint(CVisualOb& host, ui::canvas& dc) {
  skin::font_selector text(host.GetSkin(), dc, "tty", ui::align_left | ui::align_top);
  int y = 0;
  for (const std::string& line : GetScreenLines()) {
    dc.text_out(0, y, line);
    y += kLineSpacing;
  }
  text.restore();
}
