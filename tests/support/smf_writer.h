// Standard MIDI Files for tests: tracks of timed messages, written with a header of any format,
// track count and division.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fixture {

struct smf_event_bytes {
  uint32_t delta;              // ticks since the track's previous event
  std::vector<uint8_t> bytes;  // the event as the file holds it (status byte optional: running status)
};

inline void put_big_endian(std::vector<uint8_t>& out, uint32_t v, int32_t n) {
  for (int32_t i = n - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

inline void put_quantity(std::vector<uint8_t>& out, uint32_t v) {
  uint8_t groups[5];
  int32_t n = 0;
  do {
    groups[n++] = static_cast<uint8_t>(v & 0x7F);
    v >>= 7;
  } while (v);
  while (n-- > 0) out.push_back(static_cast<uint8_t>(groups[n] | (n ? 0x80 : 0)));
}

// A track chunk of the events, closed by an end-of-track event unless told not to.
inline std::vector<uint8_t> smf_track_chunk(const std::vector<smf_event_bytes>& events, bool end_of_track = true) {
  std::vector<uint8_t> body;
  for (const smf_event_bytes& e : events) {
    put_quantity(body, e.delta);
    body.insert(body.end(), e.bytes.begin(), e.bytes.end());
  }
  if (end_of_track) body.insert(body.end(), {0x00, 0xFF, 0x2F, 0x00});
  std::vector<uint8_t> chunk = {'M', 'T', 'r', 'k'};
  put_big_endian(chunk, static_cast<uint32_t>(body.size()), 4);
  chunk.insert(chunk.end(), body.begin(), body.end());
  return chunk;
}

inline std::vector<uint8_t> smf_header(uint16_t format, uint16_t tracks, uint16_t division) {
  std::vector<uint8_t> h = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
  put_big_endian(h, format, 2);
  put_big_endian(h, tracks, 2);
  put_big_endian(h, division, 2);
  return h;
}

// A whole file: format 0 for one track, 1 for more.
inline std::vector<uint8_t> smf_file_bytes(uint16_t division,
                                           const std::vector<std::vector<smf_event_bytes>>& tracks) {
  std::vector<uint8_t> file =
      smf_header(tracks.size() == 1 ? 0 : 1, static_cast<uint16_t>(tracks.size()), division);
  for (const auto& t : tracks) {
    const std::vector<uint8_t> chunk = smf_track_chunk(t);
    file.insert(file.end(), chunk.begin(), chunk.end());
  }
  return file;
}

// A set-tempo meta event of that many microseconds per quarter note.
inline std::vector<uint8_t> smf_tempo(uint32_t us) {
  return {
      0xFF, 0x51, 0x03, static_cast<uint8_t>(us >> 16), static_cast<uint8_t>(us >> 8), static_cast<uint8_t>(us)};
}

}  // namespace fixture
