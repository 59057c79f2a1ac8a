// The document of "Step Sequencer" in older patches: read from them only, and replaced by a
// CStepSeq2 that takes over its plugs, wires, patterns and song when the patch is brought up to
// date. Its container owns it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "controls/patt_seq.h"
#include "controls/step_seq2.h"
#include "core/cug.h"

class CStepSeq : public CUG {
  RV_DECLARE_SERIAL(CStepSeq)

 public:
  static constexpr const char* kReplacementTypeName = "Step Sequencer";
  static constexpr int32_t kPatternCount = CPattSeq::kPatternCount;
  static constexpr int32_t kMaxSteps = CPattSeq::kMaxSteps;
  static constexpr int32_t kSongLength = CPattSeq::kSongLength;

  CStepSeq() : CStepSeq(nullptr) {}
  explicit CStepSeq(const Module_Info* type);

  // Reads the old record. A module that is not brought up to date (read in a current patch)
  // writes the same record back, so that what it holds reads again.
  void Serialize(CArchive& ar) override;
  void UpgradeFromVersion(int32_t file_version) override;

  float GetTempo() const { return tempo_; }
  bool IsSongMode() const { return song_mode_; }
  int32_t GetStepCount(int pattern) const;
  step_record GetStep(int pattern, int step) const;
  int32_t GetSongEntry(int bar) const { return bar >= 0 && bar < kSongLength ? song_[bar] : -1; }

 private:
  std::array<uint8_t, 16> old_position_{};
  float tempo_ = 120.0f;
  bool song_mode_ = false;
  std::array<int32_t, kPatternCount> step_counts_{};
  std::array<CStepSeq2::Pattern, kPatternCount> steps_{};
  std::array<int32_t, kSongLength> song_;
};
