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
  phase_ = 0;
  data_position_ = 0;
  std::array<float, kBufferFloats>& buffer = stream().buffer;
  std::fill(buffer.end() - 16, buffer.end(), 0.0f);
  const bool no_data = refill_buffer(1.0f);
  read_position_ = 8 * channels_;
  fill_end_ = kBufferFloats - 4 * channels_;
  set_output_state(time, get_plug(PN_LEFT_OUT), ST_RUN);
  set_output_state(time, get_plug(PN_RIGHT_OUT), ST_RUN);
  increment_ = pitch_to_increment(get_plug(PN_PITCH_SHIFT)->GetSample());
  // Without data the refill chose silence.
  if (!no_data) choose_playback();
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
  if (channels_ == 2) split_channels();
  read_position_ -= wanted;
  return false;
}

// Render: each channel of the stereo buffer in a row of its own, four frames a step.
void ug_wave_in::split_channels() {
  const float* const buffer = stream().buffer.data();
  float* const left = stream().planes.data();
  float* const right = left + kBufferFloats / 2;
  for (size_t k = 0; k < kBufferFloats / 2; k += 4) {
    const lanes_f32 two = load_lanes(buffer + 2 * k);
    const lanes_f32 next = load_lanes(buffer + 2 * k + 4);
    store_lanes(left + k, __builtin_shufflevector(two, next, 0, 2, 4, 6));
    store_lanes(right + k, __builtin_shufflevector(two, next, 1, 3, 5, 7));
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
        if (playing()) choose_playback();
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

// Render: a playback routine's refill for sample i of a stretch that ends at end, with the members in
// step; false when the data ended at sample i.
bool ug_wave_in::refill_for(playhead& head, int32_t i, int32_t end) {
  store_playhead(head);
  if (refill_or_stop(i, end)) return false;
  head = load_playhead();
  return true;
}

namespace {

// The first of the kSincTaps frames that a read point's interpolation reads.
template <int32_t kChannels>
int32_t first_tap(int32_t position) {
  return position / kChannels - (kSincTaps / 2 - 1);
}

// One output sample, interpolated from the kSincTaps frames of each channel from frame on: per
// channel the sums of the taps of the fraction's row and of the next row, blended by the rest of
// the fraction. The four sums (two rows, two channels; a mono file's one channel twice) run side
// by side in lanes, each taking the very operations of its own sum, as does every lane of
// interpolate_neighbours.
template <int32_t kChannels>
RV_LANE_CODE void interpolate_one(const float* const (&planes)[kChannels], const float* tap_pairs, int32_t frame,
                                  uint32_t fraction, float& left, float& right) {
  const float* const taps = tap_pairs + 4 * kSincTaps * (fraction >> ug_wave_in::kRowBits);
  const float* const l = planes[0] + frame;
  const float* const r = planes[kChannels - 1] + frame;
  // Lanes: this row and the next of the first channel, then of the last.
  lanes_f32 sums = {0.0f, 0.0f, 0.0f, 0.0f};
  for (int32_t h = 0; h < kSincTaps; h += 4) {
    const lanes_f32 l4 = load_lanes(l + h);
    const lanes_f32 r4 = load_lanes(r + h);
    const float* const t = taps + 4 * h;
    sums += load_lanes(t) * __builtin_shufflevector(l4, r4, 0, 0, 4, 4);
    sums += load_lanes(t + 4) * __builtin_shufflevector(l4, r4, 1, 1, 5, 5);
    sums += load_lanes(t + 8) * __builtin_shufflevector(l4, r4, 2, 2, 6, 6);
    sums += load_lanes(t + 12) * __builtin_shufflevector(l4, r4, 3, 3, 7, 7);
  }
  const float rest = static_cast<float>(fraction & ug_wave_in::kRestMask);
  const lanes_f32 weights = {ug_wave_in::kBlendOne - rest, rest, ug_wave_in::kBlendOne - rest, rest};
  const lanes_f32 blend = sums * weights;
  // Each channel's two rows added in one go (an addition gives the same in either order).
  const lanes_f32 rows = (blend + __builtin_shufflevector(blend, blend, 1, 0, 3, 2)) * ug_wave_in::kHalfOfBlend;
  left = rows[0];
  right = rows[2];
}

// Groups of L::kCount neighbouring output samples side by side: lane l of group g the sample
// that reads from frame + g x L::kCount + l with the fraction fraction + (g x L::kCount + l) x
// delta, each taking interpolate_one's operations for its own sum. A group's rows of taps are its
// first lane's or its last lane's (the caller keeps delta small): the taps come as a blend of
// two, the frames in one load per tap.
template <typename L, int32_t kChannels>
RV_LANE_CODE void interpolate_neighbours(const float* const (&planes)[kChannels], const float* tap_pairs,
                                         int32_t frame, int32_t fraction, int32_t delta, int32_t groups,
                                         float* left, float* right) {
  using f32 = typename L::f32;
  using i32 = typename L::i32;
  i32 fractions;
  for (int32_t l = 0; l < L::kCount; ++l) fractions[l] = fraction + l * delta;
  for (int32_t k = 0; k < groups * L::kCount; k += L::kCount, fractions += L::kCount * delta) {
    const i32 rows = fractions >> ug_wave_in::kRowBits;
    const f32 rests = __builtin_convertvector(fractions & static_cast<int32_t>(ug_wave_in::kRestMask), f32);
    const float* const first = tap_pairs + 4 * kSincTaps * rows[0];
    const float* const last = tap_pairs + 4 * kSincTaps * rows[L::kCount - 1];
    const i32 in_first = rows == rows[0];
    f32 row[kChannels], next_row[kChannels];
    for (int32_t c = 0; c < kChannels; ++c) row[c] = next_row[c] = f32{};
#pragma GCC unroll 8
    for (int32_t j = 0; j < kSincTaps; ++j) {
      // A row's tap pair: the row's tap, then the next row's, in every lane (x - 0 is x for
      // every x, where 0 + -0 would be 0).
      const f32 taps = in_first ? first[4 * j] - f32{} : last[4 * j] - f32{};
      const f32 next_taps = in_first ? first[4 * j + 1] - f32{} : last[4 * j + 1] - f32{};
      for (int32_t c = 0; c < kChannels; ++c) {
        f32 x;
        L::load(planes[c] + frame + k + j, x);
        row[c] += taps * x;
        next_row[c] += next_taps * x;
      }
    }
    const f32 rest_weights = ug_wave_in::kBlendOne - rests;
    for (int32_t c = 0; c < 2; ++c) {
      const int32_t from = c < kChannels ? c : 0;
      L::store((c == 0 ? left : right) + k,
               (row[from] * rest_weights + next_row[from] * rests) * ug_wave_in::kHalfOfBlend);
    }
  }
}

}  // namespace

// Render: steps the read point by increment and interpolates output sample i from it, refilling
// first where it reached the fill end; false when the data ended at sample i.
template <int32_t kChannels>
RV_LANE_CODE bool ug_wave_in::play_one(const playback_ends<kChannels>& at, playhead& head, uint32_t increment,
                                       int32_t i, int32_t end) {
  head.step<kChannels>(increment);
  if (head.position >= fill_end_ && !refill_for(head, i, end)) return false;
  interpolate_one<kChannels>(at.planes, at.tap_pairs, first_tap<kChannels>(head.position), head.phase, at.left[i],
                             at.right[i]);
  return true;
}

// Render: one output sample per step. The read point steps in locals, which the members take
// back around a refill and at the end: a member would be stored and loaded again every sample.
template <int32_t kChannels, bool kStreams>
RV_LANE_CODE void ug_wave_in::play_each(int32_t offset, int32_t count) {
  const playback_ends<kChannels> at = ends<kChannels>();
  const int32_t end = offset + count;
  playhead head = load_playhead();
  for (int32_t i = offset; i < end; ++i)
    if (!play_one<kChannels>(at, head, kStreams ? pitch_to_increment(pitch_[i]) : head.increment, i, end)) return;
  store_playhead(head);
}

template <int32_t kChannels, bool kStreams>
void ug_wave_in::play_each_four(int32_t offset, int32_t count) {
  play_each<kChannels, kStreams>(offset, count);
}

#if RV_HAS_WIDE_LANES
template <int32_t kChannels, bool kStreams>
void ug_wave_in::play_each_eight(int32_t offset, int32_t count) {
  play_each<kChannels, kStreams>(offset, count);
}
#endif

// Render: at a static step close to one frame, L::kCount samples at a time while they read
// neighbouring frames and need no refill: as long as the fraction neither falls below 0 nor
// passes a frame. The sample where it would, holding or skipping a frame, and those around a
// refill go one at a time.
template <typename L, int32_t kChannels>
RV_LANE_CODE void ug_wave_in::play_neighbours(int32_t offset, int32_t count) {
  const playback_ends<kChannels> at = ends<kChannels>();
  const int32_t end = offset + count;
  // Each further sample of a group moves the fraction by delta and the read point by one frame.
  const int64_t delta = static_cast<int64_t>(increment_) - kOneFrame;
  playhead head = load_playhead();
  for (int32_t i = offset; i < end;) {
    if (end - i >= L::kCount) {
      playhead first = head;
      first.step<kChannels>(first.increment);
      // The samples from here on that read neighbouring frames with no refill.
      int64_t n = end - i;
      if (delta < 0) n = std::min<int64_t>(n, first.phase / -delta + 1);
      if (delta > 0) n = std::min<int64_t>(n, (kFractionMask - first.phase) / delta + 1);
      n = std::min<int64_t>(n, (fill_end_ - first.position + kChannels - 1) / kChannels);
      if (const auto groups = static_cast<int32_t>(n / L::kCount); groups > 0) {
        interpolate_neighbours<L, kChannels>(at.planes, at.tap_pairs, first_tap<kChannels>(first.position),
                                             static_cast<int32_t>(first.phase), static_cast<int32_t>(delta),
                                             groups, at.left + i, at.right + i);
        const int32_t rendered = groups * L::kCount;
        head.phase = static_cast<uint32_t>(first.phase + (rendered - 1) * delta);
        head.position = first.position + (rendered - 1) * kChannels;
        i += rendered;
        continue;
      }
    }
    if (!play_one<kChannels>(at, head, head.increment, i, end)) return;
    ++i;
  }
  store_playhead(head);
}

template <int32_t kChannels>
void ug_wave_in::play_neighbours_four(int32_t offset, int32_t count) {
  play_neighbours<four_lanes, kChannels>(offset, count);
}

#if RV_HAS_WIDE_LANES
template <int32_t kChannels>
void ug_wave_in::play_neighbours_eight(int32_t offset, int32_t count) {
  play_neighbours<eight_lanes, kChannels>(offset, count);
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

// Render: a static step of exactly one frame from a whole frame reads whole frames only, which
// are copied; a static step close to one frame renders neighbouring samples side by side, over
// eight lanes where the processor has them; any other step renders sample by sample. It stands
// after the routines it picks: clang instantiates a member template whose address a generic
// lambda takes only where its definition comes first.
void ug_wave_in::choose_playback() {
  const int64_t delta = static_cast<int64_t>(increment_) - kOneFrame;
  const bool streams = pitch_state_ == ST_RUN;
  // Never on a processor without eight-lane code.
  [[maybe_unused]] const bool wide = wide_lanes_enabled();
  auto pick = [&]<int32_t kChannels>() -> playback_routine {
    auto each = [&]<bool kStreams>() -> playback_routine {
#if RV_HAS_WIDE_LANES
      if (wide) return &ug_wave_in::play_each_eight<kChannels, kStreams>;
#endif
      return &ug_wave_in::play_each_four<kChannels, kStreams>;
    };
    if (streams) return each.template operator()<true>();
    if (delta == 0 && (phase_ & kFractionMask) == 0) return &ug_wave_in::copy_frames<kChannels>;
    if (delta <= -kNearOneFrame || delta >= kNearOneFrame) return each.template operator()<false>();
#if RV_HAS_WIDE_LANES
    if (wide) return &ug_wave_in::play_neighbours_eight<kChannels>;
#endif
    return &ug_wave_in::play_neighbours_four<kChannels>;
  };
  playback_ = channels_ == 1 ? pick.operator()<1>() : pick.operator()<2>();
}
