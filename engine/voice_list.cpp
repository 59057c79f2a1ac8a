/*
 * Gives notes to a container's voices and suspends or wakes the modules that play them. NoteOn
 * picks a voice, or cuts and takes one over, and start_note resumes its suspended modules before
 * the note event goes to the voice's note source. Release only records a time and sends a
 * note-off; the modules run on until Reset or Suspend stops them. The whole allocation rests on
 * note_on_time, note_off_time, reset and voices_in_play_, so these must stay in step with the
 * events sent.
 */
#include "engine/voice_list.h"

#include <algorithm>

#include "engine/audio_master.h"

namespace {

constexpr int16_t kCutVelocity = 64;

// The note source is left out, so Suspend and start_note leave it alone and it can take the next
// note event.
bool is_voice_module(const ug_base* m) { return m->HasFlag(UGF_POLYPHONIC) && !m->HasFlag(UGF_NOTE_SOURCE); }

// Render: back on the run list from the note's sample on, so that where the host's buffers
// cut the block does not change what the voice plays.
void resume_at(ug_base* m, uint32_t time) {
  m->resume();
  AudioMasterInterface* master = m->GetMaster();
  // The clock goes to the note's time or the end of the current piece, whichever is earlier, and
  // is not moved back. With a note at 500 and a piece ending at 480, the module starts from 480.
  const uint32_t start =
      std::min(time, master->GetPieceEnd(), [](uint32_t a, uint32_t b) { return sample_time_before(a, b); });
  if (sample_time_before(m->GetClock(), start)) m->SetClock(start);
}

}  // namespace

ug_base* Voice::AddModule(std::unique_ptr<ug_base> module) {
  ug_base* m = module.get();
  modules.push_back(std::move(module));
  if (!m->HasFlag(UGF_NOTE_SOURCE)) return m;
  // Only the first note source gets events, because send_note_event looks at note_source alone; a
  // later one stays in modules without being played through this list.
  if (!note_source) {
    note_source = m;
  } else {
    m->report_error(
        "You have several 'MidiToCv', 'Soundfont Player', or 'Drum Trigger' modules together. Put each in it's "
        "own "
        "container.");
    if (auto* master = dynamic_cast<RvAudioMaster*>(m->GetMaster())) master->RequestRestart();
  }
  return m;
}

// Render.
void Voice::Reset() {
  // A held voice must go on sounding, and one already reset needs no second suspend.
  if (note_off_time == kNoteHeld || reset) return;
  Suspend();
}

// Render.
void Voice::Suspend() {
  for (auto& m : modules)
    if (is_voice_module(m.get())) m->suspend();
  reset = true;
  // Any value but kNoteHeld marks the voice as released, so NoteOn may take it.
  note_off_time = 0;
}

// NoteOn reads voices_[0] unchecked and falls back to it, so the list must not be empty.
VoiceList::VoiceList() { voices_.push_back(std::make_unique<Voice>(0)); }

VoiceList::~VoiceList() = default;

// Render.
void VoiceList::send_note_event(Voice& v, uint32_t time, int32_t type, int16_t channel, int16_t note,
                                int16_t velocity) {
  ug_base* source = v.note_source;
  if (!source || !source->GetMaster()) return;
  source->add_event(
      source->GetMaster()->GetEventPool().Acquire(time, type, channel, note_event_value(note, velocity), nullptr),
      true);
}

// Render.
int32_t VoiceList::NoteOn(uint32_t time, int16_t channel, int16_t note, int16_t velocity,
                          int32_t requested_voice) {
  int32_t index = requested_voice;
  if (index < 0) {
    // A note of 0 on voice 0 means it is free, as VoiceOfNoteSource leaves it; it is then taken
    // without looking at the other voices.
    if (voices_[0]->note == 0) {
      index = 0;
    } else {
      // Of equal times the later voice in the list wins: it is looked at first.
      Voice* oldest_on = voices_[0].get();
      Voice* oldest_off = nullptr;
      // Suspended voices come before those that may still be sounding their release; among equals
      // the earlier release goes first. Times are kept as int32_t but must be compared as uint32_t
      // sample times.
      const auto released_earlier = [](const Voice& a, const Voice& b) {
        if (a.reset != b.reset) return a.reset;
        return sample_time_before(static_cast<uint32_t>(a.note_off_time), static_cast<uint32_t>(b.note_off_time));
      };
      for (int32_t i = voices_in_play_ - 1; i >= 0; --i) {
        Voice& v = *voices_[i];
        // The same note still sounding on this channel is cut before the choice is made. Its new
        // release time makes it a candidate in the test further down; the cut flag keeps it from
        // being cut twice.
        if (v.channel == channel && v.note == note && !v.cut) {
          v.held = false;
          v.cut = true;
          v.note_off_time = static_cast<int32_t>(time);
          send_note_event(v, time, UET_VOICE_CUT, channel, note, kCutVelocity);
        }
        if (sample_time_before(static_cast<uint32_t>(v.note_on_time),
                               static_cast<uint32_t>(oldest_on->note_on_time)))
          oldest_on = &v;
        if (v.note_off_time != Voice::kNoteHeld && (!oldest_off || released_earlier(v, *oldest_off)))
          oldest_off = &v;
      }
      // A waiting voice is preferred to reusing a released one. With a limit of 8 but 4 voices
      // made, indexes 1, 2 and 3 come into play in turn; after that the earliest released voice is
      // taken, or the oldest note if all are held.
      if (voices_in_play_ < std::min(polyphony_limit, voice_count())) index = voices_in_play_++;
      else index = (oldest_off ? oldest_off : oldest_on)->voice_number;
    }
  }
  // A requested voice that is not in play falls back to voice 0.
  if (index >= voices_in_play_) index = 0;
  start_note(*voices_[index], time, channel, note, velocity);
  return index;
}

// Render.
void VoiceList::start_note(Voice& v, uint32_t time, int16_t channel, int16_t note, int16_t velocity) {
  v.note = note;
  v.channel = channel;
  // Stays 0 when the voice has no note source, since no note is then started.
  v.note_on_time = 0;
  v.note_off_time = Voice::kNoteHeld;
  v.cut = false;
  v.held = false;
  // The modules must be running before the note-on is sent, so the resume comes first.
  if (v.reset) {
    for (auto& m : v.modules)
      if (is_voice_module(m.get())) resume_at(m.get(), time);
    v.reset = false;
  }
  if (!v.note_source) return;
  v.note_on_time = static_cast<int32_t>(time);
  send_note_event(v, time, UET_NOTE_ON, channel, note, velocity);
}

// Render.
void VoiceList::release(Voice& v, uint32_t time, int16_t channel, int16_t note) {
  v.held = false;
  v.note_off_time = static_cast<int32_t>(time);
  send_note_event(v, time, UET_NOTE_OFF, channel, note, 0);
}

// Render.
void VoiceList::NoteOff(uint32_t time, int16_t channel, int16_t note, int16_t velocity) {
  for (int32_t i = 0; i < voices_in_play_; ++i) {
    Voice& v = *voices_[i];
    // A negative note releases all voices in play, whatever their channel, and gives those already
    // released a new release time. Otherwise just the first held match is released, so two voices
    // on one note need two note-offs.
    if (note < 0) {
      release(v, time, channel, note);
    } else if (v.channel == channel && v.note == note && v.note_off_time == Voice::kNoteHeld) {
      release(v, time, channel, note);
      return;
    }
  }
}

// Render.
void VoiceList::HoldVoice(int16_t channel, int16_t note) {
  for (int32_t i = 0; i < voices_in_play_; ++i) {
    Voice& v = *voices_[i];
    if (v.channel == channel && v.note == note && v.note_off_time == Voice::kNoteHeld) {
      // note_off_time stays kNoteHeld, so NoteOn still treats the voice as sounding and takes
      // released ones first.
      v.held = true;
      return;
    }
  }
}

// Render.
void VoiceList::ReleaseHeldNote(uint32_t time, int16_t channel) {
  for (int32_t i = 0; i < voices_in_play_; ++i) {
    Voice& v = *voices_[i];
    // Release clears held, so a second pedal-up does not release the note again.
    if (v.held && v.channel == channel) release(v, time, channel, v.note);
  }
}

// Render.
int32_t VoiceList::VoiceOfNoteSource(ug_base* module) {
  for (auto& v : voices_) {
    if (v->note_source != module) continue;
    v->note = 0;
    return v->voice_number;
  }
  return -1;
}

// Render.
void VoiceList::ForwardToVoices(ug_container* owning, int32_t program) {
  for (auto& v : voices_) {
    if (!v->active) continue;
    for (auto& m : v->modules) {
      if (m->owning_container != owning) continue;
      // The end of the engine block, whatever piece of it the host's buffer makes.
      AudioMasterInterface* master = m->GetMaster();
      // With a block starting at 960 and 96 samples long, the change is stamped 1056.
      m->queue_program_change(master->GetBlockStart() + static_cast<uint32_t>(master->GetBlockSize()), program);
    }
  }
}
