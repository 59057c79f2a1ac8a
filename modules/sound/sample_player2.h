// "Soundfont Player": plays the presets of a SoundFont bank from MIDI, polyphonically, with a
// bank and program per MIDI channel kept in the shared bank. Each voice plays one zone through a
// volume envelope taken from the zone. The container's voice that holds an instance owns it.
#pragma once

#include <cstdint>
#include <vector>

#include "modules/control/ug_notesource.h"
#include "modules/sound/soundfont_user.h"

class ug_sample_player2 : public ug_module<ug_sample_player2, ug_notesource>, public ug_soundfont_user {
 public:
  enum : int32_t {  // plug numbers
    PN_MIDI_INPUT = 0,
    PN_LEFT_OUT = 1,
    PN_RIGHT_OUT = 2,
    PN_BANK = 3,
    PN_PATCH = 4,
  };
  enum : int32_t { STAGE_ATTACK = 0, STAGE_DECAY = 1, STAGE_SUSTAIN = 2, STAGE_RELEASE = 3, STAGE_IDLE = 4 };
  enum : int32_t { kNotifyChannels = 1, kNotifyBankLoaded = 9 };
  static constexpr uint32_t kSustaining = 0xFFFFFFFFu;

  ug_sample_player2();
  std::unique_ptr<ug_base> clone() override;
  void list_interface(std::vector<InterfaceObject>& rows) override;
  // Engine start: the note source's open, the interpolation kernel and the offered bank.
  void open() override;
  // Render.
  void OnUiNotify(int32_t code, int32_t value) override;
  // Render: "Bank" and "Patch" set the channel slot the document selected (first instance).
  void on_plug_state_change(uint32_t time, connector* c, int32_t state) override;
  // Render: the note source passes the MIDI channel where other modules give a time.
  void on_program_change(uint32_t channel, int32_t program) override;

  // Render, as are the note hooks below.
  void on_bank_select(int32_t midi_channel, int32_t bank_number) override;
  void note_on(int16_t channel, int16_t note, int16_t velocity) override;
  void note_off(int16_t channel, int16_t note, int16_t velocity) override;
  void note_cut(int16_t channel, int16_t note, int16_t velocity) override;
  // Only for the channels whose slot is enabled, and only with a bank.
  void on_midi(uint32_t time, uint32_t message) override;
  void on_pitch_bend(float value) override;

  // Render, as are the routines below.
  void render_silence(int32_t offset, int32_t count);
  void render_silence_and_stop(int32_t offset, int32_t count);
  void render_mono(int32_t offset, int32_t count);
  void render_stereo(int32_t offset, int32_t count);

  int16_t bank_choice = 0;
  int16_t patch_choice = 0;
  float bend = 0.0f;
  float env_level = 0.0f;
  float env_increment = 0.0f;
  uint32_t env_stage_end = kSustaining;
  float env_attack = 0.0f;
  float env_decay = 0.4f;
  float env_release = 0.3f;
  float env_sustain = 0.8f;
  int32_t env_stage = STAGE_IDLE;

 private:
  template <bool kStereo>
  void render(int32_t offset, int32_t count);
  // Render: ends the current stage at time and starts the next.
  void advance_stage(uint32_t time);
  void start_stage(uint32_t time, float rate, float target);
  void start_release(uint32_t time);
  // Render: the voice is silent from time on and goes back to the voice list.
  void end_voice_at(uint32_t time);
  void compute_increment();
  void apply_channel_requests();
  void set_rom_warning(bool on);
  void silence_voice();
  ug_sample_player2& first() { return *static_cast<ug_sample_player2*>(primary_instance()); }

  float sample_rate_ = 44100.0f;
  float* left_ = nullptr;
  float* right_ = nullptr;
};
