/*
 * Lets a node without a window take part in painting, focus and selection by working through its
 * parent. A change of state ends in a rectangle that climbs from parent to parent, and drawing
 * comes back down, each node before its children. Repaint requests count only while the node is
 * shown, which fixes the order of steps in Show and Hide.
 */
#include "gui/paint_object.h"

#include "core/doc_ob.h"
#include "gui/wnd_ob.h"

namespace {

bool same_rect(const ui::rect& a, const ui::rect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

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
  // Before the node is hidden: InvalidateArea ignores a hidden node, so the old picture would
  // stay. Show has the opposite order for the same reason.
  Invalidate();
  CVisualOb::Hide();
}

void CPaintObject::Show() {
  CVisualOb::Show();
  Invalidate();
}

void CPaintObject::SetRect(ui::rect& r) {
  const ui::rect old = GetRect();
  if (same_rect(old, r)) return;
  // The old place is invalidated before the rectangle changes, the new one after. A move of left
  // from 10 to 25 shifts the windows by 15.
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
  // Turned into the parent's coordinates: {0, 0, 20, 10} in a node at (30, 40) becomes {30, 40,
  // 50, 50}.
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
        // The strokes are 4, 7 and 10 pixels long and run down to the left, the first from (right
        // - 1, bottom - 5) to (right - 4, bottom - 2).
        const int x = r.right - 1 - i;
        const int y = r.bottom - 2 - (3 * stroke + 3) + i;
        dc.fill_rect({x, y, x + 1, y + 1}, kGripColour);
      }
  }
}
