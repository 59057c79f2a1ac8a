// The program-select strip of a module with programs: a row of small controls above its panel
// (previous and next program, the program's name and list, the MIDI channel, the bank file menu
// and the program copy) that wraps onto further lines when the panel is narrower. It holds the
// panel as its content; the visual that shows the module's panel owns it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "gui/paint_object.h"

class CDocOb;

class CPatchSelDecorator : public CPaintObject {
 public:
  // Rows are this far apart; an item sits in the middle of its row.
  static constexpr int32_t kLineHeight = 24;
  // The file and copy buttons' text colour (a Windows colour value).
  static constexpr int32_t kButtonColour = 0x006464;

  // The strip items for the parameters that the object has ("Program", "Program Name",
  // "Channel"); the file menu and the copy button always.
  explicit CPatchSelDecorator(CDocOb* object);
  ~CPatchSelDecorator() override;

  // At the back of the child list; row 1 is the content, row 0 the strip, column its place there.
  void AddCell(CVisualOb* child, int32_t row, int32_t column);

  std::unique_ptr<it_visual_ob> NewChildIterator() override;
  // The first strip item in the tab order (the last with Shift held) takes the focus.
  void TakeFocus() override;
  // A new size lays the strip out again; a move keeps the layout.
  void SetRect(ui::rect& r) override;
  // The content's minimum width; its height with the strip's lines above it.
  visual_size GetMinSize() override;
  void Paint(ui::canvas& dc) override {}

 private:
  friend class it_patch_sel_cells;
  struct group_item {
    CVisualOb* child;
    int32_t row;
    int32_t column;
  };

  CVisualOb* Content() const;
  // Places the strip items within the width (into their rectangles when place is set); the
  // bottom of the lowest.
  int32_t LayOutStrip(int32_t width, bool place);
  void RemoveCell(CVisualOb* child);

  std::vector<CVisualOb*> children_;
  int32_t column_gap_ = 2;
  std::vector<group_item> cells_;
};
