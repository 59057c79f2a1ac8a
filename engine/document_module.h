// What the engine needs of the document module that made a twin: a refresh on the GUI thread, and
// the twin it made (voice 0's copy). CUG implements it.
#pragma once

#include "engine/gui_update_list.h"

class ug_base;

class DocumentModule : public Refreshable {
 public:
  virtual ug_base* GetDspUnit() const = 0;

 protected:
  ~DocumentModule() override = default;
};
