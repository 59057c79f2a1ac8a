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
#include "hosting/ug_vst_plugin.h"
#include "modules/control/ufreq_resp.h"
#include "modules/control/uthrasher.h"
#include "modules/control/ug_combobox.h"
#include "modules/control/ug_comparator.h"
#include "modules/control/ug_cv_midi.h"
#include "modules/control/ug_denormal_detect.h"
#include "modules/control/ug_denormal_stop.h"
#include "modules/control/ug_drum_trigger.h"
#include "modules/control/ug_fixed_values.h"
#include "modules/control/ug_inverter.h"
#include "modules/control/ug_logic_and.h"
#include "modules/control/ug_logic_bin_count.h"
#include "modules/control/ug_logic_counter.h"
#include "modules/control/ug_logic_decade.h"
#include "modules/control/ug_logic_nand.h"
#include "modules/control/ug_logic_nor.h"
#include "modules/control/ug_logic_not.h"
#include "modules/control/ug_logic_or.h"
#include "modules/control/ug_logic_shift.h"
#include "modules/control/ug_logic_xor.h"
#include "modules/control/ug_math_ceil.h"
#include "modules/control/ug_math_div.h"
#include "modules/control/ug_math_floor.h"
#include "modules/control/ug_math_mult.h"
#include "modules/control/ug_math_sub.h"
#include "modules/control/ug_midi_automator.h"
#include "modules/control/ug_midi_automator_out.h"
#include "modules/control/ug_midi_controllers.h"
#include "modules/control/ug_midi_filter.h"
#include "modules/control/ug_midi_in.h"
#include "modules/control/ug_midi_keyboard.h"
#include "modules/control/ug_midi_monitor.h"
#include "modules/control/ug_midi_out.h"
#include "modules/control/ug_midi_player.h"
#include "modules/control/ug_midi_recorder.h"
#include "modules/control/ug_monitor.h"
#include "modules/control/ug_midi_to_cv.h"
#include "modules/control/ug_monostable.h"
#include "modules/control/ug_multiplier.h"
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
#include "modules/control/ug_voltage_to_enum.h"
#include "modules/control/ug_vst_in.h"
#include "modules/control/ug_vst_out.h"
#include "modules/control/ug_wave_shaper.h"
#include "modules/sound/adsr.h"
#include "modules/sound/clipper.h"
#include "modules/sound/cross_fade.h"
#include "modules/sound/delay.h"
#include "modules/sound/eight_stage.h"
#include "modules/sound/envelope_ms.h"
#include "modules/sound/filter_allpass.h"
#include "modules/sound/filter_eq_parametric.h"
#include "modules/sound/filter_ladder.h"
#include "modules/sound/freq_anal.h"
#include "modules/sound/filter_one_pole.h"
#include "modules/sound/filter_sv.h"
#include "modules/sound/osc_sf.h"
#include "modules/sound/oscillator.h"
#include "modules/sound/oscillator_older.h"
#include "modules/sound/oscillator_pd.h"
#include "modules/sound/pan.h"
#include "modules/sound/peak_det.h"
#include "modules/sound/quantiser.h"
#include "modules/sound/rectifier.h"
#include "modules/sound/sample_hold.h"
#include "modules/sound/sample_player.h"
#include "modules/sound/sample_player2.h"
#include "modules/sound/switch.h"
#include "modules/sound/switch2.h"
#include "modules/sound/test_tone.h"
#include "modules/sound/vca.h"
#include "modules/sound/wave_in.h"
#include "modules/sound/wave_out.h"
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
const plug_numbers kOneInput = {
    {ug_generic_1_1::PN_SIGNAL_IN, "Signal in"},
    {ug_generic_1_1::PN_SIGNAL_OUT, "Signal Out"},
};
const plug_numbers kGate = {{ug_logic_gate::PN_OUTPUT, "Output"}};
const plug_numbers kTwoInputs = {
    {ug_math_base::PN_INPUT1, "Input 1"},
    {ug_math_base::PN_INPUT2, "Input 2"},
    {ug_math_base::PN_OUTPUT, "Output"},
};
const plug_numbers kCounterInputs = {
    {ug_logic_counter::PN_CLOCK, "Clock"},
    {ug_logic_counter::PN_RESET, "Reset"},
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
      {{"SAMPLE Adder"},
       typeid(ug_oscillator),
       {{ug_oscillator::PN_PITCH, "Pitch"},
        {ug_oscillator::PN_PULSE_WIDTH, "Pulse Width"},
        {ug_oscillator::PN_WAVEFORM, "Waveform"},
        {ug_oscillator::PN_AUDIO_OUT, "Audio Out"},
        {ug_oscillator::PN_SYNC, "Sync"},
        {ug_oscillator::PN_PHASE_MOD, "Phase Mod"},
        {ug_oscillator::PN_FREQ_SCALE, "Freq Scale"},
        {ug_oscillator::PN_PM_DEPTH, "PM Depth"},
        {ug_oscillator::PN_SMOOTH_PEAKS, "Smooth Peaks (Gibbs Effect)"}}},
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
      {{"Delay"},
       typeid(ug_delay),
       {{ug_delay::PN_SIGNAL_IN, "Signal In"},
        {ug_delay::PN_MODULATION, "Modulation"},
        {ug_delay::PN_SIGNAL_OUT, "Signal Out"},
        {ug_delay::PN_DELAY_TIME, "Delay Time (secs)"},
        {ug_delay::PN_INTERPOLATE, "Interpolate Output"},
        {ug_delay::PN_FEEDBACK, "Feedback"}}},
      {{"Audio In"},
       typeid(ug_wave_in),
       {{ug_wave_in::PN_GATE, "Gate"},
        {ug_wave_in::PN_PITCH_SHIFT, "Pitch Shift"},
        {ug_wave_in::PN_LEFT_OUT, "Left Out"},
        {ug_wave_in::PN_RIGHT_OUT, "Right Out"},
        {ug_wave_in::PN_FILE_NAME, "File Name"},
        {ug_wave_in::PN_MODE, "Mode"}}},
      {{"Audio Out"},
       typeid(ug_wave_out),
       {{ug_wave_out::PN_LEFT, "Left (Mono)"},
        {ug_wave_out::PN_RIGHT, "Right"},
        {ug_wave_out::PN_FILE_NAME, "File Name"},
        {ug_wave_out::PN_MODE, "Mode"},
        {ug_wave_out::PN_SAMPLE_TIME, "Sample Time"},
        {ug_wave_out::PN_PLAY_WAVEFILE, "Play Wavefile"},
        {ug_wave_out::PN_REPORT_STATS, "Report Stats"},
        {ug_wave_out::PN_FORMAT, "Format"}}},
      {{"Patch Select"}, typeid(ug_patch_sel), {}},
      {{"Sample Player obsolete"},
       typeid(ug_sample_player),
       kNoteSourceBase + plug_numbers{{ug_sample_player::PN_FILE_NAME, "File Name"},
                                      {ug_sample_player::PN_LEFT_OUT, "Left Out"},
                                      {ug_sample_player::PN_RIGHT_OUT, "Right Out"}}},
      {{"Soundfont Player"},
       typeid(ug_sample_player2),
       {{ug_sample_player2::PN_MIDI_INPUT, "MIDI In"},
        {ug_sample_player2::PN_LEFT_OUT, "Left Out"},
        {ug_sample_player2::PN_RIGHT_OUT, "Right Out"},
        {ug_sample_player2::PN_BANK, "Bank"},
        {ug_sample_player2::PN_PATCH, "Patch"}}},
      {{"Soundfont Oscillator"},
       typeid(ug_osc_sf),
       {{ug_osc_sf::PN_FILE_NAME, "File Name"},
        {ug_osc_sf::PN_BANK, "Bank"},
        {ug_osc_sf::PN_PATCH, "Patch"},
        {ug_osc_sf::PN_GATE, "Gate"},
        {ug_osc_sf::PN_PITCH, "Pitch"},
        {ug_osc_sf::PN_VELOCITY, "Velocity"},
        {ug_osc_sf::PN_LEFT, "Left (mono)"},
        {ug_osc_sf::PN_RIGHT, "Right"}}},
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
      {{"Level Adj", "Ring Modulator"}, typeid(ug_multiplier), kTwoInputs},
      {{"Inverter", "Phaser", "UConverter_SB", "UConverter_BS", "UConverter_SB_Midi", "UConverter_BS_Midi"},
       typeid(ug_inverter),
       kOneInput},
      {{"AND Gate"}, typeid(ug_logic_AND), kGate},
      {{"OR Gate"}, typeid(ug_logic_OR), kGate},
      {{"XOR Gate"}, typeid(ug_logic_XOR), kGate},
      {{"NAND Gate"}, typeid(ug_logic_NAND), kGate},
      {{"NOT Gate"}, typeid(ug_logic_not), kOneInput},
      {{"NOR Gate"}, typeid(ug_logic_NOR), kGate},
      {{"Binary Counter"},
       typeid(ug_logic_Bin_Count),
       {{ug_logic_Bin_Count::PN_CLOCK, "Clock"},
        {ug_logic_Bin_Count::PN_RESET, "Reset"},
        {ug_logic_Bin_Count::PN_B0, "B0"}}},
      {{"Decade Counter"}, typeid(ug_logic_decade), kCounterInputs + plug_numbers{{ug_logic_decade::PN_B0, "B0"}}},
      {{"Shift Register"},
       typeid(ug_logic_shift),
       {{ug_logic_shift::PN_CLOCK, "Clock"},
        {ug_logic_shift::PN_INPUT, "Input"},
        {ug_logic_shift::PN_RESET, "Reset"},
        {ug_logic_shift::PN_B0, "B0"}}},
      {{"Monostable"},
       typeid(ug_monostable),
       {{ug_monostable::PN_SIGNAL_IN, "Signal in"},
        {ug_monostable::PN_PULSE_LENGTH, "Pulse Length"},
        {ug_monostable::PN_SIGNAL_OUT, "Signal Out"}}},
      {{"Step Counter"}, typeid(ug_logic_counter), kCounterInputs + plug_numbers{{ug_logic_counter::PN_OUT, "Out"}}},
      {{"Comparator"},
       typeid(ug_comparator),
       {{ug_comparator::PN_INPUT_A, "Input A"},
        {ug_comparator::PN_INPUT_B, "Input B"},
        {ug_comparator::PN_OUTPUT, "Output"},
        {ug_comparator::PN_HI_OUT_VAL, "Hi Out Val"},
        {ug_comparator::PN_LO_OUT_VAL, "Lo Out Val"}}},
      {{"Voltage To List"},
       typeid(ug_voltage_to_enum),
       {{ug_voltage_to_enum::PN_SIGNAL_IN, "Signal in"}, {ug_voltage_to_enum::PN_LIST_OUT, "List Out"}}},
      {{"Denormal Cleaner"}, typeid(ug_denormal_stop), kOneInput},
      {{"Denormal Detector"}, typeid(ug_denormal_detect), kOneInput},
      {{"Multiply"}, typeid(ug_math_mult), kTwoInputs},
      {{"Divide"}, typeid(ug_math_div), kTwoInputs},
      {{"Subtract"}, typeid(ug_math_sub), kTwoInputs},
      {{"Floor"}, typeid(ug_math_floor), kOneInput},
      {{"Ceil"}, typeid(ug_math_ceil), kOneInput},
      {{"VST Input"}, typeid(ug_vst_in), {}},
      {{"VST Output"}, typeid(ug_vst_out), {}},
      {{"VST Plugin"}, typeid(ug_vst_plugin), {}},
      {{"MIDI In"}, typeid(ug_midi_in), {{ug_midi_in::PN_MIDI_DATA, "MIDI Data"}}},
      {{"MIDI Out"}, typeid(ug_midi_out), {{ug_midi_out::PN_MIDI_IN, "MIDI In"}}},
      {{"MIDI Filter"},
       typeid(ug_midi_filter),
       {{ug_midi_filter::PN_MIDI_IN, "MIDI In"},
        {ug_midi_filter::PN_MIDI_OUT, "MIDI Out"},
        {ug_midi_filter::PN_CHANNEL_LO, "Channel Lo"},
        {ug_midi_filter::PN_CHANNEL_HI, "Channel Hi"},
        {ug_midi_filter::PN_NOTE_LO, "Note Lo"},
        {ug_midi_filter::PN_NOTE_HI, "Note Hi"},
        {ug_midi_filter::PN_VELOCITY_LO, "Velocity Lo"},
        {ug_midi_filter::PN_VELOCITY_HI, "Velocity Hi"}}},
      {{"MIDI Monitor"},
       typeid(ug_midi_monitor),
       {{ug_midi_monitor::PN_MIDI_IN, "MIDI In"}, {ug_midi_monitor::PN_CHANNEL, "Channel"}}},
      {{"Controllers"},
       typeid(ug_midi_controllers),
       {{ug_midi_controllers::PN_MIDI_IN, "MIDI In"},
        {ug_midi_controllers::PN_CHANNEL, "Channel"},
        {ug_midi_controllers::PN_TYPE, "Type"},
        {ug_midi_controllers::PN_TYPE + 3, "Type"},
        {ug_midi_controllers::PN_AFTERTOUCH, "Aftertouch"},
        {ug_midi_controllers::PN_BENDER, "Bender"},
        {ug_midi_controllers::PN_CONTROLLER, "Controller"},
        {ug_midi_controllers::PN_CONTROLLER + 3, "Controller"}}},
      {{"Drum Trigger"},
       typeid(ug_drum_trigger),
       kNoteSourceBase + plug_numbers{{ug_drum_trigger::PN_OPEN_HH_DECAY, "Open HH Decay"},
                                      {ug_drum_trigger::PN_PEDAL_HH_DECAY, "Pedal HH Decay"},
                                      {ug_drum_trigger::PN_CLOSE_HH_DECAY, "Close HH Decay"},
                                      {ug_drum_trigger::PN_KICK_TRIG, "Kick Trig"},
                                      {ug_drum_trigger::PN_KICK_TRIG + 1, "Vel"},
                                      {ug_drum_trigger::PN_SNARE_TRIG, "Snare Trig"},
                                      {ug_drum_trigger::PN_HI_HAT_TRIG, "Hi Hat Trig"},
                                      {ug_drum_trigger::PN_HI_HAT_DECAY, "Hi Hat Decay"},
                                      {ug_drum_trigger::PN_COW_BELL_TRIG, "Cow Bell Trig"},
                                      {ug_drum_trigger::PN_TOM1_TRIG, "Tom1 Trig"},
                                      {ug_drum_trigger::PN_TOM2_TRIG, "Tom2 Trig"},
                                      {ug_drum_trigger::PN_TOM3_TRIG, "Tom3 Trig"},
                                      {ug_drum_trigger::PN_CLAP_TRIG, "Clap Trig"},
                                      {ug_drum_trigger::PN_CRASH_TRIG, "Crash Trig"},
                                      {ug_drum_trigger::PN_TAMB_TRIG, "Tamb Trig"},
                                      {ug_drum_trigger::PN_RIDE_TRIG, "Ride Trig"},
                                      {ug_drum_trigger::PN_USER1_TRIG, "User1 Trig"},
                                      {ug_drum_trigger::PN_USER2_TRIG, "User2 Trig"},
                                      {ug_drum_trigger::PN_USER1_NOTE, "User1 Note #"},
                                      {ug_drum_trigger::PN_USER2_NOTE, "User2 Note #"},
                                      {ug_drum_trigger::PN_USER3_NOTE, "User3 Note #"},
                                      {ug_drum_trigger::PN_USER4_NOTE, "User4 Note #"},
                                      {ug_drum_trigger::PN_USER3_TRIG, "User3 Trig"},
                                      {ug_drum_trigger::PN_USER4_TRIG, "User4 Trig"},
                                      {ug_drum_trigger::PN_USER4_TRIG + 1, "Vel"}}},
      {{"Trigger to MIDI"},
       typeid(ug_cv_midi),
       {{ug_cv_midi::PN_GATE, "Gate"},
        {ug_cv_midi::PN_PITCH, "Pitch"},
        {ug_cv_midi::PN_VELOCITY, "Velocity"},
        {ug_cv_midi::PN_CHANNEL, "Channel"},
        {ug_cv_midi::PN_MIDI_DATA, "MIDI Data"}}},
      {{"KeyBoard"},
       typeid(ug_midi_keyboard),
       {{ug_midi_keyboard::PN_CHANNEL, "Channel"}, {ug_midi_keyboard::PN_MIDI_OUT, "MIDI Out"}}},
      {{"Monitor"},
       typeid(ug_monitor),
       {{ug_monitor::PN_MIDI_IN, "MIDI In"},
        {ug_monitor::PN_CHANNEL, "Channel"},
        {ug_monitor::PN_SIGNAL_IN, "Signal in"},
        {ug_monitor::PN_SIGNAL_OUT, "Signal Out"},
        {ug_monitor::PN_PRINT_TIME, "Print Time"},
        {ug_monitor::PN_PRINT_STATE_CHANGES, "Print Input Stat Changes"},
        {ug_monitor::PN_PRINT_TICK, "Print 'tick' processing"},
        {ug_monitor::PN_DISP_MODE, "Disp Mode"},
        {ug_monitor::PN_USE_TRACE_WINDOW, "Use Trace Window"}}},
      {{"8 Stage Env"},
       typeid(ug_8_stage),
       {{ug_8_stage::PN_GATE, "Gate"},
        {ug_8_stage::PN_RATE_0, "Rate 0"},
        {ug_8_stage::PN_LEVEL_0, "Level 0"},
        {ug_8_stage::PN_RATE_0 + 14, "Rate 7"},
        {ug_8_stage::PN_LEVEL_0 + 14, "Level 7"},
        {ug_8_stage::PN_OVERALL_LEVEL, "Overall Level"},
        {ug_8_stage::PN_SIGNAL_OUT, "Signal Out"},
        {ug_8_stage::PN_SUS_SEG, "Sus Seg"},
        {ug_8_stage::PN_END_SEG, "End Seg"}}},
      {{"Multistage Env"},
       typeid(ug_envelope_ms),
       {{ug_envelope_ms::PN_GATE, "Gate"},
        {ug_envelope_ms::PN_OVERALL_LEVEL, "Overall Level"},
        {ug_envelope_ms::PN_SIGNAL_OUT, "Signal Out"},
        {ug_envelope_ms::PN_IGNORE_PROGRAM_CHANGE, "Ignore Program Change"}}},
      {{"Pan"},
       typeid(ug_pan),
       {{ug_pan::PN_INPUT, "Input"},
        {ug_pan::PN_PAN, "Pan"},
        {ug_pan::PN_LEFT_OUT, "Left Out"},
        {ug_pan::PN_RIGHT_OUT, "Right Out"},
        {ug_pan::PN_VOLUME, "Volume"},
        {ug_pan::PN_FADE_LAW, "Fade Law"}}},
      {{"X-Mix"},
       typeid(ug_cross_fade),
       {{ug_cross_fade::PN_INPUT_A, "Input A"},
        {ug_cross_fade::PN_INPUT_B, "Input B"},
        {ug_cross_fade::PN_MIX, "Mix"},
        {ug_cross_fade::PN_SIGNAL_OUT, "Signal Out"},
        {ug_cross_fade::PN_FADE_LAW, "Fade Law"}}},
      {{"Clipper"},
       typeid(ug_clipper),
       {{ug_clipper::PN_SIGNAL_IN, "Signal In"},
        {ug_clipper::PN_HI_LIMIT, "Hi Limit"},
        {ug_clipper::PN_LO_LIMIT, "Lo Limit"},
        {ug_clipper::PN_SIGNAL_OUT, "Signal Out"}}},
      {{"Rectifier"}, typeid(ug_rectifier), kOneInput},
      {{"Quantiser"},
       typeid(ug_quantiser),
       {{ug_quantiser::PN_SIGNAL_IN, "Signal In"},
        {ug_quantiser::PN_STEP_SIZE, "Step Size"},
        {ug_quantiser::PN_SIGNAL_OUT, "Signal Out"}}},
      {{"Sample and Hold"},
       typeid(ug_sample_hold),
       {{ug_sample_hold::PN_AUDIO, "Audio"}, {ug_sample_hold::PN_HOLD, "Hold"}, {ug_sample_hold::PN_OUTPUT, "Output"}}},
      {{"Peak Follower"},
       typeid(ug_peak_det),
       {{ug_peak_det::PN_SIGNAL_IN, "Signal in"},
        {ug_peak_det::PN_ATTACK, "Attack"},
        {ug_peak_det::PN_DECAY, "Decay"},
        {ug_peak_det::PN_SIGNAL_OUT, "Signal Out"}}},
      {{"All Pass"},
       typeid(ug_filter_allpass),
       {{ug_filter_allpass::PN_SIGNAL, "Signal"},
        {ug_filter_allpass::PN_PITCH, "Pitch"},
        {ug_filter_allpass::PN_RESONANCE, "Resonance"},
        {ug_filter_allpass::PN_OUTPUT, "Output"},
        {ug_filter_allpass::PN_FREQ_SCALE, "Freq Scale"}}},
      {{"Parametric EQ"},
       typeid(ug_filter_eq_parametric),
       {{ug_filter_eq_parametric::PN_SIGNAL, "Signal"},
        {ug_filter_eq_parametric::PN_PITCH, "Pitch"},
        {ug_filter_eq_parametric::PN_RESONANCE, "Resonance"},
        {ug_filter_eq_parametric::PN_OUTPUT, "Output"},
        {ug_filter_eq_parametric::PN_MODE, "Mode"},
        {ug_filter_eq_parametric::PN_BOOST_CUT, "Boost/Cut"},
        {ug_filter_eq_parametric::PN_FREQ_SCALE, "Freq Scale"}}},
      {{"Phase Dist Osc"},
       typeid(ug_oscillator_pd),
       {{ug_oscillator_pd::PN_PITCH, "Pitch"},
        {ug_oscillator_pd::PN_MODULATION_DEPTH, "Modulation Depth"},
        {ug_oscillator_pd::PN_AUDIO_OUT, "Audio Out"},
        {ug_oscillator_pd::PN_WAVE1, "Wave1"},
        {ug_oscillator_pd::PN_WAVE2, "Wave2"},
        {ug_oscillator_pd::PN_FREQ_SCALE, "Freq Scale"}}},
      {{"1 KHz Tone"}, typeid(ug_test_tone), {{ug_test_tone::PN_SIGNAL_OUT, "Signal Out"}}},
      {{"Freq Analyser"},
       typeid(ug_freq_anal),
       {{ug_freq_anal::PN_SIGNAL_IN, "Signal in"}, {ug_freq_anal::PN_FREQUENCY_SCALE, "Frequency Scale"}}},
      {{"Switch (1->Many)", "Z-Filter obsolete"},
       typeid(ug_switch),
       {{ug_switch::PN_CHOICE, "Choice"},
        {ug_switch::PN_INPUT, "Input"},
        {ug_switch::PN_SPARE_OUTPUT, "Spare Output"}}},
      {{"Switch (Many->1)"},
       typeid(ug_switch2),
       {{ug_switch2::PN_CHOICE, "Choice"},
        {ug_switch2::PN_OUTPUT, "Output"},
        {ug_switch2::PN_SPARE_INPUT, "Spare Input"}}},
      {{"MIDI Automator"},
       typeid(ug_midi_automator),
       {{ug_midi_automator::PN_CHANNEL, "Channel"},
        {ug_midi_automator::PN_MIDI_IN, "MIDI In"},
        {ug_midi_automator::PN_MIDI_OUT, "MIDI Out"},
        {ug_midi_automator::PN_HIDDEN_OUTPUT, "Hidden Output"}}},
      {{"MIDI Automator Output"},
       typeid(ug_midi_automator_out),
       {{ug_midi_automator_out::PN_MIDI_OUT, "MIDI Out"}, {ug_midi_automator_out::PN_HIDDEN_INPUT, "Hidden Input"}}},
      {{"MIDI Player"},
       typeid(ug_midi_player),
       {{ug_midi_player::PN_FILE_NAME, "File Name"},
        {ug_midi_player::PN_TEMPO, "Tempo"},
        {ug_midi_player::PN_MIDI_OUT, "MIDI Out"},
        {ug_midi_player::PN_IGNORE_TEMPO, "Ignore MIDI tempo Changes"},
        {ug_midi_player::PN_LOOP, "Loop Mode"}}},
      {{"MIDI Recorder"},
       typeid(ug_midi_recorder),
       {{ug_midi_recorder::PN_FILE_NAME, "File Name"},
        {ug_midi_recorder::PN_MIDI_IN, "MIDI In"},
        {ug_midi_recorder::PN_CHANNEL, "Channel"}}},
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
