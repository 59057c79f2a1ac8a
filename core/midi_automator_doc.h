// The document side of "MIDI Automator": its engine side is two DSP modules, the twin and an
// output module that takes over the twin's "MIDI Out". Its container owns it; the engine owns
// both DSP modules.
#pragma once

#include <memory>

#include "core/cug.h"

class CMidiAutomator : public CUG {
  RV_DECLARE_SERIAL(CMidiAutomator)

 public:
  static constexpr const char* kOutputTypeName = "MIDI Automator Output";

  CMidiAutomator() = default;
  explicit CMidiAutomator(const Module_Info* type) : CUG(type) {}
  ~CMidiAutomator() override;

  // The document-side creator of "MIDI Automator".
  static std::unique_ptr<CDocOb> CreateInstance(const Module_Info* type);

  // The twin, with its output module made beside it; none when muted. When the output module's
  // type cannot be made, the twin alone.
  ug_base* CreateDspUnit() override;
  void ClearDspUnit() override;

  // Makes the output module for a twin and routes the twin's "MIDI Out" to it; null when the
  // type cannot be made. The container's graph build adds it to the engine.
  ug_base* CreateOutputObject(ug_base* twin);
  ug_base* GetOutputObject() const { return output_object_; }

 private:
  ug_base* output_object_ = nullptr;  // owned by the engine
};
