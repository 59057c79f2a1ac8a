#include "tools/vsthost/wav_file.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace vsthost {
namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;

void put_u16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void put_u32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void put_tag(std::vector<uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

uint16_t get_u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

uint32_t get_u32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

bool write_float_wav(const std::string& path, const wav_audio& audio, std::string& error) {
  const size_t channels = audio.channels.size();
  const size_t frames = audio.frames();
  for (const auto& channel : audio.channels) {
    if (channel.size() != frames) {
      error = "channels differ in length";
      return false;
    }
  }
  const uint64_t data_bytes = static_cast<uint64_t>(frames) * channels * 4;
  // 4 ("WAVE") + fmt chunk (8 + 18) + fact chunk (8 + 4) + data chunk header (8).
  constexpr uint64_t kHeaderBytes = 4 + 26 + 12 + 8;
  if (channels == 0 || channels > 0xffff || audio.sample_rate <= 0 || data_bytes + kHeaderBytes > 0xffffffffu) {
    error = "audio does not fit a WAV file";
    return false;
  }

  std::vector<uint8_t> bytes;
  bytes.reserve(static_cast<size_t>(kHeaderBytes + 8 + data_bytes));
  put_tag(bytes, "RIFF");
  put_u32(bytes, static_cast<uint32_t>(kHeaderBytes + data_bytes));
  put_tag(bytes, "WAVE");
  put_tag(bytes, "fmt ");
  put_u32(bytes, 18);  // a non-PCM format carries the extra-size field, here zero
  put_u16(bytes, kFormatFloat);
  put_u16(bytes, static_cast<uint16_t>(channels));
  put_u32(bytes, static_cast<uint32_t>(audio.sample_rate));
  put_u32(bytes, static_cast<uint32_t>(audio.sample_rate * channels * 4));
  put_u16(bytes, static_cast<uint16_t>(channels * 4));
  put_u16(bytes, 32);
  put_u16(bytes, 0);
  put_tag(bytes, "fact");
  put_u32(bytes, 4);
  put_u32(bytes, static_cast<uint32_t>(frames));
  put_tag(bytes, "data");
  put_u32(bytes, static_cast<uint32_t>(data_bytes));
  for (size_t frame = 0; frame < frames; ++frame) {
    for (size_t c = 0; c < channels; ++c) {
      uint32_t bits;
      std::memcpy(&bits, &audio.channels[c][frame], 4);
      put_u32(bytes, bits);
    }
  }

  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  file.close();
  if (!file) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

bool read_wav(const std::string& path, wav_audio& audio, std::string& error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = "cannot open " + path;
    return false;
  }
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
      std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
    error = path + " is not a RIFF WAVE file";
    return false;
  }

  uint16_t format = 0, channels = 0, bits = 0;
  uint32_t rate = 0;
  bool have_format = false;
  const uint8_t* data = nullptr;
  size_t data_size = 0;
  size_t at = 12;
  while (bytes.size() - at >= 8) {
    const uint8_t* chunk = bytes.data() + at;
    const size_t size = get_u32(chunk + 4);
    if (size > bytes.size() - at - 8) {
      error = path + ": a chunk runs past the end of the file";
      return false;
    }
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (size < 16) {
        error = path + ": format chunk too short";
        return false;
      }
      format = get_u16(chunk + 8);
      channels = get_u16(chunk + 10);
      rate = get_u32(chunk + 12);
      bits = get_u16(chunk + 22);
      have_format = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      data = chunk + 8;
      data_size = size;
      break;
    }
    // Chunks are word aligned: an odd size is followed by a pad byte.
    at += 8 + size + (size & 1);
  }
  if (!have_format || data == nullptr) {
    error = path + ": no format or no data chunk";
    return false;
  }
  const bool is_float = format == kFormatFloat && bits == 32;
  const bool is_pcm16 = format == kFormatPcm && bits == 16;
  if (!is_float && !is_pcm16) {
    error = path + ": only 32-bit float and 16-bit PCM are read (format " + std::to_string(format) + ", " +
            std::to_string(bits) + " bits)";
    return false;
  }
  if (channels == 0 || rate == 0 || rate > 0x7fffffff) {
    error = path + ": no channels or no sample rate";
    return false;
  }

  const size_t frame_bytes = static_cast<size_t>(channels) * (bits / 8);
  const size_t frames = data_size / frame_bytes;
  audio.sample_rate = static_cast<int32_t>(rate);
  audio.channels.assign(channels, std::vector<float>(frames));
  for (size_t frame = 0; frame < frames; ++frame) {
    for (size_t c = 0; c < channels; ++c) {
      const uint8_t* p = data + frame * frame_bytes + c * (bits / 8);
      float& sample = audio.channels[c][frame];
      if (is_float) {
        const uint32_t raw = get_u32(p);
        std::memcpy(&sample, &raw, 4);
      } else {
        sample = static_cast<float>(static_cast<int16_t>(get_u16(p))) / 32768.0f;
      }
    }
  }
  return true;
}

}  // namespace vsthost
