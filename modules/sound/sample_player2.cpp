/*
 * Plays one voice of a SoundFont preset: note_on chooses a zone, turns its generators into
 * envelope settings, sets the pitch and installs a mono or stereo render routine. render then
 * works in pieces that stop where an envelope stage ends and calls advance_stage between them.
 * When the sample runs out or the release is over, end_voice_at clears the zone, stops both
 * outputs and goes back to render_silence, which counts down to sleep. Channel requests and the
 * ROM warning are shared through the first instance.
 */
#include "modules/sound/sample_player2.h"

#include <algorithm>
#include <cmath>

#include "engine/ug_container.h"
#include "engine/uplug.h"
#include "modules/control/ug_midi_device.h"

namespace {
// Timecents of the zone's volume envelope as the envelope's volts: (timecents + 8000) / 1200.
float timecents_to_volts(int32_t timecents) { return static_cast<float>((timecents + 8000) * 10 * 0.00008333333); }
// Below half the range of the 32-bit sample clock, so the signed distance to a stage's end that
// render computes stays positive until the end is reached.
constexpr uint32_t kLongestStage = 1u << 30;  // samples; longer stages are cut
}  // namespace

ug_sample_player2::ug_sample_player2() {
  channel = -1;
  set_process_routine(&ug_sample_player2::render_silence);
}

// The copy shares the first instance's handover, so all voices see the same channel requests. The
// cast needs the base clone to build an object of this class.
std::unique_ptr<ug_base> ug_sample_player2::clone() {
  std::unique_ptr<ug_base> copy = ug_notesource::clone();
  auto* player = static_cast<ug_sample_player2*>(copy.get());
  player->bend = bend;
  player->share_handover_of(first());
  return copy;
}

// Rows go in by plug number, 0 to 4. The note source's own list is not used, only its MIDI plug.
void ug_sample_player2::list_interface(std::vector<InterfaceObject>& rows) {
  list_midi_in_plug(rows, PN_MIDI_INPUT, &midi_in);
  rows.push_back(plug_row(PN_LEFT_OUT, "Left Out").out().audio(&left_));
  rows.push_back(plug_row(PN_RIGHT_OUT, "Right Out").out().audio(&right_));
  rows.push_back(
      plug_row(PN_BANK, "Bank").in().choice(&bank_choice).value("0").list("1,2,3").help(kSoundfontBankHelp));
  rows.push_back(
      plug_row(PN_PATCH, "Patch").in().choice(&patch_choice).value("0").list("1,2,3").help(kSoundfontPatchHelp));
}

void ug_sample_player2::open() {
  ug_notesource::open();
  sample_rate_ = get_sample_rate();
  env_stage = STAGE_IDLE;
  env_level = 0.0f;
  set_sinc_table(get_sinc_table());
  // Must come before the channel requests, which are skipped while there is no bank.
  attach_bank();
  apply_channel_requests();
  if (is_master()) set_process_routine(&ug_sample_player2::render_silence);
  reset_sleep_countdown();
}

// Render.
void ug_sample_player2::OnUiNotify(int32_t code, int32_t value) {
  if (code == kNotifyChannels) {
    apply_channel_requests();
    first().request_gui_update();
  } else if (code == kNotifyBankLoaded) {
    // The voice lets go of its zone before the new bank is attached. Its outputs may still be
    // running, so the next span writes zeros and then stops them.
    silence_voice();
    set_process_routine(&ug_sample_player2::render_silence_and_stop);
    attach_bank();
    return;
  }
  ug_notesource::OnUiNotify(code, value);
}

// Engine start or render: the channels' choices the document made, bank first.
void ug_sample_player2::apply_channel_requests() {
  int32_t b = 0, p = 0;
  for (int32_t ch = 0; bank && ch < SoundFontBank::kChannels; ++ch) {
    if (!handover().requested_channel(ch, b, p)) continue;
    // On a channel without a program this only stores the bank, so the zones are built once, by
    // the program change that follows.
    bank->SetChannelBank(ch, b);
    bank->SetChannelProgram(ch, p);
  }
}

// Render.
void ug_sample_player2::on_plug_state_change(uint32_t time, connector* c, int32_t state) {
  const int32_t plug = c->to->GetIndex();
  if (plug == PN_BANK || plug == PN_PATCH) {
    // The bank is shared, so one instance applies the change and the others ignore it.
    if (!is_master()) return;
    const int32_t slot = handover().selected_channel();
    if (plug == PN_BANK) on_bank_select(slot, bank_choice);
    else on_program_change(static_cast<uint32_t>(slot), patch_choice);
    return;
  }
  ug_notesource::on_plug_state_change(time, c, state);
}

void ug_sample_player2::set_rom_warning(bool on) {
  if (first().store_rom_warning(on)) first().request_gui_update();
}

// Render.
void ug_sample_player2::on_program_change(uint32_t midi_channel, int32_t program) {
  set_rom_warning(false);
  if (bank) bank->SetChannelProgram(static_cast<int32_t>(midi_channel & 15), program);
  first().request_gui_update();
}

// Render.
void ug_sample_player2::on_bank_select(int32_t midi_channel, int32_t bank_number) {
  set_rom_warning(false);
  if (bank) bank->SetChannelBank(midi_channel & 15, bank_number);
  first().request_gui_update();
}

// Render.
void ug_sample_player2::on_midi(uint32_t time, uint32_t message) {
  // The low four bits are the MIDI channel: a status byte of 0x93 is tested against channel 3.
  if (!bank || !bank->IsChannelEnabled(static_cast<int32_t>(message & 0x0F))) return;
  ug_notesource::on_midi(time, message);
}

// Render.
void ug_sample_player2::silence_voice() {
  // Leaves the process routine and the output states to the caller. The null zone is how render
  // learns that the voice has ended.
  if (VoiceList* v = voices()) v->VoiceOfNoteSource(this);
  zone = nullptr;
  env_stage = STAGE_IDLE;
  env_level = env_increment = 0.0f;
}

// Render.
void ug_sample_player2::note_on(int16_t midi_channel, int16_t note_number, int16_t velocity) {
  ug_notesource::note_on(midi_channel, note_number, velocity);
  wake();
  bend = bend_at_note_start().bend;
  // Taken before the envelope is reset below: only a voice that was sounding has outputs to stop.
  const bool sounding = env_stage != STAGE_IDLE;
  const zone_result found = set_zone(midi_channel, note_number, velocity);
  if (found != kPlayable) {
    set_rom_warning(found == kRomSample);
    zone = nullptr;
    env_stage = STAGE_IDLE;
    env_level = env_increment = 0.0f;
    if (sounding) {
      set_output_state(GetClock(), get_plug(PN_LEFT_OUT), ST_STOP);
      set_output_state(GetClock(), get_plug(PN_RIGHT_OUT), ST_STOP);
    }
    set_process_routine(&ug_sample_player2::render_silence);
    reset_sleep_countdown();
    return;
  }
  set_rom_warning(false);
  if (partner_header) set_process_routine(&ug_sample_player2::render_stereo);
  else set_process_routine(&ug_sample_player2::render_mono);
  env_attack = timecents_to_volts(zone->GetGenerator(Jzone::GEN_ATTACK_VOL_ENV));
  env_decay = timecents_to_volts(zone->GetGenerator(Jzone::GEN_DECAY_VOL_ENV));
  env_release = timecents_to_volts(zone->GetGenerator(Jzone::GEN_RELEASE_VOL_ENV));
  // A generator of 250 gives 7.5 V, which advance_stage scales to a level of 0.75.
  env_sustain = 10.0f - static_cast<float>(zone->GetGenerator(Jzone::GEN_SUSTAIN_VOL_ENV)) * 0.01f;
  set_output_state(GetClock(), get_plug(PN_LEFT_OUT), ST_RUN);
  set_output_state(GetClock(), get_plug(PN_RIGHT_OUT), ST_RUN);
  compute_increment();
  // render steps before it interpolates, so starting one increment back puts the first output
  // sample at phase 0. Needs the increment computed just above.
  phase = -phase_increment;
  // From idle, advance_stage enters the attack at level 0, also when the voice was still sounding.
  env_stage = STAGE_IDLE;
  advance_stage(GetClock());
}

// Render.
void ug_sample_player2::note_off(int16_t midi_channel, int16_t note_number, int16_t velocity) {
  wake();
  // A voice already in its release, or idle, is left alone, so a second note-off does not restart
  // the fade.
  if (env_stage <= STAGE_SUSTAIN) start_release(GetClock());
}

// Render: a voice taken for another note fades out in about 5 ms.
void ug_sample_player2::note_cut(int16_t midi_channel, int16_t note_number, int16_t velocity) {
  wake();
  const float release = env_release;
  // -1 V is 2^(-9200/1200) s, about 4.9 ms or 217 samples at 44100 Hz. start_release fixes the
  // stage's length at once, so the zone's own value can be put back afterwards.
  env_release = -1.0f;
  // Also shortens a release that is already running; note_off then finds the release stage and
  // does not start another.
  if (env_stage != STAGE_IDLE) start_release(GetClock());
  note_off(midi_channel, note_number, velocity);
  env_release = release;
}

// Render.
void ug_sample_player2::on_pitch_bend(float value) {
  if (!zone) return;
  bend = value;
  compute_increment();
}

// Render.
void ug_sample_player2::compute_increment() {
  // The sum is in semitones: range 2, bend 0.5, note 64 and root key 60 without tuning give 5.
  const float range = bend_of(note_channel & 15).range;
  phase_increment = increment_for(range * bend + (note - root_key) + tune_semitones, sample_rate_);
}

// Render.
void ug_sample_player2::start_stage(uint32_t time, float rate, float target) {
  // Undoes timecents_to_volts: 0 timecents become 6.667 V and here 2^0, one second.
  const double seconds = std::exp2((static_cast<double>(rate) * 12000.0 * 0.1 - 8000.0) / 1200.0);
  // At least one sample, so the division below stays finite and each timed stage moves the clock
  // on.
  const double length = std::clamp(seconds * sample_rate_, 1.0, static_cast<double>(kLongestStage));
  env_increment = static_cast<float>((target - env_level) / length);
  env_stage_end = time + static_cast<uint32_t>(length);
}

// Render.
void ug_sample_player2::start_release(uint32_t time) {
  set_loop_held(false);
  // The release is entered only from the sustain case, so that stage is set first. The fade starts
  // from the current level, even in mid-attack.
  env_stage = STAGE_SUSTAIN;
  advance_stage(time);
}

// Render.
void ug_sample_player2::advance_stage(uint32_t time) {
  // Stands for a stage without a timed end; start_stage overwrites it for the others.
  env_stage_end = kSustaining;
  switch (env_stage) {
    case STAGE_IDLE:
      env_stage = STAGE_ATTACK;
      env_level = 0.0f;
      start_stage(time, env_attack, 1.0f);
      break;
    case STAGE_ATTACK:
      env_stage = STAGE_DECAY;
      start_stage(time, env_decay, env_sustain * 0.1f);
      break;
    case STAGE_DECAY:
      env_stage = STAGE_SUSTAIN;
      // The ramp can miss its target slightly, as its end time drops the fraction of a sample.
      env_level = env_sustain * 0.1f;
      env_increment = 0.0f;
      if (env_sustain <= 0.0f) end_voice_at(time);
      break;
    case STAGE_SUSTAIN:
      env_stage = STAGE_RELEASE;
      set_loop_held(false);
      start_stage(time, env_release, 0.0f);
      break;
    default: end_voice_at(time); break;
  }
}

// Render.
void ug_sample_player2::end_voice_at(uint32_t time) {
  silence_voice();
  set_output_state(time, get_plug(PN_LEFT_OUT), ST_STOP);
  set_output_state(time, get_plug(PN_RIGHT_OUT), ST_STOP);
  set_process_routine(&ug_sample_player2::render_silence);
  reset_sleep_countdown();
}

// Render.
void ug_sample_player2::render_silence(int32_t offset, int32_t count) {
  std::fill(left_ + offset, left_ + offset + count, 0.0f);
  std::fill(right_ + offset, right_ + offset + count, 0.0f);
  samples_before_sleep -= count;
  if (samples_before_sleep <= 0) set_process_routine(&ug_sample_player2::process_sleep);
}

// Render.
void ug_sample_player2::render_silence_and_stop(int32_t offset, int32_t count) {
  std::fill(left_ + offset, left_ + offset + count, 0.0f);
  std::fill(right_ + offset, right_ + offset + count, 0.0f);
  // The stop is dated after the zeros just written, not at the start of the span.
  const uint32_t end = GetBlockStartTime() + static_cast<uint32_t>(offset + count);
  set_output_state(end, get_plug(PN_LEFT_OUT), ST_STOP);
  set_output_state(end, get_plug(PN_RIGHT_OUT), ST_STOP);
  set_process_routine(&ug_sample_player2::render_silence);
  reset_sleep_countdown();
}

void ug_sample_player2::render_mono(int32_t offset, int32_t count) { render<false>(offset, count); }
void ug_sample_player2::render_stereo(int32_t offset, int32_t count) { render<true>(offset, count); }

// Render: pieces that end where the envelope's stage ends.
template <bool kStereo>
void ug_sample_player2::render(int32_t offset, int32_t count) {
  float* const left = left_;
  float* const right = right_;
  const uint32_t block_start = GetBlockStartTime();
  const int32_t end = offset + count;
  int32_t i = offset;
  while (i < end) {
    int32_t stop = end;
    if (env_stage_end != kSustaining) {
      // Unsigned subtraction survives the clock's wrap: an end of 0x10 seen from 0xFFFFFFF0 is 32
      // samples away.
      const auto left_in_stage = static_cast<int32_t>(env_stage_end - (block_start + static_cast<uint32_t>(i)));
      if (left_in_stage <= 0) {
        // Uses up no samples; the loop then looks at the new stage, unless the voice has ended.
        advance_stage(block_start + static_cast<uint32_t>(i));
        if (zone == nullptr) break;
        continue;
      }
      stop = std::min(end, i + left_in_stage);
    }
    float level = env_level;
    const float gain_step = env_increment;
    const uint32_t last = sample_end;
    steps s = begin_steps();
    for (; i < stop; ++i) {
      if (!step(s)) {
        // The sample has run out. i is not advanced, so the zero fill below starts at this very
        // sample.
        end_steps(s);
        env_level = level;
        end_voice_at(block_start + static_cast<uint32_t>(i));
        break;
      }
      level += gain_step;
      const float primary = interpolate_from(s.data, s.position, s.phase, last);
      if constexpr (kStereo) {
        // In a stereo pair the zone's own sample feeds the right output and its partner the left.
        right[i] = primary * level;
        left[i] =
            interpolate_from(s.data, s.position + static_cast<uint32_t>(partner_offset), s.phase, partner_end) *
            level;
      } else {
        left[i] = right[i] = primary * level;
      }
    }
    if (zone == nullptr) break;
    end_steps(s);
    if constexpr (kStereo) partner_position = position + static_cast<uint32_t>(partner_offset);
    env_level = level;
  }
  if (i < end) {
    std::fill(left + i, left + end, 0.0f);
    std::fill(right + i, right + end, 0.0f);
  }
}
