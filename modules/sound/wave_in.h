// "Audio In": plays a WAV file (from disk, or the copy the patch carries) on a rising Gate, at a
// speed set by Pitch Shift (1 V per octave around 5 V), repeating the file's "smpl" loop while the
// Gate stays high; or stands as the engine's live audio input ("Soundcard In"). A disk file is read
// whole at engine start, the patch's copy is played where it lies; rendering streams it through a
// small buffer with an 8-tap interpolation. Its container owns it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/lookup_table.h"
#include "engine/sample_lanes.h"
#include "engine/ug_base.h"
#include "platform/os/resident_memory.h"

class ug_wave_in : public ug_module<ug_wave_in> {
 public:
  enum : int32_t {  // plug numbers
    PN_GATE = 0,
    PN_PITCH_SHIFT = 1,
    PN_LEFT_OUT = 2,
    PN_RIGHT_OUT = 3,
    PN_FILE_NAME = 4,
    PN_MODE = 5,
  };
  enum : int16_t { MODE_FILE = 0, MODE_SOUNDCARD_IN = 1 };
  static constexpr int32_t kBufferFloats = 4096;
  // At most 127 frames a sample, so that one refill always brings the read point back inside.
  static constexpr uint32_t kMaxIncrement = 0x7FFFFFFF;
  // The increment of one frame per output sample.
  static constexpr uint32_t kOneFrame = 1u << 24;

  void list_interface(std::vector<InterfaceObject>& rows) override;
  // Engine start: reads the file whole (its failures are only reported), or registers as the live
  // input.
  void open() override;
  // Render.
  void on_plug_state_change(uint32_t time, connector* c, int32_t state) override;

  // Engine start: opens and checks the file named by file_name; false on success, true on failure
  // (reported).
  bool open_wave_file();
  // Render: restarts the file from its first frame at time.
  void start_playback(uint32_t time);
  // Render: the next stretch of the file into the stream buffer; true at the end of the data.
  bool refill_buffer(float gate);
  // Render: the 8.24 increment for a Pitch Shift value (1.0 = 10 V).
  uint32_t pitch_to_increment(float pitch) const;

  // Render, as are the routines below.
  void process_gate(int32_t offset, int32_t count);
  void play_mono(int32_t offset, int32_t count);
  void play_stereo(int32_t offset, int32_t count);
  void play_silence(int32_t offset, int32_t count);

  bool has_file() const { return !opened_name_.empty(); }
  int64_t loop_start() const { return loop_start_; }
  int64_t loop_end() const { return loop_end_; }

  std::string file_name;
  int16_t mode = MODE_FILE;
  bool gate_flag = false;

 private:
  using playback_routine = void (ug_wave_in::*)(int32_t, int32_t);
  template <int32_t kChannels>
  void play(int32_t offset, int32_t count);
  template <int32_t kChannels>
  void copy_frames(int32_t offset, int32_t count);
  template <int32_t kChannels, bool kFromPlanes = false>
  void interpolate(int32_t at, uint32_t fraction, float& left, float& right) const;
  bool refill_or_stop(int32_t i, int32_t end);
  // The read point as the playback loops step it, in locals.
  struct playhead {
    uint32_t increment;
    uint32_t phase;
    int32_t position;
    template <int32_t kChannels>
    void step(uint32_t by) {
      increment = by;
      phase += by;
      if (phase > 0xFFFFFF) {
        position += static_cast<int32_t>(phase >> 24) * kChannels;
        phase &= 0xFFFFFF;
      }
    }
  };
  playhead load_playhead() const { return {increment_, phase_, read_position_}; }
  void store_playhead(const playhead& head) {
    increment_ = head.increment;
    phase_ = head.phase;
    read_position_ = head.position;
  }
  bool refill_for(playhead& head, int32_t i, int32_t end);
  // A static step of exactly one frame from a whole frame: playback copies the frames.
  bool plays_whole_frames() const {
    return pitch_state_ != ST_RUN && increment_ == kOneFrame && (phase_ & 0xFFFFFF) == 0;
  }
  // The interpolation's row of tap pairs for a fraction.
  const float* taps_for(uint32_t fraction) const {
    return static_cast<const float*>(
        __builtin_assume_aligned(stream().tap_pairs.data() + 4 * kSincTaps * (fraction >> 19), 16));
  }
  // The first of the 8 spread frames a stereo read point at float position reads.
  const lanes_f32* spread_around(int32_t position) const { return stream().spread.data() + position / 2 - 3; }
  // Whether stereo playback reads the fill's frames from the planes (the runs, and the samples
  // between them) rather than as spread lanes.
  bool reads_planes() const {
#if RV_HAS_WIDE_LANES
    return wide_lanes_enabled() && runs_frames();
#else
    return false;
#endif
  }
  void lay_out_frames(bool planes);
#if RV_HAS_WIDE_LANES
  // Whether the static step moves so close to one frame a sample that the samples between two
  // holds or skips of the read point read consecutive frames, eight at a time spanning two rows of
  // taps at the most: play_run renders those.
  bool runs_frames() const {
    const int64_t delta = static_cast<int64_t>(increment_) - kOneFrame;
    return pitch_state_ != ST_RUN && delta > -kRunDelta && delta < kRunDelta;
  }
  static constexpr int64_t kRunDelta = int64_t{1} << 16;
  void play_stereo_wide(int32_t offset, int32_t count);
  template <int32_t kChannels>
  int32_t play_run(playhead& head, int32_t most, float* left, float* right) const;
#endif
  void forget_file();
  // Engine start.
  bool refuse(const std::string& text);

  float* gate_ = nullptr;
  float* pitch_ = nullptr;
  float* left_out_ = nullptr;
  float* right_out_ = nullptr;
  bool file_mode_ = false;
  uint32_t opened_at_ = 0;

  // The file, read whole at engine start.
  std::vector<uint8_t> format_;
  // The sample data: a disk file's read into data_ at once, an embedded copy's read in place
  // (the registry keeps those bytes while any instance, and so any engine, lives).
  os::resident_array<uint8_t> data_;
  const uint8_t* samples_ = nullptr;
  std::vector<uint8_t> loop_record_;
  int32_t data_offset_ = -1;
  int64_t data_size_ = 0;  // whole frames only
  int64_t data_position_ = 0;
  int64_t loop_start_ = -1;
  int64_t loop_end_ = -1;
  int16_t format_tag_ = 0;
  int16_t channels_ = 1;
  int32_t bits_ = 16;
  uint32_t file_rate_ = 0;
  std::string opened_name_;

  // Playback.
  uint32_t increment_ = 0;
  uint32_t phase_ = 0;
  int32_t read_position_ = 0;  // in floats, at the first sample of a frame
  int32_t fill_end_ = 0;
  static constexpr size_t kTapPairFloats = static_cast<size_t>(4 * kSincTaps * (kSincRows - 1));
  // What playback reads, made when a file is opened at engine start: a module made only to list
  // its plugs, or one that never plays a file, holds none of its 52 KB.
  struct stream_buffers {
    // Per row of the interpolation table and tap: the row's and the next row's tap, twice (a lane
    // each for two channels).
    alignas(16) std::array<float, kTapPairFloats> tap_pairs;
    std::array<float, kBufferFloats> buffer;
    // A stereo buffer's frames as lanes (left, left, right, right), or its left samples followed
    // by its right ones: each fill is laid out the one way that playback reads (planes_laid_), so
    // the two share their memory.
    union {
      std::array<lanes_f32, kBufferFloats / 2> spread;
      std::array<float, kBufferFloats> planes;
    };
  };
  // Each channel's samples one after another: the buffer itself for a mono file.
  const float* channel_samples(int32_t channel) const {
    return channels_ == 1 ? stream().buffer.data() : stream().planes.data() + channel * (kBufferFloats / 2);
  }
  os::resident_array<stream_buffers> stream_;
  bool planes_laid_ = false;
  stream_buffers& stream() const { return stream_[0]; }
  playback_routine playback_ = &ug_wave_in::play_silence;
  int32_t gate_watch_ = 0;
  int32_t pitch_state_ = ST_STOP;
};
