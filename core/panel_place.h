// What the panel's frames (group box, sub-panel, tab box) keep alike: the container that holds
// them and their rectangle on the panel. Each frame owns one; the container is a plain link,
// cleared by the container when it lets the frame go.
#pragma once

#include <cstdint>

#include "core/doc_ob.h"

struct PanelPlace {
  ContainerServices* container = nullptr;
  doc_rect rect{0, 0, 200, 150};

  // The rectangle for the panel view; an empty one for any other view.
  doc_rect Get(int view_type) const { return view_type == kViewPanel ? rect : doc_rect{}; }
  // Stores a rectangle of the panel view that differs from the one held; true when it did, and
  // the frame then tells its watchers (kNotifyRectChanged with kViewPanel).
  bool Set(int view_type, const doc_rect& r);
  // The container, as a module, tells its watchers; nothing without a container. Frames call it
  // from their destructors too, so not while links read may dangle.
  void NotifyContainer(int code, const CDocOb* frame) const;
};
