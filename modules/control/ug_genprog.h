// "GenProg": the genetic programmer's ear. It triggers the reference synth (wired to "Original")
// through the container's "GenProg Trigger", records what comes back, turns it into a spectrogram
// of 100 frames by 256 bands, keeps that as the reference, and then does the same for the synth
// under test (wired to "Clone"), again each time the panel re-arms it once the clone is silent.
// Its container owns it.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/ug_base.h"

class ug_genprog_trigger;

// The spectrograms, from the render side to the panel: the latest capture, written frame by
// frame as it is taken, the reference synth's copy, and a count of the finished clone tests.
// Render writes, the panel reads at any time (it may show a capture half renewed). The twin
// owns it.
class genprog_spectrograms {
 public:
  static constexpr int32_t kFrames = 100;
  static constexpr int32_t kBands = 256;
  static constexpr int32_t kValues = kFrames * kBands;

  // Render.
  void set_capture(int32_t frame, int32_t band, float value) {
    capture_[static_cast<size_t>(frame * kBands + band)].store(value, std::memory_order_relaxed);
  }
  // Render: the capture becomes the reference.
  void keep_as_reference();
  // Render: a capture of the clone is whole.
  void finish_test() { tests_.fetch_add(1, std::memory_order_release); }

  // GUI: copies both into stores of kValues floats, frame by frame.
  void read(float* capture, float* reference) const;
  int32_t tests_finished() const { return tests_.load(std::memory_order_acquire); }

 private:
  std::array<std::atomic<float>, kValues> capture_{};
  std::array<std::atomic<float>, kValues> reference_{};
  std::atomic<int32_t> tests_{0};
};

class ug_genprog : public ug_module<ug_genprog> {
 public:
  enum : int32_t { PN_ORIGINAL = 0, PN_CLONE = 1, PN_MODE = 2 };
  enum : int32_t { kModeProgram = 0, kModeCompare = 1 };
  // The panel's message: test the clone again once it is silent.
  static constexpr int32_t kNotifyRearm = 3;
  static constexpr int32_t kWindow = 1024;
  static constexpr int32_t kHop = kWindow / 2;
  static constexpr int32_t kSilentSamples = 100;
  static constexpr int32_t kTestNote = 38;
  static constexpr int32_t kTestVelocity = 100;
  static constexpr int32_t kTestLength = 10000;

  ug_genprog();
  ~ug_genprog() override;
  void list_interface(std::vector<InterfaceObject>& rows) override;
  void open() override;
  // Render: code 3 re-arms the clone's test.
  void OnUiNotify(int32_t code, int32_t value) override;

  // Engine start: the hand-over the panel reads (made on first use).
  genprog_spectrograms* spectrograms();

  // The band (0 to 255) of each FFT bin 0..511 at the sample rate, or -1 for none.
  static std::vector<int32_t> band_map(float sample_rate);
  // Engine start: the window, the FFT's tables and the band map for the rate.
  void prepare_analysis(float sample_rate);
  // Render: one frame of the last kWindow samples (oldest first) into 256 band values.
  void analyse(const float* samples, float* bands);

  // Render: the process routines.
  void record(int32_t offset, int32_t count);
  void watch_silence(int32_t offset, int32_t count);

 private:
  // Render: note to the target (1 reference, 2 clone) and record its answer.
  void start_capture(int32_t target, uint32_t time);
  // Render: every hop while capturing.
  void take_frame();
  void end_capture();
  void fft(std::vector<float>& re, std::vector<float>& im) const;

  float* original_ = nullptr;
  float* clone_ = nullptr;
  int16_t mode_ = kModeProgram;
  const float* input_ = nullptr;  // the input being recorded
  std::unique_ptr<genprog_spectrograms> spectrograms_;
  ug_genprog_trigger* trigger_ = nullptr;
  std::vector<float> ring_;
  int32_t write_position_ = 0;
  int32_t frame_count_ = 0;
  bool first_pass_ = true;
  bool done_ = false;
  int32_t silence_countdown_ = kSilentSamples;
  // Made at open: the FFT's tables and its working rows.
  std::vector<float> window_;
  std::vector<int32_t> bit_reversal_;
  std::vector<float> cosines_, sines_;
  std::vector<int32_t> band_of_bin_;
  std::vector<float> re_, im_, frame_, bands_;
};
