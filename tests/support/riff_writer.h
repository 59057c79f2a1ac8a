// Builds RIFF files in memory for tests and fuzz seeds: chunks and LISTs, sizes little-endian,
// data padded to an even length; and the chunks of WAVE files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace riff_writer {

using bytes = std::vector<uint8_t>;

inline void put_u32(bytes& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void put_u16(bytes& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
inline void put_code(bytes& out, const char* code) { out.insert(out.end(), code, code + 4); }
// A fixed-length text field, padded with zeros (and cut at length).
inline void put_name(bytes& out, const std::string& name, size_t length) {
  for (size_t i = 0; i < length; ++i) out.push_back(i < name.size() ? static_cast<uint8_t>(name[i]) : 0);
}

// A chunk: id, size, data and a pad byte when the size is odd.
inline bytes chunk(const char* id, const bytes& data) {
  bytes out;
  put_code(out, id);
  put_u32(out, static_cast<uint32_t>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  if (data.size() & 1) out.push_back(0);
  return out;
}

// A container chunk ("LIST" or "RIFF") of a type, holding the chunks given one after another.
inline bytes container(const char* id, const char* type, const std::vector<bytes>& children) {
  bytes data;
  put_code(data, type);
  for (const bytes& c : children) data.insert(data.end(), c.begin(), c.end());
  return chunk(id, data);
}
inline bytes list(const char* type, const std::vector<bytes>& children) {
  return container("LIST", type, children);
}
inline bytes riff(const char* form, const std::vector<bytes>& children) {
  return container("RIFF", form, children);
}

inline bytes text_data(const std::string& text) { return bytes(text.begin(), text.end()); }

// --- WAVE files ---

// A "fmt " chunk of a format tag (1 PCM, 3 float), with the byte rate and frame size it implies.
inline bytes fmt_chunk(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
  bytes f;
  put_u16(f, tag);
  put_u16(f, channels);
  put_u32(f, rate);
  put_u32(f, rate * channels * bits / 8);
  put_u16(f, static_cast<uint16_t>(channels * bits / 8));
  put_u16(f, bits);
  return chunk("fmt ", f);
}

// A "smpl" chunk whose first loop runs from frame start up to frame end; size cuts its data.
inline bytes smpl_chunk(uint32_t start, uint32_t end, size_t size = 60) {
  bytes s(36, 0);
  put_u32(s, 0);
  put_u32(s, 0);
  put_u32(s, start);
  put_u32(s, end);
  put_u32(s, 0);
  put_u32(s, 0);
  s.resize(size);
  return chunk("smpl", s);
}

// 16-bit frames from a function of the frame number (per channel).
inline bytes pcm16(size_t frames, int channels, const std::function<int16_t(size_t, int)>& sample) {
  bytes d;
  for (size_t i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c) put_u16(d, static_cast<uint16_t>(sample(i, c)));
  return d;
}

// A WAVE file of the format, the data and any further chunks after them.
inline bytes wave_file(const bytes& fmt, const bytes& data, const bytes& extra = {}) {
  return riff("WAVE", {fmt, chunk("data", data), extra});
}

}  // namespace riff_writer
