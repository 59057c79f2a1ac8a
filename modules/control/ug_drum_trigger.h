// "Drum Trigger": the notes of a drum channel become one trigger and one velocity output per drum,
// and a hi-hat decay output that follows the kind of hi-hat struck. Each drum whose outputs are
// wired is a voice of its own in the container, so the modules it feeds are suspended and resumed
// as that drum. Its container owns it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "modules/control/smart_output.h"
#include "modules/control/ug_notesource.h"

class USampBlock;

class ug_drum_trigger : public ug_module<ug_drum_trigger, ug_notesource> {
 public:
  enum : int32_t {
    PN_OPEN_HH_DECAY = 2,
    PN_PEDAL_HH_DECAY = 3,
    PN_CLOSE_HH_DECAY = 4,
    PN_KICK_TRIG = 5,
    PN_SNARE_TRIG = 7,
    PN_HI_HAT_TRIG = 9,
    PN_HI_HAT_DECAY = 11,
    PN_COW_BELL_TRIG = 12,
    PN_TOM1_TRIG = 14,
    PN_TOM2_TRIG = 16,
    PN_TOM3_TRIG = 18,
    PN_CLAP_TRIG = 20,
    PN_CRASH_TRIG = 22,
    PN_TAMB_TRIG = 24,
    PN_RIDE_TRIG = 26,
    PN_USER1_TRIG = 28,
    PN_USER2_TRIG = 30,
    PN_USER1_NOTE = 32,
    PN_USER2_NOTE = 33,
    PN_USER3_NOTE = 34,
    PN_USER4_NOTE = 35,
    PN_USER3_TRIG = 36,
    PN_USER4_TRIG = 38,
  };  // each drum's "Vel" output follows its trigger
  static constexpr int32_t kDrums = 15;
  static constexpr int32_t kKeys = 58;
  static constexpr int32_t kHoldOffMs = 20;
  static constexpr int32_t kTriggerDelay = 3;  // samples from a note to its trigger's rise
  enum : int32_t { UET_DRUM_TRIGGER = 14 };    // param: drum, value: 0 or 1

  ug_drum_trigger();
  void list_interface(std::vector<InterfaceObject>& rows) override;
  bool wants_voice_mixing() override { return false; }
  // Voice set-up, before open: each drum with a wired output gets the next voice number.
  void assign_drum_voices() override;
  void open() override;
  // Render.
  void resume() override;
  // Render.
  void HandleEvent(ug_event* e) override;
  // Render: notes only; controllers, programs, pressure and bend do nothing.
  void on_midi(uint32_t time, uint32_t message) override;
  // Render: the voice list's note events, on the drum of the key.
  void note_on(int16_t midi_channel, int16_t key, int16_t velocity) override;
  void note_off(int16_t midi_channel, int16_t key, int16_t velocity) override;
  // Render: the process routine.
  void process_span(int32_t start, int32_t count) override;

  // The drum key a note plays (0 ... 57), or -1.
  int32_t key_of_note(int32_t note_number) const;
  // The voice of drum d; -1 while its outputs are not wired.
  int32_t drum_voice(int32_t d) const { return drums_[d].voice; }

 private:
  struct drum_record {
    int32_t key = -1;
    int32_t voice = -1;
    USampBlock* trigger_block = nullptr;
    smart_output velocity;
    float trigger_value = 0.0f;
    uint32_t last_trigger_time = 0;
    int32_t countdown = 0;  // samples for which the trigger is still written
  };

  // Render.
  int32_t drum_of_key(int32_t key) const { return key >= 0 && key < kKeys ? key_map_[key] : -1; }
  void set_trigger(int32_t drum, float value);

  int32_t hold_off_ = 0;
  std::array<int16_t, 4> user_note_{62, 64, 70, 37};
  float hi_hat_decay_ = 0.0f;
  int32_t decay_countdown_ = 0;
  USampBlock* decay_block_ = nullptr;
  std::array<drum_record, kDrums> drums_;
  std::array<int32_t, kKeys> key_map_;
  float* open_decay_ = nullptr;
  float* pedal_decay_ = nullptr;
  float* close_decay_ = nullptr;
};
