/*
 * Measures how a synth answers a test note, first the reference and then the clone. start_capture
 * sends the note and has one input recorded into a ring of 1024 samples, take_frame turns the ring
 * into a row of band levels every 512 samples, and end_capture stores the first result as the
 * reference and goes straight on to the clone. After that, watch_silence waits for a re-arm and a
 * quiet clone before it starts another capture. open has to find the trigger and build the tables
 * before the first capture.
 */
#include "modules/control/ug_genprog.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/audio_master_interface.h"
#include "engine/ug_container.h"
#include "modules/control/ug_genprog_trigger.h"

void genprog_spectrograms::keep_as_reference() {
  for (size_t i = 0; i < capture_.size(); ++i)
    reference_[i].store(capture_[i].load(std::memory_order_relaxed), std::memory_order_relaxed);
}

void genprog_spectrograms::read(float* capture, float* reference) const {
  for (size_t i = 0; i < capture_.size(); ++i) {
    capture[i] = capture_[i].load(std::memory_order_relaxed);
    reference[i] = reference_[i].load(std::memory_order_relaxed);
  }
}

ug_genprog::ug_genprog() { SetFlags(UGF_NO_POLYPHONY, true); }

ug_genprog::~ug_genprog() = default;

void ug_genprog::list_interface(std::vector<InterfaceObject>& rows) {
  rows.push_back(plug_row(PN_ORIGINAL, "Original").in().audio(&original_).value("0"));
  rows.push_back(plug_row(PN_CLONE, "Clone").in().audio(&clone_).value("0"));
  rows.push_back(plug_row(PN_MODE, "Mode").parameter().choice(&mode_).value("0").list("Program,Compare"));
}

genprog_spectrograms* ug_genprog::spectrograms() {
  if (!spectrograms_) spectrograms_ = std::make_unique<genprog_spectrograms>();
  return spectrograms_.get();
}

// Bands are spaced by pitch, so low bins lie many bands apart while high bins share one. At 48000
// Hz bin 1 (46.875 Hz) falls in band 6 and bin 2 (93.75 Hz) in band 34; analyse fills the bands
// between.
std::vector<int32_t> ug_genprog::band_map(float sample_rate) {
  const double rate = sample_rate;
  std::vector<int32_t> bands(kWindow / 2, -1);
  for (int32_t k = 0; k < kWindow / 2; ++k) {
    const double f = k * rate / kWindow;
    // Bin 0 is 0 Hz, which has no finite logarithm, so it keeps -1.
    if (f <= 0.5) continue;
    // 256 steps of equal ratio from 40 Hz to half the sample rate.
    const auto band =
        static_cast<int32_t>(genprog_spectrograms::kBands * std::log2(f / 40.0) / std::log2(rate / 80.0));
    bands[static_cast<size_t>(k)] = band <= -1 ? -1 : std::min(band, genprog_spectrograms::kBands - 1);
  }
  return bands;
}

void ug_genprog::open() {
  feed_unwired_audio_inputs();
  ug_base::open();
  // take_frame and end_capture use the pointer unchecked, so the object must exist before the
  // first capture.
  spectrograms();
  trigger_ = nullptr;
  // The search covers all voices; of several triggers the last one found is used.
  for (int32_t v = 0; parent_container && v < parent_container->voice_count(); ++v)
    for (const auto& module : parent_container->voice_at(v).modules)
      if (auto* trigger = dynamic_cast<ug_genprog_trigger*>(module.get())) trigger_ = trigger;
  if (!trigger_) {
    // A restart would only find the patch as it is: the module stays idle instead.
    report_error("You need a 'GenProg Trigger unit' to trigger the two synths");
    return;
  }
  prepare_analysis(get_sample_rate());
  first_pass_ = true;
  start_capture(ug_genprog_trigger::kOriginal, GetClock());
}

void ug_genprog::prepare_analysis(float sample_rate) {
  window_.resize(kWindow);
  bit_reversal_.resize(kWindow);
  cosines_.resize(kWindow / 2);
  sines_.resize(kWindow / 2);
  const double pi = std::numbers::pi;
  for (int32_t i = 0; i < kWindow; ++i) {
    const double s = std::sin(pi * i / kWindow);
    window_[static_cast<size_t>(i)] = static_cast<float>(s * s);
    // Ten rounds reverse the ten index bits: 1 becomes 512 and 3 becomes 768.
    int32_t reversed = 0;
    for (int32_t bit = 1, from = i; bit < kWindow; bit <<= 1, from >>= 1) reversed = reversed << 1 | (from & 1);
    bit_reversal_[static_cast<size_t>(i)] = reversed;
  }
  for (int32_t k = 0; k < kWindow / 2; ++k) {
    cosines_[static_cast<size_t>(k)] = static_cast<float>(std::cos(2.0 * pi * k / kWindow));
    sines_[static_cast<size_t>(k)] = static_cast<float>(-std::sin(2.0 * pi * k / kWindow));
  }
  band_of_bin_ = band_map(sample_rate);
  // Sized here so that the render methods only refill them; record and take_frame index the ring
  // up to kWindow - 1.
  ring_.assign(kWindow, 0.0f);
  re_.assign(kWindow, 0.0f);
  im_.assign(kWindow, 0.0f);
  frame_.assign(kWindow, 0.0f);
  bands_.assign(genprog_spectrograms::kBands, 0.0f);
}

// Render.
void ug_genprog::OnUiNotify(int32_t code, int32_t value) {
  if (code == kNotifyRearm) {
    // The clone must be quiet for 100 more samples after a re-arm, however long it was silent
    // before.
    silence_countdown_ = kSilentSamples;
    done_ = false;
    return;
  }
  ug_base::OnUiNotify(code, value);
}

// Render.
void ug_genprog::start_capture(int32_t target, uint32_t time) {
  done_ = false;
  // Clearing the ring keeps the previous capture out of frame 0, which is taken after 512 samples
  // and so is half zeros.
  std::fill(ring_.begin(), ring_.end(), 0.0f);
  write_position_ = 0;
  input_ = target == ug_genprog_trigger::kOriginal ? original_ : clone_;
  frame_count_ = 0;
  const uint32_t played = trigger_->play_note(target, kTestNote, kTestVelocity, kTestLength, time);
  // The 100 frames fall 512, 1024 and so on up to 51200 samples after the note, so its note-off at
  // 10000 lies within the capture.
  run_at(played + kHop, &ug_genprog::take_frame);
  set_process_routine(&ug_genprog::record);
}

// Render.
void ug_genprog::record(int32_t offset, int32_t count) {
  const float* in = input_;
  int32_t at = write_position_;
  for (int32_t i = offset; i < offset + count; ++i) {
    ring_[static_cast<size_t>(at)] = in[i];
    at = (at + 1) & (kWindow - 1);
  }
  write_position_ = at;
}

// Render.
void ug_genprog::take_frame() {
  // write_position_ is the slot to be overwritten next and so holds the oldest sample; reading
  // from there puts the frame in time order.
  for (int32_t i = 0; i < kWindow; ++i)
    frame_[static_cast<size_t>(i)] = ring_[static_cast<size_t>((write_position_ + i) & (kWindow - 1))];
  analyse(frame_.data(), bands_.data());
  for (int32_t b = 0; b < genprog_spectrograms::kBands; ++b)
    spectrograms_->set_capture(frame_count_, b, bands_[static_cast<size_t>(b)]);
  if (++frame_count_ < genprog_spectrograms::kFrames) run_at(GetClock() + kHop, &ug_genprog::take_frame);
  else end_capture();
}

// Render.
void ug_genprog::fft(std::vector<float>& re, std::vector<float>& im) const {
  for (int32_t i = 0; i < kWindow; ++i) {
    const int32_t j = bit_reversal_[static_cast<size_t>(i)];
    if (j > i) {
      std::swap(re[static_cast<size_t>(i)], re[static_cast<size_t>(j)]);
      std::swap(im[static_cast<size_t>(i)], im[static_cast<size_t>(j)]);
    }
  }
  // Each pass joins pairs of half-size transforms, which needs the bit-reversed order made above.
  // step thins the shared tables to the size: size 4 uses entries 0 and 256.
  for (int32_t size = 2; size <= kWindow; size <<= 1) {
    const int32_t half = size / 2, step = kWindow / size;
    for (int32_t start = 0; start < kWindow; start += size) {
      for (int32_t k = 0; k < half; ++k) {
        const float c = cosines_[static_cast<size_t>(k * step)], s = sines_[static_cast<size_t>(k * step)];
        const auto a = static_cast<size_t>(start + k), b = static_cast<size_t>(start + k + half);
        const float tr = re[b] * c - im[b] * s, ti = re[b] * s + im[b] * c;
        re[b] = re[a] - tr;
        im[b] = im[a] - ti;
        re[a] += tr;
        im[a] += ti;
      }
    }
  }
}

// Render.
void ug_genprog::analyse(const float* samples, float* bands) {
  for (int32_t i = 0; i < kWindow; ++i) {
    re_[static_cast<size_t>(i)] = samples[i] * window_[static_cast<size_t>(i)];
    im_[static_cast<size_t>(i)] = 0.0f;
  }
  fft(re_, im_);
  std::fill(bands, bands + genprog_spectrograms::kBands, 0.0f);
  int32_t highest = -1;
  constexpr float kScale = 1.0f / kWindow;
  for (int32_t k = 0; k < kWindow / 2; ++k) {
    const int32_t b = band_of_bin_[static_cast<size_t>(k)];
    if (b < 0) continue;
    const float re = re_[static_cast<size_t>(k)] * kScale, im = im_[static_cast<size_t>(k)] * kScale;
    const float power = re * re + im * im;
    // Bins come in rising frequency, so b is never below highest. At 48000 Hz bin 2 finds bands up
    // to 6 open and gives a 28th of its power to each of bands 7 to 34.
    if (b > highest) {
      // A bin that opens bands shares its power among them.
      for (int32_t j = highest + 1; j <= b; ++j) bands[j] = power / static_cast<float>(b - highest);
      highest = b;
    } else {
      bands[highest] += power;
    }
  }
  for (int32_t b = 0; b < genprog_spectrograms::kBands; ++b) {
    // The floor keeps the logarithm finite in silent bands. A root of 1/16 becomes 1, and one of
    // 0.00000625 or less becomes 0; louder bands exceed 1.
    const float root = std::max(std::sqrt(bands[b]), 1e-11f);
    bands[b] = std::max(0.0f, (10.0f * std::log10(16.0f * root) + 40.0f) * 0.025f);
  }
}

// Render.
void ug_genprog::end_capture() {
  request_gui_update();
  if (first_pass_) {
    spectrograms_->keep_as_reference();
    first_pass_ = false;
    start_capture(ug_genprog_trigger::kClone, GetClock());
    return;
  }
  // A comparison is made once per engine run; the restart builds the module anew.
  done_ = true;
  if (mode_ == kModeCompare) GetMaster()->RequestRestart();
  else spectrograms_->finish_test();
  set_process_routine(&ug_genprog::watch_silence);
}

// Render.
void ug_genprog::watch_silence(int32_t offset, int32_t count) {
  const float* in = input_;
  for (int32_t i = offset; i < offset + count; ++i) {
    // One sample above the limit restarts the full count of 100, and the count runs on even while
    // done_ blocks a start.
    silence_countdown_ = std::fabs(in[i]) > 1e-6f ? kSilentSamples : std::max(silence_countdown_ - 1, 0);
    if (done_ || silence_countdown_ > 0) continue;
    start_capture(ug_genprog_trigger::kClone, GetClock() + static_cast<uint32_t>(i - offset));
    // The record routine takes over only with the next call, so the rest of this stretch is stored
    // here: a start at sample 10 of 64 records 54 samples.
    record(i, offset + count - i);
    return;
  }
}
