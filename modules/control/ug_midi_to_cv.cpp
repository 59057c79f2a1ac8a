/*
 * Turns note, bend and pressure messages into gate, pitch, velocity and aftertouch signals. The
 * master's on_midi starts or releases a voice and sends that voice's instance a glide event,
 * queued behind the note-on; the instance then sets its bend, gate and velocity in note_on and its
 * pitch in start_glide. Pitch is the sum of a note glide and a bend glide, which run
 * independently. Handlers select process_span, which writes the outputs and goes to sleep once
 * nothing is left to move. The master fields and the glide fields are separate states, one for the
 * parser and one for the voice.
 */
#include "modules/control/ug_midi_to_cv.h"

#include <bit>
#include <cmath>

#include "engine/event_pool.h"
#include "engine/sample_block.h"

namespace {

// Samples of a glide still to go, rounded; true when that is fewer than the n samples of the
// piece, which then shrinks to end with the glide.
bool glide_ends_within(float target, float value, float step, int32_t& n) {
  // The step must not be 0. With 10.3 steps to go, k is 10.8 and a piece of 32 shrinks to 10; a
  // glide already at or past its target gives a piece of 0 samples.
  const float k = (target - value) / step + 0.5f;
  if (!(k < static_cast<float>(n))) return false;
  n = k > 0.0f ? static_cast<int32_t>(k) : 0;
  return true;
}

}  // namespace

ug_midi_to_cv::ug_midi_to_cv() { set_process_routine(&ug_midi_to_cv::process_span); }

void ug_midi_to_cv::list_interface(std::vector<InterfaceObject>& rows) {
  ug_notesource::list_interface(rows);
  rows.push_back(plug_row(PN_BEND_RANGE, "Bend Range")
                     .in()
                     .choice(&bend_range)
                     .value("12")
                     .list("range 0,12")
                     .help("Maximum MIDI bender range in semitones"));
  rows.push_back(
      plug_row(PN_GATE, "Gate").out().audio().value("0").help("Use this to control an envelope (ADSR)"));
  rows.push_back(plug_row(PN_PITCH, "Pitch")
                     .out()
                     .audio()
                     .value("0")
                     .help("Use this to control an Oscillator or Filter Pitch"));
  rows.push_back(plug_row(PN_VELOCITY, "Velocity")
                     .out()
                     .audio()
                     .value("0")
                     .help("Provides MIDI velocity level (How fast you hit the key)"));
  rows.push_back(
      plug_row(PN_AFTERTOUCH, "Aftertouch").out().audio().value("0").help("Provides MIDI Aftertouch level"));
  rows.push_back(plug_row(PN_MONO_MODE, "Mono Mode")
                     .in()
                     .choice(&mono)
                     .value("0")
                     .list("On=1,Off=0")
                     .flags(IO_IGNORE_PROGRAM_CHANGE)
                     .help("Limit sound to one voice. Enables the Retrigger option"));
  rows.push_back(
      plug_row(PN_RETRIGGER, "Retrigger")
          .in()
          .choice(&retrigger)
          .value("1")
          .list("On=1,Off=0")
          .flags(IO_IGNORE_PROGRAM_CHANGE)
          .help("Retrigger Envelopes when playing legato (you hit a note before releasing previous). Used "
                "with Mono Mode."));
  rows.push_back(
      plug_row(PN_PORTAMENTO_TIME, "Portamento Time")
          .in()
          .audio()
          .value("0")
          .flags(IO_IGNORE_PROGRAM_CHANGE)
          .help("Time for pitch to slide to a new note (When you play legato). Activated in Mono Mode."));
}

void ug_midi_to_cv::open() {
  // "Portamento Time" may be unwired in a module made by the engine alone.
  feed_unwired_audio_inputs();
  sample_rate_ = get_sample_rate();
  ug_notesource::open();
  pitch_block = get_plug(PN_PITCH)->GetSampleBlock();
  velocity.attach(get_plug(PN_VELOCITY));
  aftertouch.attach(get_plug(PN_AFTERTOUCH));
  gate.attach(get_plug(PN_GATE));
}

// Render.
void ug_midi_to_cv::resume() {
  ug_notesource::resume();
  gate.rearm();
  velocity.rearm();
  aftertouch.rearm();
}

// Render.
void ug_midi_to_cv::HandleEvent(ug_event* e) {
  // The two pitches travel as float bit patterns in the event's integer fields, start in param and
  // target in value, matching the NewEvent call in on_midi.
  if (e->type == UET_GLIDE) start_glide(std::bit_cast<float>(e->param), std::bit_cast<float>(e->value));
  else ug_notesource::HandleEvent(e);
}

float ug_midi_to_cv::glide_seconds(float portamento) {
  // The exponent reduces to 10 * portamento - 8.67, so each further volt doubles the time.
  return std::exp2(((10.0f * portamento - 2.0f) * 12000.0f * 0.1f - 8000.0f) / 1200.0f);
}

// Render.
float ug_midi_to_cv::portamento_sample() const { return get_plug(PN_PORTAMENTO_TIME)->GetSample(); }

// Render.
void ug_midi_to_cv::on_midi(uint32_t time, uint32_t message) {
  const uint32_t status = message & 0xF0;
  const auto ch = static_cast<int16_t>(message & 0x0F);
  const auto key = static_cast<int16_t>(message >> 8 & 0x7F);
  const auto vel = static_cast<int16_t>(message >> 16 & 0x7F);
  if ((message & 0xFF) >= 0xF0) return;
  if (status != 0x80 && status != 0x90) return ug_notesource::on_midi(time, message);
  if (status == 0x80 || vel == 0) {
    // Releasing an older key leaves last_note alone, so the next note still counts as legato to
    // the key held last.
    if (key == last_note) last_note = -1;
    return release_voice(time, ch, key, vel);
  }

  master_target = note_pitch(key);
  // Without a held note the portamento is taken as 0 and the pitch jumps: start and target in the
  // glide event are then equal.
  const float p = last_note == -1 ? 0.0f : portamento_sample();
  if (p == 0.0f) {
    master_value = master_target;
    master_rate = 0.0f;
  } else {
    // Legato: the new note glides from wherever the previous glide stands.
    master_rate = (master_target - master_value) / (glide_seconds(p) * sample_rate_);
    // Start value and time are kept because process_span works out the master's value from them
    // instead of adding steps.
    master_start = master_value;
    master_start_time = time;
    wake();
    set_process_routine(&ug_midi_to_cv::process_span);
  }
  last_note = key;
  // After the voice's note-on of the same time.
  if (ug_notesource* source = instance_of_voice(start_voice(time, ch, key, vel)))
    source->add_event(NewEvent(time, UET_GLIDE, std::bit_cast<int32_t>(master_value),
                               std::bit_cast<int32_t>(master_target), nullptr),
                      true);
}

// Render.
void ug_midi_to_cv::note_on(int16_t midi_channel, int16_t note_number, int16_t note_velocity) {
  ug_notesource::note_on(midi_channel, note_number, note_velocity);
  wake();
  set_process_routine(&ug_midi_to_cv::process_span);
  // A new note takes the bend in force at its start at once, without the bend glide. One semitone
  // is 1/120 of a signal unit, so a bend of 1 with a range of 12 adds 0.1, which is 1 V or one
  // octave.
  bend_step = 0.0f;
  bend_value = bend_target = bend_at_note_start().bend * static_cast<float>(bend_range) * (1.0f / 120.0f);
  const uint32_t now = GetClock();
  // The drop to 0 gives envelopes a fresh rising edge when the gate returns 3 samples later. In
  // mono mode without retrigger it is left out, so a legato note keeps the gate high.
  if (retrigger || !mono) gate.set_value(now, 0.0f);
  velocity.set_value_over(now, static_cast<float>(note_velocity) / 127.0f, mono ? 10 : 0);
  pending_gate = 1.0f;
  run_at(now + kGateDelay, &ug_midi_to_cv::set_pending_gate);
}

// Render.
void ug_midi_to_cv::note_off(int16_t, int16_t, int16_t) {
  wake();
  set_process_routine(&ug_midi_to_cv::process_span);
  pending_gate = 0.0f;
  const uint32_t now = GetClock();
  gate.set_value(now, 0.0f);
  // A gate-on still pending from a note-on less than 3 samples ago writes 0.
  run_at(now + kGateDelay, &ug_midi_to_cv::set_pending_gate);
}

// Render.
void ug_midi_to_cv::set_pending_gate() {
  // The value is read when the call runs, not when it was scheduled. A note-on at sample 100 and a
  // note-off at 101 give writes at 103 and 104, both of 0. The routine is selected again because
  // the module may have gone to sleep in between.
  set_process_routine(&ug_midi_to_cv::process_span);
  gate.set_value(GetClock(), pending_gate);
}

// Render.
void ug_midi_to_cv::note_cut(int16_t midi_channel, int16_t note_number, int16_t note_velocity) {
  const int32_t value = note_event_value(note_number, note_velocity);
  for (ug_base* envelope : envelopes())
    envelope->add_event(NewEvent(GetClock(), UET_VOICE_CUT, midi_channel, value, nullptr), true);
}

// Render.
void ug_midi_to_cv::on_channel_pressure(float value) {
  set_process_routine(&ug_midi_to_cv::process_span);
  aftertouch.set_value(GetClock(), value);
}

// Render.
void ug_midi_to_cv::on_pitch_bend(float value) {
  wake();
  const bool was_gliding = bend_step != 0.0f;
  bend_target = static_cast<float>(bend_range) * value * (1.0f / 120.0f);
  // The bend moves to its target in 1/60 s, 800 samples at 48000 Hz, starting from the present
  // value, so a bend arriving during a glide redirects it without a jump.
  bend_step = (bend_target - bend_value) / (sample_rate_ * 0.016666668f);
  if (bend_step == 0.0f) {
    // Nothing moves (a zero range, or the bend already there): no glide, so that "Pitch" does
    // not stream on with nothing to end it.
    bend_value = bend_target;
    // "Pitch" is reported as stopped only when the note glide is not moving it as well.
    if (was_gliding && glide_step == 0.0f) set_output_state(GetClock(), get_plug(PN_PITCH), ST_STOP);
    return;
  }
  // A bend glide already under way has the output marked as running and process_span selected; the
  // new step is enough.
  if (was_gliding) return;
  set_process_routine(&ug_midi_to_cv::process_span);
  // process_span writes pitch only while the countdown is above 0, so a bend on a settled note has
  // to restart it.
  reset_sleep_countdown();
  set_output_state(GetClock(), get_plug(PN_PITCH), ST_RUN);
}

// Render.
void ug_midi_to_cv::start_glide(float start, float target) {
  glide_target = target;
  glide_value = start;
  // Equal start and target give a step of 0: the output then changes once and holds, and the
  // countdown lets the constant be written before sleep. process_span was already selected by the
  // note_on that precedes this event.
  glide_step = (target - start) / (glide_seconds(portamento_sample()) * sample_rate_);
  const bool streams = glide_step != 0.0f || bend_step != 0.0f;
  set_output_state(GetClock(), get_plug(PN_PITCH), streams ? ST_RUN : ST_ONE_OFF);
  reset_sleep_countdown();
}

// Render.
void ug_midi_to_cv::process_span(int32_t start, int32_t count) {
  bool can_sleep = true;

  if (master_rate != 0.0f) {
    // Elapsed time is measured to the end of the stretch. A glide from 0.5 to 0.6 with portamento
    // at 5 V takes about 3780 samples at 48000 Hz; before that the value is interpolated,
    // afterwards it is set exactly to the target.
    const auto elapsed = static_cast<float>(GetClock() + static_cast<uint32_t>(count) - master_start_time);
    if ((master_target - master_start) / master_rate > elapsed) {
      master_value = master_start + master_rate * elapsed;
      can_sleep = false;
    } else {
      master_value = master_target;
      master_rate = 0.0f;
    }
  }

  if (samples_before_sleep > 0) {
    if (glide_step == 0.0f && bend_step == 0.0f) {
      // The steady pitch is written until the countdown runs out; after that the block keeps its
      // contents and pitch no longer holds off sleep.
      pitch_block->FillRange(start, count, bend_value + glide_value);
      samples_before_sleep -= count;
      if (samples_before_sleep > 0) can_sleep = false;
    } else {
      can_sleep = false;
      write_gliding_pitch(start, count);
    }
  }

  gate.process(start, count, can_sleep);
  velocity.process(start, count, can_sleep);
  aftertouch.process(start, count, can_sleep);
  if (can_sleep) set_process_routine(&ug_midi_to_cv::process_sleep);
}

// Render: the stretch in pieces, each ending where a glide ends or at the stretch's end.
void ug_midi_to_cv::write_gliding_pitch(int32_t start, int32_t count) {
  float* out = pitch_block->GetBlock();
  const uint32_t first = GetClock();
  int32_t written = 0;
  while (written < count) {
    int32_t n = count - written;
    bool note_ends = glide_step != 0.0f && glide_ends_within(glide_target, glide_value, glide_step, n);
    const bool bend_ends = bend_step != 0.0f && glide_ends_within(bend_target, bend_value, bend_step, n);
    // The bend is tested against the piece the note glide may already have shortened, so if it
    // ends, it ends first. With 64 samples, 40 left in the note and 25 in the bend, the pieces are
    // 25, 15 and 24. On a tie the note ends first and the bend follows in a piece of 0 samples.
    if (bend_ends) note_ends = false;
    for (int32_t i = start + written, end = i + n; i < end; ++i) {
      bend_value += bend_step;
      glide_value += glide_step;
      out[i] = bend_value + glide_value;
    }
    written += n;
    if (note_ends) {
      // Setting the exact target removes the rounding of the length and of the repeated additions.
      glide_value = glide_target;
      glide_step = 0.0f;
    }
    if (bend_ends) {
      bend_value = bend_target;
      bend_step = 0.0f;
    }
    if ((note_ends || bend_ends) && glide_step == 0.0f && bend_step == 0.0f)
      set_output_state(first + static_cast<uint32_t>(written) + 1, get_plug(PN_PITCH), ST_STOP);
  }
}
