// "MIDI Recorder": writes the channel messages reaching "MIDI In" into a format-0 Standard MIDI
// File, one tick a millisecond, created at engine start and completed at engine stop. The audio
// thread only hands each message to a writer thread made at engine start. Its container owns it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/disk_writer.h"
#include "modules/control/ug_midi_device.h"
#include "platform/classlib/file.h"

class ug_midi_recorder : public ug_module<ug_midi_recorder, ug_midi_device> {
 public:
  enum : int32_t {  // plug numbers
    PN_FILE_NAME = 0,
    PN_MIDI_IN = 1,
    PN_CHANNEL = 2,
  };
  static constexpr int32_t kHeaderBytes = 22;
  // The most bytes one event takes, and how many events may wait for the disk.
  static constexpr int32_t kEventBytes = 8;
  static constexpr uint32_t kWriterSlots = 4096;

  ug_midi_recorder() {
    channel = -1;
    set_process_routine(&ug_midi_recorder::process_sleep);
  }
  void list_interface(std::vector<InterfaceObject>& rows) override;
  // Engine start: creates the file and its writer thread.
  void open() override;
  // Engine stop: completes the file.
  void close() override;
  // Render: a write that failed is reported, then the channel's records are taken as events.
  void process_block(int32_t count) override;
  // Render: one message at its sample time, handed to the writer.
  void on_midi_message(uint32_t time, uint32_t message) override;

  // The bytes of one event: its delta as a variable-length quantity, the status byte, data1 and,
  // but for program change and channel pressure, data2. Returns the count (at most kEventBytes).
  static int32_t encode(uint32_t delta_ms, uint32_t message, uint8_t* out);
  // The header and track-chunk header of a file whose track holds that many bytes.
  static std::array<uint8_t, kHeaderBytes> make_header(uint32_t track_bytes);

 private:
  // Engine start.
  void start_file();
  // Engine stop.
  void finish_file();
  void fail_writing();

  std::string file_name_;
  CDiskFile file_;
  disk_writer writer_{kEventBytes, kWriterSlots};
  uint32_t last_time_ms_ = 0;
};
