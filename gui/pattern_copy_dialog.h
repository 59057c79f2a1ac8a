// The pattern copy dialog of a pattern sequencer ("Pattern Copy"): copies one pattern into a
// range of patterns, as often as the user asks, until "Close". It fills a frame's client area,
// which owns it. The sequencer's side gives what it copies through a callback. GUI thread only.
#pragma once

#include <functional>
#include <string>

#include "gui/dialog_host.h"
#include "platform/ui/common_controls.h"
#include "platform/ui/frame_window.h"

class CDocOb;
class CVisualOb;

// The sequencer's copy of the source pattern into the patterns first to last.
using PatternCopier = std::function<void(int source, int first, int last)>;

class pattern_copy_dialog : public ui::window_handler {
 public:
  static constexpr ui::size kClientSize = copy_dialog_layout::kClientSize;
  static constexpr int kLowest = 0;
  static constexpr int kHighest = 32;

  // source: the sequencer's current pattern; the targets start at the pattern after it. The
  // copier is not called once the sequencer has gone.
  pattern_copy_dialog(ui::frame_window& frame, CDocOb* sequencer, int current_pattern, PatternCopier copier);

  spin_field& source() { return source_; }
  spin_field& first_target() { return first_; }
  spin_field& last_target() { return last_; }
  ui::push_button& copy_button() { return copy_; }
  const std::string& status() const { return status_; }

  // "Copy ->": with every field a number of the range, the copy is made and the dialog stays
  // open; else the field is refused, with the focus on it.
  void copy();

  void on_paint(ui::canvas& dc) override;

 private:
  ui::frame_window& frame_;
  doc_object_link sequencer_;
  PatternCopier copier_;
  spin_field source_;
  spin_field first_;
  spin_field last_;
  ui::push_button copy_;
  ui::push_button close_;
  std::string status_;
};

// Opens the dialog over the asker's panel; false when no frame opens there.
bool ShowPatternCopyDialog(CVisualOb& asker, CDocOb* sequencer, int current_pattern, PatternCopier copier);
