// The document of "KeyBoard": a piano keyboard on the panel that plays MIDI notes through its twin.
// It keeps its place on the panel (stored) and the keys held now (not stored). Its container
// owns it. GUI.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "core/cug.h"

class Ctl_Keyboard2 : public CUG {
  RV_DECLARE_SERIAL(Ctl_Keyboard2)

 public:
  static constexpr int32_t kNoteCount = 128;

  Ctl_Keyboard2() : Ctl_Keyboard2(nullptr) {}
  explicit Ctl_Keyboard2(const Module_Info* type) : CUG(type) {}

  static std::unique_ptr<CDocOb> CreateInstance(const Module_Info* type);

  void Serialize(CArchive& ar) override;
  doc_rect GetRect(int view_type) override;
  void SetRect(int view_type, const doc_rect& rect) override;
  // The twin goes: no key is held any more (no note off is sent).
  void ClearDspUnit() override;

  bool IsToggleMode() const { return toggle_mode_; }
  int32_t GetCurrentKey() const { return current_key_; }
  bool IsHeld(int note) const { return note >= 0 && note < kNoteCount && held_[note] != 0; }

 private:
  doc_rect panel_rect_{0, 0, 10, 10};
  bool toggle_mode_ = false;
  int32_t current_key_ = -1;
  std::array<uint8_t, kNoteCount> held_{};
};
