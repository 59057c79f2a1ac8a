/*
 * Turns mouse and computer-key input on a painted piano into note messages for the twin. Both
 * kinds of input are mapped to a note number first and then meet in PressKey and ReleaseKey, which
 * keep the held marks and the current key. The painter reads the held marks, and toggle mode
 * decides whether a release ends a note.
 */
#include "controls/keyboard2.h"

#include <algorithm>
#include <string_view>

#include "engine/ug_base.h"
#include "gui/skin_font.h"
#include "gui/visual_ob.h"
#include "modules/control/ug_midi_keyboard.h"
#include "platform/classlib/archive.h"
#include "platform/os/message_service.h"

RV_IMPLEMENT_SERIAL(Ctl_Keyboard2, 1)

namespace {

constexpr int kToggleCorner = 10;  // the "T" at the top left, up to this point inclusive
constexpr ui::colour kHeldColour = ui::rgb(255, 0, 0);
constexpr ui::colour kToggleOnColour = ui::rgb(0, 240, 0);
constexpr ui::colour kToggleOffColour = ui::rgb(100, 100, 100);
constexpr int kWhiteKeysPerOctave = 7;
constexpr std::array<int, kWhiteKeysPerOctave> kWhiteNoteInOctave = {0, 2, 4, 5, 7, 9, 11};

// No black key between the third and fourth white key, nor between the seventh and the next octave.
bool has_black_key_after(int white_key) {
  const int k = white_key % kWhiteKeysPerOctave;
  return k != 2 && k != 6;
}

// Counts in octaves of seven white keys from kLowestNote: white key 9 is one octave and two keys
// up, 36 + 12 + 4 = 52.
int white_key_note(int white_key) {
  return Ctl_Keyboard2::kLowestNote + 12 * (white_key / kWhiteKeysPerOctave) +
         kWhiteNoteInOctave[static_cast<size_t>(white_key % kWhiteKeysPerOctave)];
}

}  // namespace

std::unique_ptr<CDocOb> Ctl_Keyboard2::CreateInstance(const Module_Info* type) {
  return std::make_unique<Ctl_Keyboard2>(type);
}

void Ctl_Keyboard2::Serialize(CArchive& ar) {
  CUG::Serialize(ar);
  if (ar.IsStoring()) write_doc_rect(ar, panel_rect_);
  else panel_rect_ = read_doc_rect(ar);
}

doc_rect Ctl_Keyboard2::GetRect(int view_type) {
  return view_type == kViewPanel ? panel_rect_ : CUG::GetRect(view_type);
}

void Ctl_Keyboard2::SetRect(int view_type, const doc_rect& rect) {
  if (view_type != kViewPanel) {
    CUG::SetRect(view_type, rect);
    return;
  }
  if (rect == panel_rect_) return;
  panel_rect_ = rect;
  NotifyAll(kNotifyRectChanged, kViewPanel);
}

void Ctl_Keyboard2::ClearDspUnit() {
  held_.fill(0);
  RequestRepaint();
  CUG::ClearDspUnit();
}

void Ctl_Keyboard2::BuildVisuals(CVisualOb& frame) {
  CUG::BuildVisuals(frame);
  if (CVisualOb* host = CreateHostWindow(frame)) host->SetKeyReceiver(host);
  frame.SetFlags(kVisualResizable, true);
}

// The upper half of the face picks the black key at the nearest boundary between white keys, the
// lower half the white key under the point. In a face 120 by 19 a white key is 6 wide: x 10 gives
// index 2, note 38, in the lower half, while at y 3 the nearest boundary is index 3, note 39.
int Ctl_Keyboard2::PointToNote(ui::point p, int w, int h) {
  const int kw = WhiteKeyWidth(w);
  // A slide that leaves the face on the left stays on the lowest key: there is none below it.
  p.x = std::max(p.x, 0);
  // Doubled indexes: white key k is 2k, the black key after it 2k + 1.
  int i = p.x / kw * 2;
  if (p.y < h / 2) {
    const int boundary = (p.x + kw / 2) / kw * 2 - 1;
    // Index -1 is the left edge, and at 5 and 13 no black key lies; there the white key stays
    // chosen.
    if (boundary >= 0 && boundary % 14 != 5 && boundary % 14 != 13) i = boundary;
  }
  int t = i % 14;
  // Index 5 has no key, so the later ones move down by one: 6, the fourth white key, becomes
  // semitone 5.
  if (t > 4) --t;
  if (t > 11) --t;
  return std::clamp(kLowestNote + 12 * (i / 14) + t, 0, kNoteCount - 1);
}

int Ctl_Keyboard2::KeyToNote(uint32_t key) {
  static constexpr std::string_view kLowRow = "zsxdcvgbhnjm";        // 48 …
  static constexpr std::string_view kHighRow = "q2w3er5t6y7ui9o0p";  // 60 …
  // Capitals fold to small letters, so 'Q' finds the first character of the high row, note 60; '2'
  // follows it as 61.
  if (key >= 'A' && key <= 'Z') key += 'a' - 'A';
  if (key > 0x7f) return -1;
  const char c = static_cast<char>(key);
  if (const size_t at = kLowRow.find(c); at != std::string_view::npos) return 48 + static_cast<int>(at);
  if (const size_t at = kHighRow.find(c); at != std::string_view::npos) return 60 + static_cast<int>(at);
  return -1;
}

void Ctl_Keyboard2::SendNote(int32_t code, int note) {
  if (ug_base* twin = GetDspUnit()) twin->post_ui_notify(code, note);
}

// Clears the current key whichever note ends, which OnMouseMove has to make up for. The note
// indexes held_ unchecked, so callers must pass 0 to 127.
void Ctl_Keyboard2::NoteOff(int note) {
  SendNote(ug_midi_keyboard::CODE_KEY_UP, note);
  held_[static_cast<size_t>(note)] = 0;
  current_key_ = -1;
  RequestRepaint();
}

void Ctl_Keyboard2::PressKey(int note) {
  if (!GetDspUnit() || note < 0 || note >= kNoteCount) return;
  if (toggle_mode_ && IsHeld(note)) {
    NoteOff(note);
    return;
  }
  current_key_ = note;
  held_[static_cast<size_t>(note)] = 1;
  SendNote(ug_midi_keyboard::CODE_KEY_DOWN, note);
  RequestRepaint();
}

void Ctl_Keyboard2::ReleaseKey(int note) {
  if (toggle_mode_ || note < 0 || note >= kNoteCount) return;
  if (note != current_key_ && !IsHeld(note)) return;
  NoteOff(note);
}

void Ctl_Keyboard2::SetToggleMode(bool on) {
  toggle_mode_ = on;
  // Notes latched in toggle mode have no release to wait for, so leaving the mode ends them here.
  if (!on)
    for (int note = 0; note < kNoteCount; ++note)
      if (IsHeld(note)) NoteOff(note);
  RequestRepaint();
}

void Ctl_Keyboard2::OnLButtonDown(CVisualOb& host, uint32_t, ui::point p) {
  if (p.x <= kToggleCorner && p.y <= kToggleCorner) {
    SetToggleMode(!toggle_mode_);
    return;
  }
  const ui::rect area = host.GetLocalRect();
  // The host holds the capture from here until the release.
  PressKey(PointToNote(p, area.width(), area.height()));
  RequestRepaint();
}

void Ctl_Keyboard2::OnMouseMove(CVisualOb& host, uint32_t, ui::point p) {
  const ui::rect area = host.GetLocalRect();
  const int note = PointToNote(p, area.width(), area.height());
  if (note == current_key_) return;
  const int previous = current_key_;
  PressKey(note);
  // The new note starts before the old one ends.
  if (!toggle_mode_ && previous != -1) ReleaseKey(previous);
  // ReleaseKey has just set the current key to -1, and in toggle mode PressKey may have done so.
  // Without this line the next move on the same key would play it again or toggle it back.
  if (GetDspUnit()) current_key_ = note;
}

void Ctl_Keyboard2::OnLButtonUp(CVisualOb&, uint32_t, ui::point) {
  if (!GetDspUnit()) os::show_message(kNotPlayingMessage, os::message_icon::information);
  if (!toggle_mode_ && current_key_ != -1) ReleaseKey(current_key_);
}

void Ctl_Keyboard2::OnKeyDown(CVisualOb& host, uint32_t key, uint32_t, uint32_t flags) {
  if ((flags & kKeyRepeatFlag) != 0 || (host.HeldKeys() & (kKeyShift | kKeyControl)) != 0) return;
  const int note = KeyToNote(key);
  // In toggle mode a second down without an up would switch the note off again.
  if (note < 0 || keys_down_.test(static_cast<size_t>(note))) return;
  keys_down_.set(static_cast<size_t>(note));
  PressKey(note);
}

// Shift and Ctrl are not looked at here, so a note started before one of them went down still
// ends.
void Ctl_Keyboard2::OnKeyUp(CVisualOb&, uint32_t key, uint32_t, uint32_t) {
  const int note = KeyToNote(key);
  if (note < 0) return;
  keys_down_.reset(static_cast<size_t>(note));
  ReleaseKey(note);
}

void Ctl_Keyboard2::OnPaint(CVisualOb& host, ui::canvas& dc) {
  const ui::rect area = host.GetLocalRect();
  const int w = area.width(), h = area.height();
  const int kw = WhiteKeyWidth(w);
  dc.fill_rect({0, 0, w, h}, ui::rgb(255, 255, 255));
  const ui::pen black{ui::rgb(0, 0, 0), 1};
  for (int k = 0, x = 0; x < w; ++k, x += kw) {
    if (IsHeld(white_key_note(k))) dc.fill_rect({x, 0, x + kw, h}, kHeldColour);
    dc.line({x, 0}, {x, h}, black);
  }
  const int black_width = 2 * kw / 3;
  // Starting two thirds of a white key in, with that same width, centres a black key on its
  // boundary: with white keys 6 wide the first covers 4 to 8, around 6.
  for (int k = 0, x = black_width; x < w; ++k, x += kw) {
    if (!has_black_key_after(k)) continue;
    dc.fill_rect({x, 0, x + black_width, h / 2}, IsHeld(white_key_note(k) + 1) ? kHeldColour : ui::rgb(0, 0, 0));
  }
  const ui::colour old_background = dc.background_colour();
  skin::font_selector text(host.GetSkin(), dc, "tty", ui::align_left | ui::align_top);
  dc.set_text_colour(toggle_mode_ ? kToggleOnColour : kToggleOffColour);
  dc.set_background_colour(ui::rgb(255, 255, 255));
  dc.set_opaque_background(true);
  dc.text_out(0, 0, "T");
  text.restore();
  dc.set_background_colour(old_background);
}
