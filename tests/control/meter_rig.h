// A meter module in the module rig, with a document stand-in that counts the display refreshes it
// asks for, and its shown value read after each report.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "engine/document_module.h"
#include "modules/control/ug_led.h"
#include "modules/control/ug_volt_meter.h"
#include "tests/control/module_rig.h"

struct refresh_counter : DocumentModule {
  ug_base* GetDspUnit() const override { return nullptr; }
};

inline float level_of(ug_led& m) { return m.shown_level()->load(); }
inline float level_of(ug_volt_meter& m) { return m.shown_report()->load().average; }

template <class M>
struct MeterRig : ModuleRig<M> {
  MeterRig() { this->module().document_module = &document; }
  // The shown value just after the report at sample time t.
  float shown_after(uint32_t t) {
    this->render_to(t + 1);
    return shown();
  }
  float shown() { return level_of(this->module()); }
  size_t refreshes() const { return this->master.gui_updates.size(); }

  refresh_counter document;
};
