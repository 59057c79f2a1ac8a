// The built-in module types, one row per type, each with its module id, in id order. A type
// without a document class of its own makes a plain CUG, one without a DSP factory no DSP object.
#include <array>
#include <cstddef>
#include <iterator>

#include "controls/combo.h"
#include "controls/drum_seq.h"
#include "controls/env_edit.h"
#include "controls/freq_an.h"
#include "controls/freq_resp.h"
#include "controls/gen_prog.h"
#include "controls/keyboard2.h"
#include "controls/led.h"
#include "controls/osc_sf.h"
#include "controls/patch_sel.h"
#include "controls/peak_meter.h"
#include "controls/push_button.h"
#include "controls/sample_play2.h"
#include "controls/scope.h"
#include "controls/slider.h"
#include "controls/step_seq2.h"
#include "controls/text.h"
#include "controls/tty.h"
#include "controls/volt_meter.h"
#include "controls/wave_shape.h"
#include "controls/wave_shape2.h"
#include "core/container.h"
#include "core/cug.h"
#include "core/led_doc.h"
#include "core/midi_automator_doc.h"
#include "core/module_database.h"
#include "core/panel_box2.h"
#include "core/portal.h"
#include "core/switch_doc.h"
#include "engine/adder.h"
#include "engine/ug_container.h"
#include "engine/ug_io_mod.h"
#include "engine/ug_voice_monitor.h"
#include "gui/tab_box.h"
#include "hosting/plugin_doc.h"
#include "hosting/ug_plugin.h"
#include "hosting/ug_vst_plugin.h"
#include "hosting/vst_plugin_doc.h"
#include "modules/control/ufreq_resp.h"
#include "modules/control/ug_combobox.h"
#include "modules/control/ug_comparator.h"
#include "modules/control/ug_cv_midi.h"
#include "modules/control/ug_denormal_detect.h"
#include "modules/control/ug_denormal_stop.h"
#include "modules/control/ug_drum_trigger.h"
#include "modules/control/ug_fixed_values.h"
#include "modules/control/ug_genprog.h"
#include "modules/control/ug_genprog_trigger.h"
#include "modules/control/ug_inverter.h"
#include "modules/control/ug_led.h"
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
#include "modules/control/ug_midi_to_cv.h"
#include "modules/control/ug_monitor.h"
#include "modules/control/ug_monostable.h"
#include "modules/control/ug_multiplier.h"
#include "modules/control/ug_notesource.h"
#include "modules/control/ug_obs_upushbutton.h"
#include "modules/control/ug_obs_uswitch2_v1.h"
#include "modules/control/ug_obs_uswitch_v1.h"
#include "modules/control/ug_patch_sel.h"
#include "modules/control/ug_peak_meter.h"
#include "modules/control/ug_scope.h"
#include "modules/control/ug_slider.h"
#include "modules/control/ug_step_sequencer.h"
#include "modules/control/ug_system_command.h"
#include "modules/control/ug_tester.h"
#include "modules/control/ug_text_entry.h"
#include "modules/control/ug_volt_meter.h"
#include "modules/control/ug_voltage_to_enum.h"
#include "modules/control/ug_vst_in.h"
#include "modules/control/ug_vst_out.h"
#include "modules/control/ug_wave_shaper.h"
#include "modules/control/uthrasher.h"
#include "modules/sound/adsr.h"
#include "modules/sound/clipper.h"
#include "modules/sound/cross_fade.h"
#include "modules/sound/delay.h"
#include "modules/sound/eight_stage.h"
#include "modules/sound/envelope_ms.h"
#include "modules/sound/filter_allpass.h"
#include "modules/sound/filter_eq_parametric.h"
#include "modules/sound/filter_ladder.h"
#include "modules/sound/filter_one_pole.h"
#include "modules/sound/filter_sv.h"
#include "modules/sound/freq_anal.h"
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

// A built-in type's row, with the module id that its place in the table gives it.
struct numbered_row {
  // The number a row claims for itself. It exists to be checked: each_id_is_its_place compares it
  // with the row's index while compiling, and the copy into kModuleTable leaves it behind, so no
  // reader of the finished table sees it. Writing the number beside each row lets a maintainer
  // find a type by id in a long list, and turns a slip in the order into a build error. Rows
  // flagged kTypeObsolete keep their numbers too, since taking one out would shift every later row
  // down by one place.
  int32_t id;
  // The part that reaches the registry. Neither the name nor the factory in it identifies a type:
  // "LED Indicator" names both 45 and 49, and ug_filter_biquad::create_instance serves 21, 25 and
  // 48, so only the place in the table tells such rows apart. The factory may be nullptr, as in
  // rows 35, 42, 43, 97 and 102, so code that makes the DSP object has to allow for that. The
  // document class is set in every built-in row, with document_of<CUG> as the plain choice.
  module_type_row row;
};

// id, then the row: name, category, name text id, category text id, document class
// (document_of<CUG> for a type without one of its own), DSP-side factory, flags, help
constexpr numbered_row kBuiltinRows[] = {
    {0,
     {"Oscillator", "", 32819, 32820, document_of<CUG>, ug_oscillator2::create_instance, kTypeStructureView,
      "Generates the basic waveforms: sine, saw, ramp, triangle, pulse, white and pink noise."}},
    {1,
     {"Audio Out", "Input/Output", 0, 0, document_of<CUG>, ug_wave_out::create_instance, kTypeStructureView,
      "Sends audio to the sound card or the host."}},
    {2,
     {"ADSR", "", 32821, 32820, document_of<CUG>, ug_adsr::create_instance, kTypeStructureView,
      "An attack, decay, sustain, release envelope generator."}},
    {3,
     {"Container", "", 0, 0, document_of<CContainer>, ug_container::create_instance,
      kTypeContainerMark | kTypeBoundaryMark | kTypeStructureView,
      "Holds a group of modules as one. Use it to tidy a patch or to build a polyphonic voice."}},
    {4,
     {"IO Mod", "", 0, 0, document_of<CUG>, ug_io_mod::create_instance,
      kTypeBoundaryMark | kTypeIoModule | kTypeStructureView, "Carries signals in and out of its container."}},
    {5,
     {"Slider", "Controls", 0, 0, document_of<Ctl_Slider>, ug_slider::create_instance,
      kTypePanelView | kTypeStructureView,
      "Allows direct control of an input voltage.  For example connect one to an Oscillators's 'Pitch' input.  "
      "Can "
      "appear as a knob or button as well (See 'Appearance' parameter). Can be configured to send any MIDI "
      "controller "
      "or NRPN number, handy for controlling external MIDI gear."}},
    {6,
     {"Text Entry", "Controls", 0, 0, document_of<Ctl_Text>, ug_text_entry::create_instance,
      kTypePanelView | kTypeStructureView,
      "This control is for connecting to a Text Values' type plug, (red).  For example connect one of these to a "
      "Wave "
      "Out's 'Filename' input."}},
    {7,
     {"List Entry", "Controls", 0, 0, document_of<Ctl_Combo>, ug_combobox::create_instance,
      kTypePanelView | kTypeStructureView,
      "This control is for connecting to a 'List of Values' type plug, (green).  For example connect one of these "
      "to an "
      "Oscillator's 'Waveform' input."}},
    {8,
     {"MIDI Player", "MIDI", 0, 0, document_of<CUG>, ug_midi_player::create_instance, kTypeStructureView,
      "Plays a MIDI file."}},
    {9,
     {"Midi to CV", "MIDI", 0, 0, document_of<CUG>, ug_midi_to_cv::create_instance,
      kTypeVoiceSource | kTypeStructureView,
      "Turns MIDI notes into pitch, gate and velocity voltages. Makes its container polyphonic."}},
    {10, {"SAMPLE Adder", "Debug", 0, 0, document_of<CUG>, ug_oscillator::create_instance, kTypeObsolete, ""}},
    {11,
     {"Level Adj", "Modifiers", 0, 0, document_of<CUG>, ug_multiplier::create_instance, kTypeStructureView,
      "Adjusts the level of a signal."}},
    {12,
     {"SV Filter", "Filters", 0, 0, document_of<CUG>, ug_filter_sv::create_instance, kTypeStructureView,
      "A state variable filter with low-pass, high-pass, band-pass and band-reject outputs."}},
    {13,
     {"VCA", "Modifiers", 0, 0, document_of<CUG>, ug_vca::create_instance, kTypeStructureView,
      "A voltage controlled amplifier."}},
    {14,
     {"Drum Trigger", "MIDI", 0, 0, document_of<CUG>, ug_drum_trigger::create_instance,
      kTypeVoiceSource | kTypeStructureView,
      "Gives a trigger for one MIDI note. Makes its container polyphonic."}},
    {15,
     {"Patch Select", "MIDI", 0, 0, document_of<Ctl_PatchSel>, ug_patch_sel::create_instance, kTypeStructureView,
      "This special control remembers the settings of the other controls.  Dropping one of these into a synth "
      "allows 127 different patches to be stored.  Only the settings of sliders etc are stored, not the routing "
      "of "
      "the patch cords.  If connected to a synth's MIDI input, will respond to MIDI patch change messages, and "
      "will "
      "switch ALL controls in the same container to the new patch."}},
    {16,
     {"MIDI In", "MIDI", 0, 0, document_of<CUG>, ug_midi_in::create_instance, kTypeStructureView,
      "Receives MIDI from the host or a MIDI port."}},
    {17,
     {"Delay", "Effects", 0, 0, document_of<CUG>, ug_delay::create_instance, kTypeStructureView,
      "A delay line with feedback."}},
    {18,
     {"MIDI Adder(obsolete)", "Debug", 0, 0, document_of<CUG>, ug_adder_midi::create_instance, kTypeObsolete, ""}},
    {19,
     {"Clipper", "Effects", 0, 0, document_of<CUG>, ug_clipper::create_instance, kTypeStructureView,
      "Clips a signal to set limits."}},
    {20,
     {"Monitor", "Debug", 0, 0, document_of<Ctl_tty>, ug_monitor::create_instance,
      kTypePanelView | kTypeStructureView, "Shows the messages of the modules it is wired to."}},
    {21,
     {"Filter2 obsolete", "Debug", 0, 0, document_of<CUG>, ug_filter_biquad::create_instance, kTypeStructureView,
      ""}},
    {22, {"Thrasher", "Debug", 0, 0, document_of<CUG>, UThrasher::create_instance, kTypeStructureView, ""}},
    {23,
     {"Switch", "Flow Control", 0, 0, document_of<CUG>, ug_obs_USwitch_v1::create_instance,
      kTypeObsolete | kTypeStructureView, ""}},
    {24,
     {"Switch2", "Flow Control", 0, 0, document_of<CUG>, ug_obs_USwitch2_v1::create_instance,
      kTypeObsolete | kTypeStructureView, ""}},
    {25,
     {"Filter obs", "Debug", 0, 0, document_of<CUG>, ug_filter_biquad::create_instance,
      kTypeObsolete | kTypeStructureView, ""}},
    {26,
     {"Inverter", "Modifiers", 0, 0, document_of<CUG>, ug_inverter::create_instance, kTypeStructureView,
      "Inverts a signal."}},
    {27,
     {"Sample Player obsolete", "Obsolete", 0, 0, document_of<CUG>, ug_sample_player::create_instance,
      kTypeObsolete | kTypeVoiceSource | kTypeStructureView, ""}},
    {28, {"Notesource", "Debug", 0, 0, document_of<CUG>, ug_notesource::create_instance, kTypeObsolete, ""}},
    {29,
     {"Audio In", "Input/Output", 0, 0, document_of<CUG>, ug_wave_in::create_instance, kTypeStructureView,
      "Receives audio from the sound card or the host."}},
    {30,
     {"MIDI Out", "MIDI", 0, 0, document_of<CUG>, ug_midi_out::create_instance, kTypeStructureView,
      "Sends MIDI to the host or a MIDI port."}},
    {31,
     {"Controllers", "MIDI", 0, 0, document_of<CUG>, ug_midi_controllers::create_instance, kTypeStructureView,
      "Turns MIDI controllers, pitch bend and aftertouch into voltages."}},
    {32,
     {"VoiceMonitor", "Debug", 0, 0, document_of<CUG>, ug_voice_monitor::create_instance,
      kTypeObsolete | kTypeStructureView, ""}},
    {33,
     {"Button", "Controls", 0, 0, document_of<Ctl_PushButton>, ug_obs_UPushButton::create_instance,
      kTypeObsolete | kTypePanelView | kTypeStructureView, "A push button on the panel."}},
    {34,
     {"Z-Filter obsolete", "Debug", 0, 0, document_of<CUG>, ug_switch::create_instance, kTypeStructureView, ""}},
    {35,
     {"Panel Group", "Controls", 0, 0, document_of<CPanelBox2>, nullptr, kTypePanelView,
      "A frame that groups controls on the panel."}},
    {36,
     {"X-Mix", "Modifiers", 0, 0, document_of<CUG>, ug_cross_fade::create_instance, kTypeStructureView,
      "Cross-fades between two signals."}},
    {37,
     {"Pan", "Modifiers", 0, 0, document_of<CUG>, ug_pan::create_instance, kTypeStructureView,
      "Places a signal between left and right."}},
    {38,
     {"Switch (1->Many)", "Flow Control", 0, 0, document_of<CSwitch>, ug_switch::create_instance,
      kTypeStructureView, "Routes one input to one of many outputs."}},
    {39,
     {"Switch (Many->1)", "Flow Control", 0, 0, document_of<CSwitch>, ug_switch2::create_instance,
      kTypeStructureView, "Selects one of many inputs."}},
    {40,
     {"VST Plugin", "Debug", 0, 0, document_of<Ctl_VST_Plugin>, ug_vst_plugin::create_instance,
      kTypeObsolete | kTypeStructureView, "Hosts a VST plug-in."}},
    {41,
     {"Peak Follower", "Modifiers", 0, 0, document_of<CUG>, ug_peak_det::create_instance, kTypeStructureView,
      "Follows the peak level of a signal."}},
    {42, {"Line", "Debug", 0, 0, document_of<CUG>, nullptr, kTypeObsolete | kTypeStructureView, ""}},
    {43, {"Group", "Debug", 0, 0, document_of<CUG>, nullptr, kTypeObsolete | kTypePanelView, ""}},
    {44,
     {"Step Sequencer", "MIDI", 0, 0, document_of<CStepSeq2>, ug_step_sequencer::create_instance,
      kTypePanelView | kTypeStructureView, "A step sequencer with a grid of steps on the panel."}},
    {45, {"LED Indicator", "Debug", 0, 0, document_of<CLED>, ug_led::create_instance, kTypeObsolete, ""}},
    {46,
     {"Drum Sequencer", "MIDI", 0, 0, document_of<CDrumSeq>, ug_step_sequencer::create_instance,
      kTypePanelView | kTypeStructureView, "A pattern sequencer for drums."}},
    {47,
     {"WaveShaper", "Modifiers", 0, 0, document_of<Ctl_WaveShape>, ug_wave_shaper::create_instance,
      kTypePanelView | kTypeStructureView, "Reshapes a signal through a curve drawn on the panel."}},
    {48,
     {"Moog Filter", "Filters", 0, 0, document_of<CUG>, ug_filter_biquad::create_instance, kTypeStructureView,
      "A resonant low-pass filter."}},
    {49,
     {"LED Indicator", "Controls", 0, 0, document_of<Ctl_LED>, ug_led::create_instance,
      kTypePanelView | kTypeStructureView, "A simulated LED (Light)"}},
    {50,
     {"8 Stage Env", "", 32823, 32820, document_of<CUG>, ug_8_stage::create_instance, kTypeStructureView,
      "An envelope generator with eight stages."}},
    {51,
     {"Rectifier", "Modifiers", 0, 0, document_of<CUG>, ug_rectifier::create_instance, kTypeStructureView,
      "Makes a signal positive: full or half wave rectification."}},
    {52,
     {"AND Gate", "Logic", 0, 0, document_of<CUG>, ug_logic_AND::create_instance, kTypeStructureView,
      "Logic AND of its inputs."}},
    {53,
     {"OR Gate", "Logic", 0, 0, document_of<CUG>, ug_logic_OR::create_instance, kTypeStructureView,
      "Logic OR of its inputs."}},
    {54,
     {"XOR Gate", "Logic", 0, 0, document_of<CUG>, ug_logic_XOR::create_instance, kTypeStructureView,
      "Logic exclusive OR of its inputs."}},
    {55,
     {"NAND Gate", "Logic", 0, 0, document_of<CUG>, ug_logic_NAND::create_instance, kTypeStructureView,
      "Logic NAND of its inputs."}},
    {56,
     {"NOT Gate", "Logic", 0, 0, document_of<CUG>, ug_logic_not::create_instance, kTypeStructureView,
      "Logic inverse of its input."}},
    {57,
     {"NOR Gate", "Logic", 0, 0, document_of<CUG>, ug_logic_NOR::create_instance, kTypeStructureView,
      "Logic NOR of its inputs."}},
    {58,
     {"1 Pole LP", "Filters", 0, 0, document_of<CUG>, ug_filter_1pole::create_instance, kTypeStructureView,
      "A gentle one-pole low-pass filter."}},
    {59,
     {"Freq Response Test", "Debug", 0, 0, document_of<Ctl_FreqResp>, UFreqResp::create_instance,
      kTypeStructureView, "Plots the frequency response of the modules it is wired to."}},
    {60,
     {"Peak Meter", "Controls", 0, 0, document_of<Ctl_PeakMeter>, ug_peak_meter::create_instance,
      kTypePanelView | kTypeStructureView, "A LED Bar Graph style volume meter, calibrated in decibels."}},
    {61,
     {"Ring Modulator", "Effects", 0, 0, document_of<CUG>, ug_multiplier::create_instance, kTypeStructureView,
      "Multiplies two signals."}},
    {62,
     {"Fixed Values", "Controls", 0, 0, document_of<CUG>, ug_fixed_values::create_instance, kTypeStructureView,
      "Provides a fixed voltage source, handy if you need a control voltage that won't appear on the control "
      "panel."}},
    {63,
     {"Scope", "Controls", 0, 0, document_of<Ctl_Scope>, ug_scope::create_instance,
      kTypePanelView | kTypeStructureView, "An oscilloscope on the panel."}},
    {64,
     {"KeyBoard", "Controls", 0, 0, document_of<Ctl_Keyboard2>, ug_midi_keyboard::create_instance,
      kTypePanelView | kTypeStructureView, "A piano keyboard on the panel that plays MIDI notes."}},
    {65,
     {"Sample and Hold", "Modifiers", 0, 0, document_of<CUG>, ug_sample_hold::create_instance, kTypeStructureView,
      "Holds its input's value at each trigger."}},
    {66,
     {"Phaser", "Debug", 0, 0, document_of<CUG>, ug_inverter::create_instance, kTypeStructureView,
      "Kept for old patches."}},
    {67,
     {"All Pass", "Filters", 0, 0, document_of<CUG>, ug_filter_allpass::create_instance, kTypeStructureView,
      "An all-pass filter that shifts phase."}},
    {68,
     {"Freq Analyser", "Controls", 0, 0, document_of<Ctl_FreqAn>, ug_freq_anal::create_instance,
      kTypePanelView | kTypeStructureView, "Shows the spectrum of a signal on the panel."}},
    {69, {"UConverter_SB", "Debug", 0, 0, document_of<CUG>, ug_inverter::create_instance, kTypeObsolete, ""}},
    {70, {"UConverter_BS", "Debug", 0, 0, document_of<CUG>, ug_inverter::create_instance, kTypeObsolete, ""}},
    {71, {"Float Adder", "Debug", 0, 0, document_of<CUG>, ug_adder::create_instance, kTypeObsolete, ""}},
    {72, {"UConverter_SB_Midi", "Debug", 0, 0, document_of<CUG>, ug_inverter::create_instance, kTypeObsolete, ""}},
    {73, {"UConverter_BS_Midi", "Debug", 0, 0, document_of<CUG>, ug_inverter::create_instance, kTypeObsolete, ""}},
    {74, {"MIDI Adder2", "Debug", 0, 0, document_of<CUG>, ug_adder_midi::create_instance, kTypeObsolete, ""}},
    {75,
     {"Tester", "Debug", 0, 0, document_of<CUG>, ug_tester::create_instance, kTypePanelView | kTypeStructureView,
      "Runs the self-test."}},
    {76,
     {"WaveShaper2", "Modifiers", 0, 0, document_of<Ctl_WaveShape2>, ug_wave_shaper::create_instance,
      kTypePanelView | kTypeStructureView, "Reshapes a signal through a curve drawn on the panel."}},
    {77,
     {"MIDI Monitor", "MIDI", 0, 0, document_of<Ctl_tty>, ug_midi_monitor::create_instance,
      kTypePanelView | kTypeStructureView, "Shows the MIDI messages it receives."}},
    {78,
     {"GenProg", "Debug", 0, 0, document_of<Ctl_GenProg>, ug_genprog::create_instance, kTypeStructureView,
      "Experimental."}},
    {79,
     {"GenProg Trigger", "Debug", 0, 0, document_of<CUG>, ug_genprog_trigger::create_instance, kTypeStructureView,
      "Experimental."}},
    {80,
     {"1 KHz Tone", "Debug", 0, 0, document_of<CUG>, ug_test_tone::create_instance, kTypeStructureView,
      "A 1 kHz test tone."}},
    {81,
     {"MIDI Recorder", "Debug", 0, 0, document_of<CUG>, ug_midi_recorder::create_instance, kTypeStructureView,
      "Records MIDI to a file."}},
    {82,
     {"Binary Counter", "Logic", 0, 0, document_of<CUG>, ug_logic_Bin_Count::create_instance, kTypeStructureView,
      "Counts clock pulses in binary."}},
    {83,
     {"Decade Counter", "Logic", 0, 0, document_of<CUG>, ug_logic_decade::create_instance, kTypeStructureView,
      "Counts clock pulses from 0 to 9, one output each."}},
    {84,
     {"Trigger to MIDI", "MIDI", 0, 0, document_of<CUG>, ug_cv_midi::create_instance, kTypeStructureView,
      "Turns a trigger and pitch into MIDI notes."}},
    {85,
     {"Shift Register", "Logic", 0, 0, document_of<CUG>, ug_logic_shift::create_instance, kTypeStructureView,
      "Shifts its input along its outputs at each clock."}},
    {86,
     {"Soundfont Player", "MIDI", 0, 0, document_of<Ctl_SamplePlay2>, ug_sample_player2::create_instance,
      kTypeVoiceSource | kTypePanelView | kTypeStructureView,
      "Plays SoundFont samples. Makes its container polyphonic."}},
    {87,
     {"Phase Dist Osc", "", 32822, 32820, document_of<CUG>, ug_oscillator_pd::create_instance, kTypeStructureView,
      "A phase distortion oscillator. See phase_dist.htm."}},
    {88,
     {"New Osc", "Debug", 0, 0, document_of<CUG>, ug_oscillator2::create_instance, kTypeStructureView,
      "Kept for old patches."}},
    {89,
     {"Monostable", "Logic", 0, 0, document_of<CUG>, ug_monostable::create_instance, kTypeStructureView,
      "Gives one pulse of set length for each trigger."}},
    {90,
     {"MIDI Automator", "MIDI", 0, 0, document_of<CMidiAutomator>, ug_midi_automator::create_instance,
      kTypeStructureView | kTypeSecondDsp, "Links panel controls to MIDI controllers and host automation."}},
    {91,
     {"MIDI Automator Output", "Debug", 0, 0, document_of<CUG>, ug_midi_automator_out::create_instance,
      kTypeObsolete, ""}},
    {92,
     {"MIDI Filter", "MIDI", 0, 0, document_of<CUG>, ug_midi_filter::create_instance, kTypeStructureView,
      "Passes only the MIDI messages you choose."}},
    {93,
     {"Step Counter", "Logic", 0, 0, document_of<CUG>, ug_logic_counter::create_instance, kTypeStructureView,
      "Counts clock pulses up to a set number."}},
    {94, {"VST Input", "Debug", 0, 0, document_of<CUG>, ug_vst_in::create_instance, kTypeObsolete, ""}},
    {95, {"VST Output", "Debug", 0, 0, document_of<CUG>, ug_vst_out::create_instance, kTypeObsolete, ""}},
    {96,
     {"Multistage Env", "", 32824, 32820, document_of<Ctl_Env_Edit>, ug_envelope_ms::create_instance,
      kTypePanelView | kTypeStructureView, "An envelope with any number of stages, drawn on the panel."}},
    {97,
     {"Tabbed Box", "Debug", 0, 0, document_of<CTabBox>, nullptr, kTypePanelView,
      "Not a module, draws a tabbed box on the control panel."}},
    {98,
     {"Comparator", "Modifiers", 0, 0, document_of<CUG>, ug_comparator::create_instance, kTypeStructureView,
      "Compares two signals."}},
    {99,
     {"Voltage To List", "Conversion", 0, 0, document_of<CUG>, ug_voltage_to_enum::create_instance,
      kTypeStructureView, "Turns a voltage into a list choice."}},
    {100,
     {"Volt Meter", "Controls", 0, 0, document_of<Ctl_VoltMeter>, ug_volt_meter::create_instance,
      kTypePanelView | kTypeStructureView, "Displays input voltage digitally"}},
    {101,
     {"1 Pole HP", "Filters", 0, 0, document_of<CUG>, ug_filter_1pole_hp::create_instance, kTypeStructureView,
      "A gentle one-pole high-pass filter."}},
    {102,
     {"Sub Panel", "Controls", 0, 0, document_of<CPortal>, nullptr, kTypePanelView,
      "Shows the panel of a container inside another panel."}},
    {103,
     {"Quantiser", "Modifiers", 0, 0, document_of<CUG>, ug_quantiser::create_instance, kTypeStructureView,
      "Rounds a voltage to set steps."}},
    {104,
     {"Denormal Cleaner", "Special", 0, 0, document_of<CUG>, ug_denormal_stop::create_instance, kTypeStructureView,
      "Removes denormal numbers that slow the processor."}},
    {105,
     {"Denormal Detector", "Special", 0, 0, document_of<CUG>, ug_denormal_detect::create_instance,
      kTypeStructureView, "Shows when a signal carries denormal numbers."}},
    {106,
     {"Multiply", "Math", 0, 0, document_of<CUG>, ug_math_mult::create_instance, kTypeStructureView,
      "Multiplies two values."}},
    {107,
     {"Divide", "Math", 0, 0, document_of<CUG>, ug_math_div::create_instance, kTypeStructureView,
      "Divides one value by another."}},
    {108,
     {"Subtract", "Math", 0, 0, document_of<CUG>, ug_math_sub::create_instance, kTypeStructureView,
      "Subtracts one value from another."}},
    {109,
     {"Parametric EQ", "Debug", 0, 0, document_of<CUG>, ug_filter_eq_parametric::create_instance,
      kTypeStructureView, "A parametric equaliser band."}},
    {110,
     {"OS Command", "Special", 0, 0, document_of<CUG>, ug_system_command::create_instance, kTypeStructureView,
      "Runs an operating system command on a trigger."}},
    {111,
     {"Floor", "Math", 0, 0, document_of<CUG>, ug_math_floor::create_instance, kTypeStructureView,
      "Rounds a value down."}},
    {112,
     {"Ceil", "Math", 0, 0, document_of<CUG>, ug_math_ceil::create_instance, kTypeStructureView,
      "Rounds a value up."}},
    {113,
     {"Plugin", "Debug", 0, 0, document_of<CPlugin>, ug_plugin::create_instance, kTypeStructureView,
      "A module from a plug-in library."}},
    {114,
     {"Soundfont Oscillator", "", 32825, 32820, document_of<Cosc_sf>, ug_osc_sf::create_instance,
      kTypeStructureView, "Plays a SoundFont sample as an oscillator."}},
};

// Compares each written id with the index of its row and gives up at the first difference. Since
// the ids must run 0, 1, 2 and so on, this one test rules out gaps, duplicates and swapped rows
// together. For example, a new row put between 41 and 42 with id 115 sits at index 42, and 115 !=
// 42 fails; giving it id 42 instead only moves the failure to index 43, where the old row still
// says 42. A new type therefore goes after the last row. Being constexpr, the function can run
// inside the static_assert below and costs nothing at run time.
constexpr bool each_id_is_its_place() {
  for (size_t i = 0; i < std::size(kBuiltinRows); ++i)
    if (kBuiltinRows[i].id != static_cast<int32_t>(i)) return false;
  // Reached only when every row matched. It says nothing about how many rows there are: a table
  // cut short at its end still passes, because the rows that remain are still in their places. The
  // count is asserted separately for that reason.
  return true;
}
// Stops the build when a row is out of place. The check has to happen here, on kBuiltinRows,
// because kModuleTable no longer holds the ids: after the copy, a misplaced row would simply take
// the number of the place it landed in, and nothing later could notice. With rows 5 and 6 swapped,
// for instance, id 5 would come to mean "Text Entry" instead of "Slider".
static_assert(each_id_is_its_place(), "the registry numbers a built-in type by its place in the table");
// Catches what the order check cannot see, a change at the end of the table. If the row for id 114
// were deleted, ids 0 to 113 would still match their places and the assertion above would hold,
// but the size would be 114 and this one would fail. Adding a type as id 115 makes the size 116,
// so the number and the message here have to be changed in the same edit, which makes any change
// in the set of ids a deliberate one.
static_assert(std::size(kBuiltinRows) == 115, "the built-in types take ids 0 to 114");

// The rows as the registry reads them, ended by the row named "***".
constexpr auto kModuleTable = [] {
  // One element more than there are built-in rows, 116 for 115 types, to leave room for the end
  // row. The size follows kBuiltinRows, so a new row needs no change here. The empty braces give
  // every element a value at once; before C++20 a constant expression may not declare a variable
  // without initialising it. None of those first values survives: the loop overwrites places 0 to
  // 114 and the assignment after it overwrites place 115.
  std::array<module_type_row, std::size(kBuiltinRows) + 1> table{};
  // Copies each row to the same index it had, which is what carries the id over: the row written
  // with id 5 becomes table[5]. The bound is the size of kBuiltinRows and not that of table, which
  // is one longer; running to table.size() would read kBuiltinRows[115], past its last element,
  // and the constant evaluation would be rejected.
  for (size_t i = 0; i < std::size(kBuiltinRows); ++i) table[i] = kBuiltinRows[i].row;
  // The end mark, needed because registry_module_table hands out a bare pointer with no length.
  // The name is the documented sign of the end, so no real type may be called "***". A null
  // factory would not do as the sign: a reader stopping at the first one would end at row 35,
  // "Panel Group", and lose everything after it. The end row stands at index 115, the place the
  // next new type will take, so 115 is not a type id now, and the mark moves up by itself when a
  // row is added.
  table.back() = {"***", "", 0, 0, nullptr, nullptr, 0, ""};
  return table;
}();

}  // namespace

// Points at row 0 of a constant with static storage, so the pointer stays good while the library
// is loaded, the caller frees nothing, and several threads may read the rows at once without a
// lock. Because the table is built while compiling, it is complete before any load-time
// constructor runs; register_at_load in startup.cpp depends on this, as it calls
// register_serialisable_classes, which passes this pointer to install_builtin_module_table during
// loading. If the table were filled at run time, the order of initialisation between the two
// source files would decide whether it was ready. A reader has to stop at the "***" row and count
// places to know an id.
const module_type_row* registry_module_table() { return kModuleTable.data(); }
