#include "modules/control/smf_file.h"

#include <cstring>
#include <limits>
#include <utility>

namespace {

uint32_t big_endian(const uint8_t* p, int32_t n) {
  uint32_t v = 0;
  for (int32_t i = 0; i < n; ++i) v = v << 8 | p[i];
  return v;
}

// A variable-length quantity ending before end, of any number of bytes; a value past 32 bits
// saturates, so that it reads as too long for whatever it measures.
bool read_quantity(const uint8_t*& p, const uint8_t* end, uint32_t& value) {
  constexpr uint32_t kMost = std::numeric_limits<uint32_t>::max();
  value = 0;
  while (p < end) {
    const uint8_t b = *p++;
    value = value > kMost >> 7 ? kMost : value << 7 | (b & 0x7F);
    if (!(b & 0x80)) return true;
  }
  return false;
}

}  // namespace

bool smf_file::fail(std::string& error, const std::string& why) {
  error = why;
  loaded_ = false;
  track_count_ = 0;
  data_.clear();
  return false;
}

bool smf_file::load(std::vector<uint8_t> bytes, std::string& error) {
  data_ = std::move(bytes);
  loaded_ = false;
  track_count_ = 0;
  unknown_chunks_ = 0;
  const uint8_t* p = data_.data();
  const uint8_t* const end = p + data_.size();
  if (data_.size() < 4 || std::memcmp(p, "MThd", 4) != 0) return fail(error, "This is NOT a Standard MIDI File");
  if (data_.size() < 14) return fail(error, "This MIDI file is damaged: its header is cut short");
  const uint32_t header_length = big_endian(p + 4, 4);
  if (header_length < 6 || header_length > data_.size() - 8)
    return fail(error, "This MIDI file is damaged: its header has a wrong length");
  const uint32_t tracks = big_endian(p + 10, 2);
  const uint32_t division = big_endian(p + 12, 2);
  if (division & 0x8000) return fail(error, "This MIDI file counts time in SMPTE frames, which cannot be played");
  if (division == 0) return fail(error, "This MIDI file has a division of 0 ticks per quarter note");

  // The chunks after the header, by their lengths, until every announced track is found or the
  // file ends; a chunk cut short by the end of the file holds what is there.
  p += 8 + header_length;
  int32_t found = 0;
  while (found < static_cast<int32_t>(tracks) && end - p >= 8) {
    const uint32_t length = big_endian(p + 4, 4);
    const uint8_t* const body = p + 8;
    const uint8_t* const chunk_end = length < static_cast<size_t>(end - body) ? body + length : end;
    if (std::memcmp(p, "MTrk", 4) == 0) {
      if (found == kMaxTracks) return fail(error, "This MIDI file has more than 50 tracks");
      smf_track& t = tracks_[found++];
      t.start = body;
      t.end = chunk_end;
    } else {
      ++unknown_chunks_;
    }
    p = chunk_end;
  }
  track_count_ = found;
  division_ = static_cast<int32_t>(division);
  loaded_ = true;
  rewind();
  return true;
}

void smf_file::rewind() {
  for (int32_t i = 0; i < track_count_; ++i) {
    smf_track& t = tracks_[i];
    t.cursor = t.start;
    t.running_status = 0;
    t.running_channel = 0;
    t.next_tick = 0;
    read_delta(t);
  }
}

void smf_file::read_delta(smf_track& t) {
  if (t.finished()) return;
  uint32_t delta = 0;
  // A track whose ticks would reach the mark could never play on.
  if (!read_quantity(t.cursor, t.end, delta) || delta >= kNoTick - t.next_tick) {
    t.next_tick = kNoTick;
    t.cursor = t.end;
    return;
  }
  t.next_tick += delta;
}

void smf_file::read_event(smf_track& t, smf_event& e) {
  e = smf_event{};
  const uint8_t* p = t.cursor;
  const uint8_t* const end = t.end;
  if (p >= end) return;
  const uint8_t status = *p;
  if (status == 0xF0 || status == 0xF7 || status == 0xFF) {
    ++p;
    uint8_t type = 0;
    if (status == 0xFF) {
      if (p >= end) {
        t.cursor = end;
        return;
      }
      type = *p++;
    }
    uint32_t length = 0;
    if (!read_quantity(p, end, length) || length > static_cast<size_t>(end - p)) {
      t.cursor = end;
      return;
    }
    const uint32_t tempo_us = length >= 3 ? big_endian(p, 3) : 0;
    if (status == 0xFF && type == 0x51 && tempo_us > 0) {
      e.kind = smf_event::tempo;
      e.tempo_us = tempo_us;
    }
    // Every meta event, the end of track among them, is passed over by its length: the track
    // ends with its chunk. The running status stays, for the writers that carry it over a
    // system-exclusive or meta event.
    p += length;
  } else {
    uint8_t kind = t.running_status;
    if (status & 0x80) {
      ++p;
      if (status < 0xF0) {
        kind = t.running_status = status & 0xF0;
        t.running_channel = status & 0x0F;
      } else {
        kind = 0;  // a system message has no place in a track: its bytes are passed over
      }
    }
    const int32_t data_bytes = kind == 0xC0 || kind == 0xD0 ? 1 : 2;
    if (end - p < data_bytes) {
      t.cursor = end;
      return;
    }
    const uint32_t data1 = p[0];
    const uint32_t data2 = data_bytes == 2 ? p[1] : 0;
    p += data_bytes;
    // A message without a status, or whose data bytes are not data, is passed over unsent.
    if (kind != 0 && !((data1 | data2) & 0x80)) {
      e.kind = smf_event::channel_message;
      e.message = (kind | t.running_channel) | data1 << 8 | data2 << 16;
    }
  }
  t.cursor = p;
  read_delta(t);
}
