// A Standard MIDI File held whole in memory, as the MIDI player plays it: the header's track
// count and division, and a cursor per track that reads one event at a time. Only a file whose
// header cannot be read or used is refused; past the header every read is bounded by its track's
// end, and an event that would read past it ends the track. The player owns it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// One track's place in the file data.
struct smf_track {
  const uint8_t* cursor = nullptr;
  uint8_t running_status = 0;  // the status nibble (0x80 ... 0xE0) of the last channel message, 0 for none
  uint8_t running_channel = 0;
  const uint8_t* start = nullptr;  // the first byte of the track's events
  const uint8_t* end = nullptr;    // just past the track chunk, or the end of the file when that comes first
  uint32_t next_tick = 0;          // absolute tick of the track's next event

  bool finished() const { return cursor >= end; }
};

// What one event of a track is for the player.
struct smf_event {
  enum kind_t { channel_message, tempo, skipped } kind = skipped;
  uint32_t message = 0;   // status + channel | data1 << 8 | data2 << 16
  uint32_t tempo_us = 0;  // microseconds per quarter note of a set-tempo event, never 0
};

class smf_file {
 public:
  static constexpr int32_t kMaxTracks = 50;
  // Larger files are refused rather than read into memory.
  static constexpr size_t kMaxFileBytes = 16u << 20;
  // Track ticks stay below the player's "no tick" mark.
  static constexpr uint32_t kNoTick = 0x7FFFFFFF;

  // Engine start: takes the file's bytes. False with the reason in error when the file cannot be
  // played; chunks between the tracks that are not tracks are counted in unknown_chunks. A file
  // may hold fewer tracks than its header announces, or none.
  bool load(std::vector<uint8_t> bytes, std::string& error);
  bool loaded() const { return loaded_; }
  // Every track back at its first event.
  void rewind();
  // Reads the event at the track's cursor (its delta already read) and the delta of the next one.
  // The cursor always moves on; an event or delta that would run past the track's end, or a tick
  // that would reach the "no tick" mark, finishes the track.
  static void read_event(smf_track& track, smf_event& event);

  int32_t division() const { return division_; }
  int32_t track_count() const { return track_count_; }
  smf_track& track(int32_t i) { return tracks_[i]; }
  int32_t unknown_chunks() const { return unknown_chunks_; }

 private:
  // Reads the track's next delta into next_tick.
  static void read_delta(smf_track& track);
  bool fail(std::string& error, const std::string& why);

  std::vector<uint8_t> data_;
  bool loaded_ = false;
  int32_t division_ = 0;
  int32_t track_count_ = 0;
  int32_t unknown_chunks_ = 0;
  std::array<smf_track, kMaxTracks> tracks_{};
};
