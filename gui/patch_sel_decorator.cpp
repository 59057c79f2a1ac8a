/*
 * Builds a strip of buttons and parameter widgets from what the object offers and lays it out
 * above one content visual. Each child stands in two lists: children_ serves the child iterator
 * and the focus search, cells_ adds the row that layout goes by. Both must change together, which
 * AddCell and the iterator's removal see to. A change of size runs the layout, and the minimum
 * size comes from the same pass without placing anything.
 */
#include "gui/patch_sel_decorator.h"

#include <algorithm>
#include <string>

#include "core/doc_ob.h"
#include "core/generic_parameter.h"
#include "gui/bmp_ctrl.h"
#include "gui/control_mapper.h"
#include "gui/group.h"
#include "gui/my_combobox.h"
#include "gui/my_edit.h"
#include "gui/my_text_label.h"

// Over the decorator's child list: removing a child also drops its cell.
class it_patch_sel_cells : public it_visual_ob_list {
 public:
  explicit it_patch_sel_cells(CPatchSelDecorator& decorator)
      : it_visual_ob_list(decorator.children_), decorator_(decorator) {}
  // Without this step cells_ would keep a pointer to a removed child, and the next layout would
  // still call it.
  CVisualOb* remove_current() override {
    CVisualOb* removed = it_visual_ob_list::remove_current();
    if (removed) decorator_.RemoveCell(removed);
    return removed;
  }

 private:
  CPatchSelDecorator& decorator_;
};

namespace {

constexpr int kProgramNameWidth = 15;

CMyBmpCtrl* program_button(const char* bitmap, int kind, CDocOb* object) {
  return new CMyBmpCtrl(bitmap, std::make_unique<control_mapper_bmc_menu>(kind, object));
}

CMyTextButton* strip_button(const char* text, int kind, CDocOb* object) {
  auto* button = new CMyTextButton(text, {}, CPatchSelDecorator::kButtonColour, CPatchSelDecorator::kButtonColour,
                                   false, std::make_unique<control_mapper_bmc_menu>(kind, object));
  button->SetStyle1(true);
  button->SetTextColour(CPatchSelDecorator::kButtonColour);
  return button;
}

// The parameter's own widget, wide enough for a program's name.
CVisualOb* name_box(generic_parameter& parameter) {
  // A null widget fails both casts and is returned as it is; the constructor then leaves the name
  // box out but still adds the drop-down button.
  CVisualOb* widget = parameter.create_default_control();
  if (auto* edit = dynamic_cast<CMyEdit*>(widget)) edit->SetWidthChars(kProgramNameWidth);
  else if (auto* list = dynamic_cast<CMyCombobox*>(widget)) list->SetOption(kProgramNameWidth);
  return widget;
}

CVisualOb* channel_group(generic_parameter& parameter) {
  auto* group = new CGroup;
  auto* label = new CMyTextLabel("Chan");
  label->SetTextColour(0);
  label->SetFlags(kVisualOwned, true);
  group->AddCell(label, 0, 0);
  if (CVisualOb* widget = parameter.create_default_control()) {
    widget->SetFlags(kVisualOwned, true);
    group->AddCell(widget, 0, 1);
  }
  return group;
}

}  // namespace

CPatchSelDecorator::CPatchSelDecorator(CDocOb* object) {
  SetFlags(kVisualHitThroughChildren | kVisualOwned, true);
  column_gap_ = 0;
  SetTabIndex(1);
  std::vector<CVisualOb*> items;
  if (object) {
    if (object->FindParameter("Program", false)) {
      items.push_back(program_button("arrow_left", control_mapper_bmc_menu::kPreviousProgram, object));
      items.push_back(program_button("arrow_right", control_mapper_bmc_menu::kNextProgram, object));
    }
    if (generic_parameter* name = object->FindParameter("Program Name", false)) {
      if (CVisualOb* box = name_box(*name)) items.push_back(box);
      items.push_back(program_button("drop_down", control_mapper_bmc_menu::kProgramMenu, object));
    }
    if (generic_parameter* channel = object->FindParameter("Channel", false))
      items.push_back(channel_group(*channel));
  }
  items.push_back(strip_button("FILE", control_mapper_bmc_menu::kBankMenu, object));
  items.push_back(strip_button(" COPY", control_mapper_bmc_menu::kProgramManager, object));
  for (size_t i = 0; i < items.size(); ++i) {
    // The position in items is both tab index and column. With all three parameters present, the
    // arrows get 0 and 1, the name box 2, its list button 3, the channel 4, FILE 5 and COPY 6;
    // absent items leave no gap.
    items[i]->SetTabIndex(static_cast<int32_t>(i));
    items[i]->SetFlags(kVisualOwned, true);
    AddCell(items[i], 0, static_cast<int32_t>(i));
  }
}

CPatchSelDecorator::~CPatchSelDecorator() {
  CPatchSelDecorator::Hide();
  // A child that outlives the strip must not keep a parent pointer to it; one that already has
  // another parent is left alone.
  for (CVisualOb* child : children_)
    if (child->GetParent() == this) child->SetParent(nullptr);
  children_.clear();
  cells_.clear();
}

void CPatchSelDecorator::AddCell(CVisualOb* child, int32_t row, int32_t column) {
  CVisualOb::AddChild(child, false);
  child->SetFlags(kVisualUnlinkOnDestroy, false);
  cells_.push_back({child, row, column});
}

void CPatchSelDecorator::RemoveCell(CVisualOb* child) {
  std::erase_if(cells_, [child](const group_item& c) { return c.child == child; });
}

std::unique_ptr<it_visual_ob> CPatchSelDecorator::NewChildIterator() {
  return std::make_unique<it_patch_sel_cells>(*this);
}

CVisualOb* CPatchSelDecorator::Content() const {
  for (const group_item& c : cells_)
    if (c.row == 1) return c.child;
  return nullptr;
}

// Fills lines in cells_ order; the column is not consulted. For width 100 and items of 60x20 and
// 50x16 with no gap, the first gets y 2 to 22; the second would end at 110, so it starts the next
// line at y 28 to 44. The result is 44, the lowest item edge, not the line end at 48.
int32_t CPatchSelDecorator::LayOutStrip(int32_t width, bool place) {
  int32_t x = 0, y = 0, bottom = 0;
  for (const group_item& c : cells_) {
    if (c.row != 0) continue;
    const visual_size min = c.child->GetMinSize();
    if (width < x + min.cx) {
      y += kLineHeight;
      x = 0;
    }
    ui::rect r{x, y + (kLineHeight - min.cy) / 2, x + min.cx, y + (kLineHeight - min.cy) / 2 + min.cy};
    if (place) c.child->SetRect(r);
    x += min.cx + column_gap_;
    bottom = std::max(bottom, r.bottom);
  }
  return bottom;
}

visual_size CPatchSelDecorator::GetMinSize() {
  CVisualOb* content = Content();
  const visual_size min = content ? content->GetMinSize() : visual_size{};
  return {min.cx, min.cy + LayOutStrip(min.cx, false)};
}

void CPatchSelDecorator::SetRect(ui::rect& r) {
  // Read before the base class stores the new rectangle, or the sizes would always compare equal
  // and the strip would never be laid out.
  const ui::rect old = GetRect();
  if (old.width() == r.width() && old.height() == r.height()) {
    CPaintObject::SetRect(r);
    return;
  }
  CPaintObject::SetRect(r);
  const int32_t bottom = LayOutStrip(r.width(), true);
  if (CVisualOb* content = Content()) content->SetRectTo({0, bottom, r.width(), r.height()});
}

void CPatchSelDecorator::TakeFocus() {
  const bool last = (HeldKeys() & kKeyShift) != 0;
  CVisualOb* best = nullptr;
  for (CVisualOb* child : children_) {
    // The content is among children_ too, so its tab index competes with the strip's. Negative
    // indexes are passed over, and on a tie the earlier child stays.
    const int32_t t = child->GetTabIndex();
    if (t >= 0 && (!best || (last ? t > best->GetTabIndex() : t < best->GetTabIndex()))) best = child;
  }
  if (best) best->TakeFocus();
  else CPaintObject::TakeFocus();
}
