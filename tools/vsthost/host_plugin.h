// One loaded VST 2 plug-in and the host side it talks to: the host callback, its answers and the
// record of every call the plug-in made. The test host owns exactly one at a time.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/os/dynamic_library.h"
#include "platform/vst2/vst2_abi.h"

namespace vsthost {

struct callback_record {
  int32_t opcode = 0;
  int32_t index = 0;
  intptr_t value = 0;
  float opt = 0;
  intptr_t answer = 0;
  char text[64] = {};  // the string behind ptr, for the calls that pass or fetch one
};

struct midi_record {
  int64_t sample = 0;  // block start plus the event's deltaFrames
  uint8_t size = 0;
  uint8_t bytes[3] = {};
};

struct host_settings {
  int32_t host_version = 2400;
  int32_t sample_rate = 44100;
  int32_t max_block = 512;
};

class host_plugin {
 public:
  explicit host_plugin(const host_settings& settings);
  ~host_plugin();
  host_plugin(const host_plugin&) = delete;
  host_plugin& operator=(const host_plugin&) = delete;

  // Loads the library and calls its entry; false with error() when either fails. A null effect
  // from the entry is a success with effect() null.
  bool load(const std::string& path);
  const std::string& error() const { return error_; }

  // Null before load, when the entry declined, and after close().
  AEffect* effect() const { return effect_; }

  intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0);
  // Asks for a text through a 256-byte zeroed buffer, cut at its last byte whatever was written.
  std::string text(int32_t opcode, int32_t index = 0);
  // effClose; the plug-in frees its record there, so effect() is null from then on.
  void close();

  // Start of the block about to be processed: the time info and outgoing MIDI are placed by it.
  // Runs on the audio thread.
  void set_position(int64_t sample);

  std::vector<callback_record> callbacks() const;
  size_t callbacks_dropped() const;
  std::vector<midi_record> midi_sent() const;
  size_t midi_dropped() const;
  // MIDI records the plug-in sent with a byteSize too small to hold the message.
  size_t midi_short() const;

 private:
  static intptr_t host_callback(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                float opt);
  intptr_t answer(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt, callback_record& record);
  intptr_t receive_events(const VstEvents* events);
  void record(const callback_record& entry);

  host_settings settings_;
  os::dynamic_library library_;
  AEffect* effect_ = nullptr;
  std::string error_;

  // Guards the records and the time info: plug-ins may call back from threads of their own.
  mutable std::mutex lock_;
  // Reserved up front so that the processing calls never allocate; the overflow is only counted.
  std::vector<callback_record> callbacks_;
  size_t callbacks_dropped_ = 0;
  std::vector<midi_record> midi_;
  size_t midi_dropped_ = 0;
  size_t midi_short_ = 0;
  int64_t position_ = 0;
  VstTimeInfo time_{};
};

}  // namespace vsthost
