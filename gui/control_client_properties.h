// The property page of a module (the properties view): every setting of the module with its
// editor, in the sections "Module", "Plugs", "Options" and, when any is an option, "Automation"
// with its MIDI controller and NRPN, and a "Help..." button. Its scroll frame owns it; it owns
// its widgets and the fields that map names, controllers and NRPNs. GUI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "gui/group.h"

class CDocOb;
class generic_parameter;

class CControlClient_properties : public CGroup {
 public:
  explicit CControlClient_properties(CDocOb& object);
  ~CControlClient_properties() override;

  // Colours (Windows colour values, red in the lowest byte) of a section's column headers and of
  // a row's units.
  static constexpr int32_t kHeaderColour = 0x966464;
  static constexpr int32_t kUnitsColour = 0;
};

// The row pieces the property page and the hosted plug-in's parameter table share; each adds its
// widget as an owned child of the grid.
namespace property_rows {

// A transparent label in the colour, over the page's white.
void add_label(CGroup& page, const std::string& text, int32_t row, int32_t column, int32_t colour);
// A section title or a table's header: a label in its default colours, which fills its cell with
// its own background, so that its light text stands out of the page.
void add_title(CGroup& page, const std::string& text, int32_t row, int32_t column);
// A field of the parameter (ParamMsgMap kind) as its default widget at the cell; the field itself
// is an owned child too, so that it lives as long as the page.
void add_field(CGroup& page, generic_parameter& parameter, int kind, int32_t row, int32_t column);
// The parameter's editor at column 1 with the tab index, its units at column 2 when asked for, and
// its name field at column 0, and for an option, when asked for, its controller and NRPN fields
// at columns 3 and 4; without an editor only the name field, and only when the parameter is
// shown. True when the row was used.
bool add_parameter(CGroup& page, generic_parameter& parameter, int32_t row, int32_t& tab_index, bool with_units,
                   bool with_automation = true);

}  // namespace property_rows
