/*
 * Turns MIDI notes into trigger, velocity and hi-hat decay outputs, with one voice number per
 * wired drum. on_midi maps a note to a key and a drum and passes it to the voice list; note_on and
 * note_off queue UET_DRUM_TRIGGER events, and HandleEvent raises or drops the trigger when they
 * fall due. process_span writes the changed values to the output blocks until every countdown is
 * spent, then sleeps. assign_drum_voices has to run before open, because open maps a key only for
 * a drum that already has a voice.
 */
#include "modules/control/ug_drum_trigger.h"

#include <algorithm>

#include "engine/sample_block.h"
#include "engine/ug_container.h"
#include "engine/utilities.h"

namespace {

// Ties a drum's key to its outputs. A key is a place in the key map and not always the note
// played: the four user drums have the keys 0 to 3, whatever notes they are set to.
struct drum_layout {
  int32_t key;
  int32_t trigger_plug;  // the "Vel" plug follows it
};

// A drum's position here is the number d that indexes drums_, fills the key map and travels in the
// trigger events, so the order must agree with nothing but itself.
constexpr drum_layout kLayout[ug_drum_trigger::kDrums] = {
    {35, ug_drum_trigger::PN_KICK_TRIG},   {38, ug_drum_trigger::PN_SNARE_TRIG},
    {42, ug_drum_trigger::PN_HI_HAT_TRIG}, {56, ug_drum_trigger::PN_COW_BELL_TRIG},
    {45, ug_drum_trigger::PN_TOM1_TRIG},   {47, ug_drum_trigger::PN_TOM2_TRIG},
    {50, ug_drum_trigger::PN_TOM3_TRIG},   {39, ug_drum_trigger::PN_CLAP_TRIG},
    {49, ug_drum_trigger::PN_CRASH_TRIG},  {54, ug_drum_trigger::PN_TAMB_TRIG},
    {51, ug_drum_trigger::PN_RIDE_TRIG},   {0, ug_drum_trigger::PN_USER1_TRIG},
    {1, ug_drum_trigger::PN_USER2_TRIG},   {2, ug_drum_trigger::PN_USER3_TRIG},
    {3, ug_drum_trigger::PN_USER4_TRIG},
};

plug_row drum_output(int32_t plug_number, const char* name) {
  return std::move(plug_row(plug_number, name).out().audio().value("0"));
}

}  // namespace

ug_drum_trigger::ug_drum_trigger() {
  set_polyphonic(false);
  set_process_routine(&ug_drum_trigger::process_span);
  key_map_.fill(-1);
}

void ug_drum_trigger::list_interface(std::vector<InterfaceObject>& rows) {
  ug_notesource::list_interface(rows);
  rows.push_back(
      plug_row(PN_OPEN_HH_DECAY, "Open HH Decay")
          .in()
          .audio(&open_decay_)
          .value("5")
          .flags(IO_POLYPHONIC_INPUT)
          .help(
              "Three different MIDI notes can trigger a hi-hat, but each one will vary the 'Hi Hat Decay' output, "
              "which you can connect to an envelope generator"));
  rows.push_back(plug_row(PN_PEDAL_HH_DECAY, "Pedal HH Decay")
                     .in()
                     .audio(&pedal_decay_)
                     .value("3.5")
                     .flags(IO_POLYPHONIC_INPUT));
  rows.push_back(plug_row(PN_CLOSE_HH_DECAY, "Close HH Decay")
                     .in()
                     .audio(&close_decay_)
                     .value("2.5")
                     .flags(IO_POLYPHONIC_INPUT));
  // The number only counts up by one per name, so the names must stand in the order of the PN_
  // values. User3 and User4 are numbered in a run of their own, after the note parameters.
  int32_t number = PN_KICK_TRIG;
  for (const char* name :
       {"Kick Trig",     "Vel",       "Snare Trig", "Vel",        "Hi Hat Trig", "Vel",       "Hi Hat Decay",
        "Cow Bell Trig", "Vel",       "Tom1 Trig",  "Vel",        "Tom2 Trig",   "Vel",       "Tom3 Trig",
        "Vel",           "Clap Trig", "Vel",        "Crash Trig", "Vel",         "Tamb Trig", "Vel",
        "Ride Trig",     "Vel",       "User1 Trig", "Vel",        "User2 Trig",  "Vel"})
    rows.push_back(drum_output(number++, name));
  const char* const user_help = "Set this to the MIDI note number of the percussion you want to use";
  rows.push_back(plug_row(PN_USER1_NOTE, "User1 Note #")
                     .parameter()
                     .choice(&user_note_[0])
                     .value("62")
                     .list("range 0,127")
                     .help(user_help));
  rows.push_back(
      plug_row(PN_USER2_NOTE, "User2 Note #").parameter().choice(&user_note_[1]).value("64").list("range 0,127"));
  rows.push_back(plug_row(PN_USER3_NOTE, "User3 Note #")
                     .parameter()
                     .choice(&user_note_[2])
                     .value("70")
                     .list("range 0,127")
                     .help(user_help));
  rows.push_back(
      plug_row(PN_USER4_NOTE, "User4 Note #").parameter().choice(&user_note_[3]).value("37").list("range 0,127"));
  number = PN_USER3_TRIG;
  for (const char* name : {"User3 Trig", "Vel", "User4 Trig", "Vel"}) rows.push_back(drum_output(number++, name));
}

// Numbers the wired drums from 1 in table order, leaving no gaps: with only the kick and the
// hi-hat wired, they get voices 1 and 2.
void ug_drum_trigger::assign_drum_voices() {
  int32_t next_voice = 1;
  for (int32_t d = 0; d < kDrums; ++d) {
    const int32_t first = kLayout[d].trigger_plug;
    // The hi-hat's group holds its decay output too.
    const int32_t last = first == PN_HI_HAT_TRIG ? PN_HI_HAT_DECAY : first + 1;
    bool wired = false;
    for (int32_t p = first; p <= last && p < plug_count(); ++p) wired = wired || get_plug(p)->IsConnected();
    if (!wired) continue;
    // One connected output claims the voice for the whole group, and the modules fed by any of its
    // outputs are given the same number.
    for (int32_t p = first; p <= last; ++p)
      for (connector* c : get_plug(p)->connections) c->to->module->assign_voice_downstream(next_voice);
    drums_[d].voice = next_voice++;
  }
}

void ug_drum_trigger::open() {
  feed_unwired_audio_inputs();
  ug_notesource::open();
  key_map_.fill(-1);
  for (int32_t d = 0; d < kDrums; ++d) {
    drum_record& drum = drums_[d];
    drum.key = kLayout[d].key;
    drum.trigger_block = get_plug(kLayout[d].trigger_plug)->GetSampleBlock();
    drum.velocity.attach(get_plug(kLayout[d].trigger_plug + 1));
    // A countdown of a full block makes process_span write the current value across the whole
    // block before the module can sleep.
    drum.countdown = GetMaster()->GetBlockSize();
    // A drum without a voice stays unmapped, so on_midi drops its notes.
    if (drum.voice > 0) key_map_[drum.key] = d;
  }
  decay_block_ = get_plug(PN_HI_HAT_DECAY)->GetSampleBlock();
  decay_countdown_ = GetMaster()->GetBlockSize();
  // Kept in samples because it is added to and subtracted from clock times.
  hold_off_ = ms_to_samples(kHoldOffMs, static_cast<int32_t>(get_sample_rate()));
}

// Render.
void ug_drum_trigger::resume() {
  ug_notesource::resume();
  for (drum_record& drum : drums_) drum.velocity.rearm();
}

// Folds the notes that share a drum onto one key, such as 40 onto the snare's 38. The user notes
// are tested first and so override the built-in mapping: with User1 set to 36, note 36 returns key
// 0 instead of the kick's 35.
int32_t ug_drum_trigger::key_of_note(int32_t n) const {
  for (int32_t u = 0; u < 4; ++u)
    if (n == user_note_[u]) return u;
  switch (n) {
    case 36: return 35;
    case 40: return 38;
    case 41:
    case 43: return 45;
    case 44:
    case 46: return 42;
    case 48: return 47;
    case 57: return 49;
    default: return n >= 0 && n < kKeys ? n : -1;
  }
}

// Render.
void ug_drum_trigger::on_midi(uint32_t time, uint32_t message) {
  const auto midi_channel = static_cast<int16_t>(message & 0x0F);
  uint32_t status = message & 0xF0;
  const auto note_number = static_cast<int32_t>(message >> 8 & 0xFF);
  const auto velocity = static_cast<int16_t>(message >> 16 & 0xFF);
  // MIDI lets a note-on with velocity 0 stand for a note-off.
  if (status == 0x90 && velocity == 0) status = 0x80;
  VoiceList* list = voices();
  if (!list || (status != 0x80 && status != 0x90)) return;
  const int32_t key = key_of_note(note_number);
  const int32_t drum = drum_of_key(key);
  if (drum < 0) return;
  // The voice list is given the key instead of the note, for starts and releases alike, so notes
  // 35 and 36 act on the same kick.
  const auto k = static_cast<int16_t>(key);
  if (status == 0x80) return list->NoteOff(time, midi_channel, k, velocity);

  // Notes 42, 44 and 46 fold onto one key, so the raw note has to choose the decay input. Other
  // notes keep the present decay.
  float decay = hi_hat_decay_;
  if (note_number == 42) decay = get_plug(PN_CLOSE_HH_DECAY)->GetSample();
  else if (note_number == 44) decay = get_plug(PN_PEDAL_HH_DECAY)->GetSample();
  else if (note_number == 46) decay = get_plug(PN_OPEN_HH_DECAY)->GetSample();
  const bool decay_changed = decay != hi_hat_decay_;
  if (decay_changed) {
    hi_hat_decay_ = decay;
    decay_countdown_ = GetMaster()->GetBlockSize();
  }
  // Passes the voice number that assign_drum_voices gave to the modules behind this drum.
  list->NoteOn(time, midi_channel, k, velocity, drums_[drum].voice);
  if (decay_changed) {
    set_process_routine(&ug_drum_trigger::process_span);
    get_plug(PN_HI_HAT_DECAY)->SetState(GetClock(), ST_ONE_OFF);
  }
}

// Render.
void ug_drum_trigger::note_on(int16_t midi_channel, int16_t key, int16_t velocity) {
  ug_notesource::note_on(midi_channel, key, velocity);
  const int32_t d = drum_of_key(key);
  if (d < 0) return;
  set_process_routine(&ug_drum_trigger::process_span);
  drum_record& drum = drums_[d];
  // The trigger drops now and rises kTriggerDelay samples later, so a note struck while it is
  // still high also produces a rising edge.
  set_trigger(d, 0.0f);
  drum.velocity.set_value(GetClock(), static_cast<float>(velocity) / 127.0f);
  // The hold-off is measured from here, both when a release is scheduled and when it falls due.
  drum.last_trigger_time = GetClock();
  add_event(NewEvent(GetClock() + kTriggerDelay, UET_DRUM_TRIGGER, d, 1, nullptr), true);
}

// Render.
void ug_drum_trigger::note_off(int16_t midi_channel, int16_t key, int16_t velocity) {
  const int32_t d = drum_of_key(key);
  if (d < 0) return;
  // The release takes the later of two times, so it neither cuts the pulse short nor comes before
  // the delayed rise. With a hold-off of 100 samples, a delay of 10 and a note at 1000, a note-off
  // at 1020 is due at 1100 and one at 1200 is due at 1210.
  const uint32_t earliest = drums_[d].last_trigger_time + static_cast<uint32_t>(hold_off_);
  const uint32_t soonest = GetClock() + kTriggerDelay;
  add_event(NewEvent(sample_time_before(earliest, soonest) ? soonest : earliest, UET_DRUM_TRIGGER, d, 0, nullptr),
            true);
}

// Render.
void ug_drum_trigger::HandleEvent(ug_event* e) {
  if (e->type != UET_DRUM_TRIGGER) return ug_notesource::HandleEvent(e);
  const int32_t d = e->param;
  if (d < 0 || d >= kDrums) return;
  set_process_routine(&ug_drum_trigger::process_span);
  // A release younger than the hold-off belongs to a pulse that a newer note restarted.
  const bool held_long_enough =
      !sample_time_before(GetClock() - static_cast<uint32_t>(hold_off_), drums_[d].last_trigger_time);
  // A rise is applied unconditionally, a fall only after the hold-off. With a hold-off of 100, a
  // note at 1000 and another at 1050, the first note's release at 1100 compares 1000 with 1050 and
  // is ignored.
  if (e->value != 0 || held_long_enough) set_trigger(d, e->value != 0 ? 1.0f : 0.0f);
}

// Render.
void ug_drum_trigger::set_trigger(int32_t d, float value) {
  drum_record& drum = drums_[d];
  drum.trigger_value = value;
  // Nothing is written to the output here; the full countdown has process_span carry the value
  // through a whole block.
  drum.countdown = GetMaster()->GetBlockSize();
  get_plug(kLayout[d].trigger_plug)->SetState(GetClock(), ST_ONE_OFF);
}

// Render.
void ug_drum_trigger::process_span(int32_t start, int32_t count) {
  bool can_sleep = true;
  for (int32_t d = kDrums - 1; d >= 0; --d) {
    drum_record& drum = drums_[d];
    drum.velocity.process(start, count, can_sleep);
    // This drum's block already holds the value throughout and needs no more writing.
    if (drum.countdown <= 0) continue;
    drum.trigger_block->FillRange(start, count, drum.trigger_value);
    drum.countdown -= count;
    can_sleep = false;
  }
  // Sleep is reached only in a call that found no trigger or decay samples left to write, so it
  // comes after the call that wrote the last of them.
  if (decay_countdown_ > 0) {
    decay_block_->FillRange(start, count, hi_hat_decay_);
    decay_countdown_ -= count;
  } else if (can_sleep) {
    set_process_routine(&ug_drum_trigger::process_sleep);
  }
}
