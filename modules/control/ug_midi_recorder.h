// "MIDI Recorder": writes the channel messages reaching "MIDI In" into a format-0 Standard MIDI
// File, one tick a millisecond, created at engine start and completed at engine stop. The audio
// thread only hands each message to a writer thread made at engine start. Its container owns it.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "engine/midi_queue.h"
#include "engine/ug_base.h"
#include "platform/classlib/file.h"

// Carries timed messages from the audio thread to the file: one writer (render), one reader (the
// thread). A full ring drops the message and counts it; neither side ever waits for the other.
class midi_file_writer {
 public:
  static constexpr uint32_t kSlots = 4096;
  struct record {
    uint32_t delta_ms;
    uint32_t message;
  };

  midi_file_writer() = default;
  ~midi_file_writer() { finish(); }
  midi_file_writer(const midi_file_writer&) = delete;
  midi_file_writer& operator=(const midi_file_writer&) = delete;

  // Engine start: the thread writes the track's events into file from now on.
  void start(CFile* file);
  // Render: false, counted, when the ring is full.
  bool push(const record& r);
  // Engine stop: returns once every pushed record is written and the thread has ended.
  void finish();
  // Render: a write failed since the last call.
  bool take_failure() { return failed_.exchange(false); }
  // The event bytes that reached the file; final once finish returns.
  uint32_t track_bytes() const { return track_bytes_.load(); }
  uint32_t dropped() const { return dropped_; }

  // The bytes of one event: its delta as a variable-length quantity, the status byte, data1 and,
  // but for program change and channel pressure, data2. Returns the count (at most 8).
  static int32_t encode(const record& r, uint8_t* out);

 private:
  void drain_loop();
  bool write_waiting();

  CFile* file_ = nullptr;
  std::array<record, kSlots> ring_{};
  std::atomic<uint32_t> head_{0};  // records pushed (audio side)
  std::atomic<uint32_t> tail_{0};  // records written (thread)
  std::atomic<bool> stop_{false};
  std::atomic<bool> failed_{false};
  std::atomic<uint32_t> track_bytes_{0};
  uint32_t dropped_ = 0;  // audio side
  std::thread thread_;
};

class ug_midi_recorder : public ug_base {
 public:
  enum : int32_t {  // plug numbers
    PN_FILE_NAME = 0,
    PN_MIDI_IN = 1,
    PN_CHANNEL = 2,
  };
  static constexpr int32_t kHeaderBytes = 22;

  ug_midi_recorder() { set_process_routine(&ug_midi_recorder::process_sleep); }
  static ug_base* create_instance() { return new ug_midi_recorder; }
  ug_base* new_instance() override { return create_instance(); }
  void list_interface(std::vector<InterfaceObject>& rows) override;
  // Engine start: creates the file and its writer thread.
  void open() override;
  // Engine stop: completes the file.
  void close() override;
  // Render: waiting records of the channel become events, then the piece is processed.
  void process_block(int32_t count) override;
  // Render.
  void HandleEvent(ug_event* e) override;

  // Render: one message at its sample time, handed to the writer.
  void write_event(uint32_t time, uint32_t message);

  // The header and track-chunk header of a file whose track holds that many bytes.
  static std::array<uint8_t, kHeaderBytes> make_header(uint32_t track_bytes);

 private:
  // Engine start.
  void start_file();
  // Engine stop.
  void finish_file();
  void fail_writing();

  std::string file_name_;
  midi_input in_;
  CDiskFile file_;
  midi_file_writer writer_;
  uint32_t last_time_ms_ = 0;
  int16_t channel_ = -1;
};
