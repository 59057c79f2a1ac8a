#include "modules/sound/wave_in.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "engine/file_lookup.h"
#include "engine/io_manager.h"
#include "engine/lookup_table.h"
#include "engine/sample_lanes.h"
#include "engine/utilities.h"
#include "modules/sound/riff_file.h"
#include "platform/classlib/file.h"

namespace {

// Render: little-endian 16-bit samples as floats of +-1, eight at a time where the machine is
// little-endian (the same values: the scale is a power of two, so multiplying is dividing).
void wave_pcm16_to_float(const uint8_t* from, float* to, int32_t n) {
  int32_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; i + 8 <= n; i += 8) {
      int16_t eight[8];
      std::memcpy(eight, from + 2 * i, sizeof eight);
      for (int32_t k = 0; k < 8; ++k) to[i + k] = static_cast<float>(eight[k]) * (1.0f / 32768.0f);
    }
  }
  for (; i < n; ++i) to[i] = static_cast<float>(static_cast<int16_t>(riff_le16(from + 2 * i))) / 32768.0f;
}

constexpr const char* kNotWave = "This is not a valid WAVE file format";
constexpr const char* kConvertTo16 =
    "This WAVE file format is not supported.  Convert it to 16 bit uncompressed mono or stereo.";

}  // namespace

void ug_wave_in::list_interface(std::vector<InterfaceObject>& rows) {
  rows.push_back(plug_row(PN_GATE, "Gate")
                     .in()
                     .audio(&gate_)
                     .value("1")
                     .flags(IO_POLYPHONIC_INPUT)
                     .help("Triggers wave file playback"));
  rows.push_back(plug_row(PN_PITCH_SHIFT, "Pitch Shift")
                     .in()
                     .audio(&pitch_)
                     .value("5")
                     .list("100, 0, 10, 0")
                     .flags(IO_POLYPHONIC_INPUT)
                     .help("1 Volt per Octave, 5V = Original Pitch"));
  rows.push_back(plug_row(PN_LEFT_OUT, "Left Out").out().audio(&left_out_));
  rows.push_back(plug_row(PN_RIGHT_OUT, "Right Out").out().audio(&right_out_));
  rows.push_back(
      plug_row(PN_FILE_NAME, "File Name")
          .in()
          .text(&file_name)
          .value("Wavefile")
          .list("wav")
          .flags(IO_FILENAME)
          .help("Enter the .WAV filename.  Check the menu 'Audio - Preferences' for the default directory."));
  rows.push_back(plug_row(PN_MODE, "Mode")
                     .in()
                     .choice(&mode)
                     .value("1")
                     .list("File,Soundcard In")
                     .help("Selects either live audio or Wave file playback"));
}

void ug_wave_in::open() {
  feed_unwired_audio_inputs();
  ug_base::open();
  opened_at_ = GetClock();
  file_mode_ = mode == MODE_FILE;
  if (file_mode_) {
    stream_ = os::resident_array<stream_buffers>(1);
    const float* const sinc = get_sinc_table();
    for (int32_t r = 0; r + 1 < kSincRows; ++r) {
      for (int32_t j = 0; j < kSincTaps; ++j) {
        float* const lanes = stream().tap_pairs.data() + 4 * (r * kSincTaps + j);
        lanes[0] = lanes[2] = sinc[r * kSincTaps + j];
        lanes[1] = lanes[3] = sinc[(r + 1) * kSincTaps + j];
      }
    }
    open_wave_file();
    set_process_routine(&ug_wave_in::process_gate);
    playback_ = &ug_wave_in::play_silence;
    return;
  }
  set_process_routine(&ug_base::process_nothing);
  if (UIoManager* io = GetMaster()->GetIoManager()) io->RegisterAudioIn(this);
}

void ug_wave_in::forget_file() {
  opened_name_.clear();
  format_.clear();
  data_ = {};
  samples_ = nullptr;
  loop_record_.clear();
  data_offset_ = -1;
  data_size_ = 0;
  data_position_ = 0;
  loop_start_ = loop_end_ = -1;
}

bool ug_wave_in::refuse(const std::string& text) {
  report_error(text);
  forget_file();
  return true;
}

bool ug_wave_in::open_wave_file() {
  if (has_file() && opened_name_ == file_name) return false;
  forget_file();

  const std::string cant_open = "Can't open: " + file_name +
                                ". Check: filename is correct, check it's a WAVE file, check that it is in the "
                                "plug-in's file folder (" +
                                file_lookup_text(GetMaster()->ModuleFilePath(file_name, "wav")) + ")";
  std::unique_ptr<CFile> file = GetMaster()->OpenModuleFile(file_name, "wav");
  CRiffFile riff;
  uint32_t form = 0;
  if (!file || riff.OpenFile(*file, form) != 0) return refuse(cant_open);
  if (form != riff_fourcc("WAVE")) return refuse(kNotWave);

  const uint32_t wave = riff_fourcc("WAVE");
  int32_t data_count = 0;
  const auto* memory = dynamic_cast<const CMemFile*>(file.get());
  const bool in_place = memory != nullptr && !memory->IsWritable();
  riff.AddMatch({"Format", wave, riff_fourcc("fmt "), &format_, nullptr, 2, nullptr});
  riff.AddMatch(
      {"Data", wave, riff_fourcc("data"), nullptr, &data_count, 1, &data_offset_, in_place ? nullptr : &data_});
  riff.AddMatch({"LoopInfo", wave, riff_fourcc("smpl"), &loop_record_, nullptr, 1, nullptr});
  // A fault after the chunks that matter (a damaged chunk behind the data) leaves them usable;
  // every chunk that was read lay inside the file.
  riff.ReadMatches();
  if (format_.size() < 16 || data_offset_ <= 0) return refuse(kNotWave);

  format_tag_ = static_cast<int16_t>(riff_le16(&format_[0]));
  const uint16_t channels = riff_le16(&format_[2]);
  file_rate_ = riff_le32(&format_[4]);
  bits_ = riff_le16(&format_[14]);
  if (channels > 2) return refuse("Multichannel WAVE file format is not supported");
  if (format_tag_ == 1 && bits_ != 8 && bits_ != 16) return refuse(kConvertTo16);
  if (format_tag_ != 1 && format_tag_ != 3)
    return refuse("This WAVE file format is not supported.  Convert it to PCM or Float.");
  // A float file of another sample size would play undefined samples.
  if (format_tag_ == 3 && bits_ != 32) return refuse(kConvertTo16);
  if (channels == 0 || file_rate_ == 0) return refuse(kNotWave);
  channels_ = static_cast<int16_t>(channels);

  const int64_t frame_bytes = channels_ * bits_ / 8;
  int64_t data_bytes = static_cast<int64_t>(data_.size());
  samples_ = data_.get();
  if (in_place) {
    // The walk kept every chunk inside the file.
    const std::span<const uint8_t> bytes = memory->GetData();
    data_bytes = std::min<int64_t>(data_count, static_cast<int64_t>(bytes.size()) - data_offset_);
    samples_ = bytes.data() + data_offset_;
  }
  data_size_ = data_bytes / frame_bytes * frame_bytes;
  // The first loop record, when whole; a loop that does not run forwards inside the data is none.
  loop_start_ = 0;
  loop_end_ = data_size_ + 20;
  if (loop_record_.size() >= 60) {
    const int64_t start = frame_bytes * riff_le32(&loop_record_[36 + 8]);
    const int64_t end = frame_bytes * riff_le32(&loop_record_[36 + 12]);
    if (start < end && start < data_size_) {
      loop_start_ = start;
      loop_end_ = end;
    }
  }
  opened_name_ = file_name;
  return false;
}

// Render.
uint32_t ug_wave_in::pitch_to_increment(float pitch) const {
  const float rate = GetMaster()->GetSampleRate();
  const double ratio = std::exp2(static_cast<double>((pitch - 0.5f) * 120.0f * 0.083333336f));
  const double per_sample = rate > 0.0f ? std::trunc(ratio * 16777216.0 / rate) : 0.0;
  const double increment = per_sample * file_rate_;
  // Also a NaN pitch: no movement.
  if (!(increment > 0.0)) return 0;
  return increment >= kMaxIncrement ? kMaxIncrement : static_cast<uint32_t>(increment);
}

// Render.
void ug_wave_in::start_playback(uint32_t time) {
  if (!has_file()) return;
  set_process_routine(&ug_wave_in::process_gate);
  playback_ = channels_ == 1 ? &ug_wave_in::play_mono : &ug_wave_in::play_stereo;
  phase_ = 0;
  data_position_ = 0;
  std::array<float, kBufferFloats>& buffer = stream().buffer;
  std::fill(buffer.end() - 16, buffer.end(), 0.0f);
  refill_buffer(1.0f);
  read_position_ = 8 * channels_;
  fill_end_ = kBufferFloats - 4 * channels_;
  set_output_state(time, get_plug(PN_LEFT_OUT), ST_RUN);
  set_output_state(time, get_plug(PN_RIGHT_OUT), ST_RUN);
  increment_ = pitch_to_increment(get_plug(PN_PITCH_SHIFT)->GetSample());
}

// Render: the file is in memory, so a refill copies and converts without touching the disk.
bool ug_wave_in::refill_buffer(float gate) {
  if (data_position_ >= data_size_) {
    playback_ = &ug_wave_in::play_silence;
    return true;
  }
  const int32_t history = 8 * channels_;
  std::array<float, kBufferFloats>& buffer = stream().buffer;
  std::copy(buffer.end() - history, buffer.end(), buffer.begin());
  const int32_t wanted = kBufferFloats - history;
  const int32_t sample_bytes = bits_ / 8;
  float* const into = buffer.data() + history;
  // A loop repeats only while the Gate is high, and only from before its end.
  const bool looping = loop_end_ < data_size_ && gate > 0.0f && data_position_ < loop_end_;
  int32_t got = 0;
  while (got < wanted) {
    const int64_t limit = looping ? loop_end_ : data_size_;
    const int64_t available = (limit - data_position_) / sample_bytes;
    if (available <= 0) break;
    const int32_t n = static_cast<int32_t>(std::min<int64_t>(wanted - got, available));
    const uint8_t* from = samples_ + data_position_;
    float* to = into + got;
    if (bits_ == 8) {
      for (int32_t i = 0; i < n; ++i) to[i] = (static_cast<float>(from[i]) - 128.0f) / 256.0f;
    } else if (bits_ == 16) {
      wave_pcm16_to_float(from, to, n);
    } else {
      std::memcpy(to, from, 4 * static_cast<size_t>(n));
    }
    got += n;
    data_position_ += static_cast<int64_t>(n) * sample_bytes;
    // Each turn reads at least one frame of a loop that runs forwards, so this ends.
    if (looping && data_position_ >= loop_end_) data_position_ = loop_start_;
  }
  std::fill(into + got, buffer.end(), 0.0f);
  if (channels_ == 2) lay_out_frames(reads_planes());
  read_position_ -= wanted;
  return false;
}

// Render: the stereo buffer laid out for playback: each frame as the lanes its interpolation
// multiplies by the taps, or, for the runs that interpolate eight samples of a channel side by
// side, each channel's samples in a row of their own.
void ug_wave_in::lay_out_frames(bool planes) {
  planes_laid_ = planes;
  const float* const buffer = stream().buffer.data();
  if (planes) {
    float* const left = stream().planes.data();
    float* const right = left + kBufferFloats / 2;
    // Four frames a step.
    for (size_t k = 0; k < kBufferFloats / 2; k += 4) {
      const lanes_f32 two = load_lanes(buffer + 2 * k);
      const lanes_f32 next = load_lanes(buffer + 2 * k + 4);
      store_lanes(left + k, __builtin_shufflevector(two, next, 0, 2, 4, 6));
      store_lanes(right + k, __builtin_shufflevector(two, next, 1, 3, 5, 7));
    }
    return;
  }
  // Two frames a load.
  std::array<lanes_f32, kBufferFloats / 2>& spread = stream().spread;
  for (size_t k = 0; k < spread.size(); k += 2) {
    const lanes_f32 two = load_lanes(buffer + 2 * k);
    spread[k] = __builtin_shufflevector(two, two, 0, 0, 1, 1);
    spread[k + 1] = __builtin_shufflevector(two, two, 2, 2, 3, 3);
  }
}

// Render.
void ug_wave_in::on_plug_state_change(uint32_t time, connector* c, int32_t state) {
  const bool settled = GetClock() - opened_at_ > 6;
  switch (c->to->GetIndex()) {
    case PN_GATE: gate_watch_ = state == ST_RUN ? 2 : 1; break;
    case PN_PITCH_SHIFT:
      if (!format_.empty()) {
        pitch_state_ = state;
        increment_ = pitch_to_increment(get_plug(PN_PITCH_SHIFT)->GetSample());
      }
      break;
    case PN_FILE_NAME:
      // Files are read at engine start only, never while the engine renders.
      if (file_mode_ && settled && file_name != opened_name_)
        report_error("For change to take effect, Restart sound");
      break;
    case PN_MODE:
      if (settled && !(GetFlags() & UGF_CLONE)) report_error("For change to take effect, Restart sound");
      break;
    default: break;
  }
}

// Render.
void ug_wave_in::process_gate(int32_t offset, int32_t count) {
  if (gate_watch_ == 0) {
    (this->*playback_)(offset, count);
    return;
  }
  const int32_t end = offset + count;
  for (int32_t i = offset;;) {
    const int32_t j = gate_run_end(gate_, i, end, gate_flag);
    if (j > i) (this->*playback_)(i, j - i);
    if (j == end) break;
    gate_flag = !gate_flag;
    if (gate_flag) start_playback(GetBlockStartTime() + static_cast<uint32_t>(j));
    i = j;
  }
  if (gate_watch_ == 1) gate_watch_ = 0;
}

// Render.
void ug_wave_in::play_silence(int32_t offset, int32_t count) {
  std::fill_n(left_out_ + offset, count, 0.0f);
  std::fill_n(right_out_ + offset, count, 0.0f);
}

// Render.
void ug_wave_in::play_mono(int32_t offset, int32_t count) { play<1>(offset, count); }

// Render: runs of consecutive frames are play<2>'s; the rest, wide, two samples at a time.
void ug_wave_in::play_stereo(int32_t offset, int32_t count) {
  // The step, or the lanes in use, changed since the fill was laid out.
  if (const bool planes = reads_planes(); planes != planes_laid_) lay_out_frames(planes);
#if RV_HAS_WIDE_LANES
  if (wide_lanes_enabled() && !plays_whole_frames() && !runs_frames()) {
    play_stereo_wide(offset, count);
    return;
  }
#endif
  play<2>(offset, count);
}

// Render: moves the read point past the buffer's fill end by refilling; at the end of the data the
// outputs stop after sample i and the samples from i to end are silent, and it answers true.
bool ug_wave_in::refill_or_stop(int32_t i, int32_t end) {
  while (read_position_ >= fill_end_) {
    if (refill_buffer(gate_[i])) {
      const uint32_t next = GetBlockStartTime() + static_cast<uint32_t>(i) + 1;
      set_output_state(next, get_plug(PN_LEFT_OUT), ST_STOP);
      set_output_state(next, get_plug(PN_RIGHT_OUT), ST_STOP);
      play_silence(i, end - i);
      return true;
    }
  }
  return false;
}

// Render: the sample interpolated from the 8 frames around a read point: per channel the taps of
// two neighbouring rows of the table, blended by the rest of the fraction. The four sums (two rows,
// two channels) run side by side in lanes, each taking the very operations of its own sum; a
// stereo frame is read as its lanes already spread (lay_out_frames), or made of the planes.
template <int32_t kChannels, bool kFromPlanes>
inline void ug_wave_in::interpolate(int32_t at, uint32_t fraction, float& left, float& right) const {
  const float* const taps = taps_for(fraction);
  const float f = static_cast<float>(fraction & 0x7FFFF);
  // Lanes: this row and the next of the first channel, then of the last.
  lanes_f32 sums = {0.0f, 0.0f, 0.0f, 0.0f};
  if constexpr (kChannels == 2 && kFromPlanes) {
    const float* const l = channel_samples(0) + at / 2 - 3;
    const float* const r = channel_samples(1) + at / 2 - 3;
#pragma GCC unroll 8
    for (int32_t j = 0; j < kSincTaps; ++j) sums += load_lanes(taps + 4 * j) * lanes_f32{l[j], l[j], r[j], r[j]};
  } else if constexpr (kChannels == 2) {
    const lanes_f32* const frames = spread_around(at);
#pragma GCC unroll 8
    for (int32_t j = 0; j < kSincTaps; ++j) sums += load_lanes(taps + 4 * j) * frames[j];
  } else {
    const float* const frames = stream().buffer.data() + at - 3;
#pragma GCC unroll 8
    for (int32_t j = 0; j < kSincTaps; ++j) sums += load_lanes(taps + 4 * j) * (lanes_f32{} + frames[j]);
  }
  const lanes_f32 weights = {524288.0f - f, f, 524288.0f - f, f};
  const lanes_f32 blend = sums * weights;
  // Each channel's two rows added in one go (an addition gives the same in either order).
  const lanes_f32 rows = (blend + __builtin_shufflevector(blend, blend, 1, 0, 3, 2)) * (1.0f / 1048576.0f);
  left = rows[0];
  right = rows[2];
}

// Render: one output sample per step. A static step of exactly one frame from a whole frame reads
// whole frames only: those are copied. With the wide lanes, a static step close to one frame
// renders the runs of samples that read consecutive frames eight at a time.
template <int32_t kChannels>
void ug_wave_in::play(int32_t offset, int32_t count) {
  if (plays_whole_frames()) {
    copy_frames<kChannels>(offset, count);
    return;
  }
  const bool pitch_streams = pitch_state_ == ST_RUN;
  const float* const pitch = pitch_;
  float* const left = left_out_;
  float* const right = right_out_;
  const int32_t end = offset + count;
#if RV_HAS_WIDE_LANES
  const bool runs = wide_lanes_enabled() && runs_frames();
#endif
  // The read point steps in locals, which the members take back around a refill and at the end:
  // a member would be stored and loaded again every sample.
  playhead head = load_playhead();
  for (int32_t i = offset; i < end; ++i) {
#if RV_HAS_WIDE_LANES
    if (runs && end - i >= kWideLanes) {
      const int32_t run = play_run<kChannels>(head, end - i, left + i, right + i);
      if (run > 0) {
        i += run - 1;
        continue;
      }
    }
#endif
    head.step<kChannels>(pitch_streams ? pitch_to_increment(pitch[i]) : head.increment);
    if (head.position >= fill_end_ && !refill_for(head, i, end)) return;
#if RV_HAS_WIDE_LANES
    if (kChannels == 2 && runs) {
      interpolate<kChannels, true>(head.position, head.phase, left[i], right[i]);
      continue;
    }
#endif
    interpolate<kChannels>(head.position, head.phase, left[i], right[i]);
  }
  store_playhead(head);
}

// Render: play<>'s refill for sample i of a stretch that ends at end, with the members in step;
// false when the data ended at sample i.
bool ug_wave_in::refill_for(playhead& head, int32_t i, int32_t end) {
  store_playhead(head);
  if (refill_or_stop(i, end)) return false;
  head = load_playhead();
  return true;
}

#if RV_HAS_WIDE_LANES
namespace {

// Two samples' sums blended by the rests of their fractions, as ug_wave_in::interpolate blends one.
RV_WIDE_LANES inline void blend_two(wide_f32 sums, float f_a, float f_b, float* left, float* right) {
  const wide_f32 weights = {524288.0f - f_a, f_a, 524288.0f - f_a, f_a,
                            524288.0f - f_b, f_b, 524288.0f - f_b, f_b};
  const wide_f32 blend = sums * weights;
  const wide_f32 rows =
      (blend + __builtin_shufflevector(blend, blend, 1, 0, 3, 2, 5, 4, 7, 6)) * (1.0f / 1048576.0f);
  left[0] = rows[0];
  right[0] = rows[2];
  left[1] = rows[4];
  right[1] = rows[6];
}

// Two stereo samples interpolated side by side in eight lanes, each half the four lanes of
// ug_wave_in::interpolate with the very operations it takes.
RV_WIDE_LANES inline void interpolate_two(const lanes_f32* frames_a, const float* taps_a, float f_a,
                                          const lanes_f32* frames_b, const float* taps_b, float f_b, float* left,
                                          float* right) {
  wide_f32 sums = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
#pragma GCC unroll 8
  for (int32_t j = 0; j < kSincTaps; ++j) {
    const wide_f32 taps =
        __builtin_shufflevector(load_lanes(taps_a + 4 * j), load_lanes(taps_b + 4 * j), 0, 1, 2, 3, 4, 5, 6, 7);
    const wide_f32 frames = __builtin_shufflevector(frames_a[j], frames_b[j], 0, 1, 2, 3, 4, 5, 6, 7);
    sums += taps * frames;
  }
  blend_two(sums, f_a, f_b, left, right);
}

// The same for the common pair: the second sample reads from the next frame, with the same row of
// taps, so that each tap's frames for both are one load and its taps one, twice over.
RV_WIDE_LANES inline void interpolate_next_two(const lanes_f32* frames, const float* taps, float f_a, float f_b,
                                               float* left, float* right) {
  wide_f32 sums = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
#pragma GCC unroll 8
  for (int32_t j = 0; j < kSincTaps; ++j) {
    // The row's taps for both halves straight from memory, one load.
    const wide_f32 row = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(taps + 4 * j));
    wide_f32 both;
    std::memcpy(&both, frames + j, sizeof both);
    sums += row * both;
  }
  blend_two(sums, f_a, f_b, left, right);
}

// Sixteen samples side by side, for the runs.
using sixteen_f32 = float __attribute__((vector_size(64)));
using sixteen_i32 = int32_t __attribute__((vector_size(64)));

// While sixteen steps of the rows' delta span less than a row: sixteen samples of a run take two
// rows of taps at the most.
constexpr int64_t kSixteenRunDelta = int64_t{1} << 15;

// Samples k on, in whole groups up to most, of a run that reads consecutive frames, as
// many at a time as F32 has lanes, each channel's side by side: lane l takes the very operations
// of its sample's sum in ug_wave_in::interpolate, one tap after another, with the taps of the row
// its own fraction picks. A group spans two rows at the most (its caller keeps delta small); the
// lanes of the first sample's row take that row's taps, the others the last sample's (the same
// row for most groups: a blend costs less than the branch that would tell them apart). samples
// points at each channel's first tap frame of sample 0, whose fraction is fraction; each further
// sample moves it by delta. Answers where it stopped. Inlined into each width's own target.
template <typename F32, typename I32, int32_t kChannels>
[[gnu::always_inline]] inline int32_t interpolate_run(const float* const (&samples)[kChannels],
                                                      const float* tap_pairs, int32_t fraction, int32_t delta,
                                                      int32_t k, int32_t most, float* left, float* right) {
  constexpr int32_t kCount = sizeof(F32) / sizeof(float);
  I32 steps;
  for (int32_t l = 0; l < kCount; ++l) steps[l] = l;
  I32 phases = fraction + (k + steps) * delta;
  for (; k + kCount <= most; k += kCount, phases += kCount * delta) {
    const I32 rows = phases >> 19;
    const F32 rests = __builtin_convertvector(phases & 0x7FFFF, F32);
    const float* const first = tap_pairs + 4 * kSincTaps * rows[0];
    const float* const last = tap_pairs + 4 * kSincTaps * rows[kCount - 1];
    const I32 in_first = rows == rows[0];
    F32 row[kChannels], next_row[kChannels];
    for (int32_t c = 0; c < kChannels; ++c) row[c] = next_row[c] = F32{};
#pragma GCC unroll 8
    for (int32_t j = 0; j < kSincTaps; ++j) {
      // A row's tap pair: the row's tap, then the next row's, in every lane (x - 0 is x for
      // every x, where 0 + -0 would be 0).
      const F32 taps = in_first ? first[4 * j] - F32{} : last[4 * j] - F32{};
      const F32 next_taps = in_first ? first[4 * j + 1] - F32{} : last[4 * j + 1] - F32{};
      for (int32_t c = 0; c < kChannels; ++c) {
        F32 x;
        std::memcpy(&x, samples[c] + k + j, sizeof x);
        row[c] += taps * x;
        next_row[c] += next_taps * x;
      }
    }
    const F32 rest_weights = 524288.0f - rests;
    for (int32_t c = 0; c < 2; ++c) {
      const int32_t from = c < kChannels ? c : 0;
      const F32 out = (row[from] * rest_weights + next_row[from] * rests) * (1.0f / 1048576.0f);
      std::memcpy((c == 0 ? left : right) + k, &out, sizeof out);
    }
  }
  return k;
}

template <int32_t kChannels>
RV_WIDE_LANES int32_t interpolate_run_eights(const float* const (&samples)[kChannels], const float* tap_pairs,
                                             int32_t fraction, int32_t delta, int32_t k, int32_t most, float* left,
                                             float* right) {
  return interpolate_run<wide_f32, wide_i32, kChannels>(samples, tap_pairs, fraction, delta, k, most, left, right);
}

template <int32_t kChannels>
RV_SIXTEEN_LANES int32_t interpolate_run_sixteens(const float* const (&samples)[kChannels], const float* tap_pairs,
                                                  int32_t fraction, int32_t delta, int32_t most, float* left,
                                                  float* right) {
  return interpolate_run<sixteen_f32, sixteen_i32, kChannels>(samples, tap_pairs, fraction, delta, 0, most, left,
                                                              right);
}

}  // namespace

// Render: play<2> two samples at a time, where it interpolates and no run of consecutive frames
// applies. Each pair's read points are stepped first, in order; a second sample that needs a
// refill is taken alone, after the first has read the buffer it needs.
RV_WIDE_LANES void ug_wave_in::play_stereo_wide(int32_t offset, int32_t count) {
  const bool pitch_streams = pitch_state_ == ST_RUN;
  const float* const pitch = pitch_;
  float* const left = left_out_;
  float* const right = right_out_;
  const int32_t end = offset + count;
  playhead head = load_playhead();
  for (int32_t i = offset; i < end; i += 2) {
    head.step<2>(pitch_streams ? pitch_to_increment(pitch[i]) : head.increment);
    if (head.position >= fill_end_ && !refill_for(head, i, end)) return;
    const playhead first = head;
    if (i + 1 == end) {
      interpolate<2>(first.position, first.phase, left[i], right[i]);
      break;
    }
    head.step<2>(pitch_streams ? pitch_to_increment(pitch[i + 1]) : head.increment);
    if (head.position >= fill_end_) {
      interpolate<2>(first.position, first.phase, left[i], right[i]);
      if (!refill_for(head, i + 1, end)) return;
      interpolate<2>(head.position, head.phase, left[i + 1], right[i + 1]);
      continue;
    }
    if (head.position == first.position + 2 && head.phase >> 19 == first.phase >> 19) {
      interpolate_next_two(spread_around(first.position), taps_for(first.phase),
                           static_cast<float>(first.phase & 0x7FFFF), static_cast<float>(head.phase & 0x7FFFF),
                           left + i, right + i);
      continue;
    }
    interpolate_two(spread_around(first.position), taps_for(first.phase),
                    static_cast<float>(first.phase & 0x7FFFF), spread_around(head.position), taps_for(head.phase),
                    static_cast<float>(head.phase & 0x7FFFF), left + i, right + i);
  }
  store_playhead(head);
}

// Render: at a static step close to one frame, the samples from head on (at most most) that read
// consecutive frames and need no refill, eight at a time (sixteen, with those lanes, while the
// step is closer still); head steps past them. Answers how many (a multiple of eight, 0 where
// fewer than eight are such).
template <int32_t kChannels>
RV_WIDE_LANES int32_t ug_wave_in::play_run(playhead& head, int32_t most, float* left, float* right) const {
  playhead first = head;
  first.step<kChannels>(first.increment);
  // Each further sample moves the fraction by delta and the read point by one frame, for as long
  // as the fraction neither falls below 0 nor passes a frame (runs_frames keeps delta small).
  const int64_t delta = static_cast<int64_t>(head.increment) - kOneFrame;
  const int64_t fraction = first.phase;
  int64_t n = most;
  if (delta < 0) n = std::min<int64_t>(n, fraction / -delta + 1);
  if (delta > 0) n = std::min<int64_t>(n, (int64_t{kOneFrame} - 1 - fraction) / delta + 1);
  n = std::min<int64_t>(n, (fill_end_ - first.position + kChannels - 1) / kChannels) & ~int64_t{kWideLanes - 1};
  if (n <= 0) return 0;
  const int32_t frame = first.position / kChannels - 3;
  const float* samples[kChannels];
  for (int32_t c = 0; c < kChannels; ++c) samples[c] = channel_samples(c) + frame;
  const float* const tap_pairs = stream().tap_pairs.data();
  const auto from = static_cast<int32_t>(fraction);
  const auto by = static_cast<int32_t>(delta);
  const auto count = static_cast<int32_t>(n);
  int32_t k = 0;
  if (sixteen_lanes_enabled() && delta > -kSixteenRunDelta && delta < kSixteenRunDelta)
    k = interpolate_run_sixteens<kChannels>(samples, tap_pairs, from, by, count, left, right);
  interpolate_run_eights<kChannels>(samples, tap_pairs, from, by, k, count, left, right);
  head.position = first.position + kChannels * static_cast<int32_t>(n - 1);
  head.phase = static_cast<uint32_t>(fraction + (n - 1) * delta);
  return static_cast<int32_t>(n);
}
#endif

// Render: each sample the next frame at the interpolation's half level, by runs of the frames
// the buffer holds. The interpolation's centre tap is one only to within a rounding, so the copy
// is also the exact answer it stands for.
template <int32_t kChannels>
void ug_wave_in::copy_frames(int32_t offset, int32_t count) {
  float* const left = left_out_;
  float* const right = right_out_;
  const int32_t end = offset + count;
  for (int32_t i = offset; i < end;) {
    read_position_ += kChannels;
    if (read_position_ >= fill_end_ && refill_or_stop(i, end)) return;
    const int32_t run = std::min(end - i, (fill_end_ - read_position_ + kChannels - 1) / kChannels);
    const float* const frames = stream().buffer.data() + read_position_;
    for (int32_t k = 0; k < run; ++k) {
      left[i + k] = 0.5f * frames[k * kChannels];
      right[i + k] = 0.5f * frames[k * kChannels + kChannels - 1];
    }
    read_position_ += (run - 1) * kChannels;
    i += run;
  }
}
