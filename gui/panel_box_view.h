// The panel's two decorations without a signal function: the group box, a titled frame drawn
// from the skin's "lines" bitmap around a group of controls, and the sub-panel frame, a window
// onto the client view of a sibling module found by its title. Both are moved, sized and
// selected in edit mode like the controls and keep their object's panel rectangle. GUI thread.
#pragma once

#include <memory>

#include "gui/paint_object.h"

class CAnimBitmap;
class CContainer;
class CPanelBox2;
class CPortal;
class CUG;

class CPanelBoxWnd : public CPaintObject {
 public:
  explicit CPanelBoxWnd(CPanelBox2* box);
  ~CPanelBoxWnd() override;

  // Stores the rectangle and gives it to the box.
  void SetRect(ui::rect& r) override;
  // A title change repaints the box.
  void OnNotify(Notifier* source, int code, intptr_t data) override;
  // Shown only when the skin has the "lines" bitmap.
  void Show() override;
  // The border band and the title strip; the inside belongs to the controls there.
  bool HitTest(int x, int y) override;
  void Paint(ui::canvas& dc) override;
  CDocOb* GetDocOb() override;
  // Behind the controls, in front of the wires.
  int GetLayer() override { return 1; }

 protected:
  void OnDocObGone() override { box_ = nullptr; }

 private:
  // The height of the skin's "panel_group" font.
  int32_t TitleHeight();

  CPanelBox2* box_;
  CAnimBitmap* lines_ = nullptr;
};

class CPortalWnd : public CPaintObject {
 public:
  explicit CPortalWnd(CPortal* portal);
  ~CPortalWnd() override;

  // The content takes the frame less 4 pixels on every side.
  void PlaceContent();
  // Forgets the target and deletes the content.
  void Release();
  CUG* GetTarget() const { return target_; }
  CVisualOb* GetContent() const { return content_; }

  SkinInfo* GetSkin() override;
  std::unique_ptr<it_visual_ob> NewChildIterator() override {
    return std::make_unique<it_visual_ob_single>(content_);
  }
  CDocOb* GetDocOb() override;
  void Show() override;
  void Hide() override;
  void SetRect(ui::rect& r) override;
  void OnNotify(Notifier* source, int code, intptr_t data) override;
  void Paint(ui::canvas& dc) override;

  // The hatching of a sub-panel that shows nothing, in edit mode.
  static constexpr ui::colour kUnresolvedColour = 0xff646464u;

 protected:
  void OnDocObGone() override;

 private:
  void WatchContainer(CContainer* container);

  CVisualOb* content_ = nullptr;
  CPortal* portal_;
  CUG* target_ = nullptr;
  CContainer* watched_container_ = nullptr;
};
