/*
 * Lets the user choose a source pattern and a first and last target, then hands the three numbers
 * to a callback that does the copying. The constructor places the controls and ties their handlers
 * to this object. Releasing the copy button runs copy(), which reads the fields in turn and passes
 * status_ along for a refusal. on_paint draws status_, so a change to that text shows only once
 * the client area is painted again.
 */
#include "gui/pattern_copy_dialog.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace {

constexpr ui::rect kPatternSourceField{24, 71, 81, 90};
constexpr ui::rect kPatternSourceSpin{82, 69, 99, 92};
constexpr ui::rect kPatternCopy{120, 68, 178, 94};
constexpr ui::point kPatternRangeLabel{170, 45};
constexpr ui::point kPatternSourceLabel{24, 54};

}  // namespace

pattern_copy_dialog::pattern_copy_dialog(ui::frame_window& frame, CDocOb* sequencer, int current_pattern,
                                         PatternCopier copier)
    : frame_(frame), sequencer_(sequencer), copier_(std::move(copier)) {
  frame_.add_control(close_, copy_dialog_layout::kEndButton);
  const int source = std::clamp(current_pattern, kLowest, kHighest);
  // At the upper end source and target meet: current pattern 31 gives 31 and 32, while 32 gives 32
  // for both.
  const int target = std::clamp(current_pattern + 1, kLowest, kHighest);
  source_.place(frame_, kPatternSourceField, kPatternSourceSpin, kLowest, kHighest, source);
  frame_.add_control(copy_, kPatternCopy);
  first_.place(frame_, copy_dialog_layout::kFirstField, copy_dialog_layout::kFirstSpin, kLowest, kHighest, target);
  last_.place(frame_, copy_dialog_layout::kLastField, copy_dialog_layout::kLastSpin, kLowest, kHighest, target);
  copy_.set_caption("Copy ->");
  close_.set_caption("Close");
  // Return is the default button's: Close.
  for (spin_field* field : {&source_, &first_, &last_}) field->field().on_enter = [this] { frame_.close(); };
  copy_.on_press = [this](bool down) {
    // The handler is told of press and release alike; acting on the release alone makes one click
    // one copy.
    if (!down) copy();
  };
  close_.on_press = [this](bool down) {
    if (!down) frame_.close();
  };
  if (ui::window* field = source_.field().get_window()) field->tree().set_focus(field);
}

void pattern_copy_dialog::copy() {
  int source = 0;
  int first = 0;
  int last = 0;
  // The first refused field ends the reading, so nothing is copied from a half-read set of
  // numbers.
  if (!source_.read_or_refuse(source, status_) || !first_.read_or_refuse(first, status_) ||
      !last_.read_or_refuse(last, status_))
    return;
  if (!status_.empty()) {
    status_.clear();
    if (ui::window* client = frame_.client()) client->tree().invalidate(client);
  }
  // The link is tested at each copy because the dialog can outlive the sequencer, and an empty
  // std::function would throw if called. first and last go on as typed, without being put in
  // order.
  if (sequencer_.get() && copier_) copier_(source, first, last);
}

void pattern_copy_dialog::on_paint(ui::canvas& dc) {
  ui::window* client = frame_.client();
  if (!client) return;
  dc.fill_rect(client->client_rect(), ui::frame_window::kFaceColour);
  const ui::text_selection text(dc, ui::popup_font(), ui::flat::kText, ui::align_left | ui::align_top);
  dc.text_out(kPatternRangeLabel.x, kPatternRangeLabel.y, "To Pattern Range");
  dc.text_out(kPatternSourceLabel.x, kPatternSourceLabel.y, "From Pat");
  if (!status_.empty()) {
    dc.set_text_colour(kRefusalColour);
    dc.text_out(copy_dialog_layout::kStatusLine.x, copy_dialog_layout::kStatusLine.y, status_);
  }
}

bool ShowPatternCopyDialog(CVisualOb& asker, CDocOb* sequencer, int current_pattern, PatternCopier copier) {
  ui::frame_window* frame = OpenDialogFrame(asker, "Pattern Copy", pattern_copy_dialog::kClientSize);
  if (!frame) return false;
  frame->set_client_handler(
      std::make_unique<pattern_copy_dialog>(*frame, sequencer, current_pattern, std::move(copier)));
  return true;
}
