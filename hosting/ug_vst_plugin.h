// The DSP side of "VST Plugin". For now it only lists the type's plugs, so that a module whose
// plugs the patch stores keeps their directions and datatypes and so its wires; no plug-in is run
// yet, and the document side makes no DSP module of it (the module stays silent).
#pragma once

#include <vector>

#include "engine/ug_base.h"

class ug_vst_plugin : public ug_module<ug_vst_plugin> {
 public:
  // The audio rows are templates: the document side keeps one plug of "Signal in" per plug-in
  // input and one of "Signal Out" per plug-in output, between "MIDI Out" and the three switches.
  void list_interface(std::vector<InterfaceObject>& rows) override;
};
