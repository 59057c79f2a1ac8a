#include "registry/startup.h"

#include <mutex>

#include "controls/combo.h"
#include "controls/control.h"
#include "controls/ctl_wnd.h"
#include "controls/drum_seq.h"
#include "controls/env_edit.h"
#include "controls/freq_an.h"
#include "controls/freq_resp.h"
#include "controls/gen_prog.h"
#include "controls/keyboard.h"
#include "controls/keyboard2.h"
#include "controls/led.h"
#include "controls/osc_sf.h"
#include "controls/patch_sel.h"
#include "controls/peak_meter.h"
#include "controls/push_button.h"
#include "controls/sample_play2.h"
#include "controls/scope.h"
#include "controls/self_drawing.h"
#include "controls/slider.h"
#include "controls/step_seq.h"
#include "controls/step_seq2.h"
#include "controls/text.h"
#include "controls/tty.h"
#include "controls/volt_meter.h"
#include "controls/wave_shape.h"
#include "controls/wave_shape2.h"
#include "core/anim_bitmap.h"
#include "core/container.h"
#include "core/graphic_object.h"
#include "core/imbedded_file.h"
#include "core/led_doc.h"
#include "core/midi_automator_doc.h"
#include "core/module_database.h"
#include "core/panel_box.h"
#include "core/panel_box2.h"
#include "core/portal.h"
#include "core/skin_bitmap.h"
#include "core/skin_font_info.h"
#include "core/skin_info.h"
#include "core/switch_doc.h"
#include "core/wire.h"
#include "gui/my_default_control.h"
#include "gui/skin_folder.h"
#include "gui/tab_box.h"
#include "hosting/module_info_plugin.h"
#include "hosting/plugin_doc.h"
#include "hosting/vst_plugin_doc.h"
#include "platform/classlib/object.h"

void register_serialisable_classes() {
  static std::once_flag once;
  std::call_once(once, [] {
    install_builtin_module_table(registry_module_table());
    install_module_plugin_loader(&Module_Info_Plugin::create);
    install_hosted_plugin_setup(&Ctl_VST_Plugin::SetUpInserted);
    skin::install_file_category_reader();
    set_visual_factory(&module_visual_factory());
    set_default_control_maker(&make_default_control);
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
    for (const CRuntimeClass* sequencer :
         {&CPattSeq::classInfo, &CDrumSeq::classInfo, &CStepSeq::classInfo, &CStepSeq2::classInfo})
      classlib::register_class(*sequencer);
    for (const CRuntimeClass* panel :
         {&Ctl_GenProg::classInfo, &Ctl_Env_Edit::classInfo, &Ctl_FreqAn::classInfo, &Ctl_Keyboard::classInfo,
          &Ctl_Keyboard2::classInfo, &Cosc_sf::classInfo, &Ctl_SamplePlay2::classInfo})
      classlib::register_class(*panel);
    classlib::register_class(Ctl_VST_Plugin::classInfo);
    classlib::register_class(CPlugin::classInfo);
    classlib::register_class(Ctl_SelfDrawing::classInfo);
    classlib::register_class(Ctl_Combo::classInfo);
    classlib::register_class(Ctl_LED::classInfo);
    classlib::register_class(Ctl_PeakMeter::classInfo);
    classlib::register_class(Ctl_VoltMeter::classInfo);
    classlib::register_class(Ctl_Text::classInfo);
    classlib::register_class(Ctl_WaveShape::classInfo);
    classlib::register_class(Ctl_WaveShape2::classInfo);
    classlib::register_class(Ctl_Scope::classInfo);
    classlib::register_class(Ctl_tty::classInfo);
    classlib::register_class(Ctl_FreqResp::classInfo);
  });
}

namespace {
// Patches may be read as soon as the library is loaded.
const bool registered_at_load = (register_serialisable_classes(), true);
}  // namespace
