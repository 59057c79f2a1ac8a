/*
 * Works out sizes and positions for nested visuals and paints the lines around them. Sizes go up
 * and rectangles come down: GetMinSize asks the children, then SetRect turns the rectangle it is
 * given into theirs, in coordinates that start at the container's own top-left. In CGroup both
 * work on the column and row arrays, which Paint reads too. The destructors do not delete
 * children; they hide the container and clear the parent links.
 */
#include "gui/group.h"

#include <algorithm>

#include "core/doc_ob.h"

namespace {

// The child with the smallest tab index (the largest when last), or null when none is in the tab
// order.
CVisualOb* end_of_tab_order(const std::vector<CVisualOb*>& children, bool last) {
  CVisualOb* best = nullptr;
  for (CVisualOb* child : children) {
    const int32_t t = child->GetTabIndex();
    // Strict comparisons let the earlier child win when two share an index; a negative index keeps
    // a child out.
    if (t >= 0 && (!best || (last ? t > best->GetTabIndex() : t < best->GetTabIndex()))) best = child;
  }
  return best;
}

// What is left of a container's children no longer points at it.
void let_go(std::vector<CVisualOb*>& children, CVisualOb* parent) {
  for (CVisualOb* child : children)
    if (child->GetParent() == parent) child->SetParent(nullptr);
  children.clear();
}

// The gap after each entry counts, the last one's too: sizes 30 and 50 with gap 2 give 0, 32 and
// 84 for index 0, 1 and 2.
int32_t sum_before(const std::vector<int32_t>& sizes, int32_t gap, int32_t index) {
  int32_t sum = 0;
  for (int32_t i = 0; i < index; ++i) sum += sizes[static_cast<std::size_t>(i)] + gap;
  return sum;
}

}  // namespace

CVisualOb* it_visual_ob_group::remove_current() {
  CVisualOb* removed = it_visual_ob_list::remove_current();
  // Without this the cell would keep pointing at the removed child, and the next GetMinSize would
  // call it.
  if (removed) group_->RemoveCell(removed);
  return removed;
}

CGroup::~CGroup() {
  // Hidden here because the base destructor runs after children_ is destroyed and can no longer
  // reach CGroup's overrides.
  CGroup::Hide();
  let_go(children_, this);
}

void CGroup::AddCell(CVisualOb* child, int32_t row, int32_t column) {
  children_.push_back(child);
  child->SetParent(this);
  child->SetFlags(kVisualUnlinkOnDestroy, false);
  cells_.push_back({child, std::max(row, 0), std::max(column, 0)});
  highest_row_ = std::max(highest_row_, std::max(row, 0));
}

void CGroup::RemoveCell(CVisualOb* child) {
  std::erase_if(cells_, [child](const cell& c) { return c.object == child; });
}

// Rebuilds both arrays from nothing, so spare room that SetRect added is gone after a call;
// SetRect therefore calls this before adding any. A lone child of width 30 in column 2 gives
// widths 0, 0 and 30, and with gap 2 a total of 36.
visual_size CGroup::GetMinSize() {
  column_widths_.clear();
  row_heights_.clear();
  for (const cell& c : cells_) {
    const visual_size min = c.object->GetMinSize();
    if (column_widths_.size() <= static_cast<std::size_t>(c.column)) column_widths_.resize(c.column + 1, 0);
    if (row_heights_.size() <= static_cast<std::size_t>(c.row)) row_heights_.resize(c.row + 1, 0);
    column_widths_[c.column] = std::max(column_widths_[c.column], min.cx);
    row_heights_[c.row] = std::max(row_heights_[c.row], min.cy);
  }
  return {sum_before(column_widths_, column_gap_, static_cast<int32_t>(column_widths_.size())),
          sum_before(row_heights_, row_gap_, static_cast<int32_t>(row_heights_.size()))};
}

void CGroup::SetRect(ui::rect& r) {
  const ui::rect now = GetRect();
  if (r.width() == now.width() && r.height() == now.height()) {
    CPaintObject::SetRect(r);
    return;
  }
  int32_t stretch_column = -1;
  int32_t stretch_row = -1;
  for (const cell& c : cells_) {
    if (c.object->HasFlags(kVisualStretchWidth)) stretch_column = c.column;
    if (c.object->HasFlags(kVisualStretchHeight)) stretch_row = c.row;
  }
  const visual_size min = GetMinSize();
  const int32_t extra_width = r.width() - min.cx;
  // With a minimum of 84, a width of 100 adds 16 to the stretch column, or leaves it blank at the
  // right without one; a width of 60 becomes 84 in r, where the caller sees it.
  if (extra_width < 0) r.right = r.left + min.cx;
  else if (stretch_column >= 0) column_widths_[stretch_column] += extra_width;
  const int32_t extra_height = r.height() - min.cy;
  if (extra_height < 0) r.bottom = r.top + min.cy;
  else if (stretch_row >= 0) row_heights_[stretch_row] += extra_height;
  CPaintObject::SetRect(r);
  for (const cell& c : cells_) {
    const visual_size size = c.object->GetMinSize();
    const int32_t column_width = column_widths_[c.column];
    const int32_t row_height = row_heights_[c.row];
    int32_t x = 0;
    int32_t y = 0;
    int32_t w = size.cx;
    int32_t h = size.cy;
    // Stretching wins over centring. Across, a child with neither flag stays at the left; down,
    // one that does not stretch is centred: height 15 in a row of 23 starts at 4.
    if (c.object->HasFlags(kVisualStretchWidth)) w = column_width;
    else if (c.object->HasFlags(kVisualCentred)) x = (column_width - w) / 2;
    if (c.object->HasFlags(kVisualStretchHeight)) h = row_height;
    else y = (row_height - h) / 2;
    x += sum_before(column_widths_, column_gap_, c.column);
    y += sum_before(row_heights_, row_gap_, c.row);
    c.object->SetRectTo({x, y, x + w, y + h});
  }
}

void CGroup::Paint(ui::canvas& dc) {
  if (row_lines_ || column_lines_) {
    const ui::rect local = GetLocalRect();
    const int32_t half = row_gap_ / 2;
    if (row_lines_) {
      // Puts each line inside the gap under its row: with height 20 and gap 4 it falls at 22, and
      // the next row starts at 24.
      int32_t y = -half;
      for (int32_t height : row_heights_) {
        y += height + row_gap_;
        dc.fill_rect({local.left, y, local.right, y + 1}, kLineColour);
      }
    }
    if (column_lines_) {
      int32_t x = -half;
      for (int32_t width : column_widths_) {
        x += width + column_gap_;
        dc.fill_rect({x, local.top, x + 1, local.bottom}, kLineColour);
      }
    }
  }
  CPaintObject::Paint(dc);
}

void CGroup::TakeFocus() {
  // Shift+TAB comes into the container at its end.
  if (CVisualOb* child = end_of_tab_order(children_, (HeldKeys() & kKeyShift) != 0)) child->TakeFocus();
  else CPaintObject::TakeFocus();
}

GroupLoose::~GroupLoose() {
  GroupLoose::Hide();
  let_go(children_, this);
}

visual_size GroupLoose::GetMinSize() {
  visual_size size;
  for (CVisualOb* child : children_) {
    const ui::rect r = child->GetRect();
    const visual_size min = child->GetMinSize();
    size.cx = std::max(size.cx, r.left + min.cx);
    size.cy = std::max(size.cy, r.top + min.cy);
  }
  return size;
}

void GroupLoose::SetRect(ui::rect& r) {
  CPaintObject::SetRect(r);
  // Works on a copy, so the loop stays valid if a child's SetRectTo changes children_.
  for (CVisualOb* child : std::vector<CVisualOb*>(children_)) {
    const ui::rect at = child->GetRect();
    const visual_size min = child->GetMinSize();
    child->SetRectTo({at.left, at.top, at.left + min.cx, at.top + min.cy});
  }
}

void GroupLoose::TakeFocus() {
  // Shift+TAB comes into the container at its end.
  if (CVisualOb* child = end_of_tab_order(children_, (HeldKeys() & kKeyShift) != 0)) child->TakeFocus();
  else CPaintObject::TakeFocus();
}

void GroupLoose::NormaliseOrigin() {
  int32_t left = 999;
  int32_t top = 999;
  for (CVisualOb* child : children_) {
    left = std::min(left, child->GetRect().left);
    top = std::min(top, child->GetRect().top);
  }
  if (left != 0 || top != 0) OffsetChildren(-left, -top);
}

CBorder::~CBorder() {
  CBorder::Hide();
  if (child_ && child_->GetParent() == this) child_->SetParent(nullptr);
}

visual_size CBorder::GetMinSize() {
  const int32_t b = BorderWidth();
  CGroup* group = GetGroup();
  const visual_size inner = group ? group->GetMinSize() : visual_size{};
  // The border width counts once per axis, not per side: a 100 by 40 group with the resizable flag
  // needs 103 by 43.
  return {inner.cx + b, inner.cy + b};
}

void CBorder::SetRect(ui::rect& r) {
  CGroup* group = GetGroup();
  const ui::rect now = GetRect();
  // While the border is not shown, an unchanged size does not skip this, so a group whose minimum
  // has grown still enlarges r.
  if (group && (r.width() != now.width() || r.height() != now.height() || !HasFlags(kVisualShown))) {
    const int32_t b = BorderWidth();
    const visual_size min = group->GetMinSize();
    if (r.width() < min.cx + b) r.right = r.left + min.cx + b;
    if (r.height() < min.cy + b) r.bottom = r.top + min.cy + b;
    group->SetRectTo({0, 0, r.width() - b, r.height() - b});
  }
  CPaintObject::SetRect(r);
}

void CBorder::Paint(ui::canvas& dc) {
  CPaintObject::Paint(dc);
  if (GetViewType() == kViewPanel) return;
  const ui::rect r = GetLocalRect();
  // Shadow: down the right edge and left along the bottom; light: up the left and along the top.
  dc.fill_rect({r.right - 1, r.top, r.right, r.bottom - 1}, kShadowColour);
  // Each corner pixel is painted once: the bottom-left one belongs to the light left edge, the
  // top-right one to the shadow on the right.
  dc.fill_rect({r.left + 1, r.bottom - 1, r.right, r.bottom}, kShadowColour);
  dc.fill_rect({r.left, r.top + 1, r.left + 1, r.bottom}, kLightColour);
  dc.fill_rect({r.left, r.top, r.right - 1, r.top + 1}, kLightColour);
}
