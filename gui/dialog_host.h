// Where the panel's dialogs open: a modal frame over the panel that shows the asking visual, made
// by the hook that the panel installs. Dialogs return at once and answer through callbacks, so
// what they act on may go while they are open; doc_object_link tells them. GUI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/notifier.h"
#include "platform/ui/common_controls.h"
#include "platform/ui/frame_window.h"

class CDocOb;
class CVisualOb;

// A frame over the asker's panel, owned by the panel until it closes; null when none can open
// (the asker is not on a panel). A modal one keeps the panel's mouse while it is open; a view
// that the panel may go on being used beside (a structure view, a property page) is not modal.
using DialogFrameHook = ui::frame_window* (*)(CVisualOb& asker, std::string title, ui::size client_size,
                                              bool modal);
// Installed once by whoever shows panels; until then no dialog opens.
void SetDialogFrameHook(DialogFrameHook hook);
ui::frame_window* OpenDialogFrame(CVisualOb& asker, std::string title, ui::size client_size, bool modal = true);

// A dialog's text as its lines (at "\n", a "\r" before it dropped), each wrapped at words to width
// in the dialogs' font; a word wider than that is cut.
std::vector<std::string> WrapDialogText(const std::string& text, int32_t width);

// A link to a document object that goes null when the object is destroyed.
class doc_object_link : public Notifiable {
 public:
  explicit doc_object_link(CDocOb* object);
  ~doc_object_link() override;
  doc_object_link(const doc_object_link&) = delete;
  doc_object_link& operator=(const doc_object_link&) = delete;

  CDocOb* get() const { return object_; }
  void OnNotify(Notifier* source, int code, intptr_t data) override;

 private:
  CDocOb* object_;
};

// The colour of a dialog's refusal of what was typed.
constexpr ui::colour kRefusalColour = ui::rgb(170, 0, 0);

// Where the two copy dialogs (programs, patterns) put what they share, in their client area: the
// target range's first and last number with their spins, the top-right button that ends the
// dialog, and the line under them where a refusal shows.
namespace copy_dialog_layout {
constexpr ui::size kClientSize{279, 140};
constexpr ui::rect kFirstField{200, 62, 254, 81};
constexpr ui::rect kFirstSpin{255, 60, 272, 83};
constexpr ui::rect kLastField{200, 88, 254, 107};
constexpr ui::rect kLastSpin{255, 86, 272, 109};
constexpr ui::rect kEndButton{197, 11, 272, 34};
constexpr ui::point kStatusLine{10, 116};
}  // namespace copy_dialog_layout

// An edit box with its spin control beside it, for a whole number of a range: the spin steps
// from the number typed, the Up and Down keys in the box step it too.
class spin_field {
 public:
  void place(ui::frame_window& frame, const ui::rect& field, const ui::rect& spin, int lowest, int highest,
             int value);
  // The number when the box holds one of the range (nothing else in it).
  bool read(int& value) const;
  // read, or else the refusal in status and the focus on the box (the dialog's client window
  // is painted again to show it).
  bool read_or_refuse(int& value, std::string& status);
  ui::edit_box& field() { return field_; }
  ui::up_down& spin() { return spin_; }

 private:
  ui::edit_box field_;
  ui::up_down spin_;
};
