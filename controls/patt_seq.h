// The document side shared by the two sequencer module types: 32 patterns with their step counts,
// a song of 100 bars, the tempo and the play mode. "Drum Sequencer" (CDrumSeq) and "Step
// Sequencer" (CStepSeq2) derive from it; it is also read by name from older patches. Its container
// owns it. GUI: the twin never reads it; every reload hands the twin each pattern's bar, the song
// and the mode (sequencer_handover), and the tempo.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "controls/control.h"
#include "core/parameter_sequencer.h"

class MidiBar;
class ug_step_sequencer;

class CPattSeq : public CControl, public sequencer_fields {
  RV_DECLARE_SERIAL(CPattSeq)

 public:
  static constexpr int32_t kPatternCount = 32;
  static constexpr int32_t kMaxSteps = 32;
  static constexpr int32_t kSongLength = 100;
  static constexpr int32_t kDefaultStepCount = 16;

  CPattSeq() : CPattSeq(nullptr) {}
  explicit CPattSeq(const Module_Info* type);

  void Serialize(CArchive& ar) override;
  void PushValueToDsp() override {}
  // Engine start: rewinds the song to bar 0 and hands the patterns and tempo to the new twin.
  ug_base* CreateDspUnit() override;
  // GUI: the twin's beat light and, in song mode, its song position.
  void Refresh() override;

  virtual void OnStepCountChanged(bool none_changed);
  virtual void CopyPatterns(int source, int first, int last);
  // Hands every pattern, the song, the mode and the tempo to a running twin, which plays them
  // from its next bar.
  virtual void ReloadPattern(int pattern);
  // Fills an empty bar with a pattern's events and sets its length; a negative pattern, or one
  // without steps, is a bar of no event and 6 ticks.
  virtual void BuildPatternMidi(int pattern, MidiBar& bar) const;
  virtual void SetCurrentRow(int row) {}
  virtual void SetStepCount(int count);
  virtual void ClearPattern(bool refresh);

  void SetTempo(float tempo);
  void SetBar(int bar);
  void SetPattern(int pattern);
  void SetSongMode(bool song_mode);

  float GetTempo() const { return tempo_; }
  int32_t GetBar() const { return bar_; }
  bool IsSongMode() const { return song_mode_; }
  int32_t GetCurrentPattern() const { return current_pattern_; }
  bool HasCurrentPattern() const { return current_pattern_ >= 0 && current_pattern_ < kPatternCount; }
  // Steps of a pattern; 0 for none or a number outside 0..31.
  int32_t GetStepCount(int pattern) const;
  // The song entry of a bar: a pattern 0..31, or negative where the song ends; -1 outside 0..99.
  int32_t GetSongEntry(int bar) const;
  void SetSongEntry(int bar, int32_t pattern);
  // The step count of any pattern, held within 0..32, without announcing anything (readers).
  void SetPatternStepCount(int pattern, int32_t count);
  bool IsDrumLayout() const { return drum_layout_; }

  // The edit fields: "BPM", "StepCount", "Bar", "Pattern", "Mode" and "Beat" here.
  std::string FieldText(int field) const override;
  void SetFieldText(int field, const std::string& text) override;
  bool FieldEditable(int field) const override;
  float FieldNormalized(int kind, int index) const override;
  void SetFieldNormalized(int kind, int index, float value) override;
  // The field of that kind and index; null for one the sequencer does not have.
  parameter_sequencer* FindField(int kind, int index) const;
  // The panel view shows the sequencer's editor; other views frame it as any module.
  CVisualOb* CreateVisual(int view_type) override;
  // Tells the watchers of every edit field of that name that its value changed.
  void Announce(const char* name);
  void AnnounceEditable(const char* name);

 protected:
  void SetDrumLayout(bool drum) { drum_layout_ = drum; }
  ug_step_sequencer* Twin() const;
  void AddField(int kind, int index);
  // A field's number as the whole number the integer operations take; beyond int, its end.
  static int WholeNumber(double value);

 private:
  int32_t bar_ = 0;
  bool song_mode_ = false;
  float tempo_ = 120.0f;
  std::array<int32_t, kSongLength> song_;
  std::array<int32_t, kPatternCount> step_counts_;
  int32_t current_pattern_ = 1;
  bool drum_layout_ = false;
  float beat_ = 0.0f;
  std::vector<parameter_sequencer*> fields_;  // in the parameter list
};
