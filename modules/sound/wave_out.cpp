/*
 * Records the sound on its two inputs to a WAV file, registers as the engine's live output, or
 * runs the engine for a set time, by the mode read at open. In file mode a write_ routine converts
 * each stretch into staging_; flush, an event that schedules itself again, passes staging_ to
 * writer_, and make_room does so if the buffer fills first. The header is zeros until close, which
 * ends writer_ before it adds the remaining samples and the real sizes. The installed process
 * routine doubles as the state: open chooses it, and the fade routines replace it.
 */
#include "modules/sound/wave_out.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "engine/utilities.h"
#include "platform/os/clock.h"
#include "platform/os/sound_player.h"

// put16, put32 and the float routines copy values byte for byte with memcpy, and a WAV file is
// little-endian, so a big-endian build would need byte swaps in all of them.
static_assert(std::endian::native == std::endian::little, "the file's samples are stored in memory order");

namespace {

void put16(uint8_t* at, uint16_t v) { std::memcpy(at, &v, 2); }
void put32(uint8_t* at, uint32_t v) { std::memcpy(at, &v, 4); }

// As much of text as fits before last; the end of what was written.
char* append(char* at, char* last, std::string_view text) {
  const std::size_t n = std::min(text.size(), static_cast<std::size_t>(last - at));
  std::memcpy(at, text.data(), n);
  return at + n;
}

}  // namespace

ug_wave_out::ug_wave_out() { SetFlags(UGF_NO_POLYPHONY, true); }

// Sample Time and Format are read at open, while Play Wavefile and Report Stats are read at close.
void ug_wave_out::list_interface(std::vector<InterfaceObject>& rows) {
  constexpr const char* kFileHelp =
      "Enter the .WAV filename.  Check the menu 'Audio - Preferences' for the default directory.";
  rows.push_back(plug_row(PN_LEFT, "Left (Mono)").in().audio(&left_).flags(IO_NEVER_POLYPHONIC));
  rows.push_back(plug_row(PN_RIGHT, "Right").in().audio(&right_).flags(IO_NEVER_POLYPHONIC));
  rows.push_back(plug_row(PN_FILE_NAME, "File Name")
                     .in()
                     .text(&file_name)
                     .value("Wavefile")
                     .list("wav")
                     .flags(IO_FILENAME)
                     .help(kFileHelp));
  rows.push_back(
      plug_row(PN_MODE, "Mode")
          .in()
          .choice(&mode)
          .value("1")
          .list("File,Speaker,No Audio")
          .help("'File' mode directs output to a WAV file, 'Speaker' to the default DirectSound device"));
  rows.push_back(plug_row(PN_SAMPLE_TIME, "Sample Time")
                     .parameter()
                     .real(&sample_time)
                     .value("4")
                     .help("Sets length of WAV file, in seconds"));
  rows.push_back(plug_row(PN_PLAY_WAVEFILE, "Play Wavefile")
                     .parameter()
                     .boolean(&play_wavefile)
                     .value("1")
                     .help("Plays sound once it is written to file (only applies to 'File' mode)"));
  rows.push_back(plug_row(PN_REPORT_STATS, "Report Stats")
                     .parameter()
                     .boolean(&report_stats)
                     .value("0")
                     .help("After writing to File, shows efficiency statistics"));
  rows.push_back(plug_row(PN_FORMAT, "Format")
                     .parameter()
                     .choice(&format)
                     .value("0")
                     .list("16 bit, 32 bit float")
                     .help("Sets the file format when recording to disk"));
}

void ug_wave_out::open() {
  feed_unwired_audio_inputs();
  ug_base::open();
  frames_written = 0;
  opened_at_ = GetClock();
  // Right counts as a channel only when a module feeds it; otherwise the file is mono and holds
  // Left alone.
  channels = get_plug(PN_RIGHT)->IsFedByModule() ? 2 : 1;
  const float rate = GetMaster()->GetSampleRate();
  UIoManager* io = GetMaster()->GetIoManager();

  if (mode == MODE_SPEAKER) {
    // Once registered, the live output needs neither the fade nor the timed stop set up below.
    // With no manager, or when it declines, the module fades in by itself.
    if (io && io->RegisterAudioOut(this, -1.0f)) return;
    if (channels == 1) right_ = left_;
    set_process_routine(&ug_wave_out::play_fading);
    // The fade lasts 2 ms: at 44100 Hz that is 88.2 samples, a step of about 0.0113 per sample.
    fade_step_ = 1.0f / (0.002f * rate);
    fade_level_ = fade_step_;
    return;
  }
  if (mode != MODE_FILE && mode != MODE_NO_AUDIO) return;

  if (mode == MODE_FILE) {
    // The format is copied here because the header is written at close and must describe the
    // samples as they were stored, even if format has changed since.
    header_format_ = format;
    bits_per_sample_ = format == FORMAT_FLOAT32 ? 32 : 16;
    if (bits_per_sample_ == 32)
      set_process_routine(channels == 2 ? &ug_wave_out::write_float_stereo : &ug_wave_out::write_float_mono);
    else set_process_routine(channels == 2 ? &ug_wave_out::write_pcm16_stereo : &ug_wave_out::write_pcm16_mono);
    write_position_ = 0;
    // This is scheduled before the file is opened; flush checks IsOpen, so a failed open leaves it
    // nothing to push.
    run_at(GetClock() + static_cast<uint32_t>(flush_interval()), &ug_wave_out::flush);
    if (!open_file()) {
      set_process_routine(&ug_base::process_nothing);
      return;
    }
  }

  start_ticks_ = os::milliseconds();
  // A time beyond what the clock can count (or not a number) runs until the engine stops.
  const double samples = static_cast<double>(rate) * sample_time;
  // At 44100 Hz and 4 seconds n is 176400, and the stop below runs at the clock plus 176399, the
  // last sample of the stretch. An n of 0 wraps in the unsigned sum: from a clock of 0 the stop
  // lands on 0xFFFFFFFF, the clock's highest value.
  const int64_t n = std::isfinite(samples) ? static_cast<int64_t>(std::clamp(samples, 0.0, 2147483647.0)) : 0;
  if (mode == MODE_NO_AUDIO) set_process_routine(&ug_base::process_nothing);
  if (io) io->RegisterAudioOut(this, static_cast<float>(sample_time));
  run_at(GetClock() + static_cast<uint32_t>(n) - 1u, &ug_wave_out::stop_engine);
}

bool ug_wave_out::open_file() {
  if (!GetMaster()->LoadModuleFile(file_, file_name, "wav", CDiskFile::OpenMode::write)) {
    report_error("File open error : " + GetMaster()->ModuleFilePath(file_name, "wav"));
    GetMaster()->RequestRestart();
    return false;
  }
  // These bytes reserve the header's place, so samples follow from byte 44 on and write_header can
  // later seek back to 0 without moving them.
  const std::array<uint8_t, kHeaderBytes> placeholder{};
  if (!file_.Write(placeholder.data(), placeholder.size())) {
    report_error("Error writing file");
    GetMaster()->RequestRestart();
  }
  // From here until write_header calls finish, the samples reach file_ through writer_; this must
  // come after the placeholder, or the samples would start at byte 0.
  writer_.start(&file_);
  return true;
}

void ug_wave_out::close() {
  // The header comes before the statistics, so the elapsed time includes finishing the file.
  if (file_.IsOpen()) write_header();
  if (report_stats && (mode == MODE_FILE || mode == MODE_NO_AUDIO)) {
    const double elapsed = static_cast<double>(os::milliseconds() - start_ticks_) * 0.001;
    const double rendered = seconds_rendered();
    // Formatted on the stack, and with a point whatever locale the host runs with.
    char text[160];
    // Each call returns the new end of the text, which the next one continues from. The view below
    // takes its length from p, so no terminator is needed.
    char* const end = text + sizeof text;
    char* p = write_fixed(text, end, rendered, 1);
    p = append(p, end, " seconds of sound rendered in ");
    p = write_fixed(p, end, elapsed, 2);
    p = append(p, end, " s.  Efficiency = ");
    // 4 seconds of sound rendered in 0.5 s give 800%; above 100% is faster than real time.
    p = write_fixed(p, end, rendered / elapsed * 100.0, 2);
    p = append(p, end, "%\n");
    report_error(std::string_view(text, static_cast<std::size_t>(p - text)));
  }
  ug_base::close();
}

double ug_wave_out::seconds_rendered() const {
  const float rate = GetMaster()->GetSampleRate();
  // This goes by the engine's clock rather than frames_written, so it also holds in No Audio mode,
  // where no frames are written.
  return rate > 0.0f ? static_cast<double>(GetClock()) / rate : 0.0;
}

void ug_wave_out::write_header() {
  // The writer must end first: its byte count is final only then, and the writes and the seek
  // below use the same file.
  writer_.finish();
  if (writer_.take_failure()) report_error("Error writing file");
  if (writer_.dropped() > 0) {
    char text[120];
    std::snprintf(text, sizeof text, "%u blocks of sound were dropped: the disk did not keep up",
                  writer_.dropped());
    report_error(text);
  }
  // What the last flush left behind, written here now that the writer has ended.
  uint64_t data_bytes = writer_.bytes_written();
  if (write_position_ > 0) {
    if (file_.Write(staging_.data(), static_cast<size_t>(write_position_)))
      data_bytes += static_cast<uint64_t>(write_position_);
    frames_written += static_cast<uint32_t>(write_position_ / frame_bytes());
    write_position_ = 0;
  }
  // A file past 4 GB keeps a header that is at least consistent in itself.
  const uint64_t largest = std::numeric_limits<uint32_t>::max() - 36u;
  // The limit leaves room for the 36 that make_header adds, and is rounded down to whole frames.
  // With 4-byte frames 4294967259 becomes 4294967256, and the RIFF size 4294967292 still fits 32
  // bits.
  data_bytes = std::min(data_bytes, largest - largest % static_cast<uint64_t>(frame_bytes()));
  const auto header = make_header(header_format_, channels, static_cast<uint32_t>(GetMaster()->GetSampleRate()),
                                  static_cast<uint32_t>(data_bytes));
  if (!file_.Seek(0, CFile::SeekFrom::begin) || !file_.Write(header.data(), header.size())) {
    report_error("Error writing file header");
    GetMaster()->RequestRestart();
  }
  // The path is copied before Close, and the player starts only after it, when the file on disk is
  // complete.
  const std::string path = file_.GetFilePath();
  file_.Close();
  if (play_wavefile) os::play_sound_file(path);
}

std::array<uint8_t, ug_wave_out::kHeaderBytes> ug_wave_out::make_header(int16_t header_format,
                                                                        int16_t channel_count,
                                                                        uint32_t sample_rate,
                                                                        uint32_t data_bytes) {
  const uint16_t bits = header_format == FORMAT_FLOAT32 ? 32 : 16;
  const uint16_t chans = static_cast<uint16_t>(channel_count);
  std::array<uint8_t, kHeaderBytes> h{};
  std::memcpy(&h[0], "RIFF", 4);
  // The RIFF size leaves out its own tag and size field: 44 header bytes less 8 are 36.
  put32(&h[4], data_bytes + 36);
  std::memcpy(&h[8], "WAVE", 4);
  std::memcpy(&h[12], "fmt ", 4);
  put32(&h[16], 16);
  // In the WAV format tag 1 means integer PCM and 3 means IEEE float.
  put16(&h[20], header_format == FORMAT_FLOAT32 ? 3 : 1);
  put16(&h[22], chans);
  put32(&h[24], sample_rate);
  // Bytes per second: 16-bit stereo at 44100 Hz gives 2 * 16 * 44100 / 8 = 176400.
  put32(&h[28], chans * bits * sample_rate / 8);
  put16(&h[32], static_cast<uint16_t>(bits / 8 * chans));
  put16(&h[34], bits);
  std::memcpy(&h[36], "data", 4);
  put32(&h[40], data_bytes);
  return h;
}

int16_t ug_wave_out::to_pcm16(float x) {
  constexpr float kLimit = 0.999f;
  // Written so that a NaN takes the lower limit.
  const float clamped = x > kLimit ? kLimit : (x >= -kLimit ? x : -kLimit);
  // The limit keeps the result inside int16_t: 1.0 would scale to 32768, one too many, while 0.999
  // gives 32735. 0.5 gives 16384.
  return static_cast<int16_t>(std::lround(clamped * 32768.0f));
}

// Render.
void ug_wave_out::on_plug_state_change(uint32_t time, connector* c, int32_t state) {
  const int32_t plug = c->to->GetIndex();
  // The file and the process routine are set up at open, so a later change does not reach them.
  // Changes in the first 6 samples bring no message. The unsigned difference stays right when the
  // clock wraps.
  if ((plug == PN_FILE_NAME || plug == PN_MODE) && GetClock() - opened_at_ > 6)
    report_error("For change to take effect, Restart sound");
}

// Render.
void ug_wave_out::push_staging() {
  if (write_position_ == 0) return;
  // Only frames the writer accepts are counted. The buffer is emptied either way, so a refused
  // block is lost and rendering goes on with full room.
  if (writer_.push(staging_.data(), write_position_))
    frames_written += static_cast<uint32_t>(write_position_ / frame_bytes());
  write_position_ = 0;
}

// Render.
void ug_wave_out::flush() {
  if (file_.IsOpen()) {
    push_staging();
    // Disk writes happen in writer_, after push has returned, so their failure is picked up here
    // on a later flush.
    if (writer_.take_failure()) {
      report_error("Error writing file");
      GetMaster()->RequestRestart();
    }
  }
  run_at(GetClock() + static_cast<uint32_t>(flush_interval()), &ug_wave_out::flush);
}

// Render.
void ug_wave_out::stop_engine() { GetMaster()->RequestRestart(); }

// Render: the flush is timed to the moment the buffer fills, so this hands it over early only when
// the events came late.
int32_t ug_wave_out::make_room() {
  // Pushing empties the buffer, so at least one frame fits afterwards and the callers' loops
  // always advance. With 12 bytes free and 4-byte frames the result is 3.
  if (write_position_ + frame_bytes() > kStagingBytes) push_staging();
  return (kStagingBytes - write_position_) / frame_bytes();
}

// Render.
void ug_wave_out::write_pcm16_mono(int32_t offset, int32_t count) {
  while (count > 0) {
    const int32_t n = std::min(count, make_room());
    // The address is taken after make_room, which may have reset write_position_ to 0. A stretch
    // of 100 frames with room for 30 stores 30, then pushes and goes on from offset + 30.
    uint8_t* out = staging_.data() + write_position_;
    for (int32_t i = 0; i < n; ++i) put16(out + 2 * i, static_cast<uint16_t>(to_pcm16(left_[offset + i])));
    write_position_ += 2 * n;
    offset += n;
    count -= n;
  }
}

// Render.
void ug_wave_out::write_pcm16_stereo(int32_t offset, int32_t count) {
  while (count > 0) {
    const int32_t n = std::min(count, make_room());
    uint8_t* out = staging_.data() + write_position_;
    for (int32_t i = 0; i < n; ++i) {
      // Frames are interleaved as WAV requires: left in the first two bytes, right in the next
      // two.
      put16(out + 4 * i, static_cast<uint16_t>(to_pcm16(left_[offset + i])));
      put16(out + 4 * i + 2, static_cast<uint16_t>(to_pcm16(right_[offset + i])));
    }
    write_position_ += 4 * n;
    offset += n;
    count -= n;
  }
}

// Render.
void ug_wave_out::write_float_mono(int32_t offset, int32_t count) {
  while (count > 0) {
    const int32_t n = std::min(count, make_room());
    // Floats are stored unclamped, so peaks beyond +-1 survive in the file, unlike in the 16-bit
    // routines.
    std::memcpy(staging_.data() + write_position_, left_ + offset, 4 * static_cast<size_t>(n));
    write_position_ += 4 * n;
    offset += n;
    count -= n;
  }
}

// Render.
void ug_wave_out::write_float_stereo(int32_t offset, int32_t count) {
  while (count > 0) {
    const int32_t n = std::min(count, make_room());
    uint8_t* out = staging_.data() + write_position_;
    for (int32_t i = 0; i < n; ++i) {
      std::memcpy(out + 8 * i, left_ + offset + i, 4);
      std::memcpy(out + 8 * i + 4, right_ + offset + i, 4);
    }
    write_position_ += 8 * n;
    offset += n;
    count -= n;
  }
}

// Render: no device plays the samples here; the fade level moves by its step over the stretch.
void ug_wave_out::play_fading(int32_t offset, int32_t count) {
  // clamp returns its bounds exactly, which makes the == tests below reliable. At 44100 Hz a
  // 64-sample stretch adds about 0.73, so a fade-in reaches 1 on its second stretch.
  fade_level_ = std::clamp(fade_level_ + fade_step_ * static_cast<float>(count), 0.0f, 1.0f);
  if (fade_level_ == 1.0f) {
    set_process_routine(&ug_wave_out::play_steady);
  } else if (fade_level_ == 0.0f) {
    // Silence lasts until the countdown drops below 0, and only then is the restart requested. The
    // stretch that reaches 0 already counts.
    fade_countdown_ -= count;
    if (fade_countdown_ < 0) GetMaster()->RequestRestart();
  }
}

// Render: the steady output; no device receives it on this platform.
void ug_wave_out::play_steady(int32_t offset, int32_t count) {}

// Render.
void ug_wave_out::fade_out_and_stop() {
  const float rate = GetMaster()->GetSampleRate();
  // Only the steady output fades. In file and No Audio modes, or during a fade, the engine is
  // asked to stop at once.
  if (get_process_routine() == static_cast<process_routine>(&ug_wave_out::play_steady)) {
    fade_level_ = 1.0f;
    fade_step_ = -1.0f / (0.002f * rate);
    UIoManager* io = GetMaster()->GetIoManager();
    const int32_t latency_ms = io ? io->GetLatencyMs() : 0;
    // The wait is 2.3 times the latency, in samples: 50 ms at 44100 Hz gives 5071, about 115 ms.
    // Without a manager it is 0, and the restart follows on the stretch that reaches silence.
    fade_countdown_ = static_cast<int32_t>(static_cast<float>(latency_ms) * rate * 0.0023f);
    set_process_routine(&ug_wave_out::play_fading);
  } else {
    fade_level_ = 0.0f;
    GetMaster()->RequestRestart();
  }
}
