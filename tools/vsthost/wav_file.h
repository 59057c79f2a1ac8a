// WAV files of the test host: rendered output is written as 32-bit float, block by block as it is
// made, inputs are read as 32-bit float or 16-bit PCM. Samples are kept one vector per channel.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/os/resident_memory.h"

namespace vsthost {

struct wav_audio {
  int32_t sample_rate = 44100;
  std::vector<std::vector<float>> channels;  // all of one length

  size_t frames() const { return channels.empty() ? 0 : channels.front().size(); }
};

// An IEEE float WAV file (format tag 3, with a fact chunk) written as the audio comes, its length
// given up front: each block's frames are interleaved into a buffer that goes out in large writes,
// so that no copy of the whole audio is ever held. The samples are stored bit for bit.
class float_wav_writer {
 public:
  float_wav_writer() = default;
  ~float_wav_writer();
  float_wav_writer(const float_wav_writer&) = delete;
  float_wav_writer& operator=(const float_wav_writer&) = delete;

  // Makes the file and writes its header. A failure (audio that does not fit a WAV file, a file
  // that cannot be made) is kept for finish(); the blocks are then dropped.
  void open(const std::string& path, size_t channels, int32_t sample_rate, size_t frames);
  // frames samples of each channel; one pointer a channel.
  void write(const float* const* channels, size_t frames);
  // Writes what is left and closes; false with the reason when any step failed or the blocks did
  // not add up to the length given to open.
  bool finish(std::string& error);

 private:
  bool flush();

  int fd_ = -1;
  std::string path_;
  std::string error_;
  size_t channels_ = 0;
  size_t frames_left_ = 0;
  // A buffer's worth, filled up to pending_used_; its pages present from the start, where a
  // vector's would each fault at its first write.
  os::resident_array<uint8_t> pending_;
  size_t pending_used_ = 0;
};

// The whole audio at once, through a float_wav_writer.
bool write_float_wav(const std::string& path, const wav_audio& audio, std::string& error);

// Accepts format tag 3 with 32 bits and format tag 1 with 16 bits; anything else, or any chunk
// that runs past the end of the file, fails the read with a reason.
bool read_wav(const std::string& path, wav_audio& audio, std::string& error);

}  // namespace vsthost
