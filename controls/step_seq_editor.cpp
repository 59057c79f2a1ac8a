/*
 * Lays out the sequencer's panel from widgets that the document's fields make for themselves. Show
 * builds a header, then a step body or a drum body with its grid, and only then asks for the
 * minimum size and places the panel. The buttons come back through ClearCurrentPattern and
 * OpenPatternCopy, which act on the document. The document may go first; document_ is then null,
 * and the commands and SetRect test for it.
 */
#include "controls/step_seq_editor.h"

#include <memory>
#include <string>

#include "controls/drum_seq.h"
#include "controls/patt_seq.h"
#include "gui/my_button.h"
#include "gui/my_text_label.h"
#include "gui/pattern_copy_dialog.h"

namespace {

// A null cell is skipped, so a field the document does not have just leaves its place in the grid
// empty.
void add_owned(CGroup& group, CVisualOb* cell, int32_t row, int32_t column) {
  if (!cell) return;
  cell->SetFlags(kVisualOwned, true);
  group.AddCell(cell, row, column);
}

// The widget a field makes for itself, or nothing for a field the document does not have.
CVisualOb* field_control(CPattSeq& document, int kind, int index) {
  parameter_sequencer* field = document.FindField(kind, index);
  return field ? field->create_default_control() : nullptr;
}

}  // namespace

ctl_step_seq::ctl_step_seq(CPattSeq* document, bool drum_layout)
    : document_(document), drum_layout_(drum_layout) {}

// A virtual call made during destruction cannot reach a derived class; the qualified name makes
// that plain.
ctl_step_seq::~ctl_step_seq() { ctl_step_seq::Hide(); }

CDocOb* ctl_step_seq::GetDocOb() { return document_; }

CGroup* ctl_step_seq::BuildHeader() {
  using field = parameter_sequencer;
  auto* header = new CGroup;
  add_owned(*header, field_control(*document_, field::kField, field::kBeat), 0, 0);
  add_owned(*header, new CMyTextLabel("BPM"), 1, 0);
  add_owned(*header, field_control(*document_, field::kField, field::kBpm), 1, 1);
  add_owned(*header, new CMyTextLabel("Bar"), 1, 2);
  add_owned(*header, field_control(*document_, field::kField, field::kBar), 1, 3);
  add_owned(*header, field_control(*document_, field::kField, field::kMode), 1, 4);
  add_owned(*header, new CMyTextLabel("Pattern"), 2, 0);
  add_owned(*header, field_control(*document_, field::kField, field::kPattern), 2, 1);
  add_owned(*header, new CMyTextLabel("Steps"), 2, 2);
  add_owned(*header, field_control(*document_, field::kField, field::kStepCount), 2, 3);
  // The two buttons share a nested group, so together they take up a single cell of the header.
  auto* buttons = new CGroup;
  auto* clear = new CMyButton(
      "Clear", std::make_unique<control_mapper_bmc_menu>(control_mapper_bmc_menu::kClearPattern, document_, this));
  auto* copy = new CMyButton(
      "Copy", std::make_unique<control_mapper_bmc_menu>(control_mapper_bmc_menu::kCopyPattern, document_, this));
  add_owned(*buttons, clear, 0, 0);
  add_owned(*buttons, copy, 0, 1);
  add_owned(*header, buttons, 2, 4);
  return header;
}

CGroup* ctl_step_seq::BuildStepBody() {
  using field = parameter_sequencer;
  auto* body = new CGroup;
  const char* titles[] = {"Note", "Vel", "Mod", "Slide"};
  // Titles start at column 2 to stand above their fields in the row below, whose first two columns
  // hold the step label and number. The order here must match that of the fields array.
  for (int32_t i = 0; i < 4; ++i) add_owned(*body, new CMyTextLabel(titles[i]), 0, 2 + i);
  add_owned(*body, new CMyTextLabel("Step"), 1, 0);
  add_owned(*body, field_control(*document_, field::kField, field::kStepNum), 1, 1);
  const int fields[] = {field::kNote, field::kVelocity, field::kModulation, field::kSlide};
  for (int32_t i = 0; i < 4; ++i) add_owned(*body, field_control(*document_, field::kField, fields[i]), 1, 2 + i);
  return body;
}

CGroup* ctl_step_seq::BuildDrumBody() {
  auto* body = new CGroup;
  for (int32_t row = 0; row < CDrumSeq::kRowCount; ++row) {
    const int32_t line = row < 9 ? 0 : 1;
    // Rows 0 to 8 fill the first line. Row 9 goes to column 1 of the second line, row 10 to column
    // 2 and so on, which leaves column 0 of that line empty.
    const int32_t column = row < 9 ? row : row - 8;
    add_owned(*body, field_control(*document_, parameter_sequencer::kDrumRow, row), line, column);
  }
  return body;
}

CGroup* ctl_step_seq::BuildDrumGrid() {
  auto* grid = new CGroup;
  // Neighbouring cells overlap by their 2-pixel rims.
  grid->SetSpacing(-2, 0);
  for (int32_t step = 0; step < CDrumSeq::kGridSteps; ++step)
    add_owned(*grid, field_control(*document_, parameter_sequencer::kDrumStep, step), 0, step);
  return grid;
}

void ctl_step_seq::Show() {
  // A second call while shown would otherwise add every cell again.
  if (HasFlags(kVisualShown)) return;
  SetFlags(kVisualOwned | kVisualMovable | kVisualSelectable, true);
  SetFlags(kVisualHitThroughChildren, false);
  if (document_) {
    add_owned(*this, BuildHeader(), 0, 0);
    add_owned(*this, drum_layout_ ? BuildDrumBody() : BuildStepBody(), 1, 0);
    if (drum_layout_) add_owned(*this, BuildDrumGrid(), 2, 0);
    // Only the stored corner is used; width and height come from the cells, so this has to follow
    // their adding. SetRect then writes the resulting rectangle back to the document when the view
    // type is not 0.
    const doc_rect stored = document_->GetRect(kViewPanel);
    const visual_size min = GetMinSize();
    ui::rect placed{stored.left, stored.top, stored.left + min.cx, stored.top + min.cy};
    placed = to_ui({placed.left, placed.top, placed.right, placed.bottom});
    SetRect(placed);
  }
  CGroup::Show();
}

void ctl_step_seq::SetRect(ui::rect& r) {
  // The base takes the rectangle by reference and runs first, so what is stored is the rectangle
  // as it left it.
  CGroup::SetRect(r);
  const int view_type = GetViewType();
  if (document_ && view_type != 0) document_->SetRect(view_type, {r.left, r.top, r.right, r.bottom});
}

void ctl_step_seq::ClearCurrentPattern() {
  // Passing true also refreshes the edit fields, so the panel shows the cleared steps.
  if (document_) document_->ClearPattern(true);
}

void ctl_step_seq::OpenPatternCopy() {
  if (!document_) return;
  // The callback captures this local copy and not the editor, so it does not depend on document_
  // or on the editor still being there.
  CPattSeq* document = document_;
  // The dialog stops calling once the document has gone.
  ShowPatternCopyDialog(*this, document, document->GetCurrentPattern(),
                        [document](int source, int first, int last) {
                          document->CopyPatterns(source, first, last);
                          // The copies reach a running twin at once, as every other edit of a pattern does, and
                          // the fields show the current pattern's.
                          document->ReloadPattern(document->GetCurrentPattern());
                          document->RefreshEditParameters();
                        });
}
