/*
 * Writes and reads RIFF WAVE audio, with multi-byte fields put together so that the file is
 * little-endian on either kind of machine. On the writing side, open() places the header in the
 * pending buffer, write() interleaves samples behind it, and flush() empties the buffer when no
 * further frame fits. finish() must come last: it sends the rest and reports the error kept along
 * the way. A closed descriptor (fd_ below zero) turns later writes into no-ops. Reading loads the
 * whole file, walks its chunks and splits the frames into one vector per channel.
 */
#include "tools/vsthost/wav_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace vsthost {
namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
// Large enough that a long render takes few system calls, small enough to stay in the cache.
constexpr size_t kPendingBytes = size_t{64} * 1024;

void put_u16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void put_u32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// Little-endian whatever the machine: one store a sample.
void store_u32(uint8_t* p, uint32_t v) {
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
  std::memcpy(p, &v, 4);
}

// tag must hold at least four characters; a literal's terminating zero is not copied.
void put_tag(std::vector<uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

uint16_t get_u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

uint32_t get_u32(const uint8_t* p) {
  // Each byte is widened before its shift, since a plain p[3] << 24 would be done in signed int
  // and could overflow for bytes from 0x80 up.
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

// Closes without flushing, so bytes still pending are lost unless finish() ran.
float_wav_writer::~float_wav_writer() {
  if (fd_ >= 0) ::close(fd_);
}

void float_wav_writer::open(const std::string& path, size_t channels, int32_t sample_rate, size_t frames) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  path_ = path;
  error_.clear();
  const uint64_t data_bytes = static_cast<uint64_t>(frames) * channels * 4;
  // 4 ("WAVE") + fmt chunk (8 + 18) + fact chunk (8 + 4) + data chunk header (8).
  constexpr uint64_t kHeaderBytes = 4 + 26 + 12 + 8;
  // The RIFF size field has 32 bits, so header and data together must fit it: in stereo, at 8
  // bytes a frame, that allows 536870905 frames.
  if (channels == 0 || channels > 0xffff || sample_rate <= 0 || data_bytes + kHeaderBytes > 0xffffffffu) {
    error_ = "audio does not fit a WAV file";
    return;
  }
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    error_ = "cannot write " + path;
    return;
  }
  channels_ = channels;
  frames_left_ = frames;
  std::vector<uint8_t> header;
  put_tag(header, "RIFF");
  // The RIFF size leaves out the tag and the size field themselves, so the 58 header bytes count
  // as 50 here.
  put_u32(header, static_cast<uint32_t>(kHeaderBytes + data_bytes));
  put_tag(header, "WAVE");
  put_tag(header, "fmt ");
  put_u32(header, 18);  // a non-PCM format carries the extra-size field, here zero
  put_u16(header, kFormatFloat);
  put_u16(header, static_cast<uint16_t>(channels));
  put_u32(header, static_cast<uint32_t>(sample_rate));
  put_u32(header, static_cast<uint32_t>(sample_rate * channels * 4));
  put_u16(header, static_cast<uint16_t>(channels * 4));
  put_u16(header, 32);
  put_u16(header, 0);
  put_tag(header, "fact");
  put_u32(header, 4);
  put_u32(header, static_cast<uint32_t>(frames));
  put_tag(header, "data");
  put_u32(header, static_cast<uint32_t>(data_bytes));
  // At least one whole frame must fit, or write() would get n = 0 after a flush and loop forever.
  // With 65535 channels a frame takes 262140 bytes, more than kPendingBytes.
  pending_ = os::resident_array<uint8_t>(std::max(kPendingBytes, std::max(header.size(), channels * 4)));
  std::copy(header.begin(), header.end(), pending_.get());
  pending_used_ = header.size();
}

void float_wav_writer::write(const float* const* channels, size_t frames) {
  if (fd_ < 0) return;
  if (frames > frames_left_) {
    // The surplus is dropped, which keeps the data in step with the sizes already in the header;
    // finish() still reports failure.
    error_ = "more audio than the file was made for";
    frames = frames_left_;
  }
  frames_left_ -= frames;
  const size_t frame_bytes = channels_ * 4;
  for (size_t done = 0; done < frames;) {
    // Flushes only when not even one more frame fits. In a 65536-byte buffer, the 58 header bytes
    // leave room for 8184 stereo frames, and the last 6 bytes stay unused.
    if (pending_used_ + frame_bytes > pending_.size() && !flush()) return;
    const size_t n = std::min(frames - done, (pending_.size() - pending_used_) / frame_bytes);
    uint8_t* out = pending_.get() + pending_used_;
    if (std::endian::native == std::endian::little && channels_ == 2) {
      // The common case, four frames a step: two loads, two shuffles, two stores.
      const float* left = channels[0] + done;
      const float* right = channels[1] + done;
      using four = float __attribute__((vector_size(16)));
      size_t i = 0;
      for (; i + 4 <= n; i += 4) {
        four l, r;
        // Copied with memcpy because nothing here is sure to be aligned: the header alone puts the
        // first sample at offset 58.
        std::memcpy(&l, left + i, sizeof l);
        std::memcpy(&r, right + i, sizeof r);
        // Indices 0 to 3 pick from l and 4 to 7 from r, giving l0 r0 l1 r1 here and l2 r2 l3 r3 in
        // the second half.
        const four first = __builtin_shufflevector(l, r, 0, 4, 1, 5);
        const four second = __builtin_shufflevector(l, r, 2, 6, 3, 7);
        std::memcpy(out + 8 * i, &first, sizeof first);
        std::memcpy(out + 8 * i + 16, &second, sizeof second);
      }
      // The up to three frames left over from the steps of four.
      for (; i < n; ++i) {
        std::memcpy(out + 8 * i, left + i, 4);
        std::memcpy(out + 8 * i + 4, right + i, 4);
      }
    } else {
      // Goes channel by channel, each sample landing one frame_bytes after the previous one of its
      // channel.
      for (size_t c = 0; c < channels_; ++c) {
        const float* from = channels[c] + done;
        for (size_t i = 0; i < n; ++i) store_u32(out + i * frame_bytes + 4 * c, std::bit_cast<uint32_t>(from[i]));
      }
    }
    pending_used_ += n * frame_bytes;
    done += n;
  }
}

bool float_wav_writer::flush() {
  for (size_t at = 0; at < pending_used_;) {
    const ssize_t wrote = ::write(fd_, pending_.get() + at, pending_used_ - at);
    if (wrote < 0 && errno == EINTR) continue;
    // A write of zero bytes counts as failure too, since retrying it might never end. Closing here
    // makes later write() calls return at once and lets finish() go straight to the kept error.
    if (wrote <= 0) {
      error_ = "cannot write " + path_;
      ::close(fd_);
      fd_ = -1;
      return false;
    }
    at += static_cast<size_t>(wrote);
  }
  pending_used_ = 0;
  return true;
}

bool float_wav_writer::finish(std::string& error) {
  if (fd_ >= 0 && flush()) {
    // An earlier error is kept, as it is the likelier cause of the shortfall.
    if (frames_left_ != 0 && error_.empty()) error_ = "less audio than the file was made for";
    // close() can be the first call to report a failed write, so its result counts as well.
    if (::close(fd_) != 0 && error_.empty()) error_ = "cannot write " + path_;
    fd_ = -1;
  }
  if (error_.empty()) return true;
  error = error_;
  return false;
}

bool write_float_wav(const std::string& path, const wav_audio& audio, std::string& error) {
  const size_t frames = audio.frames();
  std::vector<const float*> channels;
  for (const auto& channel : audio.channels) {
    // write() reads the same number of samples through every pointer, so a shorter channel would
    // be read past its end.
    if (channel.size() != frames) {
      error = "channels differ in length";
      return false;
    }
    channels.push_back(channel.data());
  }
  float_wav_writer file;
  file.open(path, channels.size(), audio.sample_rate, frames);
  file.write(channels.data(), frames);
  return file.finish(error);
}

// audio is assigned only after all checks have passed, so a rejected file leaves it as it was.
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
      // The last field used, the bits per sample, ends at byte 16 of the chunk's content.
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
      // The walk ends at the first data chunk, so a format chunk has to come before it.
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
  // Rounds down, so a partial last frame is ignored: 10 bytes of 16-bit stereo give 2 frames.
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
        // The cast to int16_t restores the sign: 0x8000 becomes -32768 and so -1.0, while 0x7fff
        // ends just below 1.0.
        sample = static_cast<float>(static_cast<int16_t>(get_u16(p))) / 32768.0f;
      }
    }
  }
  return true;
}

}  // namespace vsthost
