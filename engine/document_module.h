// What the engine needs of the document module that made a twin: a refresh on the GUI thread, the
// twin it made (voice 0's copy) and, at engine start, its title. CUG implements it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/gui_update_list.h"

class ug_base;

class DocumentModule : public Refreshable {
 public:
  virtual ug_base* GetDspUnit() const = 0;
  // Engine start: the values of the items of the list on the module's first list output (the
  // list of the input it is wired to), in list order, at most max_items of them.
  virtual std::vector<int16_t> GetListOutputValues(std::size_t max_items) const { return {}; }
  // Engine start or GUI, never render: the name the user gave the module.
  virtual std::string GetTitle() { return {}; }

 protected:
  ~DocumentModule() override = default;
};
