// Where the panel's dialogs open: a modal frame over the panel that shows the asking visual, made
// by the hook that the panel installs. Dialogs return at once and answer through callbacks, so
// what they act on may go while they are open; doc_object_link tells them. GUI thread only.
#pragma once

#include <string>

#include "core/notifier.h"
#include "platform/ui/common_controls.h"
#include "platform/ui/frame_window.h"

class CDocOb;
class CVisualOb;

// A modal frame over the asker's panel, owned by the panel until it closes; null when none can
// open (the asker is not on a panel).
using DialogFrameHook = ui::frame_window* (*)(CVisualOb& asker, std::string title, ui::size client_size);
// Installed once by whoever shows panels; until then no dialog opens.
void SetDialogFrameHook(DialogFrameHook hook);
ui::frame_window* OpenDialogFrame(CVisualOb& asker, std::string title, ui::size client_size);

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
