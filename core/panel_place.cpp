/*
 * Stores a panel frame's rectangle and passes its messages on to the watchers of the container's
 * module.
 */
#include "core/panel_place.h"

#include "core/cug.h"

bool PanelPlace::Set(int view_type, const doc_rect& r) {
  if (view_type != kViewPanel || r == rect) return false;
  rect = r;
  return true;
}

void PanelPlace::NotifyContainer(int code, const CDocOb* frame) const {
  // IsReading is tested first, before the link is followed.
  if (CDocOb::IsReading() || !container || !container->AsModule()) return;
  container->AsModule()->NotifyAll(code, reinterpret_cast<intptr_t>(frame));
}
