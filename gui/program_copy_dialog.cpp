/*
 * Copies a module's current program over a range the user types, working around the current
 * program itself. The fields count programs from 1 while the module counts from 0, and
 * program_copy_ranges makes the conversion and cuts the current program out. copy() reads both
 * fields, asks the module afresh for its current program, makes one CopyPrograms call per range
 * and closes the frame. A refused field ends copy() early, with the frame still open.
 */
#include "gui/program_copy_dialog.h"

#include <algorithm>
#include <memory>

#include "core/cug_with_patches.h"
#include "core/generic_parameter.h"
#include "engine/utilities.h"

namespace {

constexpr ui::rect kProgramCopy{134, 68, 192, 94};
constexpr ui::point kProgramRangeLabel{201, 45};
constexpr ui::point kProgramCopyLabel{10, 74};

int current_program(CUG_with_patches& module) {
  generic_parameter* program = module.FindParameter("Program", false);
  if (!program) program = module.FindParameter("Program", true);
  // A module without the parameter counts as being on program 0.
  return program ? string_to_int(program->get_text(), 10) : 0;
}

}  // namespace

// With current 2, the range 1 to 8 gives (0, 2 - 1) and (3, 7); 8 to 1 gives the same. With
// current 0 it gives the single range (1, 7).
std::vector<std::pair<int, int>> program_copy_ranges(int start, int end, int current) {
  int first = std::min(start, end) - 1;
  int last = std::max(start, end) - 1;
  // A current program at either end is trimmed off first, so the test below splits the range only
  // when it lies strictly inside and both halves hold at least one program.
  if (current == first) ++first;
  if (current == last) --last;
  std::vector<std::pair<int, int>> ranges;
  if (current > first && current < last) {
    ranges.emplace_back(first, current - 1);
    first = current + 1;
  }
  ranges.emplace_back(first, last);
  return ranges;
}

program_copy_dialog::program_copy_dialog(ui::frame_window& frame, CUG_with_patches& module)
    : frame_(frame), module_(&module) {
  frame_.add_control(cancel_, copy_dialog_layout::kEndButton);
  frame_.add_control(copy_, kProgramCopy);
  copy_.set_caption("Copy ->");
  cancel_.set_caption("Cancel");
  // The program after the current one, counted from 1, kept to the programs there are.
  const int next = std::clamp(current_program(module) + 2, kLowest, kHighest);
  start_.place(frame_, copy_dialog_layout::kFirstField, copy_dialog_layout::kFirstSpin, kLowest, kHighest, next);
  end_.place(frame_, copy_dialog_layout::kLastField, copy_dialog_layout::kLastSpin, kLowest, kHighest, next);
  start_.field().on_enter = [this] { copy(); };
  end_.field().on_enter = [this] { copy(); };
  copy_.on_press = [this](bool down) {
    if (!down) copy();
  };
  cancel_.on_press = [this](bool down) {
    if (!down) frame_.close();
  };
  if (ui::window* field = start_.field().get_window()) field->tree().set_focus(field);
}

void program_copy_dialog::copy() {
  int start = 0;
  int end = 0;
  if (!start_.read_or_refuse(start, status_) || !end_.read_or_refuse(end, status_)) return;
  // The link is null once the module has gone; then nothing is copied and the frame still closes.
  // The cast holds because the constructor links nothing but a CUG_with_patches.
  if (auto* module = static_cast<CUG_with_patches*>(module_.get())) {
    for (const auto& [first, last] : program_copy_ranges(start, end, current_program(*module)))
      module->CopyPrograms(first, last);
  }
  frame_.close();
}

void program_copy_dialog::on_paint(ui::canvas& dc) {
  ui::window* client = frame_.client();
  if (!client) return;
  dc.fill_rect(client->client_rect(), ui::frame_window::kFaceColour);
  const ui::text_selection text(dc, ui::popup_font(), ui::flat::kText, ui::align_left | ui::align_top);
  dc.text_out(kProgramRangeLabel.x, kProgramRangeLabel.y, "To Range");
  dc.text_out(kProgramCopyLabel.x, kProgramCopyLabel.y, "Copy Current Patch");
  if (!status_.empty()) {
    dc.set_text_colour(kRefusalColour);
    dc.text_out(copy_dialog_layout::kStatusLine.x, copy_dialog_layout::kStatusLine.y, status_);
  }
}

bool ShowProgramCopyDialog(CVisualOb& asker, CUG_with_patches& module) {
  ui::frame_window* frame = OpenDialogFrame(asker, "Patch Copy", program_copy_dialog::kClientSize);
  if (!frame) return false;
  frame->set_client_handler(std::make_unique<program_copy_dialog>(*frame, module));
  return true;
}
