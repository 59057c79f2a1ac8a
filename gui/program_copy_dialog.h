// The program manager of a module with programs ("Patch Copy"): copies the module's current
// program into a range of its programs, never over itself. It fills a frame's client area, which
// owns it; the frame closes after a copy or on "Cancel". GUI thread only.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "gui/dialog_host.h"
#include "platform/ui/common_controls.h"
#include "platform/ui/frame_window.h"

class CUG_with_patches;
class CVisualOb;

// The copies "Copy ->" makes of the current program (counted from 0) for a range of programs
// counted from 1 and given in either order: the (first, last) ranges, counted from 0, that the
// module copies into, leaving the current program out.
std::vector<std::pair<int, int>> program_copy_ranges(int start, int end, int current);

class program_copy_dialog : public ui::window_handler {
 public:
  static constexpr ui::size kClientSize = copy_dialog_layout::kClientSize;
  static constexpr int kLowest = 1;
  static constexpr int kHighest = 128;

  program_copy_dialog(ui::frame_window& frame, CUG_with_patches& module);

  spin_field& range_start() { return start_; }
  spin_field& range_end() { return end_; }
  ui::push_button& copy_button() { return copy_; }
  ui::push_button& cancel_button() { return cancel_; }
  // The refusal of a field's text; empty while none.
  const std::string& status() const { return status_; }

  // "Copy ->": a field that holds no number of the range is refused, with the dialog left open
  // and the focus on it; else the copies are made and the frame closes.
  void copy();

  void on_paint(ui::canvas& dc) override;

 private:
  ui::frame_window& frame_;
  doc_object_link module_;
  spin_field start_;
  spin_field end_;
  ui::push_button copy_;
  ui::push_button cancel_;
  std::string status_;
};

// Opens the dialog over the asker's panel; false when no frame opens there.
bool ShowProgramCopyDialog(CVisualOb& asker, CUG_with_patches& module);
