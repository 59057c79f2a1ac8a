#include "controls/patt_seq.h"

#include <algorithm>

#include "controls/record_counts.h"
#include "platform/classlib/archive.h"

RV_IMPLEMENT_SERIAL(CPattSeq, 1)

namespace {
// Pattern numbers kept in the song: the room's patterns, or negative for the end of the song.
int32_t song_entry_within_room(int32_t pattern) { return std::min(pattern, CPattSeq::kPatternCount - 1); }
}  // namespace

CPattSeq::CPattSeq(const Module_Info* type) : CControl(type) {
  SetDatatype(kDatatypeDouble);
  song_.fill(-1);
  song_[0] = 1;
  step_counts_.fill(kDefaultStepCount);
}

int32_t CPattSeq::GetStepCount(int pattern) const {
  return pattern >= 0 && pattern < kPatternCount ? step_counts_[pattern] : 0;
}

int32_t CPattSeq::GetSongEntry(int bar) const { return bar >= 0 && bar < kSongLength ? song_[bar] : -1; }

void CPattSeq::SetSongEntry(int bar, int32_t pattern) {
  if (bar >= 0 && bar < kSongLength) song_[bar] = song_entry_within_room(pattern);
}

void CPattSeq::SetPatternStepCount(int pattern, int32_t count) {
  if (pattern >= 0 && pattern < kPatternCount) step_counts_[pattern] = std::clamp(count, 0, kMaxSteps);
}

void CPattSeq::SetTempo(float tempo) {
  tempo_ = tempo;
  RefreshEditParameters();
  ReloadPattern(current_pattern_);
}

void CPattSeq::SetBar(int bar) {
  if (bar == bar_) return;
  bar_ = std::clamp(bar, 0, kSongLength - 1);
  SetPattern(song_[bar_]);
  RefreshEditParameters();
}

void CPattSeq::SetPattern(int pattern) {
  if (pattern == current_pattern_) return;
  pattern = std::min(pattern, kPatternCount - 1);
  const bool none_changed = !HasCurrentPattern() || pattern < 0;
  current_pattern_ = pattern;
  if (song_mode_) SetSongEntry(bar_, pattern);
  else ReloadPattern(pattern);
  OnStepCountChanged(none_changed);
}

void CPattSeq::SetSongMode(bool song_mode) { song_mode_ = song_mode; }

void CPattSeq::SetStepCount(int count) {
  if (!HasCurrentPattern()) return;
  // The editor offers 1..32; the room holds 32 steps.
  step_counts_[current_pattern_] = std::clamp(count, 1, kMaxSteps);
  ReloadPattern(current_pattern_);
}

void CPattSeq::OnStepCountChanged(bool) {}

void CPattSeq::ClearPattern(bool) {
  if (HasCurrentPattern()) SetStepCount(kDefaultStepCount);
}

void CPattSeq::CopyPatterns(int source, int first, int last) {
  if (source < 0 || source >= kPatternCount) return;
  for (int p = std::max(first, 0); p <= std::min(last, kPatternCount - 1); ++p)
    step_counts_[p] = step_counts_[source];
}

void CPattSeq::Serialize(CArchive& ar) {
  CControl::Serialize(ar);
  if (ar.IsStoring()) {
    ar.WriteInt32(kPatternCount);
    ar.WriteFloat(tempo_);
    ar.WriteInt32(song_mode_ ? 1 : 0);
    ar.WriteInt32(kSongLength);
    for (int32_t entry : song_) ar.WriteInt32(entry);
    ar.WriteInt32(current_pattern_);
    return;
  }
  const int32_t v = GetFileVersion();
  if (v < 18) ar.ReadBytes(16);
  ar.ReadInt32();  // the pattern count: always the room's
  tempo_ = ar.ReadFloat();
  song_mode_ = ar.ReadInt32() != 0;
  const int32_t length = read_record_count(ar, 4);
  for (int32_t i = 0; i < length; ++i) {
    const int32_t entry = ar.ReadInt32();
    if (i < kSongLength) song_[i] = song_entry_within_room(entry);
  }
  if (v >= 25) current_pattern_ = std::clamp(ar.ReadInt32(), -1, kPatternCount - 1);
}
