// One bar of sequencer MIDI: the timed events a sequencer document builds for a pattern and its
// twin plays, and the cursor that plays them tick by tick. A bar holds its events in place, so
// that filling, copying and playing one never allocates.
#pragma once

#include <array>
#include <cstdint>

// A timed message of a bar: ticks since the previous event of the bar (the first: since the bar
// start), and status | data1 << 8 | data2 << 16 with channel nibble 0.
struct MidiEvent {
  int32_t time = 0;
  int32_t reserved = 0;
  int32_t message = 0;
};

class MidiBar {
 public:
  // The most a pattern makes: 32 drum steps of 16 rows, each a note-on and a note-off.
  static constexpr int32_t kCapacity = 32 * 16 * 2;
  static constexpr int32_t kNothingLoaded = -99;
  // The length of a bar that plays no pattern.
  static constexpr int32_t kEmptyLength = 6;

  // Removes the events; length and loaded pattern stay.
  void Clear() {
    count_ = 0;
    last_tick_ = 0;
  }
  // Appends a message at a tick of the bar, not before the last event's; false, with nothing
  // added, when the bar is full or the tick lies before it.
  bool AddAt(int32_t tick, int32_t message) {
    if (count_ == kCapacity || tick < last_tick_) return false;
    events_[count_++] = MidiEvent{tick - last_tick_, 0, message};
    last_tick_ = tick;
    return true;
  }
  // Takes another bar's events, length and loaded pattern.
  void CopyFrom(const MidiBar& other) {
    count_ = other.count_;
    last_tick_ = other.last_tick_;
    length = other.length;
    loaded_pattern = other.loaded_pattern;
    for (int32_t i = 0; i < count_; ++i) events_[i] = other.events_[i];
  }
  int32_t size() const { return count_; }
  const MidiEvent& operator[](int32_t i) const { return events_[i]; }

  int32_t length = 0;  // ticks
  int32_t loaded_pattern = kNothingLoaded;

 private:
  std::array<MidiEvent, kCapacity> events_{};
  int32_t count_ = 0;
  int32_t last_tick_ = 0;
};

// Plays one bar: the next event and the ticks already waited for it.
class MidiBarReader {
 public:
  void Start(const MidiBar* bar) {
    bar_ = bar;
    next_ = 0;
    counter_ = 0;
  }
  bool HasEvent() const { return bar_ && next_ < bar_->size(); }
  // One tick: sends every event now due, in order, then waits one tick more for the next.
  template <class Send>
  void Tick(Send&& send) {
    while (HasEvent() && counter_ == (*bar_)[next_].time) {
      const int32_t message = (*bar_)[next_].message;
      ++next_;
      counter_ = 0;
      send(message);
    }
    if (HasEvent()) ++counter_;
  }

 private:
  const MidiBar* bar_ = nullptr;
  int32_t next_ = 0;
  int32_t counter_ = 0;
};
