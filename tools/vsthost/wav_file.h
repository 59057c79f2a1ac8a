// WAV files of the test host: rendered output is written as 32-bit float, inputs are read as
// 32-bit float or 16-bit PCM. Samples are kept one vector per channel.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vsthost {

struct wav_audio {
  int32_t sample_rate = 44100;
  std::vector<std::vector<float>> channels;  // all of one length

  size_t frames() const { return channels.empty() ? 0 : channels.front().size(); }
};

// IEEE float (format tag 3) with a fact chunk; the samples are stored bit for bit.
bool write_float_wav(const std::string& path, const wav_audio& audio, std::string& error);

// Accepts format tag 3 with 32 bits and format tag 1 with 16 bits; anything else, or any chunk
// that runs past the end of the file, fails the read with a reason.
bool read_wav(const std::string& path, wav_audio& audio, std::string& error);

}  // namespace vsthost
