/*
 * Keeps one word of row bits per pattern and step, edited through one selected row at a time and
 * turned into timed MIDI messages on request. The base class holds the step counts and the current
 * pattern, so the overrides here run the base's part first and then bring the masks into line.
 * Edits to the current pattern end in ReloadPattern, while SetRowMask and CopyPatterns write the
 * masks without calling it.
 */
#include "controls/drum_seq.h"

#include <algorithm>

#include "controls/record_counts.h"
#include "modules/control/midi_bar.h"
#include "platform/classlib/archive.h"

RV_IMPLEMENT_SERIAL(CDrumSeq, 1)

const std::array<drum_row, CDrumSeq::kRowCount> CDrumSeq::kDrumMap{{
    {"Accent", "AC", -1},
    {"Kick", "BD", 35},
    {"Elec Snare", "SD", 38},
    {"Low tom", "LT", 45},
    {"Mid tom", "MT", 47},
    {"Hi tom", "HT", 50},
    {"Rim shot", "RS", 37},
    {"Clap", "CP", 39},
    {"Cow Bell", "CB", 56},
    {"Crash", "CR", 49},
    {"Ride", "RD", 51},
    {"Closed HH", "CH", 42},
    {"Open HH", "OH", 46},
    {"High Conga", "HC", 62},
    {"Low Conga", "LC", 64},
    {"Tamb", "TB", 54},
    {"Claves", "CL", 75},
}};

namespace {
// Kick on 0, 4, 8, 12; snare on 4, 12; open hi-hat on 2, 6, 10, 14.
constexpr std::array<uint32_t, 8> kDefaultBeat{0x2, 0, 0x1000, 0, 0x6, 0, 0x1000, 0};
}  // namespace

// The masks start out zeroed, so each pattern gets its beat here before a patch is read over it.
CDrumSeq::CDrumSeq(const Module_Info* type) : CPattSeq(type) {
  SetDrumLayout(true);
  for (int r = 0; r < kRowCount; ++r) row_notes_[r] = kDrumMap[r].note;
  for (int p = kPatternCount - 1; p >= 0; --p) FillDefaultBeat(p);
  for (int s = 0; s < kGridSteps; ++s) AddField(parameter_sequencer::kDrumStep, s);
  for (int r = 0; r < kRowCount; ++r) AddField(parameter_sequencer::kDrumRow, r);
}

void CDrumSeq::RefreshEditParameters() {
  for (const char* name : {"Bar", "DB", "BB"}) Announce(name);
}

float CDrumSeq::FieldNormalized(int kind, int index) const {
  if (kind == parameter_sequencer::kDrumStep) return GetStep(index) ? 1.0f : 0.0f;
  if (kind == parameter_sequencer::kDrumRow) return index == current_row_ ? 1.0f : 0.0f;
  return CPattSeq::FieldNormalized(kind, index);
}

// Choosing a row ignores the value: even 0 selects the row at that index, since a row is left only
// by selecting another.
void CDrumSeq::SetFieldNormalized(int kind, int index, float value) {
  if (kind == parameter_sequencer::kDrumStep) SetStep(index, value > 0.5f);
  else if (kind == parameter_sequencer::kDrumRow) SetCurrentRow(index);
  else CPattSeq::SetFieldNormalized(kind, index, value);
}

std::unique_ptr<CDocOb> CDrumSeq::CreateInstance(const Module_Info* type) {
  return std::make_unique<CDrumSeq>(type);
}

// The eight masks repeat over the default steps: step 12 takes entry 12 % 8 = 4, which is 0x6,
// bits 1 and 2, kick and snare together.
void CDrumSeq::FillDefaultBeat(int pattern) {
  SetPatternStepCount(pattern, kDefaultStepCount);
  row_masks_[pattern].fill(0);
  for (int s = 0; s < kDefaultStepCount; ++s) row_masks_[pattern][s] = kDefaultBeat[s % kDefaultBeat.size()];
}

uint32_t CDrumSeq::GetRowMask(int pattern, int step) const {
  if (pattern < 0 || pattern >= kPatternCount || step < 0 || step >= kMaxSteps) return 0;
  return row_masks_[pattern][step];
}

void CDrumSeq::SetRowMask(int pattern, int step, uint32_t mask) {
  if (pattern < 0 || pattern >= kPatternCount || step < 0 || step >= kMaxSteps) return;
  row_masks_[pattern][step] = mask;
}

// Changes only the selected row's bit, so the other rows of the step keep theirs. With row 2
// selected the bit is 0x4, and a mask of 0x2 becomes 0x6.
void CDrumSeq::SetStep(int step, bool on) {
  if (!HasCurrentPattern() || step < 0 || step >= kMaxSteps) return;
  uint32_t& mask = row_masks_[GetCurrentPattern()][step];
  const uint32_t bit = 1u << current_row_;
  mask = on ? mask | bit : mask & ~bit;
  ReloadPattern(GetCurrentPattern());
  SetModified();
}

bool CDrumSeq::GetStep(int step) const {
  return HasCurrentPattern() && (GetRowMask(GetCurrentPattern(), step) & (1u << current_row_)) != 0;
}

// The clamp keeps current_row_ a valid shift count for the step masks and a valid index into the
// row tables.
void CDrumSeq::SetCurrentRow(int row) {
  current_row_ = std::clamp(row, 0, kRowCount - 1);
  SetModified();
  RefreshEditParameters();
  ReloadPattern(GetCurrentPattern());
}

// Selecting the same row again is done for its side effects: it announces the fields and reloads
// the pattern.
void CDrumSeq::OnStepCountChanged(bool none_changed) {
  CPattSeq::OnStepCountChanged(none_changed);
  SetCurrentRow(current_row_);
}

// The refresh flag governs only the announcement here; the pattern is reloaded either way.
void CDrumSeq::ClearPattern(bool refresh) {
  CPattSeq::ClearPattern(refresh);
  if (!HasCurrentPattern()) return;
  row_masks_[GetCurrentPattern()].fill(0);
  if (refresh) RefreshEditParameters();
  ReloadPattern(GetCurrentPattern());
}

void CDrumSeq::CopyPatterns(int source, int first, int last) {
  CPattSeq::CopyPatterns(source, first, last);
  if (source < 0 || source >= kPatternCount) return;
  // The range is clipped to the patterns that exist, and an empty range copies nothing. The source
  // may lie inside it, where it is assigned to itself.
  for (int p = std::max(first, 0); p <= std::min(last, kPatternCount - 1); ++p) row_masks_[p] = row_masks_[source];
}

void CDrumSeq::BuildPatternMidi(int pattern, MidiBar& bar) const {
  const int32_t steps = GetStepCount(pattern);
  if (steps <= 0) {
    CPattSeq::BuildPatternMidi(pattern, bar);
    return;
  }
  constexpr int32_t kStepTicks = 6;
  for (int32_t s = 0; s < steps; ++s) {
    const uint32_t mask = row_masks_[pattern][s];
    const int32_t velocity = (mask & 1u) != 0 ? 110 : 90;
    const int32_t t = kStepTicks * s;
    // Note-ons of the step go in before its note-offs, which are one tick later, so the messages
    // are added in time order.
    for (int32_t status : {0x90, 0x80}) {
      for (int32_t r = 1; r < kRowCount; ++r) {
        if ((mask & 1u << r) == 0 || row_notes_[r] < 0) continue;
        // Status, note and velocity are packed from the low byte up: an accented kick is 0x90 | 35
        // << 8 | 110 << 16 = 0x6E2390.
        bar.AddAt(status == 0x90 ? t : t + 1, status | row_notes_[r] << 8 | velocity << 16);
      }
    }
  }
  bar.length = kStepTicks * steps;
}

void CDrumSeq::Serialize(CArchive& ar) {
  CPattSeq::Serialize(ar);
  if (ar.IsStoring()) {
    for (int p = 0; p < kPatternCount; ++p) {
      const int32_t steps = GetStepCount(p);
      ar.WriteInt32(steps);
      for (int s = 0; s < steps; ++s) ar.WriteUInt32(row_masks_[p][s]);
    }
    return;
  }
  // Reading mirrors the storing loop: a step count for each pattern, then that many masks.
  for (int p = 0; p < kPatternCount; ++p) {
    const int32_t steps = read_record_count(ar, 4);
    SetPatternStepCount(p, steps);
    // Clears the beat from the constructor, which would otherwise remain in steps beyond the
    // stored count.
    row_masks_[p].fill(0);
    for (int32_t s = 0; s < steps; ++s) {
      const uint32_t mask = ar.ReadUInt32();
      // Masks beyond the room are read but dropped, so that the next pattern's count is read from
      // the right place.
      if (s < kMaxSteps) row_masks_[p][s] = mask;
    }
  }
}

std::string CDrumSeq::FieldLabel(int kind, int index) const {
  if (kind != parameter_sequencer::kDrumRow || index < 0 || index >= kRowCount) return {};
  return kDrumMap[index].short_name;
}
