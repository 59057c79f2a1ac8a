// The document of "Step Sequencer": a pattern sequencer whose steps are notes with velocity,
// modulation and slide. Its container owns it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "controls/patt_seq.h"

struct step_record {
  int32_t note = 48;  // 0..127, or -1 for a rest
  int32_t velocity = 100;
  int32_t reserved = 1;
  int32_t modulation = 0;
  bool slide = false;
  friend bool operator==(const step_record&, const step_record&) = default;
};

class CStepSeq2 : public CPattSeq {
  RV_DECLARE_SERIAL(CStepSeq2)

 public:
  using Pattern = std::array<step_record, kMaxSteps>;

  CStepSeq2() : CStepSeq2(nullptr) {}
  explicit CStepSeq2(const Module_Info* type);

  static std::unique_ptr<CDocOb> CreateInstance(const Module_Info* type);

  void Serialize(CArchive& ar) override;
  void OnStepCountChanged(bool none_changed) override;
  void CopyPatterns(int source, int first, int last) override;
  void SetStepCount(int count) override;
  void ClearPattern(bool refresh) override;
  // A monophonic line, 6 ticks a step: an unslid note sounds for 5 of them, a slid one is held
  // into the next step (the next note-on before its note-off; the same note goes on sounding),
  // and controller 1 follows the steps' modulation.
  void BuildPatternMidi(int pattern, MidiBar& bar) const override;

  void RefreshEditParameters() override;
  // And the step fields "StepNum", "Note", "Velocity", "Modulation" and "Slide".
  std::string FieldText(int field) const override;
  void SetFieldText(int field, const std::string& text) override;
  bool FieldEditable(int field) const override;
  float FieldNormalized(int kind, int index) const override;
  void SetFieldNormalized(int kind, int index, float value) override;

  void SetCurrentStep(int step);
  int32_t GetCurrentStep() const { return current_step_; }
  // A step of a pattern; a cleared step outside the room.
  step_record GetStep(int pattern, int step) const;
  void SetStep(int pattern, int step, const step_record& record);
  // Steps of the current pattern, as the step fields edit them.
  void SetNoteText(const std::string& text);
  std::string GetNoteText() const;

  // "C4" for note 48, "***" for a rest; a name read back as a note (-1 for a rest).
  static std::string NoteName(int32_t note);
  static int32_t ParseNoteName(const std::string& text);

 private:
  step_record* CurrentStep();
  static bool IsStepField(int kind, int index);

  std::array<Pattern, kPatternCount> steps_{};
  int32_t current_step_ = 0;
};
