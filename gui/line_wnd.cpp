/*
 * Keeps a polyline on screen in step with the two plugs of one wire. Route rebuilds the points
 * from the plugs' positions, both when the line is shown and when the wire reports a change, while
 * Paint chooses the colour at drawing time.
 */
#include "gui/line_wnd.h"

#include "core/cug.h"
#include "core/plug.h"
#include "core/wire.h"

CLineWnd::CLineWnd(CLine2* wire) : wire_(wire) {
  SetFlags(kVisualSelectable | kVisualOwned, true);
  SetWidth(2);
  // Watched from the start: a plug that moves before the wire is shown still reaches it.
  Watch(true);
}

CLineWnd::~CLineWnd() { CLineWnd::Hide(); }

CDocOb* CLineWnd::GetDocOb() { return wire_; }

void CLineWnd::Route() {
  CPlug2* from = wire_ ? wire_->GetFromPlug() : nullptr;
  CPlug2* to = wire_ ? wire_->GetToPlug() : nullptr;
  if (!from || !to) return;
  const ui::rect own = GetRect();
  const doc_point fp = from->GetPosition();
  const doc_point tp = to->GetPosition();
  const ui::point f{fp.x - own.left, fp.y - own.top};
  const ui::point t{tp.x - own.left, tp.y - own.top};
  SetStart(f.x, f.y);
  // With the output at x 100, an input at 121 gives one straight segment; at 120 the line runs
  // through x 110 at both heights before it reaches the input.
  if (f.x < t.x - kStraightGap) {
    AddPoint(t.x, t.y);
  } else {
    AddPoint(f.x + kStub, f.y);
    AddPoint(t.x - kStub, t.y);
    AddPoint(t.x, t.y);
  }
  FitToPoints();
}

void CLineWnd::Paint(ui::canvas& dc) {
  if (!wire_) return;
  // The feedback colour goes before the datatype's; without a from-plug the last colour stays.
  if (wire_->GetHighlight()) {
    SetColour(kFeedbackColour);
  } else if (CPlug2* from = wire_->GetFromPlug()) {
    CPlug2* to = wire_->GetToPlug();
    const bool highlighted = (from->GetOwner() && from->GetOwner()->GetSelectedFlag()) ||
                             (to && to->GetOwner() && to->GetOwner()->GetSelectedFlag());
    SetColour(CPlug2::GetDatatypeColour(from->GetDatatype(), highlighted));
  }
  MultiLine::Paint(dc);
}

void CLineWnd::Show() {
  Route();
  MultiLine::Show();
}

void CLineWnd::OnNotify(Notifier* source, int code, intptr_t data) {
  if (code == kNotifyRectChanged && wire_ && source == static_cast<Notifier*>(wire_)) {
    // A hidden wire can wait, because Show routes it first.
    if (HasFlags(kVisualShown)) Route();
    return;
  }
  MultiLine::OnNotify(source, code, data);
}
