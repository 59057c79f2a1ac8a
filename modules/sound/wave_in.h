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
  // The phase is 8.24 fixed point: whole frames above kFrameBits, the fraction of a frame below.
  static constexpr int32_t kFrameBits = 24;
  static constexpr uint32_t kFractionMask = (1u << kFrameBits) - 1;
  // The increment of one frame per output sample.
  static constexpr uint32_t kOneFrame = 1u << kFrameBits;
  // At most 127 frames a sample, so that one refill always brings the read point back inside.
  static constexpr uint32_t kMaxIncrement = 0x7FFFFFFF;
  // A fraction's bits above kRowBits pick the row of taps; those below blend that row's sum with
  // the next row's, weighted kBlendOne - rest and rest. The weights sum to kBlendOne, and the
  // blend is scaled by kHalfOfBlend: half its weights' sum, so a full-scale file plays at +-0.5.
  static constexpr int32_t kRowBits = 19;
  static constexpr uint32_t kRestMask = (1u << kRowBits) - 1;
  static constexpr float kBlendOne = static_cast<float>(1u << kRowBits);
  static constexpr float kHalfOfBlend = 0.5f / kBlendOne;
  static_assert((kFractionMask >> kRowBits) + 2 == kSincRows, "each fraction's row has a next row");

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
  void play_silence(int32_t offset, int32_t count);

  bool has_file() const { return !opened_name_.empty(); }
  int64_t loop_start() const { return loop_start_; }
  int64_t loop_end() const { return loop_end_; }

  std::string file_name;
  int16_t mode = MODE_FILE;
  bool gate_flag = false;

 private:
  using playback_routine = void (ug_wave_in::*)(int32_t, int32_t);
  // Render: the playback routine for the channels, the step and the lanes in use; chosen when
  // playback starts and when Pitch Shift changes its state, never per sample.
  void choose_playback();
  bool playing() const { return playback_ != &ug_wave_in::play_silence; }
  // The routines that interpolate, each written once (play_neighbours, play_each) and compiled
  // for four lanes and for eight (AVX2, where the processor has it). At a static step close to
  // one frame, neighbouring samples read neighbouring frames, four or eight at a time.
  template <typename Lanes, int32_t kChannels>
  void play_neighbours(int32_t offset, int32_t count);
  template <int32_t kChannels>
  void play_neighbours_four(int32_t offset, int32_t count);
#if RV_HAS_WIDE_LANES
  template <int32_t kChannels>
  RV_WIDE_LANES void play_neighbours_eight(int32_t offset, int32_t count);
#endif
  // Any other step, static or streaming: each sample with the four sums of its interpolation side
  // by side. Eight lanes add nothing to the arithmetic; their encodings need fewer copies.
  template <int32_t kChannels, bool kStreams>
  void play_each(int32_t offset, int32_t count);
  template <int32_t kChannels, bool kStreams>
  void play_each_four(int32_t offset, int32_t count);
#if RV_HAS_WIDE_LANES
  template <int32_t kChannels, bool kStreams>
  RV_WIDE_LANES void play_each_eight(int32_t offset, int32_t count);
#endif
  template <int32_t kChannels>
  void copy_frames(int32_t offset, int32_t count);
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
      if (phase > kFractionMask) {
        position += static_cast<int32_t>(phase >> kFrameBits) * kChannels;
        phase &= kFractionMask;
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
  // What the playback routines read and write, taken into locals once a stretch.
  template <int32_t kChannels>
  struct playback_ends {
    const float* planes[kChannels];
    const float* tap_pairs;
    float* left;
    float* right;
  };
  template <int32_t kChannels>
  playback_ends<kChannels> ends() const {
    playback_ends<kChannels> at{{}, stream().tap_pairs.data(), left_out_, right_out_};
    for (int32_t c = 0; c < kChannels; ++c) at.planes[c] = channel_samples(c);
    return at;
  }
  template <int32_t kChannels>
  bool play_one(const playback_ends<kChannels>& at, playhead& head, uint32_t increment, int32_t i, int32_t end);
  // A static step within this of one frame keeps eight neighbouring samples within two rows of taps.
  static constexpr int64_t kNearOneFrame = int64_t{1} << 16;
  // Per row of the interpolation table and tap: the row's and the next row's tap, twice (a lane
  // each for two channels).
  static constexpr size_t kTapPairFloats = static_cast<size_t>(4 * kSincTaps * (kSincRows - 1));
  // Each channel's samples one after another: the buffer itself for a mono file, the planes for
  // a stereo one.
  const float* channel_samples(int32_t channel) const {
    return channels_ == 1 ? stream().buffer.data() : stream().planes.data() + channel * (kBufferFloats / 2);
  }
  void split_channels();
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
  // What playback reads, made when a file is opened at engine start: a module made only to list
  // its plugs, or one that never plays a file, holds none of its 36 KB.
  struct stream_buffers {
    alignas(16) std::array<float, kTapPairFloats> tap_pairs;
    // The frames as the file holds them, converted to floats.
    std::array<float, kBufferFloats> buffer;
    // A stereo buffer's left samples followed by its right ones.
    std::array<float, kBufferFloats> planes;
  };
  os::resident_array<stream_buffers> stream_;
  stream_buffers& stream() const { return stream_[0]; }
  playback_routine playback_ = &ug_wave_in::play_silence;
  int32_t gate_watch_ = 0;
  int32_t pitch_state_ = ST_STOP;
};
