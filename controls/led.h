// The document side of "LED Indicator" (group "Controls"): an LED on the panel, lit while the
// twin's input exceeds its threshold. The value comes only from the twin; nothing is sent to it.
// Its container owns it.
#pragma once

#include <atomic>
#include <memory>

#include "controls/control.h"

class Ctl_LED : public CControl {
  RV_DECLARE_SERIAL(Ctl_LED)

 public:
  Ctl_LED() : Ctl_LED(nullptr) {}
  explicit Ctl_LED(const Module_Info* type);

  static std::unique_ptr<CDocOb> CreateInstance(const Module_Info* type);

  void Serialize(CArchive& ar) override { CControl::Serialize(ar); }
  void PushValueToDsp() override {}
  // A read-only "led" face on the control's parameter.
  void BuildVisuals(CVisualOb& frame) override;
  // The twin's reported level comes to this LED; nothing is posted to the twin.
  ug_base* CreateDspUnit() override;
  // GUI: the twin reported a new level; the LED follows it.
  void Refresh() override;
  // The brightness: the LED shows off (0) or on (1).
  float get_normalized() const override;

 private:
  float brightness_ = 0.0f;                        // 0 … 1
  std::shared_ptr<std::atomic<float>> from_twin_;  // 0 or 100
};
