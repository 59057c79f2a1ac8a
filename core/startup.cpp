/*
 * Fills the class registry once per process, either from the constant at the end, whose
 * initialiser runs when the library is loaded, or from an earlier explicit call. std::call_once
 * makes a second thread wait until the first has registered everything, so no caller returns to a
 * half-filled registry. A class whose objects appear in patches has to be entered here or in
 * register_document_object_classes to be found by name.
 */
#include "core/startup.h"

#include <mutex>

#include "controls/control.h"
#include "controls/patch_sel.h"
#include "controls/push_button.h"
#include "controls/slider.h"
#include "core/container.h"
#include "core/graphic_object.h"
#include "core/imbedded_file.h"
#include "core/led_doc.h"
#include "core/midi_automator_doc.h"
#include "core/panel_box.h"
#include "core/panel_box2.h"
#include "core/portal.h"
#include "core/switch_doc.h"
#include "core/wire.h"
#include "gui/anim_bitmap.h"
#include "gui/skin_font_info.h"
#include "gui/skin_info.h"
#include "gui/tab_box.h"
#include "platform/classlib/object.h"

void register_serialisable_classes() {
  // Needs no run-time construction, so the function also works when called during the static
  // initialisation of another source file.
  static std::once_flag once;
  std::call_once(once, [] {
    // Enters the basic module, plug and wire classes, including the CLine of old files.
    register_document_object_classes();
    classlib::register_class(CContainer::classInfo);
    classlib::register_class(CUG_with_patches::classInfo);
    classlib::register_class(imbedded_file::classInfo);
    classlib::register_class(CSwitch::classInfo);
    classlib::register_class(CMidiAutomator::classInfo);
    classlib::register_class(CLED::classInfo);
    classlib::register_class(CControl::classInfo);
    classlib::register_class(Ctl_Slider::classInfo);
    classlib::register_class(Ctl_PushButton::classInfo);
    classlib::register_class(Ctl_PatchSel::classInfo);
    classlib::register_class(CGraphicObject::classInfo);
    classlib::register_class(CPanelBox::classInfo);
    classlib::register_class(CPanelBox2::classInfo);
    classlib::register_class(CPortal::classInfo);
    classlib::register_class(SkinInfo::classInfo);
    classlib::register_class(SkinFontInfo::classInfo);
    classlib::register_class(CSkinBitmap::classInfo);
    classlib::register_class(CAnimBitmap::classInfo);
    classlib::register_class(CTabBox::classInfo);
  });
}

namespace {
// Patches may be read as soon as the library is loaded.
const bool registered_at_load = (register_serialisable_classes(), true);
}  // namespace
