// A meter module in the module rig, with a document stand-in that counts the display refreshes it
// asks for, and its shown value read after each report.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "engine/document_module.h"
#include "tests/control/module_rig.h"

struct refresh_counter : DocumentModule {
  ug_base* GetDspUnit() const override { return nullptr; }
};

template <class M>
struct MeterRig : ModuleRig<M> {
  MeterRig() { this->module().document_module = &document; }
  // The shown value just after the report at sample time t.
  float shown_after(uint32_t t) {
    this->render_to(t + 1);
    return shown();
  }
  float shown() { return this->module().shown_level()->load(); }
  size_t refreshes() const { return this->master.gui_updates.size(); }

  refresh_counter document;
};
