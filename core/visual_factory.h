// How a document object makes the visuals that show it. The visual layer sits above the document
// classes, so the document declares what it needs here and the visual layer installs the maker
// at start-up, as the module table is installed.
#pragma once

class CDocOb;
class CPlug2;
class CUG;
class CVisualOb;
class hasOwnerDrawn;

class visual_factory {
 public:
  virtual ~visual_factory() = default;
  // A new visual of the object for the view type (0x80 panel, 0x100 structure), or null; the
  // caller owns it.
  virtual CVisualOb* create_visual(CDocOb& object, int view_type) = 0;
  // A new label of the plug for the view type (the structure view's only), or null; the caller
  // owns it.
  virtual CVisualOb* create_plug_visual(CPlug2& plug, int view_type) { return nullptr; }
  // Adds to a module's frame in the structure view a label of each plug drawn there, in list
  // order, as owned children at the back; nothing in any other view.
  virtual void add_plug_labels(CUG& module, CVisualOb& frame) {}
  // Fills host with the object's client view.
  virtual void build_client_view(CDocOb& object, CVisualOb& host) = 0;
  // Deletes a visual that create_visual made.
  virtual void destroy_visual(CVisualOb* visual) = 0;
  // The host window of a self-drawn face, added to parent as an owned child; null when the
  // visuals cannot host one.
  virtual CVisualOb* create_owner_drawn_host(hasOwnerDrawn& owner, CVisualOb& parent) { return nullptr; }
};

// Process-wide; null until installed (no visuals are made then).
void set_visual_factory(visual_factory* factory);
visual_factory* get_visual_factory();
