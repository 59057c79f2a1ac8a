/*
 * Shows two kinds of panel node: a titled frame put together from pieces of a skin bitmap, and a
 * portal that holds another module's view. Both start from the rectangle of a document object and
 * write each change back to it. The frame fetches its bitmap in Show. The portal looks up its
 * target by title in Show, has the target build the content and watches the container, so that
 * Release can drop the content when the target is removed.
 */
#include "gui/panel_box_view.h"

#include <algorithm>
#include <string>

#include "core/anim_bitmap.h"
#include "core/application.h"
#include "core/container.h"
#include "core/cug.h"
#include "core/document.h"
#include "core/panel_box2.h"
#include "core/portal.h"
#include "core/skin_info.h"
#include "gui/scroll_decorator.h"
#include "gui/skin_bitmap_io.h"
#include "gui/skin_folder.h"
#include "gui/skin_font.h"

namespace {

constexpr const char* kLinesBitmap = "lines";
constexpr const char* kTitleFont = "panel_group";

doc_rect to_doc(const ui::rect& r) { return {r.left, r.top, r.right, r.bottom}; }

EngineOwner* messages_of_node(CVisualOb& node) {
  CRavelcordDocBase* document = node.GetDocument();
  return document ? document->GetApp() : nullptr;
}

// Copies of a piece of the bitmap, each length long along the line (the last one cut), from
// `from` up to `to`; the line runs across at `across`. Pieces of no length draw nothing.
void repeat_piece(const CAnimBitmap& bitmap, ui::canvas& dc, bool horizontal, int32_t from, int32_t to,
                  int32_t across, int32_t thickness, int32_t source_x, int32_t source_y, int32_t length) {
  if (length <= 0 || thickness <= 0) return;
  // Only the pieces the clip shows, on the grid that starts at `from`.
  const ui::rect clip = dc.clip_box();
  const int32_t shown_from = horizontal ? clip.left : clip.top;
  const int32_t shown_to = std::min(to, horizontal ? clip.right : clip.bottom);
  // Whole pieces before the clip are skipped without leaving the grid: from 10 in steps of 20 with
  // the clip at 75, 65 / 20 * 20 = 60 moves the start to 70, whose piece covers 75.
  if (shown_from > from) from += (shown_from - from) / length * length;
  for (int32_t at = from; at < shown_to; at += length) {
    const int32_t piece = std::min(length, to - at);
    if (horizontal) skin::draw(bitmap, dc, at, across, piece, thickness, source_x, source_y);
    else skin::draw(bitmap, dc, across, at, thickness, piece, source_x, source_y);
  }
}

}  // namespace

// --- CPanelBoxWnd ---

CPanelBoxWnd::CPanelBoxWnd(CPanelBox2* box) : box_(box) {
  SetFlags(kVisualResizable | kVisualOwned | kVisualMovable | kVisualSelectable, true);
  ui::rect r = to_ui(box->GetRect(kViewPanel));
  CPanelBoxWnd::SetRect(r);
}

CPanelBoxWnd::~CPanelBoxWnd() { CPanelBoxWnd::Hide(); }

CDocOb* CPanelBoxWnd::GetDocOb() { return box_; }

void CPanelBoxWnd::SetRect(ui::rect& r) {
  CPaintObject::SetRect(r);
  if (box_) box_->SetRect(kViewPanel, to_doc(r));
}

void CPanelBoxWnd::OnNotify(Notifier* source, int code, intptr_t data) {
  CPaintObject::OnNotify(source, code, data);
  if (code == kNotifyTitleChanged && box_ && source == static_cast<Notifier*>(box_)) Invalidate();
}

void CPanelBoxWnd::Show() {
  SkinInfo* skin = GetSkin();
  lines_ = skin ? skin::get_bitmap(*skin, kLinesBitmap, messages_of_node(*this)) : nullptr;
  // Without the bitmap the box is not shown; HitTest and Paint test lines_ as well.
  if (lines_) CPaintObject::Show();
}

// Uses the same font name as the title in Paint, so that HitTest and the drawn lines go by one
// height.
int32_t CPanelBoxWnd::TitleHeight() {
  SkinInfo* skin = GetSkin();
  const SkinFontInfo* category = skin ? skin->FindFontInfo(kTitleFont) : SkinInfo::BuiltInFontInfo();
  return skin::get_font_cache(*category)->height;
}

bool CPanelBoxWnd::HitTest(int x, int y) {
  if (!HasFlags(kVisualShown) || !lines_) return false;
  const ui::rect r = GetLocalRect();
  if (!ui::contains(r, {x, y})) return false;
  // The bitmap's width beyond its frame is the line thickness. Points in the inner rectangle miss,
  // so that nodes within the frame can be reached. With thickness 3, title height 16 and a box of
  // 100 by 60 it is {7, 15, 93, 53}.
  const int32_t t = lines_->GetWidth() - lines_->GetFrameWidth();
  const int32_t quarter = TitleHeight() / 4;
  const ui::rect inner{r.left + t + 4, r.top + t + quarter + 4 + quarter, r.right - t - 4,
                       r.bottom - t - quarter - 4 + quarter};
  return !ui::contains(inner, {x, y});
}

void CPanelBoxWnd::Paint(ui::canvas& dc) {
  if (!HasFlags(kVisualShown) || !lines_ || !box_) return;
  const CAnimBitmap& b = *lines_;
  // The bitmap holds the frame with its corners at (0, 0), a horizontal line below it at y = fh
  // and a vertical one beside it at x = fw, both t thick. Only the part between a line's two ends
  // is repeated.
  const int32_t fw = b.GetFrameWidth();
  const int32_t fh = b.GetFrameHeight();
  const int32_t t = b.GetWidth() - fw;
  // The line ends are cut from the frame: a damaged count cannot reach outside it.
  const int32_t end = std::clamp(b.GetSegmentCount(), 0, std::max(fw, 0));
  const int32_t hw = fw / 2;
  const int32_t hh = fh / 2;

  skin::font_selector font(GetSkin(), dc, kTitleFont, ui::align_left | ui::align_top);
  const int32_t quarter = font.font().height / 4;
  const ui::rect r = GetLocalRect();
  const int32_t x0 = r.left + t / 2;
  const int32_t x1 = r.right - t / 2;
  // Two quarters of the font height put the top line near the middle of the title, which starts at
  // 0: thickness 3 and height 16 give 1 + 4 + 4 = 9.
  const int32_t y0 = r.top + t / 2 + quarter + quarter;
  const int32_t y1 = r.bottom - t / 2 - quarter + quarter;

  const std::string title = box_->GetTitle();
  int32_t middle_from = x0 + hw;
  int32_t title_end = 0;
  if (!title.empty()) {
    // One line end and an equal gap come before the title. With x0 = 1, end = 2 and hw = 8 it
    // starts at 13; a title 40 wide ends at 53 and the repeated line goes on from 57.
    const int32_t title_x = x0 + 2 * end + hw;
    dc.text_out(title_x, 0, title);
    title_end = title_x + dc.text_extent(title).width;
  }
  font.restore();

  skin::draw(b, dc, x0, y0, hw, hh, 0, 0);
  // The middle column is skipped: a frame 17 wide has hw = 8, and its right half is read from 9 to
  // 16.
  skin::draw(b, dc, x1 - hw, y0, hw, hh, hw + 1, 0);
  skin::draw(b, dc, x0, y1 - hh, hw, hh, 0, hh + 1);
  skin::draw(b, dc, x1 - hw, y1 - hh, hw, hh, hw + 1, hh + 1);

  if (t > 0) {
    // The top edge: a line end beside the left corner, and one beyond the title.
    skin::draw(b, dc, x0 + hw, y0, end, t, fw - end, fh);
    if (!title.empty()) {
      // A long title would push this line end over the right corner, so it is held back; the
      // repeated part then starts beyond its end and draws nothing.
      skin::draw(b, dc, std::min(title_end + end, x1 - hw - end), y0, end, t, 0, fh);
      middle_from = title_end + 2 * end;
    }
    const int32_t h_piece = fw - 2 * end;
    repeat_piece(b, dc, true, middle_from, x1 - hw, y0, t, end, fh, h_piece);
    repeat_piece(b, dc, true, x0 + hw, x1 - hw, y1 - t, t, end, fh, h_piece);
    const int32_t v_piece = fh - 2 * end;
    repeat_piece(b, dc, false, y0 + hh, y1 - hh, x0, t, fw, end, v_piece);
    repeat_piece(b, dc, false, y0 + hh, y1 - hh, x1 - t, t, fw, end, v_piece);
  }
  // Last, so that the edit frame and the grip lie over the lines.
  CPaintObject::Paint(dc);
}

// --- CPortalWnd ---

CPortalWnd::CPortalWnd(CPortal* portal) : portal_(portal) {
  SetFlags(kVisualResizable | kVisualOwned | kVisualMovable | kVisualSelectable, true);
  ui::rect r = to_ui(portal->GetRect(kViewPanel));
  CPortalWnd::SetRect(r);
}

CPortalWnd::~CPortalWnd() {
  CPortalWnd::Hide();
  Release();
}

CDocOb* CPortalWnd::GetDocOb() { return portal_; }

void CPortalWnd::OnDocObGone() {
  portal_ = nullptr;
  Release();
}

SkinInfo* CPortalWnd::GetSkin() {
  if (auto* container = dynamic_cast<CContainer*>(target_))
    return skin::find_skin(container->GetSkin(), messages_of_node(*this));
  return CPaintObject::GetSkin();
}

void CPortalWnd::WatchContainer(CContainer* container) {
  if (container == watched_container_) return;
  if (watched_container_) watched_container_->RemoveWatcher(this);
  watched_container_ = container;
  if (watched_container_) watched_container_->AddWatcher(this);
}

void CPortalWnd::PlaceContent() {
  if (!content_) return;
  ui::rect r = GetLocalRect();
  // The maxima keep a small portal from giving a reversed rectangle: at width 6 the content runs
  // from 4 to 4.
  content_->SetRectTo(
      {r.left + 4, r.top + 4, std::max(r.right - 4, r.left + 4), std::max(r.bottom - 4, r.top + 4)});
}

void CPortalWnd::Release() {
  WatchContainer(nullptr);
  HideChildren();
  target_ = nullptr;
  if (CVisualOb* content = content_) {
    RemoveChild(content);
    content_ = nullptr;
    delete content;
  }
}

void CPortalWnd::Show() {
  CPaintObject::Show();
  // Showing watched the portal; the selection is read from it when painting.
  Release();
  CContainer* container = portal_ ? portal_->GetContainer() : nullptr;
  if (container) {
    const std::string name = portal_->GetTitle();
    int position = container->GetFirstModulePosition();
    while (CUG* module = container->GetNextModule(position)) {
      // The first module with the portal's title wins. Without a match target_ stays null and
      // Paint hatches the portal in edit mode.
      if (module->GetTitle() == name) {
        target_ = module;
        break;
      }
    }
  }
  if (target_) {
    // From here on OnNotify learns of the target's removal and drops the content.
    WatchContainer(container);
    target_->BuildClientView(*this);
    if (auto* frame = dynamic_cast<ScrollDecorator*>(content_)) {
      switch (portal_->GetScrollBarMode()) {
        case CPortal::kScrollAuto: frame->SetSizeMode(ScrollDecorator::kSizeChildren); break;
        case CPortal::kScrollNone: frame->SetSizeMode(ScrollDecorator::kSizeFrame); break;
        default: break;
      }
    }
    if (content_) content_->SetFlags(kVisualOwned, true);
    PlaceContent();
    ShowChildren();
  }
  Invalidate();
}

void CPortalWnd::Hide() {
  Watch(false);
  Release();
  CPaintObject::Hide();
}

void CPortalWnd::SetRect(ui::rect& r) {
  CPaintObject::SetRect(r);
  if (portal_) portal_->SetRect(kViewPanel, to_doc(r));
  PlaceContent();
}

void CPortalWnd::OnNotify(Notifier* source, int code, intptr_t data) {
  if (watched_container_ && source == static_cast<Notifier*>(watched_container_)) {
    // The notice is compared as a CDocOb address; in a class with several bases the address can
    // differ with the pointer's type.
    if (code == kNotifyRemoving && target_ && data == reinterpret_cast<intptr_t>(static_cast<CDocOb*>(target_))) {
      Release();
      Invalidate();
    } else if (code == kNotifyGoingAway) {
      // Cleared before Release, so that WatchContainer does not call RemoveWatcher on a container
      // that is going.
      watched_container_ = nullptr;
      Release();
    }
    return;
  }
  if (portal_ && source == static_cast<Notifier*>(portal_)) {
    if (code == kNotifySubPanelDeleted) {
      Release();
      return;
    }
    if (code == kNotifySubPanelTargetChanged) {
      WatchContainer(nullptr);
      return;
    }
  }
  CPaintObject::OnNotify(source, code, data);
}

void CPortalWnd::Paint(ui::canvas& dc) {
  CPaintObject::Paint(dc);
  if (!IsEditMode()) return;
  const ui::rect r = GetLocalRect();
  // Lies in the margin around the content, which starts at 4; the children are drawn after Paint
  // and would cover a ring further in.
  const ui::rect inner{r.left + 3, r.top + 3, r.right - 3, r.bottom - 3};
  if (!target_) {
    dc.hatch_rect(inner, kUnresolvedColour);
    return;
  }
  if (GetFocusObject() == this || (HasSelectedDocOb() && HasFlags(kVisualSelectable))) dc.focus_rect(inner);
}
