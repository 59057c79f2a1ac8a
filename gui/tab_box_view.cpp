/*
 * Shows a tabbed box on the panel and keeps the placed objects' visuals as records tagged with a
 * tab. Show moves the parent's own visuals of those objects to retired_ and creates new ones
 * inside the box; Hide deletes the retired ones. Later, AcceptDropped brings objects in and
 * HandBack puts them out, both updating the visual tree and the box's links together. current_tab_
 * steers all this: it decides which children an iterator sees (-1 means all) and which tab new
 * ones get, so some methods change it briefly and restore it.
 */
#include "gui/tab_box_view.h"

#include <algorithm>

#include "core/application.h"
#include "core/container.h"
#include "core/document.h"
#include "core/skin_info.h"
#include "gui/skin_folder.h"
#include "gui/skin_font.h"
#include "gui/tab_box.h"

namespace {

constexpr const char* kTabFont = "tabbox";

const SkinFontInfo& tab_font_of(SkinInfo* skin) {
  return skin ? *skin->FindFontInfo(kTabFont) : *SkinInfo::BuiltInFontInfo();
}

int32_t tab_width(const SkinFontInfo& category, const std::string& name) {
  return ui::measure_text(skin::get_font_cache(category)->font, name).width + CTabBox::kTabPadding;
}

bool shown_around(CVisualOb* node, const CDocOb* object) {
  // The walk starts at the node itself, so a box listed among its own objects is found as well.
  for (CVisualOb* up = node; up; up = up->GetParent())
    if (up->GetDocOb() == object) return true;
  return false;
}

}  // namespace

void rebuild_tabs_in_skin_font(CTabBox& box) {
  CContainer* container = box.GetContainer();
  SkinInfo* skin = nullptr;
  if (container) {
    CRavelcordDocBase* document = container->GetDocument();
    skin = skin::find_skin(container->GetSkin(), document ? document->GetApp() : nullptr);
  }
  const SkinFontInfo& category = tab_font_of(skin);
  const ui::font font = skin::get_font_cache(category)->font;
  // Gives the bare text width, as RebuildTabs adds the padding itself; tab_width above includes
  // it.
  box.RebuildTabs([&](const std::string& name) { return ui::measure_text(font, name).width; });
}

// --- it_visual_ob_list_tagged ---

void it_visual_ob_list_tagged::SeekForward(std::size_t from) {
  // With records on tabs 0, 1, 0 and tag 0, First stops at index 0, Next at index 2, and a further
  // Next ends at kNone.
  for (at_ = from; at_ < list_.size() && !Matches(at_); ++at_) {
  }
  if (at_ >= list_.size()) at_ = kNone;
}

void it_visual_ob_list_tagged::SeekBackward(std::size_t from) {
  // Counting down past index 0 wraps at_ to the largest size_t, which is kNone, and that ends the
  // loop.
  for (at_ = std::min(from, list_.size() - 1); at_ != kNone && at_ < list_.size(); --at_)
    if (Matches(at_)) return;
  at_ = kNone;
}

void it_visual_ob_list_tagged::First() { SeekForward(0); }

void it_visual_ob_list_tagged::Next() {
  // Without this test a finished iterator would start over, since kNone + 1 wraps to 0.
  if (!IsDone()) SeekForward(at_ + 1);
}

CVisualOb* it_visual_ob_list_tagged::remove_current() {
  if (IsDone()) return nullptr;
  CVisualOb* item = list_[at_].visual;
  const std::size_t at = at_;
  list_.erase(list_.begin() + static_cast<std::ptrdiff_t>(at));
  // After the erase the following record sits at the same index, so the search resumes there and
  // not one further. The visual itself is not deleted; the caller gets it.
  SeekForward(at);
  return item;
}

bool it_visual_ob_list_tagged::find(CVisualOb* item) {
  for (std::size_t i = 0; i < list_.size(); ++i) {
    if (list_[i].visual == item) {
      at_ = i;
      return true;
    }
  }
  at_ = kNone;
  return false;
}

void it_visual_ob_list_tagged::add_head(CVisualOb* item) {
  // An iterator over all tabs has tag -1, which is no tab, so its additions go on tab 0.
  list_.insert(list_.begin(), {item, std::max(tag_, 0)});
  // Everything moved up by one; the index follows so that the current item stays the same.
  if (at_ != kNone) ++at_;
}

void it_visual_ob_list_tagged::add_tail(CVisualOb* item) { list_.push_back({item, std::max(tag_, 0)}); }

void it_visual_ob_list_tagged::insert_before(CVisualOb* item) {
  // A finished iterator has no current item to insert before, so the record goes to the front.
  const std::size_t at = IsDone() ? 0 : at_;
  list_.insert(list_.begin() + static_cast<std::ptrdiff_t>(at), {item, std::max(tag_, 0)});
  if (!IsDone()) ++at_;
}

void it_visual_ob_list_tagged::last() {
  if (list_.empty()) {
    at_ = kNone;
    return;
  }
  SeekBackward(list_.size() - 1);
}

void it_visual_ob_list_tagged::prev() {
  if (IsDone() || at_ == 0) {
    at_ = kNone;
    return;
  }
  SeekBackward(at_ - 1);
}

// --- CTabBoxWnd ---

CTabBoxWnd::CTabBoxWnd(CTabBox* box) : box_(box) {
  SetFlags(kVisualResizable | kVisualOwned | kVisualMovable | kVisualSelectable, true);
  CVisualOb::SetRectTo(to_ui(box->GetRect(kViewPanel)));
}

CTabBoxWnd::~CTabBoxWnd() {
  CTabBoxWnd::Hide();
  WatchContainer(nullptr);
  DeleteRetired();
  for (const tagedVisualObject& t : tagged_) {
    t.visual->SetParent(nullptr);
    delete t.visual;
  }
}

CDocOb* CTabBoxWnd::GetDocOb() { return box_; }

int CTabBoxWnd::GetGridSize() { return GetParent() ? GetParent()->GetGridSize() : 1; }

void CTabBoxWnd::WatchContainer(CContainer* container) {
  // Show may come again with the same container; returning here keeps the watcher registered once.
  if (container == watched_container_) return;
  if (watched_container_) watched_container_->RemoveWatcher(this);
  watched_container_ = container;
  if (watched_container_) watched_container_->AddWatcher(this);
}

void CTabBoxWnd::SetRect(ui::rect& r) {
  CPaintObject::SetRect(r);
  // The base gets r by reference first, so the box stores the rectangle as the base leaves it.
  if (box_) box_->SetRect(kViewPanel, {r.left, r.top, r.right, r.bottom});
}

std::vector<int32_t> CTabBoxWnd::TabWidths() {
  std::vector<int32_t> widths;
  if (!box_) return widths;
  const SkinFontInfo& category = tab_font_of(GetSkin());
  for (const tab_info& tab : box_->GetTabs()) widths.push_back(tab_width(category, tab.name));
  return widths;
}

int32_t CTabBoxWnd::TabAt(int x) {
  if (x < 0) return -1;
  int32_t end = 0;
  const std::vector<int32_t> widths = TabWidths();
  for (std::size_t i = 0; i < widths.size(); ++i) {
    end += widths[i];
    // With widths 40 and 50, x = 40 is still tab 0, 41 to 90 is tab 1, and 91 gives -1.
    if (x <= end) return static_cast<int32_t>(i);
  }
  return -1;
}

void CTabBoxWnd::SelectTab(int32_t tab) {
  if (tab == current_tab_) return;
  // Children are hidden before current_tab_ changes, because the child iterator sees only the
  // current tab's records.
  HideChildren();
  current_tab_ = tab;
  ShowChildren();
  Invalidate();
}

void CTabBoxWnd::Show() {
  const int32_t entry_tab = shown_tab_;
  current_tab_ = entry_tab;
  CPaintObject::Show();
  CVisualOb* parent = GetParent();
  if (!box_ || !parent) return;
  WatchContainer(box_->GetContainer());
  const auto placed = [this](const CDocOb* doc) {
    const auto& tagged = box_->GetTagged();
    return doc &&
           std::any_of(tagged.begin(), tagged.end(), [&](const tagedDocObject& t) { return t.object == doc; });
  };
  // The panel made the placed objects as ordinary ones: the box shows them instead.
  for (CVisualOb* child : parent->Children()) {
    if (child == this || !placed(child->GetDocOb())) continue;
    // The panel may be walking a copy of its children that holds it: it is deleted later.
    parent->RemoveChild(child);
    child->Hide();
    retired_.push_back(child);
  }
  const int view_type = parent->GetViewType();
  for (const tagedDocObject& t : box_->GetTagged()) {
    // A file may place a box inside itself, or two boxes in each other: an object already shown
    // around this box is not shown again inside it.
    if (shown_around(this, t.object)) continue;
    CVisualOb* visual = t.object->CreateVisual(view_type);
    if (!visual) continue;
    // A child added now is tagged with current_tab_, so it is set to the object's own tab for each
    // addition and put back after the loop.
    current_tab_ = t.tab;
    AddOwnedChild(visual, false);
    if (t.tab == entry_tab) visual->Show();
  }
  current_tab_ = entry_tab;
  Invalidate();
}

void CTabBoxWnd::Hide() {
  // A second Hide, such as the destructor's, finds the box no longer shown and leaves the
  // remembered tab alone.
  if (HasFlags(kVisualShown)) shown_tab_ = std::max(current_tab_, 0);
  // With -1 the child iterator covers every tab, so the base's Hide is not limited to the tab that
  // was showing.
  current_tab_ = -1;
  WatchContainer(nullptr);
  CPaintObject::Hide();
  DeleteRetired();
}

void CTabBoxWnd::DeleteRetired() {
  for (CVisualOb* visual : retired_) delete visual;
  retired_.clear();
}

void CTabBoxWnd::HandBack(CVisualOb* child) {
  // The parent is used unchecked: callers make sure there is one.
  CVisualOb* parent = GetParent();
  child->Hide();
  RemoveChild(child);
  child->SetFlags(kVisualOwned, false);
  parent->AdoptChild(child);
  if (box_) box_->RemoveTagged(child->GetDocOb());
  const ui::rect own = GetRect();
  // A child's rectangle is relative to the box: with the box at (100, 50), a child at (10, 30)
  // goes to (110, 80) in the parent.
  child->SetRectTo(ui::offset(child->GetRect(), own.left, own.top));
  child->Show();
}

void CTabBoxWnd::AcceptDropped(CVisualOb* parent) {
  if (!box_ || current_tab_ < 0) return;
  const ui::rect own = GetRect();
  for (CVisualOb* child : parent->Children()) {
    CDocOb* doc = child->GetDocOb();
    const ui::rect r = child->GetRect();
    if (child == this || !doc || !doc->GetSelectedFlag()) continue;
    // Both corners must be inside the box, so a partly covering object stays out. Right and bottom
    // lie one past the last pixel, hence the -1.
    if (!ui::contains(own, {r.left, r.top}) || !ui::contains(own, {r.right - 1, r.bottom - 1})) continue;
    parent->RemoveChild(child);
    child->Hide();
    AddOwnedChild(child, false);
    box_->AddTagged(doc, current_tab_);
    // Uses r as taken before the move, in the parent's coordinates: (110, 80) becomes (10, 30) in
    // a box at (100, 50).
    child->SetRectTo(ui::offset(r, -own.left, -own.top));
    child->Show();
  }
  Invalidate();
}

void CTabBoxWnd::DropSelected(int x, int y) {
  // The point is in the box's own coordinates; a drop inside the box takes nothing out of it.
  if (ui::contains(GetLocalRect(), {x, y}) || !GetParent()) return;
  for (CVisualOb* child : Children())
    if (child->HasSelectedDocOb()) HandBack(child);
}

void CTabBoxWnd::OnNotify(Notifier* source, int code, intptr_t data) {
  if (watched_container_ && source == static_cast<Notifier*>(watched_container_)) {
    if (code == kNotifyGoingAway) {
      watched_container_ = nullptr;
    } else if (code == kNotifyRemoving) {
      // No visual outlives its object: one placed here goes with it.
      const auto* gone = reinterpret_cast<const CDocOb*>(data);
      // Walks a copy, because RemoveChild changes tagged_ during the loop.
      for (const tagedVisualObject& t : std::vector<tagedVisualObject>(tagged_)) {
        if (t.visual->GetDocOb() != gone) continue;
        RemoveChild(t.visual);
        delete t.visual;
        Invalidate();
      }
    }
    return;
  }
  if (box_ && source == static_cast<Notifier*>(box_) && code == kNotifyTabBoxDeleted) {
    const int32_t tab = current_tab_;
    // Set to -1 so that Children() gives the objects of all tabs, not just the visible ones,
    // before the box goes.
    current_tab_ = -1;
    for (CVisualOb* child : Children()) {
      child->SetSelected(false);
      if (GetParent()) HandBack(child);
    }
    current_tab_ = tab;
    return;
  }
  CPaintObject::OnNotify(source, code, data);
}

void CTabBoxWnd::HandleLButtonDown(uint32_t key_flags, int x, int y) {
  // A press on the strip beyond the last tab finds no tab and is handled like a press elsewhere on
  // the box.
  if (y < kTabStripHeight) {
    const int32_t tab = TabAt(x);
    if (tab >= 0) {
      SelectTab(tab);
      return;
    }
  }
  CPaintObject::HandleLButtonDown(key_flags, x, y);
}

void CTabBoxWnd::Paint(ui::canvas& dc) {
  if (box_) {
    skin::font_selector font(GetSkin(), dc, kTabFont, ui::align_left | ui::align_top);
    const std::vector<int32_t> widths = TabWidths();
    int32_t x = 0;
    for (std::size_t i = 0; i < widths.size(); ++i) {
      dc.set_text_colour(static_cast<int32_t>(i) == current_tab_ ? kCurrentTabColour : kOtherTabColour);
      dc.text_out(x, 1, box_->GetTabs()[i].name);
      // The widths include the padding, so the names are drawn over the same spans that TabAt
      // tests.
      x += widths[i];
    }
    font.restore();
  }
  CPaintObject::Paint(dc);
}
