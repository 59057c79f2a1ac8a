// How a document object makes the visuals that show it. The visual layer sits above the document
// classes, so the document declares what it needs here and the visual layer installs the maker
// at start-up, as the module table is installed.
#pragma once

#include <string>

#include "platform/ui/canvas.h"

class CDocOb;
class CPlug2;
class CUG;
class CUG_with_patches;
class CVisualOb;
class generic_parameter;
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
  // The module's title strip, added to its frame in front; with title_on_panel false the panel
  // gets a blank label in its place.
  virtual void add_module_title(CUG& module, CVisualOb& frame, bool title_on_panel) {}
  // The program-select strip of the object around content, which it takes as its own; the strip,
  // or content itself when the visuals make none.
  virtual CVisualOb* create_program_selector(CUG_with_patches& object, CVisualOb* content) { return content; }
  // Releases the mouse and pops up the program menu of the parameter at the point (in at's
  // coordinates); at gets the command chosen.
  virtual void show_program_menu(CVisualOb& at, int x, int y, const generic_parameter& parameter) {}
  // Draws text in a font category of the skin in force at host, left-aligned from x or, with
  // right_aligned, ending at x; the box it covers (empty when nothing is drawn). The canvas keeps
  // its text settings.
  virtual ui::rect draw_skin_text(CVisualOb& host, ui::canvas& dc, const std::string& category, int x, int y,
                                  const std::string& text, bool right_aligned) {
    return {};
  }
};

// Process-wide; null until installed (no visuals are made then).
void set_visual_factory(visual_factory* factory);
visual_factory* get_visual_factory();
