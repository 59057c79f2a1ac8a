#include "gui/visual_ob.h"

#include <algorithm>

#include "core/cug.h"
#include "core/doc_ob.h"
#include "core/generic_parameter.h"
#include "core/iterators.h"

#include <array>

// What one tree of visuals knows of its input: the node with the focus, the one keys go to, the one
// holding the mouse, the menu's target and router, and the press or drag in hand. Each root keeps
// its own, so that panels of instances shown side by side, on one thread or on two, never meet in
// it. A node it refers to knows so, and is forgotten when it goes.
struct visual_state {
  visual_state() = default;
  visual_state(const visual_state&) = delete;
  visual_state& operator=(const visual_state&) = delete;
  ~visual_state() {
    for (CVisualOb** slot : slots())
      if (*slot && (*slot)->held_by_ == this) (*slot)->held_by_ = nullptr;
  }

  std::array<CVisualOb**, 5> slots() { return {&focus, &key_receiver, &capture, &menu_target, &menu_router}; }
  bool refers_to(const CVisualOb* node) {
    for (CVisualOb** slot : slots())
      if (*slot == node) return true;
    return false;
  }
  void refer(CVisualOb*& slot, CVisualOb* node) {
    if (slot == node) return;
    CVisualOb* old = slot;
    // A node that moved here from another tree leaves that tree's state.
    if (node && node->held_by_ && node->held_by_ != this) node->held_by_->forget(node);
    slot = node;
    if (node) node->held_by_ = this;
    if (old && !refers_to(old)) old->held_by_ = nullptr;
  }
  void forget(CVisualOb* node) {
    for (CVisualOb** slot : slots())
      if (*slot == node) *slot = nullptr;
    node->held_by_ = nullptr;
  }

  CVisualOb* focus = nullptr;
  CVisualOb* key_receiver = nullptr;
  CVisualOb* capture = nullptr;
  CVisualOb* menu_target = nullptr;
  CVisualOb* menu_router = nullptr;  // a CWndOb
  ui::point press;
  bool resizing = false;
  bool moved = false;
  bool click_pending = false;
};

namespace {

bool same(const ui::rect& a, const ui::rect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The first document object met going up from the node.
CDocOb* doc_ob_above(CVisualOb* node) {
  for (; node; node = node->GetParent())
    if (CDocOb* doc = node->GetDocOb()) return doc;
  return nullptr;
}

}  // namespace

// --- iterators ---

void it_visual_ob_list::Next() {
  if (!IsDone()) ++at_;
}

CVisualOb* it_visual_ob_list::remove_current() {
  if (IsDone()) return nullptr;
  CVisualOb* item = list_[at_];
  list_.erase(list_.begin() + static_cast<std::ptrdiff_t>(at_));
  return item;
}

bool it_visual_ob_list::find(CVisualOb* item) {
  auto it = std::find(list_.begin(), list_.end(), item);
  at_ = it == list_.end() ? kNone : static_cast<std::size_t>(it - list_.begin());
  return it != list_.end();
}

void it_visual_ob_list::add_head(CVisualOb* item) {
  list_.insert(list_.begin(), item);
  if (!IsDone()) ++at_;
}

void it_visual_ob_list::insert_before(CVisualOb* item) {
  if (IsDone()) {
    add_head(item);
    return;
  }
  list_.insert(list_.begin() + static_cast<std::ptrdiff_t>(at_), item);
  ++at_;
}

void it_visual_ob_list::prev() {
  if (IsDone()) return;
  at_ = at_ == 0 ? kNone : at_ - 1;
}

CVisualOb* it_visual_ob_single::remove_current() {
  if (IsDone()) return nullptr;
  CVisualOb* item = slot_;
  slot_ = nullptr;
  return item;
}

bool it_visual_ob_single::find(CVisualOb* item) {
  current_ = item && slot_ == item;
  return current_;
}

// --- CVisualOb ---

CVisualOb::CVisualOb() = default;

CVisualOb::~CVisualOb() {
  Watch(false);
  if (HasFlags(kVisualUnlinkOnDestroy) && parent_) parent_->RemoveChild(this);
  // A node deleted while it holds the capture must not receive the next mouse message.
  ForgetInput();
}

visual_state& CVisualOb::tree_state() {
  CVisualOb* root = this;
  while (root->parent_) root = root->parent_;
  if (!root->tree_state_) root->tree_state_ = std::make_unique<visual_state>();
  return *root->tree_state_;
}

void CVisualOb::ForgetInput() {
  if (held_by_) held_by_->forget(this);
}

CVisualOb* CVisualOb::GetFocusObject() { return tree_state().focus; }
CVisualOb* CVisualOb::GetKeyReceiver() { return tree_state().key_receiver; }
void CVisualOb::SetKeyReceiver(CVisualOb* receiver) {
  visual_state& s = tree_state();
  s.refer(s.key_receiver, receiver);
}
CVisualOb* CVisualOb::GetCaptureObject() { return tree_state().capture; }
CVisualOb* CVisualOb::GetMenuTarget() { return tree_state().menu_target; }
void CVisualOb::SetMenuTarget(CVisualOb* target) {
  visual_state& s = tree_state();
  s.refer(s.menu_target, target);
}
CWndOb* CVisualOb::GetMenuRouter() { return static_cast<CWndOb*>(tree_state().menu_router); }
void CVisualOb::SetMenuRouter(CWndOb* router) {
  visual_state& s = tree_state();
  s.refer(s.menu_router, router);
}

void CVisualOb::TrackContextMenu(const ui::menu& menu, ui::point at, CWndOb* router) {
  if (parent_) parent_->TrackContextMenu(menu, at, router);
}

void CVisualOb::ShowProgramMenu(ui::point at, const generic_parameter& parameter) {
  const int highest = std::min(parameter.get_max(), kCommandLastProgram - kCommandFirstProgram);
  if (highest < 0) return;
  std::vector<std::string> texts(static_cast<size_t>(highest) + 1);
  it_enum_list items(parameter.get_list_spec());
  for (items.First(); !items.IsDone(); items.Next()) {
    const enum_entry& item = *items.CurrentItem();
    if (item.value >= 0 && item.value <= highest && texts[static_cast<size_t>(item.value)].empty())
      texts[static_cast<size_t>(item.value)] = item.text;
  }
  ui::menu menu;
  for (int i = 0; i <= highest; ++i) menu.append(kCommandFirstProgram + i, texts[static_cast<size_t>(i)]);
  SetMenuTarget(this);
  SetMenuRouter(nullptr);
  TrackContextMenu(menu, at, nullptr);
}
void CVisualOb::SetFocusObject(CVisualOb* node) {
  visual_state& s = tree_state();
  s.refer(s.focus, node);
}
void CVisualOb::SetCaptureObject(CVisualOb* node) {
  visual_state& s = tree_state();
  s.refer(s.capture, node);
}

void CVisualOb::ReleaseMouse() {
  visual_state& s = tree_state();
  CVisualOb* held = s.capture;
  s.refer(s.capture, nullptr);
  if (!held) return;
  if (CWndOb* window = dynamic_cast<CWndOb*>(held) ? dynamic_cast<CWndOb*>(held) : held->GetWindowAncestor();
      window && window->GetCWnd())
    window->GetCWnd()->tree().release_capture();
}

void CVisualOb::Watch(bool on) {
  CDocOb* doc = on ? GetDocOb() : nullptr;
  if (doc == watched_) return;
  if (watched_) watched_->RemoveWatcher(this);
  watched_ = doc;
  if (watched_) watched_->AddWatcher(this);
}

void CVisualOb::OnNotify(Notifier* source, int code, intptr_t data) {
  if (!watched_ || source != static_cast<Notifier*>(watched_)) return;
  switch (code) {
    case kNotifyGoingAway:
      watched_ = nullptr;
      OnDocObGone();
      return;
    case kNotifyBroughtToFront:
      BringToFront();
      return;
    case kNotifyRectChanged:
      if (data == GetViewType()) SetRectTo(to_ui(watched_->GetRect(GetViewType())));
      return;
    default:
      return;
  }
}

std::string CVisualOb::GetCaption() {
  return HasFlags(kVisualParentCaption) && parent_ ? parent_->GetCaption() : std::string();
}

bool CVisualOb::IsEditMode() { return parent_ && parent_->IsEditMode(); }
ui::window* CVisualOb::GetHostWnd() { return parent_ ? parent_->GetHostWnd() : nullptr; }
SkinInfo* CVisualOb::GetSkin() { return parent_ ? parent_->GetSkin() : nullptr; }
int CVisualOb::GetViewType() { return parent_ ? parent_->GetViewType() : 0; }

void CVisualOb::OnKeyDown(uint32_t key, uint32_t repeat, uint32_t flags) {
  CVisualOb* receiver = GetKeyReceiver();
  if (receiver && receiver != this) receiver->OnKeyDown(key, repeat, flags);
}

void CVisualOb::OnKeyUp(uint32_t key, uint32_t repeat, uint32_t flags) {
  CVisualOb* receiver = GetKeyReceiver();
  if (receiver && receiver != this) receiver->OnKeyUp(key, repeat, flags);
}

void CVisualOb::KillFocus() {
  if (GetFocusObject() == this) SetFocusObject(nullptr);
}

ui::point CVisualOb::MapToScreen(ui::point p) {
  if (!parent_) return p;
  return parent_->MapToScreen({p.x + rect_.left, p.y + rect_.top});
}

void CVisualOb::CaptureMouse() {
  if (parent_) parent_->CaptureMouse();
  SetCaptureObject(this);
}

void CVisualOb::MoveSnapped(int dx, int dy) {
  const int g = std::max(parent_ ? parent_->GetGridSize() : 1, 1);
  const ui::rect r = GetRect();
  const int cx = (r.left + r.right) / 2;
  const int sx = g * ((cx + dx) / g) - cx;
  const int sy = g * ((r.top + dy) / g) - r.top;
  if (sx == 0 && sy == 0) return;
  tree_state().moved = true;
  SetRectTo(ui::offset(r, sx, sy));
}

void CVisualOb::DropSelected(int x, int y) {
  KeepSelectedInside();
  for (CVisualOb* child : Children()) {
    const ui::rect r = child->GetRect();
    if (!child->HasSelectedDocOb() && child->HitTest(x - r.left, y - r.top)) {
      child->AcceptDropped(this);
      return;
    }
  }
}

void CVisualOb::SelectOnClick(uint32_t key_flags) {
  visual_state& state = tree_state();
  state.moved = false;
  const bool shift = key_flags & kKeyShift;
  const bool control = key_flags & kKeyControl;
  state.click_pending = false;
  CDocOb* doc = doc_ob_above(this);
  if (doc) {
    const bool was_selected = doc->GetSelectedFlag();
    const bool select = !(control && was_selected);
    state.click_pending = !shift && !control;
    bool exclusive = false;
    if (!was_selected && state.click_pending) {
      exclusive = true;
      state.click_pending = false;
    }
    doc->SetSelected(select, exclusive);
  }
  TakeFocus();
  if (IsEditMode() && HasFlags(kVisualMovable)) {
    if (doc) doc->BringToFront();
    if (parent_) parent_->ResortChild(this);
    Restack();
  }
}

CDocOb* CVisualOb::FinishClickSelect() {
  visual_state& state = tree_state();
  CDocOb* doc = doc_ob_above(this);
  if (doc && state.click_pending && !state.moved) doc->SetSelected(doc->GetSelectedFlag(), true);
  state.click_pending = false;
  return doc;
}

bool CVisualOb::HasSelectedDocOb() {
  CDocOb* doc = GetDocOb();
  return doc && doc->GetSelectedFlag();
}

void CVisualOb::LButtonDownBody(uint32_t key_flags, int x, int y) {
  visual_state& state = tree_state();
  state.resizing = false;
  SelectOnClick(key_flags);
  if (IsEditMode()) {
    if (!HasSelectedDocOb()) return;
    const ui::rect local = GetLocalRect();
    if (HasFlags(kVisualResizable) && local.right - x <= 10 && local.bottom - y <= 10) {
      CaptureMouse();
      state.press = {x, y};
      state.resizing = true;
      return;
    }
    if (HasFlags(kVisualMovable)) {
      state.press = {x, y};
      SetSelected(true);
      CaptureMouse();
    }
  } else if (GetViewType() == kViewStructure && HasFlags(kVisualSelectable)) {
    if (ui::window* host = GetHostWnd()) host->tree().message_box(kLockedMessage);
  }
}

void CVisualOb::DragTo(uint32_t, int x, int y) {
  visual_state& state = tree_state();
  const int dx = x - state.press.x;
  const int dy = y - state.press.y;
  if (dx == 0 && dy == 0) return;
  if (state.resizing) {
    ResizeBy(dx, dy);
    state.press = {x, y};
  } else {
    if (CWndOb* window = GetWindowAncestor()) window->AutoScroll({x, y});
    if (parent_) parent_->MoveSelectedChildren(dx, dy);
  }
  if (CDocOb* doc = GetDocOb() ? GetDocOb() : parent_ ? parent_->GetDocOb() : nullptr) doc->SetModified();
}

void CVisualOb::LButtonUpBody(uint32_t, int x, int y) {
  ReleaseMouse();
  if (IsEditMode() && HasSelectedDocOb() && HasFlags(kVisualMovable) && !tree_state().resizing && parent_) {
    const ui::rect r = GetRect();
    parent_->DropSelected(x + r.left, y + r.top);
  }
  FinishClickSelect();
}

void CVisualOb::RedrawChild(CVisualOb* child) {
  if (parent_) parent_->RedrawChild(child);
}

void CVisualOb::Restack() {
  for (CVisualOb* child : Children()) child->Restack();
}

void CVisualOb::TakeFocus() {
  CVisualOb* old = GetFocusObject();
  if (old && old != this) old->KillFocus();
  SetFocusObject(this);
}

void CVisualOb::SetSelected(bool selected) {
  CDocOb* doc = GetDocOb();
  if (doc && doc->GetSelectedFlag() != selected) doc->SetSelected(selected, false);
}

void CVisualOb::OnCommand(int id, int x, int y) {
  CDocOb* doc = GetDocOb();
  if (!doc || (id >= kFirstInsertCommand && id <= kLastInsertCommand)) {
    if (parent_) parent_->OnCommand(id, x + rect_.left, y + rect_.top);
    return;
  }
  doc->OnCommand(GetViewType(), id);
}

void CVisualOb::OffsetWindows(int dx, int dy) {
  for (CVisualOb* child : Children()) child->OffsetWindows(dx, dy);
}

void CVisualOb::Hide() {
  if (!HasFlags(kVisualShown)) return;
  DeleteOwnedChildren();
  HideChildren();
  SetFlags(kVisualShown, false);
  Watch(false);
}

void CVisualOb::Show() {
  SetFlags(kVisualShown, true);
  Watch(true);
  ShowChildren();
}

bool CVisualOb::HitTest(int x, int y) {
  if (!ui::contains(GetLocalRect(), {x, y})) return false;
  const bool through_children =
      HasFlags(kVisualHitThroughChildren) || (HasFlags(kVisualHitThroughChildrenUnlessEditing) && !IsEditMode());
  if (!through_children) return true;
  for (CVisualOb* child : Children()) {
    const ui::rect r = child->GetRect();
    if (child->HitTest(x - r.left, y - r.top)) return true;
  }
  return false;
}

void CVisualOb::AddChild(CVisualOb* child, bool at_front) {
  std::unique_ptr<it_visual_ob> it = NewChildIterator();
  if (at_front)
    it->add_head(child);
  else
    it->add_tail(child);
  child->parent_ = this;
}

void CVisualOb::AddOwnedChild(CVisualOb* child, bool at_front) {
  child->SetFlags(kVisualOwned, true);
  AddChild(child, at_front);
}

void CVisualOb::AdoptChild(CVisualOb* child) {
  AddChild(child, false);
  child->SetFlags(kVisualUnlinkOnDestroy, false);
}

void CVisualOb::RemoveChild(CVisualOb* child) {
  std::unique_ptr<it_visual_ob> it = NewChildIterator();
  if (it->find(child)) it->remove_current();
  if (child->parent_ == this) child->parent_ = nullptr;
}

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
    RemoveChild(child);
    delete child;
  }
}

void CVisualOb::MoveBy(int dx, int dy) { SetRectTo(ui::offset(GetRect(), dx, dy)); }

void CVisualOb::ResizeBy(int dx, int dy) {
  ui::rect r = GetRect();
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
  it->remove_current();
  const int layer = child->GetLayer();
  for (it->First(); !it->IsDone(); it->Next()) {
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
    if (child->HitTest(x - r.left, y - r.top)) return child->ChildAt(x - r.left, y - r.top);
  }
  return this;
}

void CVisualOb::DrawChildren(ui::canvas& dc) {
  const std::vector<CVisualOb*> children = Children();
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    const ui::rect r = (*it)->GetRect();
    if (ui::intersect(r, dc.clip_box()).empty()) continue;
    dc.offset_origin(r.left, r.top);
    (*it)->Draw(dc);
    dc.offset_origin(-r.left, -r.top);
  }
}

ui::point CVisualOb::MapPointTo(CVisualOb* other, ui::point p) {
  const ui::point mine = MapToScreen({});
  const ui::point theirs = other->MapToScreen({});
  return {p.x + mine.x - theirs.x, p.y + mine.y - theirs.y};
}

CWndOb* CVisualOb::GetWindowAncestor() {
  for (CVisualOb* up = parent_; up; up = up->parent_)
    if (auto* window = dynamic_cast<CWndOb*>(up)) return window;
  return nullptr;
}

CRavelcordDocBase* CVisualOb::GetDocument() {
  CDocOb* doc = doc_ob_above(this);
  return doc ? doc->GetDocument() : nullptr;
}

void CVisualOb::FocusNextByTabIndex(bool forward) {
  // The sibling after (or before) the node in the tab order, or the first (or last) of all.
  auto pick = [forward](CVisualOb* parent, const CVisualOb* from) {
    CVisualOb* best = nullptr;
    for (CVisualOb* sibling : parent->Children()) {
      const int32_t t = sibling->tab_index_;
      if (t < 0) continue;
      if (from && (forward ? t <= from->tab_index_ : t >= from->tab_index_)) continue;
      if (!best || (forward ? t < best->tab_index_ : t > best->tab_index_)) best = sibling;
    }
    return best;
  };
  CVisualOb* level = this;
  CVisualOb* searched = nullptr;
  while (CVisualOb* parent = level->parent_) {
    if (CVisualOb* next = pick(parent, level)) {
      next->TakeFocus();
      return;
    }
    searched = parent;
    if (parent->tab_index_ < 0) break;
    level = parent;
  }
  CWndOb* window = GetWindowAncestor();
  CVisualOb* wrap = searched ? pick(searched, nullptr) : nullptr;
  if (!wrap) {
    if (window) window->TakeFocus();
    return;
  }
  if (wrap == GetFocusObject() && window) window->TakeFocus();
  wrap->TakeFocus();
}

uint32_t CVisualOb::HandleTabChar(uint32_t character, bool shift) {
  if (character == kKeyTab) {
    FocusNextByTabIndex(!shift);
    return 0;
  }
  if (character == kKeyEnter) {
    FocusNextByTabIndex(true);
    return 0;
  }
  return character;
}

uint32_t CVisualOb::HeldKeys() {
  for (CVisualOb* node = this; node; node = node->parent_)
    if (auto* window = dynamic_cast<CWndOb*>(node); window && window->GetCWnd()) return window->GetCWnd()->tree().key_flags();
  return 0;
}

// --- CPaintObject ---

CPaintObject::~CPaintObject() { CPaintObject::Hide(); }

void CPaintObject::OnNotify(Notifier* source, int code, intptr_t data) {
  if (code == kNotifySelected || code == kNotifyHighlightSet) {
    if (HasFlags(kVisualSelectable)) Invalidate();
    return;
  }
  CVisualOb::OnNotify(source, code, data);
}

void CPaintObject::KillFocus() {
  CVisualOb::KillFocus();
  if (IsEditMode() && HasFlags(kVisualSelectable)) Invalidate();
}

void CPaintObject::Draw(ui::canvas& dc) {
  Paint(dc);
  DrawChildren(dc);
}

void CPaintObject::TakeFocus() {
  if (GetFocusObject() == this) return;
  if (CVisualOb* old = GetFocusObject()) old->KillFocus();
  if (CWndOb* window = GetWindowAncestor(); window && window->GetCWnd())
    window->GetCWnd()->tree().set_focus(window->GetCWnd());
  SetFocusObject(this);
  if (IsEditMode() && HasFlags(kVisualSelectable)) Invalidate();
}

void CPaintObject::SetSelected(bool selected) {
  CDocOb* doc = GetDocOb();
  if (!doc || doc->GetSelectedFlag() == selected) return;
  CVisualOb::SetSelected(selected);
  Invalidate();
}

void CPaintObject::Hide() {
  if (!HasFlags(kVisualShown)) return;
  Invalidate();
  CVisualOb::Hide();
}

void CPaintObject::Show() {
  CVisualOb::Show();
  Invalidate();
}

void CPaintObject::SetRect(ui::rect& r) {
  const ui::rect old = GetRect();
  if (same(old, r)) return;
  Invalidate();
  CVisualOb::SetRect(r);
  if (old.left != r.left || old.top != r.top) CVisualOb::OffsetWindows(r.left - old.left, r.top - old.top);
  Invalidate();
}

ui::rect CPaintObject::GetLocalRect() {
  const ui::rect r = GetRect();
  return {0, 0, r.width(), r.height()};
}

void CPaintObject::InvalidateArea(const ui::rect& r) {
  if (!HasFlags(kVisualShown) || !GetParent()) return;
  const ui::rect own = GetRect();
  GetParent()->InvalidateArea(ui::offset(r, own.left, own.top));
}

void CPaintObject::HandleChar(uint32_t character, uint32_t, uint32_t flags) {
  HandleTabChar(character, flags & kKeyShift);
}

void CPaintObject::Paint(ui::canvas& dc) {
  if (!IsEditMode()) return;
  const ui::rect r = GetLocalRect();
  if (GetFocusObject() == this || (HasSelectedDocOb() && HasFlags(kVisualSelectable))) {
    // A dotted frame: every other pixel of the outline.
    for (int x = r.left; x < r.right; x += 2) {
      dc.fill_rect({x, r.top, x + 1, r.top + 1}, kFrameColour);
      dc.fill_rect({x, r.bottom - 1, x + 1, r.bottom}, kFrameColour);
    }
    for (int y = r.top; y < r.bottom; y += 2) {
      dc.fill_rect({r.left, y, r.left + 1, y + 1}, kFrameColour);
      dc.fill_rect({r.right - 1, y, r.right, y + 1}, kFrameColour);
    }
  }
  if (HasFlags(kVisualResizable)) {
    // The grip: three diagonal strokes in (right - 10, bottom - 11) .. (right, bottom - 1).
    for (int stroke = 0; stroke < 3; ++stroke)
      for (int i = 0; i <= 3 * stroke + 3; ++i) {
        const int x = r.right - 1 - i;
        const int y = r.bottom - 2 - (3 * stroke + 3) + i;
        dc.fill_rect({x, y, x + 1, y + 1}, kGripColour);
      }
  }
}

// --- CWndOb ---

CWndOb::CWndOb() = default;

CWndOb::~CWndOb() {
  ForgetInput();
  CWndOb::Hide();
}

ui::canvas& CWndOb::repaint_tile() {
  CWndOb* top = this;
  while (CWndOb* up = top->GetWindowAncestor()) top = up;
  if (!top->tile_) top->tile_ = std::make_unique<ui::canvas>(kTileSize, kTileSize);
  return *top->tile_;
}

void CWndOb::CreateWindowOn(ui::window_tree* tree) {
  if (window_) return;
  CWndOb* ancestor = GetWindowAncestor();
  ui::window* parent_window = ancestor ? ancestor->window_ : nullptr;
  ui::window_tree* on = parent_window ? &parent_window->tree() : tree;
  if (!on) return;
  window_ = on->create(parent_window, GetParent() ? GetRectInWindow() : GetRect(), this);
}

void CWndOb::KillFocus() {
  if (window_ && window_->tree().focus() == window_) window_->tree().set_focus(nullptr);
  CVisualOb::KillFocus();
}

ui::point CWndOb::MapToScreen(ui::point p) {
  if (!window_) return p;
  const ui::point origin = window_->screen_origin();
  const ui::point scroll = GetScrollOrigin();
  return {p.x + origin.x - scroll.x, p.y + origin.y - scroll.y};
}

void CWndOb::CaptureMouse() {
  if (window_) window_->tree().set_capture(window_);
  SetCaptureObject(this);
}

void CWndOb::PaintBackground(ui::canvas& dc) { dc.fill_rect(GetLocalRect(), ui::rgb(255, 255, 255)); }

void CWndOb::RedrawChild(CVisualOb* child) {
  ui::canvas* screen = window_ ? window_->tree().screen() : nullptr;
  if (!screen) return;
  const ui::rect local = child->GetLocalRect();
  const int w = local.width();
  const int h = local.height();
  if (w <= 0 || h <= 0) return;
  const ui::point content = child->MapPointTo(this, {});
  const ui::point scroll = GetScrollOrigin();
  const ui::point origin = window_->screen_origin();
  const ui::rect client = ui::offset(window_->client_rect(), origin.x, origin.y);
  ui::canvas& memory = repaint_tile();
  for (int ty = 0; ty < h; ty += kTileSize) {
    for (int tx = 0; tx < w; tx += kTileSize) {
      const int cx = content.x + tx;
      const int cy = content.y + ty;
      memory.set_origin({});
      memory.reset_clip();
      memory.set_origin({-cx, -cy});
      PaintBackground(memory);
      DrawChildren(memory);
      // Copy the part of the child's area that the tile covers.
      const int tw = std::min(kTileSize, w - tx);
      const int th = std::min(kTileSize, h - ty);
      const int sx = origin.x + cx - scroll.x;
      const int sy = origin.y + cy - scroll.y;
      for (int y = 0; y < th; ++y)
        for (int x = 0; x < tw; ++x)
          if (ui::contains(client, {sx + x, sy + y})) screen->set_pixel(sx + x, sy + y, memory.pixel(x, y));
    }
  }
}

void CWndOb::Draw(ui::canvas&) {}

void CWndOb::Restack() {
  if (window_) window_->tree().raise(window_);
}

void CWndOb::TakeFocus() {
  CVisualOb::TakeFocus();
  if (window_) window_->tree().set_focus(window_);
}

void CWndOb::OffsetWindows(int dx, int dy) {
  if (window_) window_->tree().move_by(window_, dx, dy);
}

void CWndOb::Hide() {
  CVisualOb::Hide();
  if (window_) {
    ui::window* gone = window_;
    window_ = nullptr;
    gone->tree().destroy(gone);
  }
}

ui::rect CWndOb::GetRectInWindow() {
  const ui::rect r = GetRect();
  CWndOb* ancestor = GetWindowAncestor();
  if (!ancestor || !GetParent()) return r;
  // The parent's origin in the ancestor's client coordinates.
  const ui::point at = GetParent()->MapPointTo(ancestor, {});
  const ui::point scroll = ancestor->GetScrollOrigin();
  return ui::offset(r, at.x - scroll.x, at.y - scroll.y);
}

void CWndOb::SetRect(ui::rect& r) {
  CVisualOb::SetRect(r);
  if (!window_) return;
  window_->tree().set_rect(window_, GetParent() ? GetRectInWindow() : r);
  if (HasFlags(kVisualInvalidateOnMove)) window_->tree().invalidate(window_);
}

ui::rect CWndOb::GetLocalRect() {
  if (window_) return window_->client_rect();
  const ui::rect r = GetRect();
  return {0, 0, r.width(), r.height()};
}

void CWndOb::InvalidateArea(const ui::rect& r) {
  if (!HasFlags(kVisualShown) || !window_) return;
  const ui::point scroll = GetScrollOrigin();
  window_->tree().invalidate(window_, ui::offset(r, -scroll.x, -scroll.y));
}

ui::window* CWndOb::GetHostWnd() {
  ui::window* above = CVisualOb::GetHostWnd();
  return above ? above : window_;
}

void CWndOb::on_paint(ui::canvas& dc) {
  PaintBackground(dc);
  const ui::point scroll = GetScrollOrigin();
  dc.offset_origin(-scroll.x, -scroll.y);
  DrawChildren(dc);
  dc.offset_origin(scroll.x, scroll.y);
}

void CWndOb::on_mouse(ui::mouse_event event, uint32_t key_flags, ui::point p) {
  switch (event) {
    case ui::mouse_event::left_down:
      RouteLButtonDown(key_flags, p.x, p.y);
      return;
    case ui::mouse_event::move:
      RouteMouseMove(key_flags, p.x, p.y);
      return;
    case ui::mouse_event::left_up:
      RouteLButtonUp(key_flags, p.x, p.y);
      return;
    case ui::mouse_event::right_down:
      return;
  }
}

void CWndOb::on_key(uint32_t key, bool down) {
  if (down)
    OnKeyDown(key, 1, 0);
  else
    OnKeyUp(key, 1, 0);
}

// A character's flags are the modifier keys held as it was typed (kKeyShift: Shift+TAB goes back).
void CWndOb::on_char(uint32_t character) {
  CVisualOb* focus = GetFocusObject();
  if (focus && focus != this) focus->OnChar(character, 1, window_ ? window_->tree().key_flags() : 0);
}

void CWndOb::on_focus(bool) {}

void CWndOb::RouteLButtonDown(uint32_t key_flags, int x, int y) {
  const ui::point scroll = GetScrollOrigin();
  CVisualOb* target = ChildAt(x + scroll.x, y + scroll.y);
  const ui::point p = MapPointTo(target, {x + scroll.x, y + scroll.y});
  target->OnLButtonDown(key_flags, p.x, p.y);
}

void CWndOb::RouteMouseMove(uint32_t key_flags, int x, int y) {
  CVisualOb* held = GetCaptureObject();
  if (!held) return;
  const ui::point scroll = GetScrollOrigin();
  const ui::point p = MapPointTo(held, {x + scroll.x, y + scroll.y});
  held->OnMouseMove(key_flags, p.x, p.y);
}

void CWndOb::RouteLButtonUp(uint32_t key_flags, int x, int y) {
  CVisualOb* held = GetCaptureObject();
  if (!held) return;
  const ui::point scroll = GetScrollOrigin();
  const ui::point p = MapPointTo(held, {x + scroll.x, y + scroll.y});
  held->OnLButtonUp(key_flags, p.x, p.y);
}

void CWndOb::RouteContextMenu(ui::menu& menu, int client_x, int client_y) {
  if (GetCaptureObject()) return;
  const ui::point scroll = GetScrollOrigin();
  CVisualOb* target = ChildAt(client_x + scroll.x, client_y + scroll.y);
  SetMenuTarget(target);
  target->SelectOnClick(0);
  const ui::point p = MapPointTo(target, {client_x + scroll.x, client_y + scroll.y});
  target->FillContextMenu(menu, p.x, p.y);
  menu_point_ = {client_x, client_y};
  SetMenuRouter(this);
}

void CWndOb::OpenContextMenu(ui::point client) {
  if (GetCaptureObject() || !window_) return;
  ui::menu menu;
  RouteContextMenu(menu, client.x, client.y);
  const ui::point origin = window_->screen_origin();
  TrackContextMenu(menu, {origin.x + client.x, origin.y + client.y}, this);
}

CVisualOb* CWndOb::OnToolHitTest(ui::point p) {
  const ui::point scroll = GetScrollOrigin();
  const ui::point content{p.x + scroll.x, p.y + scroll.y};
  CVisualOb* node = ChildAt(content.x, content.y);
  if (!node->HasFlags(kVisualTooltip)) return nullptr;
  const ui::point at = node->MapPointTo(this, {});
  const ui::rect own = node->GetLocalRect();
  return ui::contains(ui::offset(own, at.x, at.y), content) ? node : nullptr;
}

bool CWndOb::tool_text(ui::point p, std::string& text, ui::rect& area) {
  CVisualOb* node = OnToolHitTest(p);
  if (!node) return false;
  text = node->GetCaption();
  const ui::point at = node->MapPointTo(this, {});
  const ui::point scroll = GetScrollOrigin();
  area = ui::offset(node->GetLocalRect(), at.x - scroll.x, at.y - scroll.y);
  return true;
}
