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
  const float* const sinc = get_sinc_table();
  for (int32_t r = 0; r + 1 < kSincRows; ++r) {
    for (int32_t j = 0; j < kSincTaps; ++j) {
      float* const lanes = tap_pairs_.data() + 4 * (r * kSincTaps + j);
      lanes[0] = lanes[2] = sinc[r * kSincTaps + j];
      lanes[1] = lanes[3] = sinc[(r + 1) * kSincTaps + j];
    }
  }
  file_mode_ = mode == MODE_FILE;
  if (file_mode_) {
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
  std::fill(buffer_.end() - 16, buffer_.end(), 0.0f);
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
  std::copy(buffer_.end() - history, buffer_.end(), buffer_.begin());
  const int32_t wanted = kBufferFloats - history;
  const int32_t sample_bytes = bits_ / 8;
  float* const into = buffer_.data() + history;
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
  std::fill(into + got, buffer_.end(), 0.0f);
  read_position_ -= wanted;
  return false;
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

// Render.
void ug_wave_in::play_stereo(int32_t offset, int32_t count) { play<2>(offset, count); }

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

// Render: one output sample per step, interpolated from the 8 frames around the read point: per
// channel the taps of two neighbouring rows of the table, blended by the rest of the fraction.
// The four sums (two rows, two channels) run side by side in lanes, each taking the very
// operations of its own sum. A static step of exactly one frame from a whole frame reads whole
// frames only: those are copied.
template <int32_t kChannels>
void ug_wave_in::play(int32_t offset, int32_t count) {
  const bool pitch_streams = pitch_state_ == ST_RUN;
  if (!pitch_streams && increment_ == kOneFrame && (phase_ & 0xFFFFFF) == 0) {
    copy_frames<kChannels>(offset, count);
    return;
  }
  const float* const pitch = pitch_;
  float* const left = left_out_;
  float* const right = right_out_;
  for (int32_t i = offset; i < offset + count; ++i) {
    if (pitch_streams) increment_ = pitch_to_increment(pitch[i]);
    phase_ += increment_;
    if (phase_ > 0xFFFFFF) {
      read_position_ += static_cast<int32_t>(phase_ >> 24) * kChannels;
      phase_ &= 0xFFFFFF;
    }
    if (read_position_ >= fill_end_ && refill_or_stop(i, offset + count)) return;
    const uint32_t fraction = phase_ & 0xFFFFFF;
    const float* const taps = tap_pairs_.data() + 4 * kSincTaps * (fraction >> 19);
    const float f = static_cast<float>(fraction & 0x7FFFF);
    const float* const frames = buffer_.data() + read_position_ - 3 * kChannels;
    // Lanes: this row and the next of the first channel, then of the last.
    lanes_f32 sums = {0.0f, 0.0f, 0.0f, 0.0f};
#pragma GCC unroll 8
    for (int32_t j = 0; j < kSincTaps; ++j) {
      lanes_f32 x;
      if constexpr (kChannels == 2) {
        using two_f32 = float __attribute__((vector_size(8)));
        two_f32 frame;
        std::memcpy(&frame, frames + 2 * j, sizeof frame);
        x = __builtin_shufflevector(frame, frame, 0, 0, 1, 1);
      } else {
        x = lanes_f32{} + frames[j];
      }
      sums += load_lanes(taps + 4 * j) * x;
    }
    const lanes_f32 weights = {524288.0f - f, f, 524288.0f - f, f};
    const lanes_f32 blend = sums * weights;
    left[i] = (blend[0] + blend[1]) * (1.0f / 1048576.0f);
    right[i] = (blend[2] + blend[3]) * (1.0f / 1048576.0f);
  }
}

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
    const float* const frames = buffer_.data() + read_position_;
    for (int32_t k = 0; k < run; ++k) {
      left[i + k] = 0.5f * frames[k * kChannels];
      right[i + k] = 0.5f * frames[k * kChannels + kChannels - 1];
    }
    read_position_ += (run - 1) * kChannels;
    i += run;
  }
}
