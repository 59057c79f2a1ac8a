// The document of "KeyBoard": a piano keyboard on the panel that plays MIDI notes through its twin.
// It keeps its place on the panel (stored) and the keys held now (not stored). Its container
// owns it. GUI.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>

#include "core/cug.h"
#include "core/owner_drawn.h"

class Ctl_Keyboard2 : public CUG, public hasOwnerDrawn {
  RV_DECLARE_SERIAL(Ctl_Keyboard2)

 public:
  static constexpr int32_t kNoteCount = 128;
  static constexpr int32_t kLowestNote = 36;
  // Key-downs with this flag are the system's repeats.
  static constexpr uint32_t kKeyRepeatFlag = 0x4000;
  static constexpr const char* kNotPlayingMessage = "Press 'Play' button before using the keyboard.";

  Ctl_Keyboard2() : Ctl_Keyboard2(nullptr) {}
  explicit Ctl_Keyboard2(const Module_Info* type) : CUG(type), hasOwnerDrawn(*static_cast<CDocOb*>(this)) {}

  static std::unique_ptr<CDocOb> CreateInstance(const Module_Info* type);

  void Serialize(CArchive& ar) override;
  doc_rect GetRect(int view_type) override;
  void SetRect(int view_type, const doc_rect& rect) override;
  // The twin goes: no key is held any more (no note off is sent).
  void ClearDspUnit() override;
  // The module's visuals, then the face's host, which receives the panel's keys whatever has the
  // focus; the frame can be resized.
  void BuildVisuals(CVisualOb& frame) override;

  // The "T" corner switches toggle mode; elsewhere a press plays the key under the mouse.
  void OnLButtonDown(CVisualOb& host, uint32_t key_flags, ui::point p) override;
  // A slide with the button down plays each key in turn.
  void OnMouseMove(CVisualOb& host, uint32_t key_flags, ui::point p) override;
  void OnLButtonUp(CVisualOb& host, uint32_t key_flags, ui::point p) override;
  // Two rows of the computer's keys play two octaves from note 48; repeats and keys with Shift
  // or Ctrl play nothing.
  void OnKeyDown(CVisualOb& host, uint32_t key, uint32_t repeat, uint32_t flags) override;
  void OnKeyUp(CVisualOb& host, uint32_t key, uint32_t repeat, uint32_t flags) override;
  // White keys, black keys over their top half, held ones red, and the "T" of toggle mode.
  void OnPaint(CVisualOb& host, ui::canvas& dc) override;
  owner_drawn_size GetDefaultSize() override { return {120, 19}; }

  // The width of a white key in a face w wide.
  static int WhiteKeyWidth(int w) { return w / 50 + 4; }
  // The note under a point of a face w by h, within 0 … 127.
  static int PointToNote(ui::point p, int w, int h);
  // The note a computer key plays (letters of either case, digits), or -1.
  static int KeyToNote(uint32_t key);

  // Plays note n (in toggle mode a held note is released instead); nothing without a twin.
  void PressKey(int note);
  // Note off for n, when it is current or held, outside toggle mode.
  void ReleaseKey(int note);

  bool IsToggleMode() const { return toggle_mode_; }
  int32_t GetCurrentKey() const { return current_key_; }
  bool IsHeld(int note) const { return note >= 0 && note < kNoteCount && held_[note] != 0; }

 private:
  void SendNote(int32_t code, int note);
  void NoteOff(int note);
  void SetToggleMode(bool on);
  void RequestRepaint() { NotifyAll(kNotifyRedraw, 0); }

  doc_rect panel_rect_{0, 0, 10, 10};
  bool toggle_mode_ = false;
  int32_t current_key_ = -1;
  std::array<uint8_t, kNoteCount> held_{};
  // The computer keys down now, by the note they play: a second down without an up is a repeat.
  std::bitset<kNoteCount> keys_down_;
};
