/*
 * Builds the whole table once, in the constructor, by walking the plug-in's parameters and giving
 * each accepted one a row.
 */
#include "hosting/control_client_vst1.h"

#include <memory>

#include "core/iterators.h"
#include "gui/control_client_properties.h"
#include "hosting/vst_plugin_doc.h"

CControlClient_vst1::CControlClient_vst1(Ctl_VST_Plugin& plugin) {
  using namespace property_rows;
  SetLines(true, true);
  add_title(*this, "Name", 0, 0);
  add_title(*this, "Value", 0, 1);
  add_title(*this, "Units", 0, 2);
  // Row 0 holds the titles. The row advances only when add_parameter reports success, so a
  // parameter it declines leaves no gap.
  int32_t row = 1;
  int32_t tab_index = 0;
  std::unique_ptr<ParameterIterator> it = plugin.NewParameterIterator();
  for (it->First(); !it->IsDone(); it->Next()) {
    generic_parameter* parameter = it->CurrentItem();
    if (!parameter || !parameter->has_programs()) continue;
    const std::string name = parameter->get_name();
    if (name == "Program" || name == "Program Name") continue;
    // The plug-in's MIDI automation is set on the module's property page, not here.
    if (add_parameter(*this, *parameter, row, tab_index, true, false)) ++row;
  }
}

CControlClient_vst1::~CControlClient_vst1() {
  // The panel is hidden while its children still exist, and only then are they deleted.
  CPaintObject::Hide();
  DeleteOwnedChildren();
}
