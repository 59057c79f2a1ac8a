#include "modules/control/smf_file.h"

#include <cstring>
#include <utility>

namespace {

uint32_t big_endian(const uint8_t* p, int32_t n) {
  uint32_t v = 0;
  for (int32_t i = 0; i < n; ++i) v = v << 8 | p[i];
  return v;
}

// A variable-length quantity of at most four bytes (28 bits), ending before end.
bool read_quantity(const uint8_t*& p, const uint8_t* end, uint32_t& value) {
  value = 0;
  for (int32_t i = 0; i < 4; ++i) {
    if (p >= end) return false;
    const uint8_t b = *p++;
    value = value << 7 | (b & 0x7F);
    if (!(b & 0x80)) return true;
  }
  return false;
}

}  // namespace

bool smf_file::fail(std::string& error, const std::string& why) {
  error = why;
  track_count_ = 0;
  data_.clear();
  return false;
}

bool smf_file::load(std::vector<uint8_t> bytes, std::string& error) {
  data_ = std::move(bytes);
  track_count_ = 0;
  unknown_chunks_ = 0;
  length_ticks_ = 0;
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
  if (tracks == 0) return fail(error, "This MIDI file holds no tracks");
  if (tracks > kMaxTracks) return fail(error, "This MIDI file has more than 50 tracks");

  // The chunks after the header, by their lengths, until every announced track is found.
  p += 8 + header_length;
  int32_t found = 0;
  while (found < static_cast<int32_t>(tracks)) {
    if (end - p < 8) return fail(error, "This MIDI file is damaged: it ends before its last track");
    const uint32_t length = big_endian(p + 4, 4);
    if (length > static_cast<size_t>(end - p) - 8)
      return fail(error, "This MIDI file is damaged: a chunk runs past the end of the file");
    if (std::memcmp(p, "MTrk", 4) == 0) {
      smf_track& t = tracks_[found++];
      t.start = p + 8;
      t.end = p + 8 + length;
    } else {
      ++unknown_chunks_;
    }
    p += 8 + length;
  }
  track_count_ = found;
  division_ = static_cast<int32_t>(division);

  // Every event read once: what plays later can no longer fail.
  rewind();
  for (int32_t i = 0; i < track_count_; ++i) {
    smf_track& t = tracks_[i];
    if (t.next_tick >= kNoTick) return fail(error, "This MIDI file is damaged: a track's first delta is broken");
    smf_event e;
    while (!t.finished()) {
      if (!read_event(t, e)) return fail(error, "This MIDI file is damaged: a track holds a broken event");
      if (e.kind == smf_event::tempo && e.tempo_us == 0) return fail(error, "This MIDI file sets a tempo of 0");
    }
    if (t.next_tick >= kNoTick) return fail(error, "This MIDI file is damaged: a track runs too long");
    if (t.next_tick > length_ticks_) length_ticks_ = t.next_tick;
  }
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
    if (!read_delta(t)) t.cursor = t.end;
  }
}

bool smf_file::read_delta(smf_track& t) {
  if (t.finished()) return true;
  uint32_t delta = 0;
  if (!read_quantity(t.cursor, t.end, delta)) {
    t.next_tick = kNoTick;
    t.cursor = t.end;
    return false;
  }
  // A track that runs past the mark is damaged; it saturates there.
  t.next_tick = delta >= kNoTick - t.next_tick ? kNoTick : t.next_tick + delta;
  return t.next_tick < kNoTick;
}

bool smf_file::read_event(smf_track& t, smf_event& e) {
  e = smf_event{};
  const uint8_t* p = t.cursor;
  const uint8_t* const end = t.end;
  const auto broken = [&t] {
    t.cursor = t.end;
    return false;
  };
  if (p >= end) return broken();
  uint8_t status = *p;
  if (status == 0xF0 || status == 0xF7 || status == 0xFF) {
    ++p;
    uint8_t type = 0;
    if (status == 0xFF) {
      if (p >= end) return broken();
      type = *p++;
    }
    uint32_t length = 0;
    if (!read_quantity(p, end, length) || length > static_cast<size_t>(end - p)) return broken();
    if (status == 0xFF && type == 0x51) {
      if (length < 3) return broken();
      e.kind = smf_event::tempo;
      e.tempo_us = big_endian(p, 3);
    }
    p += length;
    t.running_status = 0;
    if (status == 0xFF && type == 0x2F) p = end;  // end of track: what follows is not played
  } else {
    if (status >= 0xF0) return broken();  // no other system message belongs in a track
    if (status & 0x80) {
      t.running_status = status & 0xF0;
      t.running_channel = status & 0x0F;
      ++p;
    } else if (t.running_status == 0) {
      return broken();
    }
    const uint32_t kind = t.running_status;
    const int32_t data_bytes = kind == 0xC0 || kind == 0xD0 ? 1 : 2;
    if (end - p < data_bytes) return broken();
    const uint32_t data1 = p[0];
    const uint32_t data2 = data_bytes == 2 ? p[1] : 0;
    if ((data1 | data2) & 0x80) return broken();
    p += data_bytes;
    e.kind = smf_event::channel_message;
    e.message = (kind | t.running_channel) | data1 << 8 | data2 << 16;
  }
  t.cursor = p;
  return read_delta(t);
}
