/*
 * Keeps the tree of visuals together: linking and deleting children, showing and hiding them,
 * placing, stacking, hit testing and drawing. Children are reached through the iterator of each
 * node, whose head is the front, so hit tests run from the head and drawing from the tail.
 * Rectangles are in the parent's coordinates, and points are shifted by them at each level.
 * Showing a node starts its watch on its document object and hiding it ends it, while questions a
 * node cannot answer, such as edit mode or skin, go up to its parent.
 */
#include "gui/visual_ob.h"

#include <algorithm>

#include "core/container.h"
#include "core/cug.h"
#include "core/cug_with_patches.h"
#include "core/doc_ob.h"
#include "gui/control_mapper.h"
#include "gui/program_copy_dialog.h"
#include "gui/visual_state.h"
#include "gui/wnd_ob.h"

CVisualOb::CVisualOb() = default;

CVisualOb::~CVisualOb() {
  Watch(false);
  // Without this the parent's list would keep a pointer to a deleted node. AdoptChild clears the
  // flag for children that must not reach back to their parent here.
  if (HasFlags(kVisualUnlinkOnDestroy) && parent_) parent_->RemoveChild(this);
  // A node deleted while it holds the capture must not receive the next mouse message.
  ForgetInput();
}

void CVisualOb::Watch(bool on) {
  // GetDocOb is not called when stopping, which matters in the destructor, where a virtual call no
  // longer reaches the derived class.
  CDocOb* doc = on ? GetDocOb() : nullptr;
  // Showing twice does not register twice, while a changed object moves the watch from the old one
  // to the new.
  if (doc == watched_) return;
  if (watched_) watched_->RemoveWatcher(this);
  watched_ = doc;
  if (watched_) watched_->AddWatcher(this);
}

void CVisualOb::OnNotify(Notifier* source, int code, intptr_t data) {
  if (!watched_ || source != static_cast<Notifier*>(watched_)) return;
  switch (code) {
    case kNotifyGoingAway:
      // Cleared without RemoveWatcher, since the object is already being destroyed; a later
      // Watch(false) then finds nothing to do.
      watched_ = nullptr;
      OnDocObGone();
      return;
    case kNotifyBroughtToFront: BringToFront(); return;
    case kNotifyRectChanged:
      if (data == GetViewType()) SetRectTo(to_ui(watched_->GetRect(GetViewType())));
      return;
    default: return;
  }
}

std::string CVisualOb::GetCaption() {
  return HasFlags(kVisualParentCaption) && parent_ ? parent_->GetCaption() : std::string();
}

bool CVisualOb::IsEditMode() { return parent_ && parent_->IsEditMode(); }
ui::window* CVisualOb::GetHostWnd() { return parent_ ? parent_->GetHostWnd() : nullptr; }

SkinInfo* CVisualOb::GetSkin() { return parent_ ? parent_->GetSkin() : nullptr; }
int CVisualOb::GetViewType() { return parent_ ? parent_->GetViewType() : 0; }

ui::point CVisualOb::MapToScreen(ui::point p) {
  if (!parent_) return p;
  return parent_->MapToScreen({p.x + rect_.left, p.y + rect_.top});
}

bool CVisualOb::HasSelectedDocOb() {
  CDocOb* doc = GetDocOb();
  return doc && doc->GetSelectedFlag();
}

void CVisualOb::RedrawChildPart(CVisualOb* child, const ui::rect& part) {
  if (parent_) parent_->RedrawChildPart(child, part);
}

void CVisualOb::Restack() {
  for (CVisualOb* child : Children()) child->Restack();
}

void CVisualOb::SetSelected(bool selected) {
  CDocOb* doc = GetDocOb();
  if (doc && doc->GetSelectedFlag() != selected) doc->SetSelected(selected, false);
}

namespace {

// The commands of a child's menu that act at the point it was opened at, which only the view
// around it knows: the insert menu's, its "Prefab..." and "&Paste".
bool IsViewCommand(int id) {
  return (id >= CContainer::kFirstInsertIndexCommand && id <= CContainer::kLastInsertIndexCommand) ||
         id == kCommandPaste || id == CContainer::kCommandInsertPrefabHere ||
         id == CContainer::kCommandInsertPrefab;
}

}  // namespace

void CVisualOb::OnCommand(int id, int x, int y) {
  CDocOb* doc = GetDocOb();
  if (!doc || IsViewCommand(id)) {
    // View commands climb even from a node with a document object, and the point is converted at
    // every level, so the view gets it in its own coordinates.
    if (parent_) parent_->OnCommand(id, x + rect_.left, y + rect_.top);
    return;
  }
  // A module's bank and program file commands ask for their file, and its program manager opens,
  // over the panel that chose them.
  if (auto* module = dynamic_cast<CUG_with_patches*>(doc)) {
    if (PromptBankOrProgram(*this, *module, id)) return;
    if (id == kCommandProgramManager && ShowProgramCopyDialog(*this, *module)) return;
  }
  doc->OnCommand(GetViewType(), id);
}

void CVisualOb::OffsetWindows(int dx, int dy) {
  for (CVisualOb* child : Children()) child->OffsetWindows(dx, dy);
}

void CVisualOb::Hide() {
  if (!HasFlags(kVisualShown)) return;
  // Owned children go first, so that HideChildren meets only those that outlive the hiding. The
  // shown flag makes a second Hide do nothing.
  DeleteOwnedChildren();
  HideChildren();
  SetFlags(kVisualShown, false);
  Watch(false);
}

// May be called again on a shown node: it renews the watch if the document object changed and
// shows only children that are still hidden.
void CVisualOb::Show() {
  SetFlags(kVisualShown, true);
  Watch(true);
  ShowChildren();
}

bool CVisualOb::HitTest(int x, int y) {
  if (!ui::contains(GetLocalRect(), {x, y})) return false;
  const bool through_children =
      HasFlags(kVisualHitThroughChildren) || (HasFlags(kVisualHitThroughChildrenUnlessEditing) && !IsEditMode());
  // With hit-through, a point counts only where some child is hit, so the gaps between children
  // let clicks reach a sibling behind this node.
  if (!through_children) return true;
  for (CVisualOb* child : Children()) {
    const ui::rect r = child->GetRect();
    if (child->HitTest(x - r.left, y - r.top)) return true;
  }
  return false;
}

void CVisualOb::AddChild(CVisualOb* child, bool at_front) {
  std::unique_ptr<it_visual_ob> it = NewChildIterator();
  if (at_front) it->add_head(child);
  else it->add_tail(child);
  // Only the new link is set. A previous parent's list is not touched, so the child has to be
  // removed from it first.
  child->parent_ = this;
}

void CVisualOb::AddOwnedChild(CVisualOb* child, bool at_front) {
  child->SetFlags(kVisualOwned, true);
  AddChild(child, at_front);
}

void CVisualOb::AdoptChild(CVisualOb* child) {
  AddChild(child, false);
  // The child's destructor will not call RemoveChild, so its entry stays in this list until it is
  // removed explicitly.
  child->SetFlags(kVisualUnlinkOnDestroy, false);
}

void CVisualOb::RemoveChild(CVisualOb* child) {
  std::unique_ptr<it_visual_ob> it = NewChildIterator();
  if (it->find(child)) it->remove_current();
  // The child is not deleted. Its link is cleared only if it still points here, so one already
  // given to another parent keeps that parent.
  if (child->parent_ == this) child->parent_ = nullptr;
}

// Answers a copy, so callers may add, remove or delete children during their walk; the copy does
// not follow such changes.
std::vector<CVisualOb*> CVisualOb::Children() {
  std::vector<CVisualOb*> list;
  std::unique_ptr<it_visual_ob> it = NewChildIterator();
  for (it->First(); !it->IsDone(); it->Next()) list.push_back(it->current_item());
  return list;
}

void CVisualOb::ShowChildren() {
  // A child shown earlier in the walk may take a later one away (a tab box takes the visuals of
  // the objects placed in it): only children still here are shown.
  for (CVisualOb* child : Children())
    if (child->GetParent() == this && !child->HasFlags(kVisualShown)) child->Show();
}

void CVisualOb::HideChildren() {
  for (CVisualOb* child : Children()) child->Hide();
}

void CVisualOb::DeleteOwnedChildren() {
  for (CVisualOb* child : Children()) {
    if (!child->HasFlags(kVisualOwned)) continue;
    // Unlinked before the delete: the destructor then finds no parent and does not search the list
    // again.
    RemoveChild(child);
    delete child;
  }
}

void CVisualOb::MoveBy(int dx, int dy) { SetRectTo(ui::offset(GetRect(), dx, dy)); }

void CVisualOb::ResizeBy(int dx, int dy) {
  ui::rect r = GetRect();
  // A side pulled past its opposite stops there: left 10 and right 50 with dx -60 give a right of
  // 10, a width of zero.
  r.right = std::max(r.right + dx, r.left);
  r.bottom = std::max(r.bottom + dy, r.top);
  SetRect(r);
}

void CVisualOb::MoveSelectedChildren(int dx, int dy) {
  for (CVisualOb* child : Children())
    if (child->HasSelectedDocOb()) child->MoveSnapped(dx, dy);
}

void CVisualOb::OffsetChildren(int dx, int dy) {
  for (CVisualOb* child : Children()) child->SetRectTo(ui::offset(child->GetRect(), dx, dy));
}

// Measures from this node's origin to the farthest right and bottom edges, not the children's own
// span: a single child from 20 to 50 gives 50. Without children the answer is zero.
visual_size CVisualOb::ChildrenExtent() {
  ui::rect all;
  bool any = false;
  for (CVisualOb* child : Children()) {
    const ui::rect r = child->GetRect();
    all = any ? ui::rect{std::min(all.left, r.left), std::min(all.top, r.top), std::max(all.right, r.right),
                         std::max(all.bottom, r.bottom)}
              : r;
    any = true;
  }
  return any ? visual_size{all.right, all.bottom} : visual_size{};
}

// Keeps at least 20 pixels of the child within reach at the left, right and bottom, and its top
// edge from rising above this node's. In a width of 200, a child whose left is 190 moves by -(190
// - 200 + 20) = -10, to 180; a top of -7 moves to 0.
void CVisualOb::KeepChildInside(CVisualOb* child) {
  const ui::rect own = GetLocalRect();
  const ui::rect c = child->GetRect();
  const int dx = std::max(own.left - c.right + 20, 0) - std::max(c.left - own.right + 20, 0);
  const int dy = std::max(own.top - c.top, 0) - std::max(c.top - own.bottom + 20, 0);
  if (dx != 0 || dy != 0) child->SetRectTo(ui::offset(c, dx, dy));
}

void CVisualOb::KeepSelectedInside() {
  for (CVisualOb* child : Children())
    if (child->HasSelectedDocOb()) KeepChildInside(child);
}

void CVisualOb::ResortChild(CVisualOb* child) {
  if (!IsEditMode()) return;
  std::unique_ptr<it_visual_ob> it = NewChildIterator();
  if (!it->find(child)) return;
  // Taken out first, so that the child is not compared with itself.
  it->remove_current();
  const int layer = child->GetLayer();
  for (it->First(); !it->IsDone(); it->Next()) {
    // The list runs from high layers to low, and the child lands in front of its equals: layer 100
    // put into 200, 100, 100 becomes the second. If all others are higher it goes to the tail.
    if (it->current_item()->GetLayer() <= layer) {
      it->insert_before(child);
      return;
    }
  }
  it->add_tail(child);
}

void CVisualOb::BringToFront() {
  if (CDocOb* doc = GetDocOb()) doc->BringToFront();
  if (parent_) parent_->ResortChild(this);
  Restack();
}

CVisualOb* CVisualOb::ChildAt(int x, int y) {
  for (CVisualOb* child : Children()) {
    const ui::rect r = child->GetRect();
    // The front-most hit decides: the search goes down into that child and does not return to the
    // siblings behind it.
    if (child->HitTest(x - r.left, y - r.top)) return child->ChildAt(x - r.left, y - r.top);
  }
  return this;
}

void CVisualOb::DrawChildren(ui::canvas& dc) {
  const std::vector<CVisualOb*> children = Children();
  // Back to front, so that the head of the list is painted last and ends on top.
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    const ui::rect r = (*it)->GetRect();
    if (ui::intersect(r, dc.clip_box()).empty()) continue;
    // The child draws with its own corner as origin; the shift is undone afterwards, as the next
    // rectangle is again in this node's coordinates.
    dc.offset_origin(r.left, r.top);
    (*it)->Draw(dc);
    dc.offset_origin(-r.left, -r.top);
  }
}

// Goes through the screen, so the two nodes need not lie on one branch. With origins at (100, 50)
// here and (130, 60) there, (40, 20) becomes (10, 10).
ui::point CVisualOb::MapPointTo(CVisualOb* other, ui::point p) {
  const ui::point mine = MapToScreen({});
  const ui::point theirs = other->MapToScreen({});
  return {p.x + mine.x - theirs.x, p.y + mine.y - theirs.y};
}

CWndOb* CVisualOb::GetWindowAncestor() {
  // Starts at the parent: a window gets the window around it, not itself.
  for (CVisualOb* up = parent_; up; up = up->parent_)
    if (auto* window = dynamic_cast<CWndOb*>(up)) return window;
  return nullptr;
}

CRavelcordDocBase* CVisualOb::GetDocument() {
  CDocOb* doc = doc_ob_above(this);
  return doc ? doc->GetDocument() : nullptr;
}
