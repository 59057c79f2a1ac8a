/*
 * Fills a patch with documents and gives them settings of their own. Classes that a type name
 * still makes come through patch.add, and the older ones are constructed by add_class on the same
 * registered types. The main container owns everything made here, so the pointers are only
 * borrowed to set values. The casts are unchecked: each type name must make the class it is cast
 * to.
 */
#include "tests/support/control_records2.h"

#include <memory>

#include "controls/drum_seq.h"
#include "controls/env_edit.h"
#include "controls/keyboard.h"
#include "controls/patt_seq.h"
#include "controls/sample_play2.h"
#include "controls/step_seq.h"
#include "controls/step_seq2.h"
#include "core/module_database.h"
#include "hosting/plugin_doc.h"
#include "hosting/vst_plugin_doc.h"

namespace fixture {

namespace {
// T decides the class and the registry supplies only the type record, so "Step Sequencer" can give
// a CPattSeq here.
template <class T>
T* add_class(PatchWriter& patch, const char* type_name) {
  const Module_Info* type = get_module_type_lookup()->find_by_name(type_name);
  return static_cast<T*>(patch.main().AddChild(std::make_unique<T>(type)));
}
}  // namespace

void add_control_records2(PatchWriter& patch) {
  auto* drums = static_cast<CDrumSeq*>(patch.add("Drum Sequencer"));
  drums->SetTempo(96.5f);
  drums->SetCurrentRow(11);
  drums->SetStep(3, true);
  auto* steps = static_cast<CStepSeq2*>(patch.add("Step Sequencer"));
  steps->SetStep(1, 2, step_record{60, 90, 1, 64, true});
  steps->SetSongMode(true);
  add_class<CPattSeq>(patch, "Step Sequencer")->SetTempo(140.0f);
  add_class<CStepSeq>(patch, "Step Sequencer");

  auto* envelope = static_cast<Ctl_Env_Edit*>(patch.add("Multistage Env"));
  envelope->SetValueText(-1, "(0.2,0.5)(0.3,0.9)S(2.0,0.0)");
  patch.add("Freq Analyser");
  patch.add("GenProg");
  patch.add("KeyBoard")->SetRect(kViewPanel, {5, 6, 125, 25});
  add_class<Ctl_Keyboard>(patch, "KeyBoard");
  patch.add("Soundfont Oscillator");
  static_cast<Ctl_SamplePlay2*>(patch.add("Soundfont Player"))->SetValueText(0, "piano.sf2");

  auto* hosted = static_cast<Ctl_VST_Plugin*>(patch.add("VST Plugin"));
  hosted->SetFileName("Delay.dll");
  hosted->SetUniqueId(0x446C7920);
  vst_stored_state state;
  state.parameter_count = 2;
  state.current_program = 1;
  // Each program holds one word per parameter, the bits of a float: "Second" has 1.0 and 0.25.
  state.programs = {{"First", {0x3F000000, 0}}, {"Second", {0x3F800000, 0x3E800000}}};
  state.midi_assignments = {0x0007FFFF, -1, 0, 0};
  hosted->SetStoredState(state);
  static_cast<CPlugin*>(patch.add("Plugin"))->ResolveType("RvMissingPlugin");
}

}  // namespace fixture
