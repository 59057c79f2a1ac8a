// "Soundfont Oscillator": a gate-triggered sample player. A rising "Gate" picks the zone of the
// key and velocity that "Pitch" and "Velocity" give on channel 0 of the bank its document loaded,
// and the zone's sample then plays at the rate "Pitch" sets until it ends; it has no envelope.
// Its container owns it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/ug_base.h"
#include "modules/sound/soundfont_user.h"

class ug_osc_sf : public ug_module<ug_osc_sf>, public ug_soundfont_user {
 public:
  enum : int32_t {  // plug numbers
    PN_FILE_NAME = 0,
    PN_BANK = 1,
    PN_PATCH = 2,
    PN_GATE = 3,
    PN_PITCH = 4,
    PN_VELOCITY = 5,
    PN_LEFT = 6,
    PN_RIGHT = 7,
  };
  // Panel codes: 1 the document's bank and patch changed, 9 a bank was loaded or unloaded.
  enum : int32_t { kNotifyChannel = 1, kNotifyBankLoaded = 9 };

  ug_osc_sf();
  std::unique_ptr<ug_base> clone() override;
  void list_interface(std::vector<InterfaceObject>& rows) override;
  // Engine start: takes the interpolation kernel and the bank its document offered.
  void open() override;
  // Render.
  void OnUiNotify(int32_t code, int32_t value) override;
  // Render.
  void on_plug_state_change(uint32_t time, connector* c, int32_t state) override;

  // Render: the note of a rising gate, at pitch and velocity (1.0 = 10 V).
  void note_on(float pitch, float velocity);
  void stop_note(uint32_t time);
  int64_t pitch_to_increment(float pitch) const;

  // Render, as are the routines below.
  void process_gate_streaming(int32_t offset, int32_t count);
  void render_silence(int32_t offset, int32_t count);
  void render_fixed_pitch(int32_t offset, int32_t count);
  void render_pitch_stream(int32_t offset, int32_t count);

  std::string file_name;
  int16_t bank_choice = 0;
  int16_t patch_choice = 0;
  bool gate_high = false;
  bool playing = false;
  float pitch_base = 0.5f;
  process_routine sample_routine = nullptr;

 private:
  void on_gate_change(float value, float pitch, float velocity);
  void choose_routine();
  void apply_channel_request();
  void restart_note();
  void set_rom_warning(bool on);
  // Render: the rest of the span after the sample ended at index end_index.
  void end_in_span(int32_t end_index, int32_t offset, int32_t count);
  ug_osc_sf& first() { return *static_cast<ug_osc_sf*>(primary_instance()); }

  float sample_rate_ = 44100.0f;
  float* gate_ = nullptr;
  float* pitch_ = nullptr;
  float* velocity_ = nullptr;
  float* left_ = nullptr;
  float* right_ = nullptr;
};
