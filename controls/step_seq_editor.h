// The panel editor of the step and drum sequencers: a grid of labels, buttons and the widgets of
// the document's edit fields, which follow the fields, so that every change made through the
// document shows at once. It is built afresh each time it is shown; the panel view owns it.
#pragma once

#include "gui/control_mapper.h"
#include "gui/group.h"

class CPattSeq;

class ctl_step_seq : public CGroup, public pattern_editor_commands {
 public:
  ctl_step_seq(CPattSeq* document, bool drum_layout);
  ~ctl_step_seq() override;

  // Builds the cells and takes the grid's minimum size at the document's panel corner.
  void Show() override;
  // Also stores the rectangle in the document for the editor's view.
  void SetRect(ui::rect& r) override;
  CDocOb* GetDocOb() override;

  // "Clear" and "Copy", on their release.
  void ClearCurrentPattern() override;
  void OpenPatternCopy() override;

  enum GroupId : int { kHeader = 1, kBody = 2, kDrumGrid = 3 };

 protected:
  void OnDocObGone() override { document_ = nullptr; }

 private:
  CGroup* BuildHeader();
  CGroup* BuildStepBody();
  CGroup* BuildDrumBody();
  CGroup* BuildDrumGrid();

  CPattSeq* document_;
  bool drum_layout_;
};
