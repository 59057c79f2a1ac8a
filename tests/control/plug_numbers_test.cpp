// Every built-in module type with a DSP class, with the plug numbers its code indexes plugs by and
// the row each number must reach. A type added to the module table without an entry here fails.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "core/module_database.h"
#include "core/module_info.h"
#include "engine/adder.h"
#include "engine/ug_container.h"
#include "engine/ug_control.h"
#include "engine/ug_io_mod.h"
#include "engine/ug_voice_monitor.h"
#include "modules/control/ufreq_resp.h"
#include "modules/control/uthrasher.h"
#include "modules/control/ug_combobox.h"
#include "modules/control/ug_fixed_values.h"
#include "modules/control/ug_midi_to_cv.h"
#include "modules/control/ug_notesource.h"
#include "modules/control/ug_obs_upushbutton.h"
#include "modules/control/ug_obs_uswitch2_v1.h"
#include "modules/control/ug_obs_uswitch_v1.h"
#include "modules/control/ug_patch_sel.h"
#include "modules/control/ug_scope.h"
#include "modules/control/ug_slider.h"
#include "modules/control/ug_system_command.h"
#include "modules/control/ug_tester.h"
#include "modules/control/ug_text_entry.h"
#include "modules/control/ug_vst_in.h"
#include "modules/control/ug_vst_out.h"
#include "modules/control/ug_wave_shaper.h"
#include "modules/sound/adsr.h"
#include "modules/sound/filter_ladder.h"
#include "modules/sound/filter_one_pole.h"
#include "modules/sound/filter_sv.h"
#include "modules/sound/oscillator.h"
#include "modules/sound/vca.h"
#include "registry/startup.h"

namespace {

struct plug_number {
  int32_t number;
  const char* row;
};
using plug_numbers = std::vector<plug_number>;

plug_numbers operator+(plug_numbers a, const plug_numbers& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct kit_entry {
  std::vector<std::string> types;  // the registered names that make this class
  const std::type_info& dsp_class;
  plug_numbers plugs;  // empty where the class indexes no plug by a named number
};

const plug_numbers kControlBase = {
    {ug_control::PN_CHANNEL, "Channel"},
    {ug_control::PN_MIDI_IN, "MIDI In"},
    {ug_control::PN_MIDI_OUT, "MIDI Out"},
    {ug_control::PN_CONTROLLER_ID, "MIDI Controller ID"},
    {ug_control::PN_IGNORE_PROGRAM_CHANGE, "Ignore Program Change"},
    {ug_control::PN_NRPN, "MIDI NRPN"},
};
const plug_numbers kNoteSourceBase = {
    {ug_notesource::PN_MIDI_IN, "MIDI In"},
    {ug_notesource::PN_CHANNEL, "Channel"},
};
const plug_numbers kOnePole = {
    {ug_filter_1pole::PN_SIGNAL, "Signal"},
    {ug_filter_1pole::PN_PITCH, "Pitch"},
    {ug_filter_1pole::PN_OUTPUT, "Output"},
    {ug_filter_1pole::PN_FREQ_SCALE, "Freq Scale"},
};

const std::vector<kit_entry>& kit() {
  static const std::vector<kit_entry> entries = {
      {{"Oscillator", "New Osc"},
       typeid(ug_oscillator2),
       {{ug_oscillator2::PN_PITCH, "Pitch"},
        {ug_oscillator2::PN_PULSE_WIDTH, "Pulse Width"},
        {ug_oscillator2::PN_WAVEFORM, "Waveform"},
        {ug_oscillator2::PN_AUDIO_OUT, "Audio Out"},
        {ug_oscillator2::PN_SYNC, "Sync"},
        {ug_oscillator2::PN_PHASE_MOD, "Phase Mod"},
        {ug_oscillator2::PN_FREQ_SCALE, "Freq Scale"},
        {ug_oscillator2::PN_PM_DEPTH, "PM Depth"},
        {ug_oscillator2::PN_SMOOTH_PEAKS, "Smooth Peaks (Gibbs Effect)"}}},
      {{"ADSR"},
       typeid(ug_adsr),
       {{ug_adsr::PN_GATE, "Gate"},
        {ug_adsr::PN_ATTACK, "Attack"},
        {ug_adsr::PN_DECAY, "Decay"},
        {ug_adsr::PN_SUSTAIN, "Sustain"},
        {ug_adsr::PN_RELEASE, "Release"},
        {ug_adsr::PN_OVERALL_LEVEL, "Overall Level"},
        {ug_adsr::PN_SIGNAL_OUT, "Signal Out"}}},
      {{"Container"}, typeid(ug_container), {}},
      {{"IO Mod"}, typeid(ug_io_mod), {}},
      {{"Slider"},
       typeid(ug_slider),
       kControlBase + plug_numbers{{ug_slider::PN_SIGNAL_OUT, "Signal Out"},
                                   {ug_slider::PN_LO_VALUE, "Lo Value"},
                                   {ug_slider::PN_HI_VALUE, "Hi Value"},
                                   {ug_slider::PN_APPEARANCE, "Appearance"},
                                   {ug_slider::PN_SHOW_READOUT, "Show Readout"},
                                   {ug_slider::PN_SHOW_TITLE, "Show Title On Panel"}}},
      {{"Text Entry"},
       typeid(ug_text_entry),
       kControlBase + plug_numbers{{ug_text_entry::PN_TEXT_OUT, "Text Out"},
                                   {ug_text_entry::PN_SHOW_TITLE, "Show Title On Panel"}}},
      {{"List Entry"},
       typeid(ug_combobox),
       kControlBase + plug_numbers{{ug_combobox::PN_CHOICE, "Choice"},
                                   {ug_combobox::PN_APPEARANCE, "Appearance"},
                                   {ug_combobox::PN_SHOW_TITLE, "Show Title On Panel"}}},
      {{"Midi to CV"},
       typeid(ug_midi_to_cv),
       kNoteSourceBase + plug_numbers{{ug_midi_to_cv::PN_BEND_RANGE, "Bend Range"},
                                      {ug_midi_to_cv::PN_GATE, "Gate"},
                                      {ug_midi_to_cv::PN_PITCH, "Pitch"},
                                      {ug_midi_to_cv::PN_VELOCITY, "Velocity"},
                                      {ug_midi_to_cv::PN_AFTERTOUCH, "Aftertouch"},
                                      {ug_midi_to_cv::PN_MONO_MODE, "Mono Mode"},
                                      {ug_midi_to_cv::PN_RETRIGGER, "Retrigger"},
                                      {ug_midi_to_cv::PN_PORTAMENTO_TIME, "Portamento Time"}}},
      {{"SV Filter"},
       typeid(ug_filter_sv),
       {{ug_filter_sv::PN_SIGNAL, "Signal"},
        {ug_filter_sv::PN_PITCH, "Pitch"},
        {ug_filter_sv::PN_RESONANCE, "Resonance"},
        {ug_filter_sv::PN_LOW_PASS, "Low Pass"},
        {ug_filter_sv::PN_HI_PASS, "Hi Pass"},
        {ug_filter_sv::PN_BAND_PASS, "Band Pass"},
        {ug_filter_sv::PN_BAND_REJECT, "Band Reject"},
        {ug_filter_sv::PN_FREQ_SCALE, "Freq Scale"}}},
      {{"VCA"},
       typeid(ug_vca),
       {{ug_vca::PN_SIGNAL, "Signal"},
        {ug_vca::PN_VOLUME, "Volume"},
        {ug_vca::PN_OUTPUT, "Output"},
        {ug_vca::PN_RESPONSE_CURVE, "Response Curve"}}},
      {{"Patch Select"}, typeid(ug_patch_sel), {}},
      {{"MIDI Adder(obsolete)", "MIDI Adder2"}, typeid(ug_adder_midi), {}},
      {{"Filter2 obsolete", "Filter obs", "Moog Filter"},
       typeid(ug_filter_biquad),
       {{ug_filter_biquad::PN_SIGNAL, "Signal"},
        {ug_filter_biquad::PN_PITCH, "Pitch"},
        {ug_filter_biquad::PN_RESONANCE, "Resonance"},
        {ug_filter_biquad::PN_OUTPUT, "Output"},
        {ug_filter_biquad::PN_MODE, "Mode"},
        {ug_filter_biquad::PN_BOOST_CUT, "Boost/Cut"},
        {ug_filter_biquad::PN_FREQ_SCALE, "Freq Scale"}}},
      {{"Notesource"}, typeid(ug_notesource), kNoteSourceBase},
      {{"VoiceMonitor"}, typeid(ug_voice_monitor), {}},
      {{"1 Pole LP"}, typeid(ug_filter_1pole), kOnePole},
      {{"1 Pole HP"}, typeid(ug_filter_1pole_hp), kOnePole},
      {{"Fixed Values"}, typeid(ug_fixed_values), {}},
      {{"Float Adder"}, typeid(ug_adder), {}},
      {{"VST Input"}, typeid(ug_vst_in), {}},
      {{"VST Output"}, typeid(ug_vst_out), {}},
      {{"WaveShaper", "WaveShaper2"},
       typeid(ug_wave_shaper),
       {{ug_wave_shaper::PN_SIGNAL_IN, "Signal In"},
        {ug_wave_shaper::PN_SIGNAL_OUT, "Signal Out"},
        {ug_wave_shaper::PN_IGNORE_PROGRAM, "Ignore Program Change"}}},
      {{"Scope"}, typeid(ug_scope), {{ug_scope::PN_SIGNAL_A, "Signal A"}, {ug_scope::PN_SIGNAL_B, "Signal B"}}},
      {{"Switch"}, typeid(ug_obs_USwitch_v1), {}},
      {{"Switch2"}, typeid(ug_obs_USwitch2_v1), {}},
      {{"Button"}, typeid(ug_obs_UPushButton), {}},
      {{"Thrasher"}, typeid(UThrasher), {}},
      {{"Freq Response Test"}, typeid(UFreqResp), {}},
      {{"Tester"},
       typeid(ug_tester),
       {{ug_tester::PN_IN1, "in1"},
        {ug_tester::PN_CHOICE, "Choice"},
        {ug_tester::PN_TEXT_OUT, "Text Out"},
        {ug_tester::PN_OUT1, "out1"},
        {ug_tester::PN_IS_SOURCE, "is_source"},
        {ug_tester::PN_TEST_ID, "Test ID"}}},
      {{"OS Command"},
       typeid(ug_system_command),
       {{ug_system_command::PN_TRIGGER, "Trigger in"}, {ug_system_command::PN_COMMAND, "Command"}}},
  };
  return entries;
}

const kit_entry* find_entry(const std::string& type) {
  for (const kit_entry& e : kit())
    for (const std::string& name : e.types)
      if (name == type) return &e;
  return nullptr;
}

// Every type the table registers with a DSP class; the test fails when there is none.
std::vector<const module_type_row*> registered_dsp_types() {
  std::vector<const module_type_row*> found;
  for (const module_type_row* row = registry_module_table(); std::string(row->name) != "***"; ++row)
    if (row->factory) found.push_back(row);
  return found;
}

std::vector<InterfaceObject> rows_of(const module_type_row& type) {
  std::unique_ptr<ug_base> made(type.factory());
  std::vector<InterfaceObject> rows;
  made->list_interface(rows);
  return rows;
}

TEST(ModuleKit, EveryRegisteredDspTypeHasAnEntryOfItsClass) {
  const std::vector<const module_type_row*> types = registered_dsp_types();
  ASSERT_FALSE(types.empty());
  size_t names_in_kit = 0;
  for (const kit_entry& e : kit()) names_in_kit += e.types.size();
  EXPECT_EQ(names_in_kit, types.size()) << "the table here and the registered types differ";
  for (const module_type_row* row : types) {
    SCOPED_TRACE(row->name);
    const kit_entry* entry = find_entry(row->name);
    if (!entry) {
      ADD_FAILURE() << "a registered type without an entry: add its plug numbers here";
      continue;
    }
    std::unique_ptr<ug_base> made(row->factory());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(typeid(*made), entry->dsp_class);
  }
}

TEST(ModuleKit, PlugNumbersIndexTheirRows) {
  for (const module_type_row* row : registered_dsp_types()) {
    SCOPED_TRACE(row->name);
    const kit_entry* entry = find_entry(row->name);
    if (!entry) continue;  // reported above
    const std::vector<InterfaceObject> rows = rows_of(*row);
    for (const plug_number& p : entry->plugs) {
      SCOPED_TRACE(p.row);
      ASSERT_GE(p.number, 0);
      ASSERT_LT(static_cast<size_t>(p.number), rows.size());
      EXPECT_EQ(rows[p.number].GetName(), p.row);
      // The engine makes no plug of a template row, so one before the number would shift it.
      for (int32_t i = 0; i < p.number; ++i) EXPECT_FALSE(rows[i].GetFlags() & IO_TEMPLATE) << rows[i].GetName();
    }
  }
}

TEST(ModuleKit, EveryRowHasADirectionAndADatatype) {
  for (const module_type_row* row : registered_dsp_types()) {
    SCOPED_TRACE(row->name);
    for (const InterfaceObject& r : rows_of(*row)) {
      SCOPED_TRACE(r.GetName());
      EXPECT_FALSE(r.GetName().empty());
      EXPECT_GE(r.GetDirection(), DR_IN);
      EXPECT_LE(r.GetDirection(), DR_PARAMETER);
      EXPECT_GE(r.GetDatatype(), DT_ENUM);
      EXPECT_LE(r.GetDatatype(), DT_FLOAT);
    }
  }
}

}  // namespace
