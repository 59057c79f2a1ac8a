/*
 * Everything here is driven by on_tick, which either schedules itself from the tempo or is called
 * for each MIDI clock received while running. A tick sends the clock, plays the events due from
 * both bar readers, updates the beat light and, at the bar's end, calls next_bar to pick up newly
 * handed patterns and choose what plays next. Messages are packed with the status in the low byte,
 * the note or first data byte above it, then the second. open must load the first bar before a
 * tick can run.
 */
#include "modules/control/ug_step_sequencer.h"

#include <algorithm>
#include <cmath>

namespace {
// Two beats of 24 ticks; the light is on for the first 12. The count restarts with each bar, and
// so does the light.
constexpr int32_t kBeatTicks = 48;  // one flash of the beat light
constexpr int32_t kBeatOffTick = 12;
constexpr int32_t kMiddleC = 60;
}  // namespace

ug_step_sequencer::ug_step_sequencer() {
  SetFlags(UGF_NO_POLYPHONY, true);
  controller_number_ = -1;  // answers no controller automation
  // Zero is a valid transposition, so silence needs a marker outside the possible range of -60 to
  // 67.
  sounding_.fill(kNotSounding);
}

void ug_step_sequencer::list_interface(std::vector<InterfaceObject>& rows) {
  rows.push_back(plug_row(PN_SEQ_CHANNEL, "Channel")
                     .in()
                     .choice(&channel_)
                     .value("0")
                     .list(kMidiChannelList)
                     .flags(IO_POLYPHONIC_INPUT | IO_IGNORE_PROGRAM_CHANGE)
                     .help("MIDI Channel"));
  rows.push_back(plug_row(PN_SEQ_MIDI_IN, "MIDI In")
                     .in()
                     .midi(&midi_in_)
                     .value("0")
                     .help("Used to Sync tempo to an external MIDI clock source."));
  rows.push_back(plug_row(PN_SEQ_IGNORE_PROGRAM_CHANGE, "Ignore Program Change")
                     .parameter()
                     .boolean(&ignore_program_change_)
                     .value("0")
                     .help("Prevents this responding to patch changes from 'Patch Select' module"));
  rows.push_back(plug_row(PN_SEQ_MIDI_OUT, "MIDI Out")
                     .out()
                     .midi(&midi_out_)
                     .help("Connect this to a Synth.  Also outputs MIDI time sync info."));
  rows.push_back(plug_row(PN_SYNC, "Sync")
                     .parameter()
                     .choice(&sync_)
                     .value("0")
                     .list("Internal,MIDI In")
                     .help("Synchronise Timing to MIDI Input, or Self-Generate Timing"));
}

void ug_step_sequencer::set_tempo(double bpm) {
  // The negated test also catches NaN, which fails every comparison and would pass through
  // std::min.
  bpm = !(bpm > kMinTempo) ? kMinTempo : std::min(bpm, kMaxTempo);
  tempo_.store(bpm, std::memory_order_relaxed);
}

double ug_step_sequencer::tick_length() const {
  // 24 ticks a beat: rate / (bpm / 60 * 24).
  return get_sample_rate() / (tempo_.load(std::memory_order_relaxed) * 0.4);
}

const std::shared_ptr<sequencer_handover>& ug_step_sequencer::patterns() const {
  patterns_made_.run([this] { patterns_ = std::make_shared<sequencer_handover>(); });
  return patterns_;
}

void ug_step_sequencer::open() {
  ug_control::open();
  // next_bar uses patterns_ directly, so the hand-over has to exist before the call below.
  patterns();
  current_bar_ = &bars_[0];
  song_position_.store(-1, std::memory_order_relaxed);
  running_ = false;
  next_bar();
  if (sync_ == 0) {
    // The first tick wakes the connected modules, which may open after this one.
    run_at(GetClock(), &ug_step_sequencer::on_tick);
    send(0xFA);
  }
  set_process_routine(&ug_base::process_nothing);
}

// Render.
void ug_step_sequencer::send(uint32_t message) { midi_out_.Push({GetClock(), 0, message}); }

// Render.
void ug_step_sequencer::wake_output() { get_plug(PN_SEQ_MIDI_OUT)->WakeConnectedModules(); }

// Render.
void ug_step_sequencer::send_realtime(uint32_t message) {
  send(message);
  // send only queues the message. on_tick and all_notes_off queue several and wake the connected
  // modules once at the end.
  wake_output();
}

// Render.
void ug_step_sequencer::send_event(int32_t event) {
  auto message = static_cast<uint32_t>(event);
  const uint32_t status = message & 0xF0;
  // In these messages the low nibble belongs to the status itself, so no channel may be merged in.
  if (status == 0xF0) {
    send(message);
    return;
  }
  message |= channel_nibble();
  const int32_t note = static_cast<int32_t>(message >> 8 & 0x7F);
  auto with_note = [&](int32_t played) {
    return (message & ~0xFF00u) | static_cast<uint32_t>(std::clamp(played, 0, 127)) << 8;
  };
  if (status == 0x90) {
    // Indexed by the pattern's note, not the played one, so the note-off finds it again after a
    // new key. Note 60 started at +4 plays 64 and is released as 64 even if the transposition is
    // now +7.
    sounding_[note] = transpose_;
    message = with_note(note + transpose_);
  } else if (status == 0x80) {
    // A note goes off where it came on, whatever key was played since.
    const int32_t used = sounding_[note] == kNotSounding ? transpose_ : sounding_[note];
    sounding_[note] = kNotSounding;
    message = with_note(note + used);
  }
  send(message);
}

// Render.
void ug_step_sequencer::all_notes_off() {
  for (int32_t note = 0; note < 128; ++note) {
    if (sounding_[note] == kNotSounding) continue;
    send((0x80u | channel_nibble()) | static_cast<uint32_t>(std::clamp(note + sounding_[note], 0, 127)) << 8);
    sounding_[note] = kNotSounding;
  }
  wake_output();
}

// Render.
void ug_step_sequencer::on_tick() {
  send(0xF8);
  auto play = [this](int32_t message) { send_event(message); };
  reader_b_.Tick(play);
  reader_a_.Tick(play);
  const int32_t beat = tick_count_ % kBeatTicks;
  if (beat == 0 || beat == kBeatOffTick) {
    beat_level_.store(beat == 0 ? 100 : 0, std::memory_order_relaxed);
    request_gui_update();
  }
  // A 96-tick bar plays ticks 0 to 95; the next bar is loaded at the end of tick 95 and its first
  // events wait for the following tick.
  if (++tick_count_ >= current_bar_->length) next_bar();
  if (sync_ == 0) {
    // Carrying the fraction keeps the tempo from drifting: at 44100 Hz and 120 bpm a tick is
    // 918.75 samples, so the steps run 918, 919, 919, 919. The cast to float lets a sum a hair
    // below a whole number count as that number, and the tiny negative rest is carried too.
    const double d = tick_length() + tick_fraction_;
    const double whole = std::floor(static_cast<float>(d));
    tick_fraction_ = d - whole;
    run_at(GetClock() + static_cast<uint32_t>(whole), &ug_step_sequencer::on_tick);
  }
  wake_output();
}

// Render.
void ug_step_sequencer::next_bar() {
  tick_count_ = 0;
  if (patterns_->take()) rebuild_ = true;
  const sequencer_patterns& handed = patterns_->playing();
  int32_t pattern = handed.current_pattern;
  if (handed.song_mode && !song_ended_) {
    // The position starts at -1, so the first bar plays entry 0. A negative entry, or running past
    // the last one, ends the song.
    const int32_t position = song_position_.load(std::memory_order_relaxed) + 1;
    song_position_.store(position, std::memory_order_relaxed);
    pattern = position < sequencer_patterns::kSongLength ? handed.song[position] : -1;
    if (pattern < 0) {
      song_ended_ = true;
      rebuild_ = false;
    }
  }
  const bool plays_pattern = pattern >= 0 && pattern < sequencer_patterns::kPatterns;
  if (!plays_pattern) pattern = -1;
  // on_tick advances both readers, so events still left in reader_a_ can play on while the new bar
  // starts in the other reader.
  current_reader_ = reader_a_.HasEvent() ? &reader_b_ : &reader_a_;
  if (pattern != current_bar_->loaded_pattern || rebuild_) {
    // Switch to the other buffer instead of overwriting the bar just played. If that buffer
    // already holds the wanted pattern, as when two patterns alternate, nothing is copied.
    current_bar_ = current_bar_ == &bars_[0] ? &bars_[1] : &bars_[0];
    if (pattern != current_bar_->loaded_pattern || rebuild_) {
      if (plays_pattern) {
        current_bar_->CopyFrom(handed.bars[pattern]);
      } else {
        current_bar_->Clear();
        // Silence needs a length as well: the ticks keep counting, and next_bar comes round to
        // look for new patterns.
        current_bar_->length = MidiBar::kEmptyLength;
      }
      // A bar too short to end would never start the next one.
      current_bar_->length = std::max(current_bar_->length, 1);
      current_bar_->loaded_pattern = pattern;
      rebuild_ = false;
    }
  }
  current_reader_->Start(current_bar_);
  request_gui_update();
}

// Render.
void ug_step_sequencer::handle_midi(uint32_t time, uint32_t message) {
  const uint32_t status = message & 0xFF;
  if ((status & 0xF0) == 0x90) {
    // Key 64 gives +4. The key itself is not passed on, and notes already sounding keep their old
    // transposition.
    transpose_ = static_cast<int32_t>(message >> 8 & 0x7F) - kMiddleC;
    return;
  }
  if (status < 0xF0 || sync_ == 0) return;
  switch (status) {
    case 0xF8:
      // Clocks that arrive while stopped are neither counted nor sent on.
      if (running_) on_tick();
      break;
    case 0xFA:
      running_ = true;
      all_notes_off();
      // Start replays the current bar from its first tick without moving the song position,
      // whereas Continue resumes at the tick where Stop left off.
      tick_count_ = 0;
      current_reader_->Start(current_bar_);
      send_realtime(0xFA);
      break;
    case 0xFB:
      running_ = true;
      send_realtime(0xFB);
      break;
    case 0xFC:
      running_ = false;
      send_realtime(0xFC);
      all_notes_off();
      break;
    default: break;
  }
}
