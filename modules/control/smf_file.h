// A Standard MIDI File held whole in memory, as the MIDI player plays it: the header's track
// count and division, and a cursor per track that reads one event at a time. Loading walks every
// track once, so that a damaged file is refused before anything plays; every read is bounded by
// its track's end all the same. The player owns it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// One track's place in the file data.
struct smf_track {
  const uint8_t* cursor = nullptr;
  uint8_t running_status = 0;  // the status nibble (0x80 ... 0xE0), 0 for none
  uint8_t running_channel = 0;
  const uint8_t* start = nullptr;  // the first byte of the track's events
  const uint8_t* end = nullptr;    // just past the track chunk
  uint32_t next_tick = 0;          // absolute tick of the track's next event

  bool finished() const { return cursor >= end; }
};

// What one event of a track is for the player.
struct smf_event {
  enum kind_t { channel_message, tempo, skipped } kind = skipped;
  uint32_t message = 0;         // status + channel | data1 << 8 | data2 << 16
  uint32_t tempo_us = 0;        // microseconds per quarter note of a set-tempo event
};

class smf_file {
 public:
  static constexpr int32_t kMaxTracks = 50;
  // Larger files are refused rather than read into memory.
  static constexpr size_t kMaxFileBytes = 16u << 20;
  // Track ticks stay below the player's "no tick" mark.
  static constexpr uint32_t kNoTick = 0x7FFFFFFF;

  // Engine start: takes the file's bytes. False with the reason in error when the file cannot be
  // played; chunks between the tracks that are not tracks are counted in unknown_chunks.
  bool load(std::vector<uint8_t> bytes, std::string& error);
  bool loaded() const { return track_count_ > 0; }
  // Every track back at its first event.
  void rewind();
  // Reads the event at the track's cursor (its delta already read) and the delta of the next one;
  // a track whose data ends is finished. False when the event is damaged (never for a loaded
  // file, whose events were all read once).
  static bool read_event(smf_track& track, smf_event& event);

  int32_t division() const { return division_; }
  int32_t track_count() const { return track_count_; }
  smf_track& track(int32_t i) { return tracks_[i]; }
  int32_t unknown_chunks() const { return unknown_chunks_; }
  // The tick at which the last track ends.
  uint32_t length_ticks() const { return length_ticks_; }

 private:
  // Reads the track's next delta into next_tick; false when it is damaged or runs too long.
  static bool read_delta(smf_track& track);
  bool fail(std::string& error, const std::string& why);

  std::vector<uint8_t> data_;
  int32_t division_ = 0;
  int32_t track_count_ = 0;
  int32_t unknown_chunks_ = 0;
  uint32_t length_ticks_ = 0;
  std::array<smf_track, kMaxTracks> tracks_{};
};
