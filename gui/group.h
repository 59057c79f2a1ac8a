// The layout containers: CGroup lays its children out in a grid whose rows and columns follow the
// children's minimum sizes, GroupLoose keeps children where they were put and only grows them to
// their minimum sizes, CBorder draws a thin frame around one CGroup. All three are painted.
#pragma once

#include <cstdint>
#include <vector>

#include "gui/paint_object.h"

class CGroup;

// Over a grid's child list: removing a child also drops its cell.
class it_visual_ob_group : public it_visual_ob_list {
 public:
  it_visual_ob_group(std::vector<CVisualOb*>& list, CGroup* group) : it_visual_ob_list(list), group_(group) {}
  CVisualOb* remove_current() override;

 private:
  CGroup* group_;
};

class CGroup : public CPaintObject {
 public:
  CGroup() { SetFlags(kVisualHitThroughChildren, true); }
  ~CGroup() override;

  // At the back of the child list, in the cell (rows and columns from 0; gaps allowed: an empty
  // row or column has size 0 but keeps its gap). The group manages the child list itself.
  void AddCell(CVisualOb* child, int32_t row, int32_t column);
  void RemoveCell(CVisualOb* child);
  int32_t GetRowCount() const { return highest_row_ + 1; }
  void SetSpacing(int32_t column_gap, int32_t row_gap) {
    column_gap_ = column_gap;
    row_gap_ = row_gap;
  }
  void SetLines(bool rows, bool columns) {
    row_lines_ = rows;
    column_lines_ = columns;
  }

  // Each column as wide as its widest child, each row as high as its highest, gaps included.
  visual_size GetMinSize() override;
  // A rectangle below the minimum size grows to it; spare room goes to the stretch column and
  // row (of the last cell flagged for it).
  void SetRect(ui::rect& r) override;
  void Paint(ui::canvas& dc) override;
  // The child first in the tab order (last with Shift held) takes the focus; without one the
  // group does.
  void TakeFocus() override;
  std::unique_ptr<it_visual_ob> NewChildIterator() override {
    return std::make_unique<it_visual_ob_group>(children_, this);
  }

  static constexpr ui::colour kLineColour = 0xffc8c8c8u;

 private:
  struct cell {
    CVisualOb* object;
    int32_t row;
    int32_t column;
  };

  std::vector<CVisualOb*> children_;
  int32_t highest_row_ = -1;
  int32_t row_gap_ = 4;
  int32_t column_gap_ = 2;
  bool row_lines_ = false;
  bool column_lines_ = false;
  std::vector<cell> cells_;
  std::vector<int32_t> column_widths_;
  std::vector<int32_t> row_heights_;
};

class GroupLoose : public CPaintObject {
 public:
  GroupLoose() { SetFlags(kVisualHitThroughChildren, true); }
  ~GroupLoose() override;

  // Right and bottom of the children at their minimum sizes.
  visual_size GetMinSize() override;
  // Every child keeps its top-left and takes its minimum size.
  void SetRect(ui::rect& r) override;
  // As a grid's.
  void TakeFocus() override;
  std::unique_ptr<it_visual_ob> NewChildIterator() override {
    return std::make_unique<it_visual_ob_list>(children_);
  }
  // Moves the children so that the smallest left and top become 0 (by at most 999).
  void NormaliseOrigin();

 private:
  std::vector<CVisualOb*> children_;
};

class CBorder : public CPaintObject {
 public:
  ~CBorder() override;

  CGroup* GetGroup() const { return dynamic_cast<CGroup*>(child_); }
  // 3 pixels with the resizable flag, else 1.
  int32_t BorderWidth() const { return HasFlags(kVisualResizable) ? 3 : 1; }
  visual_size GetMinSize() override;
  void SetRect(ui::rect& r) override;
  // The frame, except on the panel.
  void Paint(ui::canvas& dc) override;
  std::unique_ptr<it_visual_ob> NewChildIterator() override {
    return std::make_unique<it_visual_ob_single>(child_);
  }

  static constexpr ui::colour kShadowColour = 0xff808080u;
  static constexpr ui::colour kLightColour = 0xffb4b4b4u;

 private:
  CVisualOb* child_ = nullptr;
};
