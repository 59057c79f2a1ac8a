// "Audio Out": records its one or two inputs into a WAV file for a set time and then asks the
// engine to stop ("File"), runs the engine for that time writing nothing ("No Audio"), or stands
// as the engine's live audio output with a short fade ("Speaker"). Its container owns it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/disk_writer.h"
#include "engine/io_manager.h"
#include "engine/ug_base.h"
#include "platform/classlib/file.h"

class ug_wave_out : public ug_module<ug_wave_out>, public LiveAudioOutput {
 public:
  enum : int32_t {  // plug numbers
    PN_LEFT = 0,
    PN_RIGHT = 1,
    PN_FILE_NAME = 2,
    PN_MODE = 3,
    PN_SAMPLE_TIME = 4,
    PN_PLAY_WAVEFILE = 5,
    PN_REPORT_STATS = 6,
    PN_FORMAT = 7,
  };
  enum : int16_t { MODE_FILE = 0, MODE_SPEAKER = 1, MODE_NO_AUDIO = 2 };
  enum : int16_t { FORMAT_PCM16 = 0, FORMAT_FLOAT32 = 1 };
  // The staging buffer handed to the disk writer when full, and how many such blocks may wait.
  static constexpr int32_t kStagingBytes = 2048;
  static constexpr uint32_t kWriterSlots = 256;
  static constexpr int32_t kHeaderBytes = 44;

  ug_wave_out();

  void list_interface(std::vector<InterfaceObject>& rows) override;
  // Engine start: the mode, the file and its writer thread, the end time. A module that cannot
  // work (Speaker refused, file not opened) renders nothing.
  void open() override;
  // Engine stop: finishes the file (the writer's last bytes, then the header) and reports the
  // statistics.
  void close() override;
  // Render: the modes are read at open only.
  void on_plug_state_change(uint32_t time, connector* c, int32_t state) override;

  // The live output's gain and its fade before a restart (Speaker mode). Render.
  float GetOutputGain() const override { return fade_level_; }
  void FadeOut(float ms) override { fade_out_and_stop(); }
  // Render.
  void fade_out_and_stop();
  // Seconds of sound the module has rendered.
  double seconds_rendered() const;

  // Render: timed callbacks.
  void flush();
  void stop_engine();

  // Render, as are the routines below.
  void write_pcm16_mono(int32_t offset, int32_t count);
  void write_pcm16_stereo(int32_t offset, int32_t count);
  void write_float_mono(int32_t offset, int32_t count);
  void write_float_stereo(int32_t offset, int32_t count);
  void play_fading(int32_t offset, int32_t count);
  void play_steady(int32_t offset, int32_t count);

  // The 44 header bytes of a file of that layout and data size.
  static std::array<uint8_t, kHeaderBytes> make_header(int16_t format, int16_t channels, uint32_t sample_rate,
                                                       uint32_t data_bytes);
  // A value as the 16-bit file stores it (1.0 = 10 V): clamped to +-0.999; NaN as -0.999.
  static int16_t to_pcm16(float x);

  std::string file_name;
  int16_t mode = MODE_FILE;
  double sample_time = 4.0;
  bool play_wavefile = true;
  bool report_stats = false;
  int16_t format = FORMAT_PCM16;
  int16_t channels = 1;
  uint32_t frames_written = 0;

 private:
  bool open_file();
  void write_header();
  // Render: hands the staging bytes to the writer and schedules the next flush.
  void push_staging();
  // Render: room left in the staging buffer, in frames (the buffer is handed over when full).
  int32_t make_room();
  int32_t frame_bytes() const { return channels * bits_per_sample_ / 8; }
  int32_t flush_interval() const { return 16384 / (channels * bits_per_sample_); }

  CDiskFile file_;
  disk_writer writer_{kStagingBytes, kWriterSlots};
  std::array<uint8_t, kStagingBytes> staging_{};
  int32_t write_position_ = 0;
  int16_t header_format_ = FORMAT_PCM16;
  int32_t bits_per_sample_ = 16;
  uint32_t start_ticks_ = 0;
  uint32_t opened_at_ = 0;
  float fade_level_ = 0.0f;
  float fade_step_ = 0.0f;
  int32_t fade_countdown_ = 0;
  float* left_ = nullptr;
  float* right_ = nullptr;
};
