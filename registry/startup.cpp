#include "registry/startup.h"

#include "controls/control.h"
#include "controls/ctl_wnd.h"
#include "controls/keyboard.h"
#include "controls/patt_seq.h"
#include "controls/self_drawing.h"
#include "controls/step_seq.h"
#include "core/anim_bitmap.h"
#include "core/container.h"
#include "core/cug_with_patches.h"
#include "core/graphic_object.h"
#include "core/imbedded_file.h"
#include "core/module_database.h"
#include "core/panel_box.h"
#include "core/skin_bitmap.h"
#include "core/skin_font_info.h"
#include "core/skin_info.h"
#include "core/visual_factory.h"
#include "core/wire.h"
#include "gui/my_default_control.h"
#include "gui/skin_folder.h"
#include "hosting/module_info_plugin.h"
#include "hosting/vst_plugin_doc.h"
#include "platform/classlib/object.h"
#include "platform/os/once.h"

void register_serialisable_classes() {
  static os::once_flag once;
  once.run([] {
    install_builtin_module_table(registry_module_table());
    install_module_plugin_loader(&Module_Info_Plugin::create);
    install_hosted_plugin_setup(&Ctl_VST_Plugin::SetUpInserted);
    skin::install_file_category_reader();
    set_visual_factory(&module_visual_factory());
    set_default_control_maker(&make_default_control);
    register_document_object_classes();
    // The document classes that the module table's rows name are registered by installing it;
    // these are the ones a patch holds that no row names: parts of modules, older classes kept
    // for reading, and bases stored as themselves.
    for (const CRuntimeClass* stored :
         {&CUG_with_patches::classInfo, &imbedded_file::classInfo, &CControl::classInfo,
          &CGraphicObject::classInfo, &CPanelBox::classInfo, &SkinInfo::classInfo, &SkinFontInfo::classInfo,
          &CSkinBitmap::classInfo, &CAnimBitmap::classInfo, &CPattSeq::classInfo, &CStepSeq::classInfo,
          &Ctl_Keyboard::classInfo, &Ctl_SelfDrawing::classInfo})
      classlib::register_class(*stored);
  });
}

namespace {
// Patches may be read as soon as the library is loaded. Nothing may leave a load-time constructor
// (the loader's frame is C): out of memory here, the plug-in's entry registers them again and
// refuses the instance if it still cannot.
bool register_at_load() noexcept {
  try {
    register_serialisable_classes();
    return true;
  } catch (...) {
    return false;
  }
}
const bool registered_at_load = register_at_load();
}  // namespace
