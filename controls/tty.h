// The document side of "Monitor" and "MIDI Monitor": a small text console on the panel into
// which the twin writes lines while the engine runs. Its container owns it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "controls/self_drawing.h"

// The lines written on the audio thread and not yet shown: fixed slots, so that writing never
// allocates, in two batches that the GUI swaps under the lock and reads outside it.
class tty_line_queue {
 public:
  static constexpr size_t kLines = 64;       // a batch that is full drops the newest line
  static constexpr size_t kLineBytes = 256;  // longer lines are cut

  tty_line_queue();
  // Render: drops the line when the GUI holds the lock or the batch is full.
  void Push(std::string_view text);
  // GUI: every line pushed since the last call, oldest first.
  template <class Fn>
  void TakeAll(Fn&& each) {
    {
      std::lock_guard<std::mutex> hold(mutex_);
      std::swap(filling_, reading_);
    }
    for (size_t i = 0; i < reading_->count; ++i) each(std::string_view(reading_->text[i].data(), reading_->length[i]));
    reading_->count = 0;
  }

 private:
  struct batch {
    std::array<std::array<char, kLineBytes>, kLines> text;
    std::array<uint16_t, kLines> length;
    size_t count = 0;
  };

  std::mutex mutex_;
  std::unique_ptr<batch> filling_;
  std::unique_ptr<batch> reading_;
};

class Ctl_tty : public Ctl_SelfDrawing {
  RV_DECLARE_SERIAL(Ctl_tty)

 public:
  static constexpr size_t kScreenLines = 7;

  Ctl_tty() : Ctl_tty(nullptr) {}
  explicit Ctl_tty(const Module_Info* type);

  static std::unique_ptr<CDocOb> CreateInstance(const Module_Info* type);

  // The self-drawing record; neither list is stored.
  void Serialize(CArchive& ar) override { Ctl_SelfDrawing::Serialize(ar); }
  // The console has no value to send.
  void PushValueToDsp() override {}

  // Render, by the twin: the line without its line feeds, shown after the next refresh.
  void AddLine(std::string_view text);
  // GUI: the pending lines go to the screen, which is then painted again.
  void Refresh() override;
  // GUI: "<CLS>" clears the screen and any other text starting with "<" is dropped;
  // the screen keeps the last seven lines.
  void AppendScreenLine(std::string_view text);

  const std::deque<std::string>& GetScreenLines() const { return screen_lines_; }

 private:
  tty_line_queue pending_;
  std::deque<std::string> screen_lines_;  // oldest first
};
