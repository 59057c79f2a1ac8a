/*
 * Plays a soundfont sample per gate edge by switching between small render routines.
 * choose_routine picks sample_routine from the playing flag and the state of Pitch; while Gate
 * streams, process_gate_streaming becomes the process routine and calls sample_routine between
 * edges. Notes start in note_on and end in stop_note, and both call choose_routine so that the
 * routine matches the state. The ROM warning and panel updates go through the first instance,
 * which the cloned voices share.
 */
#include "modules/sound/osc_sf.h"

#include <algorithm>
#include <cmath>

#include "engine/uplug.h"
#include "engine/utilities.h"

ug_osc_sf::ug_osc_sf() { set_process_routine(&ug_osc_sf::render_silence); }

std::unique_ptr<ug_base> ug_osc_sf::clone() {
  std::unique_ptr<ug_base> copy = ug_base::clone();
  // Every copy is tied to the first instance's hand-over, so one request from the document can
  // reach all voices.
  static_cast<ug_osc_sf*>(copy.get())->share_handover_of(first());
  return copy;
}

void ug_osc_sf::list_interface(std::vector<InterfaceObject>& rows) {
  rows.push_back(plug_row(PN_FILE_NAME, "File Name")
                     .parameter()
                     .text(&file_name)
                     .list("sf2")
                     .flags(IO_FILENAME | IO_IGNORE_PROGRAM_CHANGE)
                     .help(kSoundfontFileHelp));
  rows.push_back(
      plug_row(PN_BANK, "Bank").in().choice(&bank_choice).value("0").list("1,2,3").help(kSoundfontBankHelp));
  rows.push_back(
      plug_row(PN_PATCH, "Patch").in().choice(&patch_choice).value("0").list("1,2,3").help(kSoundfontPatchHelp));
  rows.push_back(plug_row(PN_GATE, "Gate")
                     .in()
                     .audio(&gate_)
                     .value("0")
                     .flags(IO_POLYPHONIC_INPUT)
                     .help("Triggers the sample when greater then 0 V "));
  rows.push_back(plug_row(PN_PITCH, "Pitch")
                     .in()
                     .audio(&pitch_)
                     .value("5")
                     .list("100, 0, 10, 0")
                     .flags(IO_POLYPHONIC_INPUT)
                     .help("1 Volt per Octave, 5V = Middle A"));
  rows.push_back(plug_row(PN_VELOCITY, "Velocity")
                     .in()
                     .audio(&velocity_)
                     .value("8")
                     .list("100, 0, 10, 0")
                     .flags(IO_POLYPHONIC_INPUT)
                     .help("Chooses between velocity-split samples in soundfont file (if any)"));
  rows.push_back(plug_row(PN_LEFT, "Left (mono)").out().audio(&left_));
  rows.push_back(plug_row(PN_RIGHT, "Right").out().audio(&right_));
}

void ug_osc_sf::open() {
  sample_rate_ = get_sample_rate();
  set_sinc_table(get_sinc_table());
  // The bank has to be attached before the channel request, which returns at once without one.
  attach_bank();
  apply_channel_request();
  playing = false;
  feed_unwired_audio_inputs();
  ug_base::open();
  // Comes after the base class has opened, since the choice reads plug states; it also gives
  // sample_routine its first value.
  choose_routine();
}

// Engine start or render: channel 1's choice the document made, bank first.
void ug_osc_sf::apply_channel_request() {
  int32_t b = 0, p = 0;
  if (!bank || !handover().requested_channel(0, b, p)) return;
  bank->SetChannelBank(0, b);
  bank->SetChannelProgram(0, p);
}

// Render.
void ug_osc_sf::OnUiNotify(int32_t code, int32_t value) {
  if (code == kNotifyChannel) {
    apply_channel_request();
    first().request_gui_update();
  } else if (code == kNotifyBankLoaded) {
    // The note must end before the bank is replaced: stop_note drops the zone pointer, which
    // belongs to the old bank's note.
    if (playing) stop_note(GetClock());
    attach_bank();
    return;
  }
  ug_base::OnUiNotify(code, value);
}

// Render.
void ug_osc_sf::on_plug_state_change(uint32_t time, connector* c, int32_t state) {
  const int32_t plug = c->to->GetIndex();
  switch (plug) {
    case PN_GATE:
      if (state == ST_RUN) {
        // sample_routine stays as last chosen, so a note already sounding carries on under the
        // streaming gate.
        set_process_routine(&ug_osc_sf::process_gate_streaming);
      } else {
        // A gate that settles at its current level starts nothing, because on_gate_change compares
        // it with gate_high.
        on_gate_change(c->to->GetSample(), get_plug(PN_PITCH)->GetSample(), get_plug(PN_VELOCITY)->GetSample());
        choose_routine();
      }
      break;
    case PN_PITCH: choose_routine(); break;
    case PN_BANK:
      set_rom_warning(false);
      if (bank) bank->SetChannelBank(0, bank_choice);
      first().request_gui_update();
      // The channel's new bank affects a sounding note only by starting it again, at the present
      // pitch and velocity.
      restart_note();
      break;
    case PN_PATCH:
      set_rom_warning(false);
      if (bank) bank->SetChannelProgram(0, patch_choice);
      first().request_gui_update();
      restart_note();
      break;
    default: break;
  }
}

void ug_osc_sf::set_rom_warning(bool on) {
  // The panel is asked to redraw only when the store reports true.
  if (first().store_rom_warning(on)) first().request_gui_update();
}

// Render.
void ug_osc_sf::on_gate_change(float value, float pitch, float velocity) {
  const bool was_high = gate_high;
  gate_high = value > 0.0f;
  // A falling gate goes no further than this: it does not call stop_note, so the sample plays on
  // until advance() reports its end.
  set_loop_held(gate_high);
  if (gate_high && !was_high) note_on(pitch, velocity);
}

// Render.
void ug_osc_sf::note_on(float pitch, float velocity) {
  if (!bank) return;
  // The voice may be in process_sleep after a silence.
  wake();
  // 5 V is note 69 and 1 V an octave: the nearest key.
  const float p = std::isfinite(pitch) ? std::clamp(pitch, -2.0f, 2.0f) : 0.5f;
  // Adding 69.5 before floor rounds to the nearest key: 0.5 gives 69 and 0.6, an octave up, gives
  // 81.
  const auto key = static_cast<int32_t>(std::floor((p - 0.5f) * 120.0f + 69.5f));
  const float v = std::isfinite(velocity) ? std::clamp(velocity, 0.0f, 1.0f) : 0.0f;
  // Truncates: 8 V arrives as 0.8, which is 101.6 and becomes 101.
  const auto vel = static_cast<int32_t>(v * 127.0f);
  const zone_result found = set_zone(0, key, vel);
  if (found != kPlayable) {
    set_rom_warning(found == kRomSample);
    // A note without a playable zone also silences the one before it.
    if (playing) stop_note(GetClock());
    zone = nullptr;
    playing = false;
    choose_routine();
    return;
  }
  set_rom_warning(false);
  set_loop_held(gate_high);
  playing = true;
  set_output_state(GetClock(), get_plug(PN_LEFT), ST_RUN);
  set_output_state(GetClock(), get_plug(PN_RIGHT), ST_RUN);
  // The key cancels out, leaving 0.5 + (root_key - 69 - tune_semitones) / 120, the pitch at which
  // the transposition is zero. With root key 60 and no tuning it is 0.425, so a pitch of 0.5 plays
  // 9 semitones up.
  pitch_base =
      static_cast<float>((key - 69) * 0.008333334 + 0.5 - (tune_semitones + (key - root_key)) * 0.008333334);
  phase_increment = pitch_to_increment(pitch);
  // The render loops call advance() before they read, so the phase starts one increment early to
  // let the first output fall on the sample's start.
  phase = -phase_increment;
  choose_routine();
}

// Render.
int64_t ug_osc_sf::pitch_to_increment(float pitch) const {
  // A pitch that is not finite falls back to pitch_base, that is no transposition.
  const float p = std::isfinite(pitch) ? std::clamp(pitch, -2.0f, 2.0f) : pitch_base;
  return increment_for((p - pitch_base) * 120.0, sample_rate_);
}

// Render.
void ug_osc_sf::stop_note(uint32_t time) {
  // The caller supplies the time because a sample can end partway through a span, ahead of the
  // clock.
  set_output_state(time, get_plug(PN_LEFT), ST_STOP);
  set_output_state(time, get_plug(PN_RIGHT), ST_STOP);
  playing = false;
  zone = nullptr;
  choose_routine();
}

// Render.
void ug_osc_sf::restart_note() {
  // Without this test a bank or patch change would trigger a note on a silent voice.
  if (!playing) return;
  stop_note(GetClock());
  note_on(get_plug(PN_PITCH)->GetSample(), get_plug(PN_VELOCITY)->GetSample());
}

// Render.
void ug_osc_sf::choose_routine() {
  if (!playing) {
    sample_routine = static_cast<process_routine>(&ug_osc_sf::render_silence);
    reset_sleep_countdown();
  } else if (get_plug(PN_PITCH)->state == ST_RUN) {
    sample_routine = static_cast<process_routine>(&ug_osc_sf::render_pitch_stream);
  } else {
    sample_routine = static_cast<process_routine>(&ug_osc_sf::render_fixed_pitch);
    // Worked out once here, as render_fixed_pitch does not look at the pitch itself.
    phase_increment = pitch_to_increment(get_plug(PN_PITCH)->GetSample());
  }
  // A streaming gate keeps its own routine on top even in silence, so that the next edge is seen.
  if (get_plug(PN_GATE)->state == ST_RUN) set_process_routine(&ug_osc_sf::process_gate_streaming);
  else set_process_routine(sample_routine);
}

// Render: the sample routine runs between the gate's edges.
void ug_osc_sf::process_gate_streaming(int32_t offset, int32_t count) {
  const int32_t end = offset + count;
  const float* const gate = gate_;
  int32_t i = offset;
  while (i < end) {
    // If the gate rises at sample 40 of a 96-sample block, the old routine renders 0 to 39, the
    // note starts at 40 and the new routine renders 40 to 95.
    const int32_t j = gate_run_end(gate, i, end, gate_high);
    (this->*sample_routine)(i, j - i);
    if (j == end) break;
    const uint32_t clock = GetClock();
    // note_on and stop_note stamp output changes with GetClock(), so the clock is moved to the
    // edge and put back afterwards.
    SetClock(GetBlockStartTime() + static_cast<uint32_t>(j));
    on_gate_change(gate[j], pitch_[j], velocity_[j]);
    SetClock(clock);
    i = j;
  }
}

// Render.
void ug_osc_sf::render_silence(int32_t offset, int32_t count) {
  std::fill(left_ + offset, left_ + offset + count, 0.0f);
  std::fill(right_ + offset, right_ + offset + count, 0.0f);
  samples_before_sleep -= count;
  // Sleeping is ruled out while the gate streams, since its edges are found by the running
  // routine.
  if (samples_before_sleep <= 0 && get_plug(PN_GATE)->state != ST_RUN)
    set_process_routine(&ug_osc_sf::process_sleep);
}

// Render.
void ug_osc_sf::end_in_span(int32_t end_index, int32_t offset, int32_t count) {
  // This also switches sample_routine to silence for later spans; the fills cover the present one
  // from end_index, whose sample was not written.
  stop_note(GetBlockStartTime() + static_cast<uint32_t>(end_index));
  std::fill(left_ + end_index, left_ + offset + count, 0.0f);
  std::fill(right_ + end_index, right_ + offset + count, 0.0f);
}

// Render.
void ug_osc_sf::render_fixed_pitch(int32_t offset, int32_t count) {
  float* const left = left_;
  float* const right = right_;
  for (int32_t i = offset; i < offset + count; ++i) {
    // A false result means the sample ran out before index i, so nothing may be read for it.
    if (!advance()) return end_in_span(i, offset, count);
    const float v = interpolate(position, phase, sample_end);
    left[i] = v;
    right[i] = v;
  }
}

// Render: one power function per sample for the streaming pitch.
void ug_osc_sf::render_pitch_stream(int32_t offset, int32_t count) {
  float* const left = left_;
  float* const right = right_;
  const float* const pitch = pitch_;
  for (int32_t i = offset; i < offset + count; ++i) {
    // Set before advance(), so each step uses the pitch of the sample about to be written.
    phase_increment = pitch_to_increment(pitch[i]);
    if (!advance()) return end_in_span(i, offset, count);
    const float v = interpolate(position, phase, sample_end);
    left[i] = v;
    right[i] = v;
  }
}
