#include "controls/keyboard.h"
#include "platform/classlib/archive.h"

RV_IMPLEMENT_SERIAL(Ctl_Keyboard, 1)

void Ctl_Keyboard::UpgradeFromVersion(int32_t) {
  if (!ReplaceBy(kReplacementTypeName)) return;
  // Nothing may follow: this module is gone.
  Delete();
}
