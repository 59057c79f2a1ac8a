// Base of everything that owns a time-ordered queue of events and a sample clock: every DSP
// module, the audio master and the live I/O manager.
#pragma once

#include <cstdint>

#include "engine/audio_master_interface.h"
#include "engine/event_pool.h"
#include "engine/ug_event.h"

struct connector;

class EventProcessor {
 public:
  explicit EventProcessor(AudioMasterInterface* master = nullptr);
  EventProcessor(const EventProcessor&) = delete;
  EventProcessor& operator=(const EventProcessor&) = delete;
  virtual ~EventProcessor();

  // Render.
  virtual void OnUiNotify(int32_t code, int32_t value) {}
  // Render.
  virtual void HandleEvent(ug_event* e) {}

  // Render: after every queued event of the same or an earlier time. Does not wake; a null
  // event (the pool was full) is ignored.
  void InsertEvent(ug_event* e);
  // Frees every queued event; callbacks go unrun.
  void ClearEvents();
  // Render: stale events move up to the master's time, and so does the clock.
  void CatchUpClock();
  // Render: of the state changes carrying c dated before the current block, keeps the
  // earliest.
  void DropStaleStateChanges(const connector* c);
  // Render: frees every queued state change carrying c, whatever its time.
  void DropStateChanges(const connector* c);

  uint32_t GetBlockStartTime() const { return master_->GetBlockStart(); }

  // Render, as are the two below.
  bool HasEvents() const { return head_ != nullptr; }
  ug_event* FirstEvent() const { return head_ ? &head_->event : nullptr; }
  // Render: unlinks the first event; the caller frees it.
  ug_event* TakeFirstEvent();

  AudioMasterInterface* GetMaster() const { return master_; }
  // The master's clock words, where it keeps them for direct reads (see AudioMasterInterface).
  const AudioMasterInterface::clock_words* GetClockWords() const { return clock_words_; }
  // The sample rate of the engine this belongs to; 0 before it has one.
  float get_sample_rate() const { return master_ ? master_->GetSampleRate() : 0.0f; }
  void SetMaster(AudioMasterInterface* master) {
    master_ = master;
    clock_words_ = master ? master->GetClockWords() : nullptr;
  }
  uint32_t GetClock() const { return clock_; }
  void SetClock(uint32_t clock) { clock_ = clock; }
  uint32_t GetFlags() const { return flags_; }
  bool HasFlag(uint32_t bits) const { return (flags_ & bits) != 0; }
  void SetFlags(uint32_t bits, bool on) { flags_ = on ? (flags_ | bits) : (flags_ & ~bits); }

 protected:
  // Render: an event from the master's pool.
  ug_event* NewEvent(uint32_t time, int32_t type, int32_t param, int32_t value, void* payload) {
    return master_->GetEventPool().Acquire(time, type, param, value, payload);
  }

  uint32_t flags_ = 0;
  uint32_t clock_ = 0;

 private:
  void Unlink(event_node* n);

  event_node* head_ = nullptr;
  event_node* tail_ = nullptr;
  AudioMasterInterface* master_ = nullptr;
  const AudioMasterInterface::clock_words* clock_words_ = nullptr;
};
