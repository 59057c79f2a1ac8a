// "Freq Analyser", its DSP side: takes 1024 consecutive samples of its input, windows them,
// transforms them and computes two displays, a linear-frequency spectrum (512 points, smoothed
// over frames) and a logarithmic one (528 columns over 11 octaves from 10 Hz), in decibels. It
// hands each frame to the panel and starts the next only once the panel has taken it, so the
// frame rate follows the display. Its container owns it.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "engine/ug_base.h"

// The hand-over of the analyser's displays from the render side to the panel: render writes a
// frame only while the panel has taken the last one, then marks it ready; the panel copies a
// ready frame out and marks it taken. Neither side waits, and no frame is read half written.
class spectrum_frame {
 public:
  static constexpr int32_t kLinearPoints = 512;
  static constexpr int32_t kLogPoints = 528;
  // What the displays show before the first frame.
  static constexpr float kSilence = -100.0f;

  spectrum_frame() {
    linear_.fill(kSilence);
    log_.fill(kSilence);
  }
  // Render: the panel has taken the last frame; the arrays are the writer's.
  bool writable() const { return !ready_.load(std::memory_order_acquire); }
  float* linear() { return linear_.data(); }
  float* log() { return log_.data(); }
  // Render: the frame is complete.
  void publish() { ready_.store(true, std::memory_order_release); }
  // GUI: copies a ready frame into linear (kLinearPoints) and log (kLogPoints) and hands the
  // arrays back; false, with nothing copied, when no new frame is ready.
  bool take(float* linear_out, float* log_out);

 private:
  std::array<float, kLinearPoints> linear_;
  std::array<float, kLogPoints> log_;
  std::atomic<bool> ready_{false};
};

class ug_freq_anal : public ug_module<ug_freq_anal> {
 public:
  enum : int32_t {  // plug numbers
    PN_SIGNAL_IN = 0,
    PN_FREQUENCY_SCALE = 1,
  };
  static constexpr int32_t kFrameSize = 1024;
  static constexpr int32_t kColumnCount = 528;

  ug_freq_anal();
  void list_interface(std::vector<InterfaceObject>& rows) override;
  // Starts collecting, and queues one analysis of whatever has been collected 1024 samples on.
  void open() override;

  // Render, as are the routines and operations below.
  void collect(int32_t offset, int32_t count);
  void wait_for_panel(int32_t offset, int32_t count);
  // Windows and transforms the frame and writes both displays; skipped while the panel has not
  // taken the last frame.
  void analyse();

  // The forward real transform of n values in place: the sum terms at 0 (0 Hz) and 1 (half the
  // rate), then the real and imaginary parts of each bin k at 2k and 2k + 1.
  static void real_fft(float* data, int32_t n);

  // The panel's hand-over.
  spectrum_frame& display() { return display_; }
  int32_t frame_fill = 0;
  int16_t frequency_scale = 1;

 private:
  std::array<float, kFrameSize> frame_{};
  std::array<float, kFrameSize> spectrum_{};
  std::array<float, kFrameSize> window_{};
  spectrum_frame display_;
  float sample_rate_ = 0.0f;
  float* signal_in_ = nullptr;
};
