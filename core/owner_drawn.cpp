/*
 * Gets the window that hosts an owner-drawn object from the visual factory.
 */
#include "core/owner_drawn.h"

#include "core/visual_factory.h"

CVisualOb* hasOwnerDrawn::CreateHostWindow(CVisualOb& parent) {
  visual_factory* factory = get_visual_factory();
  return factory ? factory->create_owner_drawn_host(*this, parent) : nullptr;
}
