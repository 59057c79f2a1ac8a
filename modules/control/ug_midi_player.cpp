#include "modules/control/ug_midi_player.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>

#include "engine/file_lookup.h"
#include "platform/classlib/file.h"

namespace {

// A step between two scheduled ticks never reaches past half the sample clock's range, which
// wrap-safe time comparisons would take for the past.
constexpr double kLongestStep = 1u << 30;

}  // namespace

void ug_midi_player::list_interface(std::vector<InterfaceObject>& rows) {
  rows.push_back(plug_row(PN_FILE_NAME, "File Name")
                     .in()
                     .text(&file_name_)
                     .value("popcorn")
                     .list("mid")
                     .flags(IO_FILENAME)
                     .help("A MIDI filename(*.mid)"));
  rows.push_back(plug_row(PN_TEMPO, "Tempo")
                     .in()
                     .audio(&tempo_)
                     .value("12")
                     .list("16,5,16,5")
                     .flags(IO_NEVER_POLYPHONIC)
                     .help("10V = 100 bpm"));
  rows.push_back(plug_row(PN_MIDI_OUT, "MIDI Out").out().midi(&out_));
  rows.push_back(plug_row(PN_IGNORE_TEMPO, "Ignore MIDI tempo Changes")
                     .parameter()
                     .boolean(&ignore_tempo_)
                     .value("0")
                     .help("Tempo is usually set by the MIDI file, this setting overrides it."));
  rows.push_back(plug_row(PN_LOOP, "Loop Mode")
                     .parameter()
                     .boolean(&loop_)
                     .value("0")
                     .help("Entire sequence loops from end, back to beginning"));
}

void ug_midi_player::open() {
  feed_unwired_audio_inputs();
  ug_base::open();
  last_clock_at_.reset();
  if (load_file() != 0) return;
  // Modules opened after this one must not be woken before their own open: the first tick runs
  // as the first event instead of here.
  run_at(GetClock(), &ug_midi_player::start_playing);
}

int32_t ug_midi_player::load_file() {
  const auto cannot_load = [this] {
    report_error("Cannot Find/Load this file.  Check that it is in the plug-in's file folder (" +
                 file_lookup_text(GetMaster()->ModuleFilePath(file_name_, "mid")) + "): " + file_name_);
    return 1;
  };
  std::unique_ptr<CFile> file = GetMaster()->OpenModuleFile(file_name_, "mid");
  if (!file) return cannot_load();
  const uint64_t length = file->GetLength();
  if (length > smf_file::kMaxFileBytes) {
    report_error("This MIDI file is too large to play: " + file_name_);
    return 1;
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(length));
  if (file->Read(bytes.data(), bytes.size()) != bytes.size()) return cannot_load();
  file.reset();
  std::string error;
  const bool played = file_.load(std::move(bytes), error);
  for (int32_t i = 0; i < file_.unknown_chunks(); ++i)
    report_error("We've hit (and skipped over) an UNKNOWN CHUNK\n");
  if (!played) {
    report_error(error);
    if (error == "This is NOT a Standard MIDI File") GetMaster()->RequestRestart();
    return 1;
  }
  // At least one tick between clocks: a division below 24 would otherwise never move on.
  clock_interval_ = std::max(1, file_.division() / 24);
  rewind();
  return 0;
}

void ug_midi_player::rewind() {
  file_.rewind();
  current_tick_ = 0;
  next_due_tick_ = 0;
  next_clock_tick_ = 0;
  fraction_ = 0.0;
}

double ug_midi_player::tempo_of_sample(float sample) {
  if (!std::isfinite(sample)) return sample;
  // A sample holds a typed voltage only to float precision ("12" V is 1.2000000477): the tempo is
  // the shortest decimal that reads back as the sample, times 100, so that 12 V is 120 bpm
  // exactly and a song plays without the float's drift.
  char text[48];
  const std::to_chars_result written =
      std::to_chars(text, text + sizeof text, sample, std::chars_format::scientific);
  char* const e = std::find(text, written.ptr, 'e');
  if (e == written.ptr) return static_cast<double>(sample) * 100.0;
  const char* digits = e + 1;
  if (*digits == '+') ++digits;
  int exponent = 0;
  std::from_chars(digits, written.ptr, exponent);
  const std::to_chars_result shifted = std::to_chars(e + 1, text + sizeof text, exponent + 2);
  double bpm = static_cast<double>(sample) * 100.0;
  std::from_chars(text, shifted.ptr, bpm);
  return bpm;
}

double ug_midi_player::tempo_input() const {
  const UPlug* p = get_plug(PN_TEMPO);
  return p->GetSampleBlock() ? tempo_of_sample(p->GetSample()) : 120.0;
}

void ug_midi_player::set_tempo(double bpm) {
  // NaN goes to the slowest tempo.
  bpm = std::isnan(bpm) ? kMinTempo : std::clamp(bpm, kMinTempo, kMaxTempo);
  const int32_t division = std::max(1, file_.division());
  samples_per_tick_ = get_sample_rate() / (division * bpm / 60.0);
}

// Render.
void ug_midi_player::on_plug_state_change(uint32_t time, connector* c, int32_t state) {
  if (GetClock() <= 10) return;
  const int32_t plug = c->to->GetIndex();
  if (plug == PN_TEMPO) set_tempo(tempo_input());
  else if (plug == PN_FILE_NAME) report_error("Filename change will take effect next time you push 'Play'");
}

// Render.
void ug_midi_player::start_playing() {
  set_tempo(tempo_input());
  tick();
  push(0xFA);
  if (pushed_) get_plug(PN_MIDI_OUT)->WakeConnectedModules();
  pushed_ = false;
}

// Render.
void ug_midi_player::push(uint32_t message) {
  out_.Push({GetClock(), 0, message});
  pushed_ = true;
}

// Render.
void ug_midi_player::loop_again() {
  const double fraction = fraction_;
  rewind();
  // A song shorter than a sample still starts again on time. A follower's clock starts again with
  // the song, one clock at the loop's sample: the clock already sent at this sample (a song a
  // whole number of clocks long, or loops shorter than a sample) stands for tick 0's.
  fraction_ = fraction;
  if (last_clock_at_ == GetClock()) next_clock_tick_ = static_cast<uint32_t>(clock_interval_);
}

// Render.
void ug_midi_player::tick() {
  if (next_clock_tick_ == current_tick_) {
    push(0xF8);
    last_clock_at_ = GetClock();
    next_clock_tick_ += static_cast<uint32_t>(clock_interval_);
  }
  if (next_due_tick_ == current_tick_) {
    next_due_tick_ = smf_file::kNoTick;
    for (int32_t i = 0; i < file_.track_count(); ++i) {
      smf_track& t = file_.track(i);
      smf_event e;
      while (!t.finished() && t.next_tick <= current_tick_) {
        smf_file::read_event(t, e);
        if (e.kind == smf_event::channel_message) push(e.message);
        else if (e.kind == smf_event::tempo && !ignore_tempo_)
          set_tempo(static_cast<double>(60000000u / e.tempo_us));
      }
      if (!t.finished()) next_due_tick_ = std::min(next_due_tick_, t.next_tick);
    }
    if (next_due_tick_ == smf_file::kNoTick) {
      if (!loop_) {
        push(0xFC);
        run_at(GetClock() + static_cast<uint32_t>(get_sample_rate() * 0.5f), &ug_midi_player::request_restart);
      } else if (current_tick_ == 0) {
        // A song that ends at tick 0 would start again within its own sample for ever: it lasts
        // until the next clock.
        next_due_tick_ = next_clock_tick_;
      } else {
        loop_again();
      }
    }
  }
  const uint32_t next = std::min(next_clock_tick_, next_due_tick_);
  next_due_tick_ = next;
  const double samples =
      std::min(static_cast<double>(next - current_tick_) * samples_per_tick_ + fraction_, kLongestStep);
  const double whole = std::floor(samples);
  fraction_ = samples - whole;
  run_at(GetClock() + static_cast<uint32_t>(whole), &ug_midi_player::tick);
  current_tick_ = next;
  if (pushed_) get_plug(PN_MIDI_OUT)->WakeConnectedModules();
  pushed_ = false;
}

// Render.
void ug_midi_player::request_restart() { GetMaster()->RequestRestart(); }
