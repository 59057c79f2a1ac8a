// The tabbed box on the panel: the tab names along its top edge, and the visuals of the panel
// objects placed inside it, each tagged with its tab; only the chosen tab's objects are shown,
// hit and drawn. GUI thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "gui/paint_object.h"

class CContainer;
class CTabBox;

struct tagedVisualObject {
  CVisualOb* visual = nullptr;  // owned as a child
  int32_t tab = 0;
};

// Over a list of tagged children: with tag -1 every record, otherwise only those of the tag.
// Records added carry the iterator's tag.
class it_visual_ob_list_tagged : public it_visual_ob {
 public:
  it_visual_ob_list_tagged(std::vector<tagedVisualObject>& list, int32_t tag) : list_(list), tag_(tag) {}
  void First() override;
  void Next() override;
  bool IsDone() const override { return at_ >= list_.size(); }
  CVisualOb* current_item() const override { return IsDone() ? nullptr : list_[at_].visual; }
  CVisualOb* remove_current() override;
  // Whatever the record's tag.
  bool find(CVisualOb* item) override;
  void add_head(CVisualOb* item) override;
  void add_tail(CVisualOb* item) override;
  void insert_before(CVisualOb* item) override;
  void last() override;
  void prev() override;

 private:
  bool Matches(std::size_t at) const { return tag_ < 0 || list_[at].tab == tag_; }
  // The first matching record at or after `from`.
  void SeekForward(std::size_t from);
  void SeekBackward(std::size_t from);

  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::vector<tagedVisualObject>& list_;
  int32_t tag_;
  std::size_t at_ = kNone;
};

class CTabBoxWnd : public CPaintObject {
 public:
  // The tab strip's height: presses above it choose tabs.
  static constexpr int32_t kTabStripHeight = 20;
  static constexpr ui::colour kCurrentTabColour = 0xfff0f0f0u;
  static constexpr ui::colour kOtherTabColour = 0xff00f000u;

  explicit CTabBoxWnd(CTabBox* box);
  ~CTabBoxWnd() override;

  int32_t GetCurrentTab() const { return current_tab_; }
  // Hides the current tab's objects and shows those of the tab.
  void SelectTab(int32_t tab);
  // The tab whose span holds x (a border belongs to the tab on its left), or -1.
  int32_t TabAt(int x);

  std::unique_ptr<it_visual_ob> NewChildIterator() override {
    return std::make_unique<it_visual_ob_list_tagged>(tagged_, current_tab_);
  }
  CDocOb* GetDocOb() override;
  void SetRect(ui::rect& r) override;
  void Show() override;
  void Hide() override;
  void AcceptDropped(CVisualOb* parent) override;
  void DropSelected(int x, int y) override;
  void OnNotify(Notifier* source, int code, intptr_t data) override;
  int GetGridSize() override;
  void Paint(ui::canvas& dc) override;
  void HandleLButtonDown(uint32_t key_flags, int x, int y) override;

 protected:
  void OnDocObGone() override { box_ = nullptr; }

 private:
  // Each tab's width in the skin's "tabbox" font: the name's width plus 6.
  std::vector<int32_t> TabWidths();
  // Out of the box into the parent at the same place on screen, no longer placed on a tab.
  void HandBack(CVisualOb* child);
  void WatchContainer(CContainer* container);
  void DeleteRetired();

  int32_t current_tab_ = 0;
  // The tab shown before the box was hidden, shown again by the next showing.
  int32_t shown_tab_ = 0;
  CTabBox* box_;
  std::vector<tagedVisualObject> tagged_;
  CContainer* watched_container_ = nullptr;
  // The panel's own visuals of the placed objects, taken out of the panel when the box shows.
  std::vector<CVisualOb*> retired_;
};

// The box's tabs measured in the "tabbox" font of its container's skin.
void rebuild_tabs_in_skin_font(CTabBox& box);
