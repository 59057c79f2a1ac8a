// The document of "Drum Sequencer": a pattern sequencer whose steps are sets of drum rows, one bit
// per row of the drum map in each step's mask (bit 0 the accent). Its container owns it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "controls/patt_seq.h"

struct drum_row {
  const char* name;
  const char* short_name;
  int16_t note;  // -1 for the accent, which plays no note
};

class CDrumSeq : public CPattSeq {
  RV_DECLARE_SERIAL(CDrumSeq)

 public:
  static constexpr int32_t kRowCount = 17;
  static constexpr uint32_t kRowBits = (1u << kRowCount) - 1;
  static constexpr int32_t kGridSteps = 16;  // steps the grid edits
  static const std::array<drum_row, kRowCount> kDrumMap;

  CDrumSeq() : CDrumSeq(nullptr) {}
  explicit CDrumSeq(const Module_Info* type);

  static std::unique_ptr<CDocOb> CreateInstance(const Module_Info* type);

  void Serialize(CArchive& ar) override;
  void OnStepCountChanged(bool none_changed) override;
  void CopyPatterns(int source, int first, int last) override;
  void SetCurrentRow(int row) override;
  void ClearPattern(bool refresh) override;
  // A sixteenth note (6 ticks) a step: each row's note-on at the step's first tick, velocity 110
  // with the accent and 90 without, and its note-off one tick later.
  void BuildPatternMidi(int pattern, MidiBar& bar) const override;

  void RefreshEditParameters() override;
  // And the drum grid's steps and row selectors.
  float FieldNormalized(int kind, int index) const override;
  void SetFieldNormalized(int kind, int index, float value) override;
  // A row selector shows the row's short name.
  std::string FieldLabel(int kind, int index) const override;

  void SetStep(int step, bool on);
  bool GetStep(int step) const;
  int32_t GetCurrentRow() const { return current_row_; }
  // The row mask of a step; 0 outside the room.
  uint32_t GetRowMask(int pattern, int step) const;
  void SetRowMask(int pattern, int step, uint32_t mask);
  int16_t GetRowNote(int row) const { return row >= 0 && row < kRowCount ? row_notes_[row] : -1; }

 private:
  void FillDefaultBeat(int pattern);

  int32_t current_row_ = 1;
  std::array<int16_t, kRowCount> row_notes_{};
  std::array<std::array<uint32_t, kMaxSteps>, kPatternCount> row_masks_{};
};
