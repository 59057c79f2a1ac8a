// The document side of "Monitor" and "MIDI Monitor": a small text console on the panel into
// which the twin writes lines while the engine runs. Its container owns it.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "controls/self_drawing.h"
#include "modules/control/text_console.h"

class Ctl_tty : public Ctl_SelfDrawing {
  RV_DECLARE_SERIAL(Ctl_tty)

 public:
  static constexpr size_t kScreenLines = 7;
  // Whatever the size of the font: seven lines fill 84 of the default 100 pixels.
  static constexpr int kLineSpacing = 12;

  Ctl_tty() : Ctl_tty(nullptr) {}
  explicit Ctl_tty(const Module_Info* type);

  static std::unique_ptr<CDocOb> CreateInstance(const Module_Info* type);

  // The self-drawing record; neither list is stored.
  void Serialize(CArchive& ar) override { Ctl_SelfDrawing::Serialize(ar); }
  // The console has no value to send.
  void PushValueToDsp() override {}
  // Engine start: the twin writes its lines into this console's ring.
  ug_base* CreateDspUnit() override;

  // Render: the line without its line feeds, shown after the next refresh; dropped while the
  // ring is full (the GUI has not caught up).
  void AddLine(std::string_view text);
  // GUI: the waiting lines go to the screen, which is then painted again.
  void Refresh() override;
  // GUI: "<CLS>" clears the screen and any other text starting with "<" is dropped;
  // the screen keeps the last seven lines.
  void AppendScreenLine(std::string_view text);

  // GUI: the screen's lines, oldest at the top, in the skin's "tty" font; the host cuts off
  // what runs past its edge.
  void OnPaint(CVisualOb& host, ui::canvas& dc) override;
  owner_drawn_size GetDefaultSize() override { return {200, 100}; }

  // GUI: a copy of the screen, oldest line first.
  std::deque<std::string> GetScreenLines();

 private:
  void AppendLocked(std::string_view text);

  text_line_ring pending_;  // written by the twin, read under mutex_
  // The GUI side's lock, over reading the ring and the screen; the audio thread never takes it.
  std::mutex mutex_;
  std::deque<std::string> screen_lines_;  // oldest first
};
