/*
 * Loads and saves the record of a pattern sequencer and converts the module into a CStepSeq2.
 * Serialize reads two step layouts but writes only the shorter one. UpgradeFromVersion copies the
 * loaded patterns and song into the replacement and then deletes this object, so it has to run
 * after the record is read.
 */
#include "controls/step_seq.h"

#include <algorithm>

#include "controls/record_counts.h"
#include "platform/classlib/archive.h"

RV_IMPLEMENT_SERIAL(CStepSeq, 1)

CStepSeq::CStepSeq(const Module_Info* type) : CUG(type) {
  step_counts_[0] = 8;
  song_.fill(-1);
}

int32_t CStepSeq::GetStepCount(int pattern) const {
  return pattern >= 0 && pattern < kPatternCount ? step_counts_[pattern] : 0;
}

// An index out of range gives a default step instead of touching the array.
step_record CStepSeq::GetStep(int pattern, int step) const {
  if (pattern < 0 || pattern >= kPatternCount || step < 0 || step >= kMaxSteps) return {};
  return steps_[pattern][step];
}

void CStepSeq::Serialize(CArchive& ar) {
  CUG::Serialize(ar);
  const bool v14 = ar.IsLoading() && GetFileVersion() == 14;
  if (ar.IsStoring()) {
    // These bytes are written back just as they were read.
    ar.Write(old_position_.data(), old_position_.size());
    ar.WriteInt32(kPatternCount);
    ar.WriteFloat(tempo_);
    for (int p = 0; p < kPatternCount; ++p) {
      ar.WriteInt32(step_counts_[p]);
      for (int s = 0; s < step_counts_[p]; ++s) {
        const step_record& step = steps_[p][s];
        ar.WriteInt32(step.note);
        ar.WriteInt32(step.velocity);
        ar.WriteInt32(step.modulation);
        ar.WriteInt32(step.reserved);
      }
    }
    ar.WriteInt32(song_mode_ ? 1 : 0);
    ar.WriteInt32(kSongLength);
    for (int32_t entry : song_) ar.WriteInt32(entry);
    return;
  }
  ar.Read(old_position_.data(), old_position_.size());
  // Version 14 has a fifth int32 in each step, hence 20 bytes; it is read below and dropped.
  const uint32_t step_bytes = v14 ? 20 : 16;
  const int32_t patterns = read_record_count(ar, 4);
  tempo_ = ar.ReadFloat();
  for (int32_t p = 0; p < patterns; ++p) {
    const int32_t count = read_record_count(ar, step_bytes);
    // Steps and patterns beyond the arrays are still read, just not kept, because skipping the
    // reads would misplace the tempo-independent fields that follow, such as the song mode.
    if (p < kPatternCount) step_counts_[p] = std::min(count, kMaxSteps);
    for (int32_t s = 0; s < count; ++s) {
      step_record step;
      step.note = std::clamp(ar.ReadInt32(), -1, 127);
      step.velocity = ar.ReadInt32();
      step.modulation = ar.ReadInt32();
      step.reserved = ar.ReadInt32();
      if (v14) ar.ReadInt32();
      if (p < kPatternCount && s < kMaxSteps) steps_[p][s] = step;
    }
  }
  song_mode_ = ar.ReadInt32() != 0;
  const int32_t length = read_record_count(ar, 4);
  for (int32_t i = 0; i < length; ++i) {
    const int32_t entry = ar.ReadInt32();
    // Capped only from above, so negative entries such as the initial -1 survive.
    if (i < kSongLength) song_[i] = std::min(entry, kPatternCount - 1);
  }
}

void CStepSeq::UpgradeFromVersion(int32_t) {
  auto* replacement = dynamic_cast<CStepSeq2*>(ReplaceBy(kReplacementTypeName));
  // If the replacement is not a CStepSeq2, nothing is copied and this module stays.
  if (!replacement) return;
  for (int p = 0; p < kPatternCount; ++p) {
    replacement->SetPatternStepCount(p, step_counts_[p]);
    for (int s = 0; s < step_counts_[p]; ++s) {
      step_record step = steps_[p][s];
      // The record has no slide field, so converted steps start without one.
      step.slide = false;
      replacement->SetStep(p, s, step);
    }
  }
  for (int bar = 0; bar < kSongLength; ++bar) replacement->SetSongEntry(bar, song_[bar]);
  replacement->SetPattern(0);
  // Nothing may follow: this module is gone.
  Delete();
}
