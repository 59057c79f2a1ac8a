// Builds RIFF files in memory for tests and fuzz seeds: chunks and LISTs, sizes little-endian,
// data padded to an even length.
#pragma once

#include <cstdint>
#include <cstring>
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
inline bytes list(const char* type, const std::vector<bytes>& children) { return container("LIST", type, children); }
inline bytes riff(const char* form, const std::vector<bytes>& children) { return container("RIFF", form, children); }

inline bytes text_data(const std::string& text) { return bytes(text.begin(), text.end()); }

}  // namespace riff_writer
