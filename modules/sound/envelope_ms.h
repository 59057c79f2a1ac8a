// "Multistage Env": the segment envelope with segments drawn in the module's panel editor rather
// than set by plugs. The editor hands each new shape over as a list of segment records; the
// envelope and its voice copies switch to the newest list when told (panel code 7) and at open.
// Its container owns it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "modules/sound/envelope.h"

// One segment: where it ends, how fast it gets there, and its part in the shape.
struct env_segment {
  enum : int32_t { PLAIN = 0, SUSTAIN = 1, END = 2 };
  float level = 0.0f;  // signal units, 1.0 = 10 V
  float slope = 0.0f;  // signal units per second, without sign
  int32_t kind = PLAIN;
};

// The hand-over of segment lists from the editor (GUI) to the envelope and its copies (render).
// The editor publishes a new list; each instance counts itself on the list it reads, and a list
// is freed only when no instance reads it and it is not one of the two newest. Render neither
// allocates nor waits. The envelope owns it and shares it with its copies.
class env_segment_lists {
 public:
  struct entry {
    std::atomic<int32_t> use_count{0};
    std::vector<env_segment> records;
  };
  // Lists longer than this are cut: segment numbers are 16-bit.
  static constexpr size_t kMaxRecords = 4096;

  // GUI (or engine start): records become the newest list, closed by an END record if they lack
  // one.
  void publish(std::vector<env_segment> records);
  // Render: leaves held (may be null) and counts the caller on the newest list; null when none
  // has been published.
  entry* take_newest(entry* held);
  // Render or engine stop: the caller reads held no more.
  static void leave(entry* held) {
    if (held) held->use_count.fetch_sub(1);
  }
  // GUI: the lists kept alive.
  size_t kept() {
    std::lock_guard<std::mutex> lock(writer_);
    return entries_.size();
  }

 private:
  std::mutex writer_;  // publishers only; render never takes it
  std::vector<std::unique_ptr<entry>> entries_;
  std::atomic<entry*> newest_{nullptr};
  // Instances between loading the newest list and counting themselves on it.
  std::atomic<int32_t> taking_{0};
};

class ug_envelope_ms : public ug_module<ug_envelope_ms, ug_envelope_base> {
 public:
  enum : int32_t {  // plug numbers
    PN_GATE = 0,
    PN_OVERALL_LEVEL = 1,
    PN_SIGNAL_OUT = 2,
    PN_IGNORE_PROGRAM_CHANGE = 3,
  };
  // The code the editor posts when it has published a new list.
  static constexpr int32_t kSegmentsChanged = 7;

  ug_envelope_ms();
  void list_interface(std::vector<InterfaceObject>& rows) override;
  // Engine start: a copy shares the lists and counts itself on one at its own open.
  std::unique_ptr<ug_base> clone() override;
  // Takes the newest list and starts finished and silent.
  void open() override;
  void close() override;
  // Render: code 7 switches to the newest list.
  void OnUiNotify(int32_t code, int32_t value) override;
  // Render.
  void on_plug_state_change(uint32_t time, connector* c, int32_t state) override;
  // Render.
  void start_segment() override;

  // Render: counts this instance on the newest list and reads its sustain and end segments.
  void attach_segments();
  // Render: the editor replaced the list; a sustaining note glides to the new sustain level.
  void segments_changed();

  // The editor's hand-over; shared with the copies.
  env_segment_lists& segment_lists() { return *lists_; }
  const env_segment* segments = nullptr;
  int32_t record_count = 0;
  bool ignore_program_change = false;

 private:
  std::shared_ptr<env_segment_lists> lists_ = std::make_shared<env_segment_lists>();
  env_segment_lists::entry* held_ = nullptr;
};
