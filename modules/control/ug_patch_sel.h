// The DSP side of "Patch Select": takes MIDI program changes of its channel, announces every
// program change on "MIDI Out" and delivers it at once to the modules of its container's voices.
// The document side (Ctl_PatchSel) writes the program chosen on the panel or by the host and reads
// the program received by MIDI. Its container owns it.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "engine/midi_queue.h"
#include "modules/control/ug_midi_device.h"

class ug_patch_sel : public ug_module<ug_patch_sel, ug_midi_device> {
 public:
  // The GUI-to-DSP code the document side posts after writing a new program.
  static constexpr int32_t kCodeProgramChanged = 5;

  ug_patch_sel();
  // "Channel", "MIDI In", then "MIDI Out".
  void list_interface(std::vector<InterfaceObject>& rows) override;
  void open() override;
  // Render.
  void process_block(int32_t count) override;
  // Render: a program change other than the current program becomes the current one, is
  // announced and delivered, and the document side is asked to follow.
  void on_midi_message(uint32_t time, uint32_t message) override;
  // Render (or GUI while the engine has not begun rendering).
  void OnUiNotify(int32_t code, int32_t value) override;
  // Render: only while open. The program change on "MIDI Out" (on MIDI channel 1 when the
  // channel is "All"), then to every module of the container's active voices.
  void send_program_change();

  // Written by the GUI thread before it posts kCodeProgramChanged, and by the audio thread when
  // MIDI brings a program; one 16-bit value, so no lock.
  uint16_t get_program() const { return program.load(std::memory_order_relaxed); }
  void set_program(uint16_t p) { program.store(p, std::memory_order_relaxed); }

 private:
  std::atomic<uint16_t> program{0};
  midi_output out;
  UPlug* out_plug_ = nullptr;  // "MIDI Out", found at open
};
