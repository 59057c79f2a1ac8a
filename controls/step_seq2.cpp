/*
 * Keeps a fixed grid of note steps for each pattern, edits them through the sequencer's fields,
 * stores them in the patch and turns a pattern into MIDI. Edits go either to the current step of
 * the current pattern or, through SetStep, to a step named by its indices; ReloadPattern then has
 * to follow for the change to be taken up. The base class keeps the step counts and the current
 * pattern, so most overrides here call it and add only the step part. In the archive the steps
 * come after the base record.
 */
#include "controls/step_seq2.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "controls/record_counts.h"
#include "engine/utilities.h"
#include "modules/control/midi_bar.h"
#include "platform/classlib/archive.h"

RV_IMPLEMENT_SERIAL(CStepSeq2, 1)

namespace {
constexpr const char* kNoteNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
constexpr int32_t kLowestNote = -1;
constexpr int32_t kHighestNote = 127;
}  // namespace

CStepSeq2::CStepSeq2(const Module_Info* type) : CPattSeq(type) {
  for (int p = kPatternCount - 1; p >= 0; --p) {
    SetPatternStepCount(p, kDefaultStepCount);
    // The whole room is filled, not just the counted steps, so a pattern that is lengthened later
    // has default steps waiting in it.
    steps_[p].fill(step_record{});
  }
  for (int field : {parameter_sequencer::kStepNum, parameter_sequencer::kNote, parameter_sequencer::kVelocity,
                    parameter_sequencer::kModulation, parameter_sequencer::kSlide})
    AddField(parameter_sequencer::kField, field);
}

bool CStepSeq2::IsStepField(int kind, int index) {
  if (kind != parameter_sequencer::kField) return false;
  switch (index) {
    case parameter_sequencer::kStepNum:
    case parameter_sequencer::kNote:
    case parameter_sequencer::kVelocity:
    case parameter_sequencer::kModulation:
    case parameter_sequencer::kSlide: return true;
    default: return false;
  }
}

void CStepSeq2::RefreshEditParameters() {
  Announce("Bar");
  for (const char* name : {"Note", "Velocity", "Modulation", "Slide"}) Announce(name);
}

// GetStep answers with a default step when the current pattern or step lies outside the grid, so
// the fields then show default values and no bounds check is needed here.
std::string CStepSeq2::FieldText(int field) const {
  if (!IsStepField(parameter_sequencer::kField, field)) return CPattSeq::FieldText(field);
  const step_record step = GetStep(GetCurrentPattern(), current_step_);
  int32_t shown = 0;
  switch (field) {
    case parameter_sequencer::kStepNum: shown = current_step_; break;
    case parameter_sequencer::kNote: return GetNoteText();
    case parameter_sequencer::kVelocity: shown = step.velocity; break;
    case parameter_sequencer::kModulation: shown = step.modulation; break;
    default: shown = step.slide ? 1 : 0; break;
  }
  return std::to_string(shown);
}

void CStepSeq2::SetFieldText(int field, const std::string& text) {
  if (!IsStepField(parameter_sequencer::kField, field)) {
    CPattSeq::SetFieldText(field, text);
    return;
  }
  // Text for the slide field changes nothing; slide is a switch and is set through
  // SetFieldNormalized.
  const double value = string_to_float(text);
  const int whole = WholeNumber(value);
  if (field == parameter_sequencer::kStepNum) {
    SetCurrentStep(whole);
  } else if (field == parameter_sequencer::kNote) {
    SetNoteText(text);
  } else if (step_record* step = CurrentStep(); step && field != parameter_sequencer::kSlide) {
    (field == parameter_sequencer::kVelocity ? step->velocity : step->modulation) = whole;
    ReloadPattern(GetCurrentPattern());
  }
}

bool CStepSeq2::FieldEditable(int field) const {
  return IsStepField(parameter_sequencer::kField, field) ? HasCurrentPattern() : CPattSeq::FieldEditable(field);
}

float CStepSeq2::FieldNormalized(int kind, int index) const {
  if (kind == parameter_sequencer::kField && index == parameter_sequencer::kSlide)
    return GetStep(GetCurrentPattern(), current_step_).slide ? 1.0f : 0.0f;
  return CPattSeq::FieldNormalized(kind, index);
}

void CStepSeq2::SetFieldNormalized(int kind, int index, float value) {
  if (kind != parameter_sequencer::kField || index != parameter_sequencer::kSlide) {
    CPattSeq::SetFieldNormalized(kind, index, value);
    return;
  }
  if (step_record* step = CurrentStep()) step->slide = value > 0.5f;
  ReloadPattern(GetCurrentPattern());
}

std::unique_ptr<CDocOb> CStepSeq2::CreateInstance(const Module_Info* type) {
  return std::make_unique<CStepSeq2>(type);
}

step_record CStepSeq2::GetStep(int pattern, int step) const {
  if (pattern < 0 || pattern >= kPatternCount || step < 0 || step >= kMaxSteps) return {};
  return steps_[pattern][step];
}

void CStepSeq2::SetStep(int pattern, int step, const step_record& record) {
  if (pattern < 0 || pattern >= kPatternCount || step < 0 || step >= kMaxSteps) return;
  steps_[pattern][step] = record;
  // Notes are held to -1..127 because note_message ORs them into a packed word, where a larger
  // number would spill into the velocity byte: 200 is kept as 127, -5 as a rest. Velocity and
  // modulation stay as given and are limited only when sent.
  steps_[pattern][step].note = std::clamp(record.note, kLowestNote, kHighestNote);
  ReloadPattern(pattern);
}

// The pointer leads straight into the grid, so writing through it edits the pattern. It is null
// without a current pattern or with a step outside the room, and callers must test it.
step_record* CStepSeq2::CurrentStep() {
  if (!HasCurrentPattern() || current_step_ < 0 || current_step_ >= kMaxSteps) return nullptr;
  return &steps_[GetCurrentPattern()][current_step_];
}

void CStepSeq2::SetCurrentStep(int step) {
  if (HasCurrentPattern()) {
    // The inner max keeps the upper bound at 0 for an empty pattern, since clamp needs a range
    // that is not reversed.
    current_step_ = std::clamp(step, 0, std::max(GetStepCount(GetCurrentPattern()) - 1, 0));
    for (const char* name : {"Note", "Velocity", "Modulation", "Slide"}) Announce(name);
  } else {
    current_step_ = step;
  }
  Announce("StepNum");
}

void CStepSeq2::SetStepCount(int count) {
  // The step is pulled in before the count shrinks, so it does not point past the new end: step 15
  // with a count of 8 becomes step 7.
  current_step_ = std::clamp(current_step_, 0, std::max(count - 1, 0));
  Announce("StepNum");
  CPattSeq::SetStepCount(count);
}

// Editing starts again at the first step. With none_changed set, editability is announced too, as
// FieldEditable depends on whether there is a current pattern.
void CStepSeq2::OnStepCountChanged(bool none_changed) {
  CPattSeq::OnStepCountChanged(none_changed);
  SetCurrentStep(0);
  if (none_changed)
    for (const char* name : {"StepNum", "Note", "Velocity", "Modulation", "Slide", "StepCount"})
      AnnounceEditable(name);
}

void CStepSeq2::ClearPattern(bool refresh) {
  CPattSeq::ClearPattern(refresh);
  // A cleared step is not a rest: it is note 48 at velocity 100, so a cleared pattern still plays.
  if (HasCurrentPattern()) steps_[GetCurrentPattern()].fill(step_record{});
  if (refresh) RefreshEditParameters();
  ReloadPattern(GetCurrentPattern());
}

// Targets are clipped to the existing patterns, so -2..3 fills 0..3. No reload is asked for here;
// the editor's copy command does that after the call.
void CStepSeq2::CopyPatterns(int source, int first, int last) {
  CPattSeq::CopyPatterns(source, first, last);
  if (source < 0 || source >= kPatternCount) return;
  for (int p = std::max(first, 0); p <= std::min(last, kPatternCount - 1); ++p) steps_[p] = steps_[source];
}

namespace {
// Velocities and controller values outside 0..127 are kept as stored but sent within the byte.
int32_t data_byte(int32_t value) { return std::clamp(value, 0, 127); }
// Packs status, note and velocity from the lowest byte up: 0x90 with note 48 and velocity 100
// gives 0x643090. The note must not be negative, so rests are sorted out before this is called.
int32_t note_message(int32_t status, const step_record& step) {
  return status | step.note << 8 | data_byte(step.velocity) << 16;
}
}  // namespace

void CStepSeq2::BuildPatternMidi(int pattern, MidiBar& bar) const {
  const int32_t steps = GetStepCount(pattern);
  if (steps <= 0) {
    CPattSeq::BuildPatternMidi(pattern, bar);
    return;
  }
  constexpr int32_t kStepTicks = 6;
  // The slid step whose note is still sounding, or null. Each pass must either end that note or
  // carry it on.
  const step_record* held = nullptr;
  for (int32_t s = 0; s < steps; ++s) {
    const step_record& step = steps_[pattern][s];
    const int32_t t = kStepTicks * s;
    // The controller is sent at the first step and then only where the value differs from the step
    // before.
    if (s == 0 || step.modulation != steps_[pattern][s - 1].modulation)
      bar.AddAt(t, 0xB0 | 1 << 8 | data_byte(step.modulation) << 16);
    if (step.note < 0) {
      if (held) bar.AddAt(t, note_message(0x80, *held));
      held = nullptr;
      continue;
    }
    // A held note of the same pitch gets no new note-on, so this step's velocity is not heard. For
    // another pitch the new note starts before the old one is ended.
    if (!held || held->note != step.note) {
      bar.AddAt(t, note_message(0x90, step));
      if (held) bar.AddAt(t, note_message(0x80, *held));
    }
    held = nullptr;
    if (step.slide) held = &step;
    else bar.AddAt(t + kStepTicks - 1, note_message(0x80, step));
  }
  bar.length = kStepTicks * steps;
  // A slide on the last step has no following step to end it, so its note-off is added here and
  // the bar grows by a tick: 16 steps give 96, the note-off goes in at 97 and the length becomes
  // 97.
  if (held) {
    bar.AddAt(bar.length + 1, note_message(0x80, *held));
    bar.length += 1;
  }
}

// The octave is the plain quotient by 12, so 0 is C0, 61 is C#5 and 127 is G10.
std::string CStepSeq2::NoteName(int32_t note) {
  if (note < 0) return "***";
  char text[16];
  std::snprintf(text, sizeof text, "%s%d", kNoteNames[note % 12], note / 12);
  return text;
}

int32_t CStepSeq2::ParseNoteName(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return -1;
  const size_t last = text.find_last_not_of(" \t");
  const std::string name = text.substr(first, last - first + 1);
  static constexpr int kClasses[7] = {9, 11, 0, 2, 4, 5, 7};  // A..G
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
  if (letter < 'A' || letter > 'G') return -1;
  int32_t note = kClasses[letter - 'A'];
  size_t at = 1;
  if (name.size() > 1 && name[1] == '#') {
    ++note;
    ++at;
  }
  // "a#3" gives 9 + 1 + 36 = 46, and "B#3" carries over to 48, the same as C4. The sum is 64-bit
  // so that a huge octave is cut to 127 below and does not overflow first.
  const int64_t value = note + 12LL * string_to_int(std::string_view(name).substr(at), 10);
  if (value < 0) return -1;
  return static_cast<int32_t>(std::min<int64_t>(value, kHighestNote));
}

void CStepSeq2::SetNoteText(const std::string& text) {
  if (step_record* step = CurrentStep()) {
    step->note = ParseNoteName(text);
    ReloadPattern(GetCurrentPattern());
  }
}

std::string CStepSeq2::GetNoteText() const { return NoteName(GetStep(GetCurrentPattern(), current_step_).note); }

void CStepSeq2::Serialize(CArchive& ar) {
  CPattSeq::Serialize(ar);
  if (ar.IsStoring()) {
    for (int p = 0; p < kPatternCount; ++p) {
      const int32_t count = GetStepCount(p);
      ar.WriteInt32(count);
      for (int s = 0; s < count; ++s) {
        const step_record& step = steps_[p][s];
        ar.WriteInt32(step.note);
        ar.WriteInt32(step.velocity);
        ar.WriteInt32(step.modulation);
        ar.WriteInt32(step.reserved);
        ar.WriteInt32(step.slide ? 1 : 0);
      }
    }
    return;
  }
  const int32_t v = GetFileVersion();
  // The size of one stored step, which depends on the file version: 20 bytes for version 14 and
  // from version 23 on, otherwise 16. It must match the reads in the loop below.
  const uint32_t step_bytes = 16 + (v >= 23 ? 4 : 0) + (v == 14 ? 4 : 0);
  for (int p = 0; p < kPatternCount; ++p) {
    const int32_t count = read_record_count(ar, step_bytes);
    SetPatternStepCount(p, count);
    for (int32_t s = 0; s < count; ++s) {
      step_record step;
      step.note = std::clamp(ar.ReadInt32(), kLowestNote, kHighestNote);
      step.velocity = ar.ReadInt32();
      step.modulation = ar.ReadInt32();
      step.reserved = ar.ReadInt32();
      if (v >= 23) step.slide = ar.ReadInt32() != 0;
      // Version 14 has one more value per step; it is read and dropped to keep the next step
      // aligned.
      if (v == 14) ar.ReadInt32();
      // Steps beyond the room are still read, so that the next pattern's count is found where it
      // belongs.
      if (s < kMaxSteps) steps_[p][s] = step;
    }
  }
}
