/*
 * Holds the sequencer's editable state and hands the twin a complete copy of it after an edit. The
 * setters change a member, announce the edit fields that show it and call ReloadPattern, which
 * fills and publishes the patterns. Text and numbers typed into the fields reach the same setters
 * through SetFieldText and SetFieldNormalized. In the other direction, Refresh takes the beat
 * level and, in song mode, the song position from the twin.
 */
#include "controls/patt_seq.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "controls/record_counts.h"
#include "controls/step_seq_editor.h"
#include "engine/utilities.h"
#include "modules/control/midi_bar.h"
#include "modules/control/ug_step_sequencer.h"
#include "platform/classlib/archive.h"

RV_IMPLEMENT_SERIAL(CPattSeq, 1)

namespace {
// Pattern numbers kept in the song: the room's patterns, or negative for the end of the song.
int32_t song_entry_within_room(int32_t pattern) { return std::min(pattern, CPattSeq::kPatternCount - 1); }
}  // namespace

CPattSeq::CPattSeq(const Module_Info* type) : CControl(type) {
  SetDatatype(kDatatypeDouble);
  // The first song is one bar long: pattern 1 in bar 0, then -1 as its end. It agrees with
  // current_pattern_, which also starts at 1.
  song_.fill(-1);
  song_[0] = 1;
  step_counts_.fill(kDefaultStepCount);
  for (int field : {parameter_sequencer::kBpm, parameter_sequencer::kStepCount, parameter_sequencer::kBar,
                    parameter_sequencer::kPattern, parameter_sequencer::kMode, parameter_sequencer::kBeat})
    AddField(parameter_sequencer::kField, field);
}

void CPattSeq::AddField(int kind, int index) {
  // The parameter list receives the object, and fields_ keeps a plain pointer to it, valid as long
  // as the list holds the parameter.
  fields_.push_back(static_cast<parameter_sequencer*>(
      AppendParameter(std::make_unique<parameter_sequencer>(this, kind, index))));
}

parameter_sequencer* CPattSeq::FindField(int kind, int index) const {
  for (parameter_sequencer* field : fields_)
    if (field->kind() == kind && field->index() == index) return field;
  return nullptr;
}

CVisualOb* CPattSeq::CreateVisual(int view_type) {
  if (view_type != kViewPanel) return CControl::CreateVisual(view_type);
  // The view type doubles as a bit of the type's flags. A type without that bit has no panel face,
  // so callers can receive null.
  if ((GetTypeFlags() & kViewPanel) == 0) return nullptr;
  return new ctl_step_seq(this, IsDrumLayout());
}

void CPattSeq::Announce(const char* name) {
  for (parameter_sequencer* field : fields_)
    if (field->get_name() == name) field->notify_value_changed();
}

void CPattSeq::AnnounceEditable(const char* name) {
  for (parameter_sequencer* field : fields_)
    if (field->get_name() == name) field->notify_enable_changed();
}

int CPattSeq::WholeNumber(double value) {
  // NaN is tested first because clamp lets it through and converting it to int is undefined. Both
  // limits are exact as doubles, so 3e9 gives 2147483647.
  return std::isnan(value) ? 0 : static_cast<int>(std::clamp(value, -2147483648.0, 2147483647.0));
}

std::string CPattSeq::FieldText(int field) const {
  char text[32] = "";
  switch (field) {
    // 120 is written as "120.0". A field without a case, such as kBeat, gives an empty text.
    case parameter_sequencer::kBpm: std::snprintf(text, sizeof text, "%3.1f", static_cast<double>(tempo_)); break;
    case parameter_sequencer::kStepCount:
      std::snprintf(text, sizeof text, "%d", GetStepCount(current_pattern_));
      break;
    case parameter_sequencer::kBar: std::snprintf(text, sizeof text, "%d", bar_); break;
    case parameter_sequencer::kPattern: std::snprintf(text, sizeof text, "%d", current_pattern_); break;
    case parameter_sequencer::kMode: std::snprintf(text, sizeof text, "%d", song_mode_ ? 1 : 0); break;
    default: break;
  }
  return text;
}

void CPattSeq::SetFieldText(int field, const std::string& text) {
  const double value = string_to_float(text);
  // Tempo and mode use the unrounded value, the other fields this whole number, cut towards zero:
  // "7.9" selects pattern 7. For the mode, 0.5 is still off.
  const int whole = WholeNumber(value);
  switch (field) {
    case parameter_sequencer::kBpm: SetTempo(static_cast<float>(value)); break;
    case parameter_sequencer::kStepCount: SetStepCount(whole); break;
    case parameter_sequencer::kBar: SetBar(whole); break;
    case parameter_sequencer::kPattern: SetPattern(whole); break;
    case parameter_sequencer::kMode: SetSongMode(value > 0.5); break;
    default: break;
  }
}

bool CPattSeq::FieldEditable(int field) const {
  if (field == parameter_sequencer::kStepCount) return HasCurrentPattern();
  if (field == parameter_sequencer::kBar) return song_mode_;
  return true;
}

float CPattSeq::FieldNormalized(int kind, int index) const {
  if (kind != parameter_sequencer::kField) return 0.0f;
  // The tempo passes unscaled in both directions: 120 BPM is 120.0, not a share of a range.
  if (index == parameter_sequencer::kBpm) return tempo_;
  if (index == parameter_sequencer::kBeat) return beat_;
  return 0.0f;
}

void CPattSeq::SetFieldNormalized(int kind, int index, float value) {
  if (kind == parameter_sequencer::kField && index == parameter_sequencer::kBpm) SetTempo(value);
}

int32_t CPattSeq::GetStepCount(int pattern) const {
  return pattern >= 0 && pattern < kPatternCount ? step_counts_[pattern] : 0;
}

int32_t CPattSeq::GetSongEntry(int bar) const { return bar >= 0 && bar < kSongLength ? song_[bar] : -1; }

void CPattSeq::SetSongEntry(int bar, int32_t pattern) {
  // Pattern 40 is stored as 31, while -1 is kept as it is. A bar outside the song is ignored.
  if (bar >= 0 && bar < kSongLength) song_[bar] = song_entry_within_room(pattern);
}

void CPattSeq::SetPatternStepCount(int pattern, int32_t count) {
  if (pattern >= 0 && pattern < kPatternCount) step_counts_[pattern] = std::clamp(count, 0, kMaxSteps);
}

void CPattSeq::SetTempo(float tempo) {
  // Stored before the reload, which passes tempo_ on to the twin.
  tempo_ = tempo;
  Announce("BPM");
  RefreshEditParameters();
  ReloadPattern(current_pattern_);
}

void CPattSeq::SetBar(int bar) {
  if (bar == bar_) return;
  // bar_ must change before SetPattern, which in song mode writes its pattern to song_[bar_]. In
  // the other order the new bar's pattern would overwrite the entry of the old bar.
  bar_ = std::clamp(bar, 0, kSongLength - 1);
  SetPattern(song_[bar_]);
  RefreshEditParameters();
}

void CPattSeq::SetPattern(int pattern) {
  if (pattern == current_pattern_) return;
  pattern = std::min(pattern, kPatternCount - 1);
  // Both values are taken while current_pattern_ is still the old one. Going from -1 to 5 or from
  // 5 to -1 sets none_changed, since the step count field becomes editable or stops being so;
  // going from 1 to 5 does not.
  const bool none_changed = !HasCurrentPattern() || pattern < 0;
  const int32_t old_steps = GetStepCount(current_pattern_);
  current_pattern_ = pattern;
  if (song_mode_) SetSongEntry(bar_, pattern);
  // In song mode too: the twin plays the song it was handed last.
  ReloadPattern(pattern);
  Announce("Pattern");
  if (GetStepCount(pattern) != old_steps) Announce("StepCount");
  OnStepCountChanged(none_changed);
}

void CPattSeq::SetSongMode(bool song_mode) {
  // FieldEditable reads this flag for "Bar", so it changes before the watchers are told to ask
  // again.
  song_mode_ = song_mode;
  AnnounceEditable("Bar");
  ReloadPattern(current_pattern_);
}

void CPattSeq::SetStepCount(int count) {
  // current_pattern_ can be negative, and the index below relies on this test. A count of 0
  // becomes 1 here, while SetPatternStepCount keeps 0.
  if (!HasCurrentPattern()) return;
  // The editor offers 1..32; the room holds 32 steps.
  step_counts_[current_pattern_] = std::clamp(count, 1, kMaxSteps);
  Announce("StepCount");
  ReloadPattern(current_pattern_);
}

void CPattSeq::OnStepCountChanged(bool none_changed) {
  // With no pattern the field reads 0, so its text may change along with its editability, for
  // example from 16 to 0.
  if (!none_changed) return;
  AnnounceEditable("StepCount");
  Announce("StepCount");
}

void CPattSeq::ClearPattern(bool) {
  // Going through SetStepCount announces the field and reloads the twin as well.
  if (HasCurrentPattern()) SetStepCount(kDefaultStepCount);
}

void CPattSeq::CopyPatterns(int source, int first, int last) {
  if (source < 0 || source >= kPatternCount) return;
  // The range is cut to the existing patterns, and a last below first copies nothing. Nothing is
  // announced or reloaded here, so a running twin gets the copies at the next ReloadPattern.
  for (int p = std::max(first, 0); p <= std::min(last, kPatternCount - 1); ++p)
    step_counts_[p] = step_counts_[source];
}

ug_step_sequencer* CPattSeq::Twin() const { return dynamic_cast<ug_step_sequencer*>(GetDspUnit()); }

// The pattern number is ignored: this class holds step counts but no notes, so an override has to
// supply the events.
void CPattSeq::BuildPatternMidi(int, MidiBar& bar) const {
  bar.Clear();
  bar.length = MidiBar::kEmptyLength;
}

// The argument does not narrow the work: the whole set is rebuilt for each edit.
void CPattSeq::ReloadPattern(int) {
  ug_step_sequencer* twin = Twin();
  if (!twin) return;
  sequencer_handover& handover = *twin->patterns();
  sequencer_patterns& patterns = handover.to_fill();
  patterns.song_mode = song_mode_;
  patterns.current_pattern = current_pattern_;
  patterns.song = song_;
  for (int p = 0; p < kPatternCount; ++p) {
    // BuildPatternMidi expects an empty bar, so what the bar held before is removed first.
    patterns.bars[p].Clear();
    BuildPatternMidi(p, patterns.bars[p]);
  }
  // Publishing comes after the last bar is filled, so that the twin is not given a half-written
  // set. The tempo goes to the twin directly, outside that set.
  handover.publish();
  twin->set_tempo(tempo_);
}

ug_base* CPattSeq::CreateDspUnit() {
  ug_base* twin = CControl::CreateDspUnit();
  if (!twin) return nullptr;
  if (song_mode_ && bar_ != 0) {
    bar_ = 0;
    SetPattern(song_[0]);
    RefreshEditParameters();
  }
  // Needed even after the rewind above: SetPattern returns early when song_[0] is already the
  // current pattern, and then hands nothing over.
  ReloadPattern(current_pattern_);
  return twin;
}

void CPattSeq::Refresh() {
  const ug_step_sequencer* twin = Twin();
  if (!twin) return;
  // A level of 75 becomes 0.75.
  beat_ = static_cast<float>(twin->get_beat_level()) * 0.01f;
  Announce("Beat");
  // SetBar also selects that bar's pattern. Outside song mode the position is ignored and the bar
  // stays where it was.
  if (song_mode_) SetBar(twin->get_song_position());
}

void CPattSeq::Serialize(CArchive& ar) {
  CControl::Serialize(ar);
  if (ar.IsStoring()) {
    // The order written here is the order the reading half follows. The step counts and the bar
    // are not part of this record.
    ar.WriteInt32(kPatternCount);
    ar.WriteFloat(tempo_);
    ar.WriteInt32(song_mode_ ? 1 : 0);
    ar.WriteInt32(kSongLength);
    for (int32_t entry : song_) ar.WriteInt32(entry);
    ar.WriteInt32(current_pattern_);
    return;
  }
  const int32_t v = GetFileVersion();
  // These bytes are dropped so that the reads after them start at the right place.
  if (v < 18) ar.ReadBytes(16);
  ar.ReadInt32();  // the pattern count: always the room's
  tempo_ = ar.ReadFloat();
  song_mode_ = ar.ReadInt32() != 0;
  const int32_t length = read_record_count(ar, 4);
  // The loop covers the stored length, not the room's: with 120 entries the last 20 are read and
  // dropped, so that the current pattern is read from its own place. A shorter song leaves the
  // remaining bars unchanged.
  for (int32_t i = 0; i < length; ++i) {
    const int32_t entry = ar.ReadInt32();
    if (i < kSongLength) song_[i] = song_entry_within_room(entry);
  }
  // Older files lack this number and keep the pattern already set. A negative number is read as
  // -1.
  if (v >= 25) current_pattern_ = std::clamp(ar.ReadInt32(), -1, kPatternCount - 1);
}
