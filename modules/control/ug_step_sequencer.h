// DSP twin of "Step Sequencer" and "Drum Sequencer": counts MIDI clock ticks, 24 to the beat,
// from its own tempo or from the clock at "MIDI In", plays a bar of its document's pattern (or
// song) on "MIDI Out" with its channel and the transposition of the last key played into it, and
// sends clock, start and stop so that other sequencers can follow. Its container owns it.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/ug_control.h"
#include "modules/control/midi_bar.h"
#include "platform/os/once.h"

// What the document hands its twin to play: every pattern's bar, the song and the play mode.
struct sequencer_patterns {
  static constexpr int32_t kPatterns = 32;
  static constexpr int32_t kSongLength = 100;

  bool song_mode = false;
  int32_t current_pattern = -1;
  std::array<int32_t, kSongLength> song{};
  std::array<MidiBar, kPatterns> bars{};
};

// The hand-over of sequencer_patterns from the document (GUI, or engine start) to render: three
// copies, one the writer fills, one render plays, one in between, exchanged through one atomic
// word, so that neither side waits and render never sees a copy being written.
class sequencer_handover {
 public:
  sequencer_handover() : slots_(std::make_unique<sequencer_patterns[]>(3)) {}
  // GUI: the copy to fill; every pattern, the song and the mode are to be written.
  sequencer_patterns& to_fill() { return slots_[writing_]; }
  // GUI: offers the filled copy; render takes it at its next bar.
  void publish() { writing_ = shared_.exchange(writing_ | kFresh, std::memory_order_acq_rel) & kIndex; }
  // Render: true when a newer copy was taken.
  bool take() {
    if ((shared_.load(std::memory_order_acquire) & kFresh) == 0) return false;
    playing_ = shared_.exchange(playing_, std::memory_order_acq_rel) & kIndex;
    return true;
  }
  // Render.
  const sequencer_patterns& playing() const { return slots_[playing_]; }

 private:
  static constexpr uint32_t kIndex = 3;
  static constexpr uint32_t kFresh = 4;

  std::unique_ptr<sequencer_patterns[]> slots_;
  uint32_t writing_ = 0;
  uint32_t playing_ = 1;
  std::atomic<uint32_t> shared_{2};
};

class ug_step_sequencer : public ug_module<ug_step_sequencer, ug_control> {
 public:
  enum : int32_t {  // plug numbers
    PN_SEQ_CHANNEL = 0,
    PN_SEQ_MIDI_IN = 1,
    PN_SEQ_IGNORE_PROGRAM_CHANGE = 2,
    PN_SEQ_MIDI_OUT = 3,
    PN_SYNC = 4,
  };
  static constexpr int32_t kTicksPerBeat = 24;
  static constexpr double kMinTempo = 1.0;
  static constexpr double kMaxTempo = 300.0;
  static constexpr int32_t kNotSounding = 9999;

  ug_step_sequencer();
  void list_interface(std::vector<InterfaceObject>& rows) override;
  // Engine start: the first bar, and with "Internal" sync the first tick and Start at the first
  // sample.
  void open() override;
  // Render: a key transposes; with "MIDI In" sync, clock, start, continue and stop drive it.
  void handle_midi(uint32_t time, uint32_t message) override;
  // Render: a sequencer sends no controller of its own and takes no controller automation.
  void send_midi_out() override {}
  void on_plug_state_change(uint32_t time, connector* c, int32_t state) override {}

  // GUI or engine start: beats per minute, held within 1..300 (NaN is 1); from the next tick.
  void set_tempo(double bpm);
  // Shared with the document, which fills it. Made at its first call, at engine start or by the
  // document: a sequencer made only to list its plugs never needs the copies (about 1 MB).
  const std::shared_ptr<sequencer_handover>& patterns() const;
  // GUI: 100 or 0, the beat light.
  int32_t get_beat_level() const { return beat_level_.load(std::memory_order_relaxed); }
  // GUI: the song entry playing; -1 before the first bar.
  int32_t get_song_position() const { return song_position_.load(std::memory_order_relaxed); }
  // Samples per tick at the tempo set.
  double tick_length() const;

 private:
  // Render, timed.
  void on_tick();
  // Render.
  void next_bar();
  // Render: one bar message with the channel and transposition.
  void send_event(int32_t message);
  // Render.
  void send(uint32_t message);
  void send_realtime(uint32_t message);
  void all_notes_off();
  void wake_output();
  uint32_t channel_nibble() const { return channel_ < 0 ? 0u : static_cast<uint32_t>(channel_ & 0x0F); }

  mutable os::once_flag patterns_made_;
  mutable std::shared_ptr<sequencer_handover> patterns_;  // render reads it once open() has made it
  int16_t sync_ = 0;                                      // 0 "Internal", 1 "MIDI In"
  std::atomic<int32_t> song_position_{-1};
  std::atomic<int32_t> beat_level_{0};
  int32_t tick_count_ = 0;
  bool song_ended_ = false;
  bool running_ = false;
  bool rebuild_ = false;
  std::array<MidiBar, 2> bars_{};
  MidiBar* current_bar_ = &bars_[0];
  MidiBarReader reader_a_;
  MidiBarReader reader_b_;
  MidiBarReader* current_reader_ = &reader_a_;
  std::atomic<double> tempo_{120.0};
  double tick_fraction_ = 0.0;
  int32_t transpose_ = 0;
  std::array<int32_t, 128> sounding_{};
};
