// The DSP side of "VST Plugin": runs one hosted VST 2 plug-in inside the engine. Audio goes from
// its audio inputs through the plug-in to its audio outputs, MIDI from "MIDI In" to the plug-in and
// from the plug-in to "MIDI Out", and with "MIDI Automation" on, assigned controllers move the
// plug-in's parameters. The document object owns the plug-in (its wrapper) and hands the module a
// pointer to it; the container owns the module.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/midi_queue.h"
#include "engine/ug_base.h"
#include "hosting/vst_events_block.h"

class RvAudioMaster;
class VST_Wrapper;
struct vst_parameter_slot;

class ug_vst_plugin : public ug_module<ug_vst_plugin> {
 public:
  enum : int32_t { PN_MIDI_IN = 0, PN_CHANNEL = 1, PN_MIDI_OUT = 2, PN_FIRST_AUDIO = 3 };
  // Controller automation, queued on the module at the controller's time.
  static constexpr int32_t kEventControllerAutomation = 15;
  // The document's message: the MIDI assignments of the parameters changed.
  static constexpr int32_t kNotifyParameterMap = 8;
  // MIDI events the plug-in can take in one stretch without the block growing while rendering.
  static constexpr int32_t kEventRoom = 1024;

  ug_vst_plugin();
  ~ug_vst_plugin() override;

  // The audio rows are templates: the document side keeps one plug of "Signal in" per plug-in
  // input and one of "Signal Out" per plug-in output, between "MIDI Out" and the three switches.
  void list_interface(std::vector<InterfaceObject>& rows) override;
  // One plug-in instance serves the patch: the module is never copied per voice.
  bool has_polyphony_input() override { return false; }
  // Engine start: the plug-in and the parameter slots it shares with the document side.
  void set_plugin(VST_Wrapper* wrapper, vst_parameter_slot* slots, int32_t slot_count,
                  std::atomic<bool>* automated);
  void open() override;
  void close() override;
  // Render.
  void process_block(int32_t count) override;
  // Render.
  void on_plug_state_change(uint32_t time, connector* c, int32_t state) override;
  // Render.
  void HandleEvent(ug_event* e) override;
  // Render.
  void OnUiNotify(int32_t code, int32_t value) override;

  // Render, from inside the plug-in's processing: events the plug-in sends go out on "MIDI Out".
  void handle_plugin_events(const VstEvents* events);
  // Any thread: the module rendering on this thread whose plug-in belongs to the wrapper, or
  // null; a plug-in's host calls reach its module only from inside the calls render makes into it
  // (processing, events, parameters moved by MIDI).
  static ug_vst_plugin* processing_module(const VST_Wrapper* wrapper);
  // Render: the engine's time information for the plug-in.
  const VstTimeInfo* get_time_info(int32_t flags);

  // For tests: the events handed to the plug-in in the last processed call.
  const VstEventsBlock& events() const { return events_; }

 private:
  void start_plugin();
  void choose_process_routine();
  void build_automation_map();
  void scan_midi_automation(int32_t count);
  void automate(int32_t controller, int32_t value);
  void collect_midi_events(uint32_t start, int32_t length);
  void call_plugin(bool replacing, int32_t count);
  void link_direct(int32_t offset);
  void process_direct_replacing(int32_t offset, int32_t count);
  void process_direct_accumulating(int32_t offset, int32_t count);
  void process_reblocked_replacing(int32_t offset, int32_t count);
  void process_reblocked_accumulating(int32_t offset, int32_t count);
  void process_reblocked(int32_t offset, int32_t count, bool replacing);
  void zero_plugin_outputs(int32_t count);
  bool passes_channel(uint32_t message) const;
  uint8_t status_passed_on(uint32_t message) const;

  static constexpr int32_t kAlignedBlock = 32;

  VST_Wrapper* wrapper_ = nullptr;
  AEffect* effect_ = nullptr;  // the wrapper's, taken at open
  RvAudioMaster* master_ = nullptr;
  midi_input midi_in_;
  midi_output midi_out_;
  int16_t channel_ = 0;
  bool replacing_fix_ = false;
  bool alignment_fix_ = false;
  bool automation_ = false;
  // What the routine was chosen for, so that a switch set from the panel changes it at once.
  bool chosen_replacing_fix_ = false;
  bool chosen_alignment_fix_ = false;
  bool started_ = false;

  VstEventsBlock events_;
  int32_t plugin_inputs_count_ = 0;
  int32_t plugin_outputs_count_ = 0;
  std::unique_ptr<float*[]> plugin_inputs_;
  std::unique_ptr<float*[]> plugin_outputs_;
  // 64 floats per channel for the alignment fix; beyond them, silence for plug-in inputs that the
  // module has no plug for and a sink for such outputs.
  std::unique_ptr<float[]> staging_inputs_;
  std::unique_ptr<float[]> staging_outputs_;
  std::unique_ptr<float[]> spare_block_;
  int32_t input_fill_ = 0;
  int32_t output_read_ = kAlignedBlock;
  bool reblocked_output_ = false;  // the plug-in gave its first 32 since the blocks of 32 began

  // MIDI automation: per parameter slot its 14-bit value; per controller number the slots it
  // drives, as ranges of one flat list (rebuilt without allocating).
  vst_parameter_slot* slots_ = nullptr;
  std::atomic<bool>* automated_ = nullptr;  // the document has news from the plug-in to take
  int32_t slot_count_ = 0;
  int32_t automated_parameters_ = 0;  // the parameters the MIDI tables were sized for at open
  std::unique_ptr<uint16_t[]> midi_values_;
  std::unique_ptr<int32_t[]> controller_slots_;
  int32_t controller_first_[129] = {};
  uint32_t scanned_until_ = 0;  // the automation scan has seen the records before this time
  int16_t rpn_ = -1;
  int16_t nrpn_ = -1;
};
