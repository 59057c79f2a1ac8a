/*
 * Keeps the visuals of a container's children on screen and turns mouse input and menu commands on
 * that surface into changes of the container. SetContainer builds the visuals and then watches the
 * container; from there OnNotify brings in each later change. A drag is either a selection box or
 * a wire, and both share the points start_ and last_ and one repaint rectangle. The container is
 * not owned here and may go first, so its pointer is cleared on its notice.
 */
#include "gui/my_view.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "core/anim_bitmap.h"
#include "core/application.h"
#include "core/container.h"
#include "core/cug.h"
#include "core/document.h"
#include "core/module_database.h"
#include "core/plug.h"
#include "core/skin_info.h"
#include "core/skin_list.h"
#include "core/string_table.h"
#include "core/wire.h"
#include "gui/about_dialog.h"
#include "gui/dialog_host.h"
#include "gui/my_button.h"
#include "gui/plug_wnd.h"
#include "gui/scroll_decorator.h"
#include "gui/skin_bitmap_io.h"
#include "gui/skin_folder.h"
#include "platform/os/clock.h"

namespace {

constexpr const char* kBackgroundBitmap = "background";
// The undo texts of a wire made by a drag, a module and a prefab inserted.
constexpr int32_t kStringMakeConnection = 32813;
constexpr int32_t kStringInsertModule = 32812;
constexpr int32_t kStringInsertPrefab = 32816;
constexpr const char* kPatchExtension = "rv1";

void add_checkpoint(CContainer& container, int32_t text_id) {
  if (CRavelcordDocBase* document = container.GetDocument(); document && document->GetApp())
    document->GetApp()->GetCommandMgr().AddCheckpoint(load_string(text_id));
}

EngineOwner* messages_of(CContainer* container) {
  CRavelcordDocBase* document = container ? container->GetDocument() : nullptr;
  return document ? document->GetApp() : nullptr;
}

}  // namespace

CMyView::CMyView(int view_type) : last_click_ms_(os::milliseconds()), view_type_(view_type) {
  SetFlags(kVisualStretchWidth | kVisualOwned | kVisualStretchHeight, true);
}

CMyView::~CMyView() {
  WatchContainer(false);
  CMyView::Hide();
  // The view made them all.
  while (!children_.empty()) {
    CVisualOb* child = children_.back();
    // Unlisted and without a parent before the delete: a painted child hides itself in its
    // destructor, and its repaint request then stops at the missing parent instead of reaching
    // this half-destroyed view.
    children_.pop_back();
    child->SetParent(nullptr);
    delete child;
  }
}

// watching_ pairs each AddWatcher with one RemoveWatcher, so a repeated call does nothing. It acts
// on the present container_, so the old container must be unwatched before the pointer changes.
void CMyView::WatchContainer(bool on) {
  if (!container_ || watching_ == on) return;
  watching_ = on;
  if (on) container_->AddWatcher(this);
  else container_->RemoveWatcher(this);
}

void CMyView::SetContainer(CContainer* container) {
  WatchContainer(false);
  for (CVisualOb* child : Children()) {
    RemoveChild(child);
    delete child;
  }
  container_ = container;
  if (!container_) return;
  for (const std::unique_ptr<CDocOb>& child : container_->GetChildren()) AddVisualOf(child.get(), false);
  WatchContainer(true);
}

void CMyView::AddVisualOf(CDocOb* object, bool keep_inside) {
  CVisualOb* visual = object->CreateVisual(view_type_);
  if (!visual) return;
  // Adopted before it is shown: a painted visual reaches the screen through its parent, and its
  // first repaint request would be lost without one.
  AdoptChild(visual);
  if (HasFlags(kVisualShown)) visual->Show();
  if (keep_inside) KeepChildInside(visual);
}

CVisualOb* CMyView::FindVisualOf(const CDocOb* object) {
  for (CVisualOb* child : children_)
    if (child->GetDocOb() == object) return child;
  return nullptr;
}

void CMyView::SelectInRect(const ui::rect& r) {
  for (CVisualOb* child : Children()) {
    const ui::rect c = child->GetRect();
    // The right and bottom edges of r are excluded: with r = {0, 0, 50, 50} a child at {10, 10,
    // 50, 40} stays out, while one ending at x = 49 is taken.
    child->SetSelected(ui::contains(r, {c.left, c.top}) && ui::contains(r, {c.right, c.bottom}));
  }
}

void CMyView::OnNotify(Notifier* source, int code, intptr_t data) {
  // The frame around the view tells where it was scrolled to; the container remembers it, so a
  // view built again starts there.
  if (code == kNotifyScrollOrigin && source == nullptr) {
    if (container_ && data) {
      // For this code data is the address of a point; its values are passed on at once and the
      // address is not kept.
      const ui::point& at = *reinterpret_cast<const ui::point*>(data);
      container_->SetScrollOrigin(view_type_, at.x, at.y);
    }
    return;
  }
  if (!container_ || source != static_cast<Notifier*>(container_)) {
    CPaintObject::OnNotify(source, code, data);
    return;
  }
  switch (code) {
    case kNotifyGoingAway:
      // The pointer is dropped without RemoveWatcher, since the container is on its way out. A
      // later SetContainer or the destructor then has nothing to unwatch.
      watching_ = false;
      container_ = nullptr;
      return;
    case kNotifyInvalidateView: Invalidate(); return;
    case kNotifyChildChanged:
      if (CVisualOb* visual = FindVisualOf(reinterpret_cast<const CDocOb*>(data));
          visual && visual->HasFlags(kVisualShown)) {
        visual->Hide();
        visual->Show();
        visual->BringToFront();
      }
      return;
    case kNotifyChildAdded: AddVisualOf(reinterpret_cast<CDocOb*>(data), true); return;
    case kNotifyRemoving:
      // A wire drag that began on a plug of the removed object loses its start, so the release
      // makes no wire.
      if (start_plug_ && (data == reinterpret_cast<intptr_t>(start_plug_->GetOwner()))) start_plug_ = nullptr;
      // Several visuals may show one object (none should, but none may outlive it).
      while (CVisualOb* visual = FindVisualOf(reinterpret_cast<const CDocOb*>(data))) {
        RemoveChild(visual);
        delete visual;
      }
      return;
    case kNotifyFixPanelOrigin: FixPanelOrigin(); return;
    case kNotifySkinChanged:
      LoadBackground();
      for (CVisualOb* child : Children()) {
        if (!child->HasFlags(kVisualShown)) continue;
        child->Hide();
        child->Show();
      }
      Invalidate();
      return;
    default: return;
  }
}

bool CMyView::IsEditMode() { return container_ && container_->IsEditEnabled(); }

int CMyView::GetGridSize() {
  CRavelcordDocBase* document = container_ ? container_->GetDocument() : nullptr;
  return document && document->GetApp() ? document->GetApp()->GetGridStep() : 1;
}

SkinInfo* CMyView::GetSkin() {
  // Without a skin list in use (nothing has read a patch) the host's skin stands.
  if (view_type_ == kViewPanel && container_)
    if (SkinInfo* skin = skin::find_skin(container_->GetSkin(), messages_of(container_))) return skin;
  return CPaintObject::GetSkin();
}

void CMyView::LoadBackground() {
  // Cleared first, so that a view other than the panel, or one without a skin, ends with no
  // background and Paint draws nothing.
  background_ = nullptr;
  if (view_type_ != kViewPanel) return;
  if (SkinInfo* skin = GetSkin())
    background_ = skin::get_bitmap(*skin, kBackgroundBitmap, messages_of(container_));
}

void CMyView::Show() {
  LoadBackground();
  CPaintObject::Show();
}

void CMyView::FillContextMenu(ui::menu& menu, int x, int y) {
  const CRavelcordDocBase* document = container_ ? container_->GetDocument() : nullptr;
  if (document && !document->info_text.empty()) menu.append(kCommandAbout, "About...");
  CPaintObject::FillContextMenu(menu, x, y);
}

void CMyView::ShowAboutBox() {
  const CRavelcordDocBase* document = container_ ? container_->GetDocument() : nullptr;
  if (!document || document->info_text.empty()) return;
  char title[64];
  std::snprintf(title, sizeof title, "%s V%d.%2d", kProductTitle, 0, 93);
  // A panel that shows no dialogs (no frame opens over it) shows the texts as a message.
  if (ShowAboutDialog(*this, title, document->info_text)) return;
  if (ui::window* host = GetHostWnd()) host->tree().message_box(std::string(title) + "\n\n" + document->info_text);
}

void CMyView::OnCommand(int id, int x, int y) {
  if (container_ && (id == kCommandStructure || id == kCommandPanelEdit)) {
    container_->OnCommand(view_type_, id);
  } else if (id == kCommandAbout) {
    ShowAboutBox();
  } else if (container_ && id >= CContainer::kFirstInsertIndexCommand &&
             id <= CContainer::kLastInsertIndexCommand) {
    // The id carries the module's index, counted from the first id of the range. The undo step is
    // added only when the insertion reports success.
    if (container_->InsertModule(view_type_, id - CContainer::kFirstInsertIndexCommand, x, y))
      add_checkpoint(*container_, kStringInsertModule);
  } else if (container_ && id == kCommandPaste) {
    container_->Paste(x, y, view_type_);
  } else if (container_ &&
             (id == CContainer::kCommandInsertPrefabHere || id == CContainer::kCommandInsertPrefab)) {
    // The menu's own command puts the prefab where the menu was opened, the other at the view's
    // default place.
    if (id == CContainer::kCommandInsertPrefab) x = y = -1;
    PromptPrefab(x, y);
  } else if (container_ && id >= kFirstSkinCommand && id <= kLastSkinCommand) {
    // Ids 35128 to 35177 stand for list places 0 to 49, so 35130 picks place 2. A place without a
    // skin is ignored.
    if (SkinInfo* skin = SkinList::GetAt(id - kFirstSkinCommand)) container_->SetSkin(skin->GetName());
  } else {
    CPaintObject::OnCommand(id, x, y);
  }
}

void CMyView::FixPanelOrigin() {
  auto* frame = dynamic_cast<ScrollDecorator*>(GetParent());
  if (view_type_ != kViewPanel || !frame || !container_) return;
  const ui::point scroll = frame->GetScrollOrigin();
  // What is now at the frame's corner becomes the origin: scrolled to (30, 20), a child at (50,
  // 60) goes to (20, 40).
  for (CVisualOb* child : Children()) child->SetRectTo(ui::offset(child->GetRect(), -scroll.x, -scroll.y));
  // The editor opens at the size the frame shows now.
  if (CRavelcordDocBase* document = container_->GetDocument()) {
    const ui::rect shown = frame->ContentArea();
    document->panel_width = shown.width();
    document->panel_height = shown.height();
  }
}

void CMyView::PromptPrefab(int x, int y) {
  const FilePromptHook prompt = GetFilePromptHook();
  if (!prompt) return;
  // The container may go (a new patch from the host) while the dialog is open.
  auto link = std::make_shared<doc_object_link>(container_);
  // The callback captures the link and plain values, not the view, which may be deleted before the
  // dialog answers.
  const int view_type = view_type_;
  prompt(*this, true, kPatchExtension, {}, [link, view_type, x, y](const std::string& chosen) {
    auto* container = static_cast<CContainer*>(link->get());
    const module_database* registry = module_database::instance();
    if (!container || !registry) return;
    // An empty name stays empty, so that the container can say that none was given.
    container->InsertFile(view_type, chosen.empty() ? chosen : registry->make_path(chosen, kPatchExtension), x, y);
    add_checkpoint(*container, kStringInsertPrefab);
  });
}

void CMyView::Paint(ui::canvas& dc) {
  // The root view is never framed: nothing of the painted object's own frame.
  if (!HasFlags(kVisualShown) || !background_ || background_->GetWidth() <= 0) return;
  // A nonzero mouse response draws one frame at the origin, the whole bitmap's size standing in
  // for a frame size that is not set. Otherwise the bitmap is tiled, over the clip box only.
  if (background_->GetMouseResponse() != 0) {
    const int32_t w = background_->GetFrameWidth() > 0 ? background_->GetFrameWidth() : background_->GetWidth();
    const int32_t h = background_->GetFrameHeight() > 0 ? background_->GetFrameHeight() : background_->GetHeight();
    skin::draw(*background_, dc, 0, 0, w, h, 0, 0);
  } else {
    skin::draw_tiled(*background_, dc, dc.clip_box());
  }
}

ui::rect CMyView::DragBox() const {
  // A drag may run in any direction, so the corners are sorted. The 1 added brings the last pixel
  // inside the excluded right and bottom edges: from (10, 10) to (4, 20) gives {4, 10, 11, 21}.
  return {std::min(start_.x, last_.x), std::min(start_.y, last_.y), std::max(start_.x, last_.x) + 1,
          std::max(start_.y, last_.y) + 1};
}

void CMyView::Draw(ui::canvas& dc) {
  CPaintObject::Draw(dc);
  // Drawn after the children, so that the box and the wire lie above them.
  if (boxing_) dc.focus_rect(DragBox());
  if (wiring_) dc.invert_line(start_, last_);
}

void CMyView::BeginConnection(CPlugWnd* label) {
  if (!label || !label->GetPlug()) return;
  boxing_ = false;
  CaptureMouse();
  // The label's point is mapped into view coordinates, which the drawing and the mouse handlers
  // share. Both ends start there, so the wire has no length before the first move.
  start_ = last_ = label->MapPointTo(this, label->ConnectionPoint());
  wiring_ = true;
  start_plug_ = label->GetPlug();
  InvalidateArea(DragBox());
}

void CMyView::FinishConnection(int x, int y) {
  // Taken and cleared at once, so that no early return leaves a plug behind for the next drag.
  CPlug2* from = start_plug_;
  start_plug_ = nullptr;
  auto* label = dynamic_cast<CPlugWnd*>(ChildAt(x, y));
  if (!from || !label || !label->GetPlug()) return;
  // The plug checks the pair and reports a refusal itself.
  CLine2* wire = from->Connect(label->GetPlug());
  if (!wire || !container_) return;
  container_->SelectAllChildren(false, wire);
  wire->SetSelected(true, false);
  if (CRavelcordDocBase* document = container_->GetDocument(); document && document->GetApp())
    document->GetApp()->GetCommandMgr().AddCheckpoint(load_string(kStringMakeConnection));
}

void CMyView::HandleLButtonDown(uint32_t key_flags, int x, int y) {
  SelectOnClick(key_flags);
  if (!IsEditMode()) {
    // Two presses stand in for a double click: 150 ms apart they open the box, 200 ms apart they
    // do not. The unsigned difference stays right when the millisecond counter wraps.
    const uint32_t now = os::milliseconds();
    if (now - last_click_ms_ < kDoubleClickMs) ShowAboutBox();
    last_click_ms_ = now;
    return;
  }
  TakeFocus();
  wiring_ = false;
  CaptureMouse();
  // Shift or Control keeps the selection through the press; without them a press on empty space
  // clears it.
  if (!(key_flags & (kKeyShift | kKeyControl)) && container_) container_->SelectAllChildren(false, nullptr);
  start_ = last_ = {x, y};
  boxing_ = true;
  InvalidateArea(DragBox());
}

void CMyView::HandleMouseMove(uint32_t, int x, int y) {
  if (wiring_ && GetCaptureObject() == this) {
    if (CWndOb* window = GetWindowAncestor()) window->AutoScroll(MapPointTo(window, {x, y}));
    // The old rectangle has to be invalidated before last_ moves, because DragBox is computed from
    // it; the second call covers the new line.
    InvalidateArea(DragBox());
    last_ = {x, y};
    InvalidateArea(DragBox());
    return;
  }
  if (!boxing_ || GetCaptureObject() != this) return;
  // The points are kept in view coordinates, so a scrolling frame leaves the box anchored.
  if (CWndOb* window = GetWindowAncestor()) window->AutoScroll(MapPointTo(window, {x, y}));
  InvalidateArea(DragBox());
  last_ = {x, y};
  InvalidateArea(DragBox());
}

void CMyView::HandleLButtonUp(uint32_t, int x, int y) {
  if (wiring_) {
    ReleaseMouse();
    InvalidateArea(DragBox());
    wiring_ = false;
    FinishConnection(x, y);
    return;
  }
  if (!boxing_) return;
  ReleaseMouse();
  InvalidateArea(DragBox());
  boxing_ = false;
  last_ = {x, y};
  // No 1 is added here, so the sides are plain distances and must exceed 4: from (10, 10) a
  // release at (14, 30) selects nothing, one at (15, 30) does. A smaller box leaves the selection
  // as the press left it.
  const ui::rect box{std::min(start_.x, x), std::min(start_.y, y), std::max(start_.x, x), std::max(start_.y, y)};
  if (box.width() > kMinBoxSide && box.height() > kMinBoxSide) SelectInRect(box);
}
