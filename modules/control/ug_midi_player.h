// "MIDI Player": plays a Standard MIDI File, read whole at engine start, on "MIDI Out" at the
// samples its ticks and the tempo give, with timing clocks (24 to the quarter note), Start and
// Stop; at the end it stops or loops. Its container owns it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/midi_queue.h"
#include "engine/ug_base.h"
#include "modules/control/smf_file.h"

class ug_midi_player : public ug_module<ug_midi_player> {
 public:
  enum : int32_t {  // plug numbers
    PN_FILE_NAME = 0,
    PN_TEMPO = 1,
    PN_MIDI_OUT = 2,
    PN_IGNORE_TEMPO = 3,
    PN_LOOP = 4,
  };
  static constexpr double kMinTempo = 10.0;
  static constexpr double kMaxTempo = 300.0;

  ug_midi_player() { set_process_routine(&ug_midi_player::process_sleep); }
  void list_interface(std::vector<InterfaceObject>& rows) override;
  // Engine start: reads the file; when it plays, the first tick runs at the first sample.
  void open() override;
  // Render: a new "Tempo" sets the tempo; a new "File Name" only says when it will count.
  void on_plug_state_change(uint32_t time, connector* c, int32_t state) override;

  // Engine start: 0 when the file was read and can be played, 1 (reported) otherwise.
  int32_t load_file();
  // Render: every track back to tick 0.
  void rewind();
  // Render: bpm limited to 10 ... 300.
  void set_tempo(double bpm);
  // The tempo a "Tempo" sample stands for, 10 bpm a volt.
  static double tempo_of_sample(float sample);
  // Render, timed: the clocks and events of the current tick, then the next one scheduled.
  void tick();

  double samples_per_tick() const { return samples_per_tick_; }
  int32_t clock_interval() const { return clock_interval_; }

 private:
  // Render, timed: the first tick and Start, at the first sample.
  void start_playing();
  // Render, timed.
  void request_restart();
  // Render.
  void push(uint32_t message);
  // Render: the song from tick 0 again, its fraction of a sample carried on and the clocks from
  // tick 0 again, one at this sample.
  void loop_again();
  double tempo_input() const;

  smf_file file_;
  double samples_per_tick_ = 0.0;
  double fraction_ = 0.0;
  uint32_t next_due_tick_ = smf_file::kNoTick;
  uint32_t next_clock_tick_ = 0;
  std::optional<uint32_t> last_clock_at_;  // the sample of the latest timing clock
  int32_t clock_interval_ = 4;
  bool ignore_tempo_ = false;
  bool loop_ = false;
  uint32_t current_tick_ = 0;
  bool pushed_ = false;
  std::string file_name_;
  float* tempo_ = nullptr;
  midi_output out_;
};
