// The edit box widget and the up-down control that steps it: the edit box shows its parameter's
// text and hands typed text to the parameter when the user is done (Enter, the focus leaving); the
// up-down writes its position into its buddy edit box, which commits it. Their parent owns both.
#pragma once

#include <string>

#include "gui/my_wnd_widget.h"

class CMySpinButtonCtrl;

class CMyEdit : public CMyWndWidget {
 public:
  // The datatype of the parameter to follow; width in characters, -1 for automatic.
  explicit CMyEdit(int datatype = 1, int width_chars = -1);
  ~CMyEdit() override;

  void SetParameter(generic_parameter* parameter) override;
  void OnValueChanged() override;
  void OnEnableChanged() override;
  // Text typed and not yet handed over goes to the parameter before the window does.
  void Hide() override;
  visual_size GetMinSize() override;

  // Hands the window text (at most 255 characters) to the parameter, typed or not.
  void CommitText();
  void SetWindowText(const std::string& text) { edit_->set_text(text); }
  const std::string& GetWindowText() const { return edit_->text(); }
  bool IsModified() const { return modified_; }
  void SetWidthChars(int width_chars) { width_chars_ = width_chars; }

  static constexpr std::size_t kMaxText = 255;

 private:
  friend class CMySpinButtonCtrl;
  void CommitIfModified();
  // Shows the parameter's text again, dropping what was typed.
  void Revert();

  ui::edit_box* edit_;
  int width_chars_;
  int datatype_;
  bool modified_ = false;
  CMySpinButtonCtrl* spin_ = nullptr;  // the up-down whose buddy this is
};

class CMySpinButtonCtrl : public CMyWndWidget {
 public:
  // The buddy may be null: the control then only counts.
  explicit CMySpinButtonCtrl(CMyEdit* buddy);
  ~CMySpinButtonCtrl() override;

  void SetParameter(generic_parameter* parameter) override;
  void OnValueChanged() override;
  void OnEnableChanged() override;
  visual_size GetMinSize() override;

  CMyEdit* GetBuddy() const { return buddy_; }
  // As an arrow of the control, or an arrow key in its buddy.
  void Step(int direction) { spin_->step(direction); }
  ui::up_down& Control() { return *spin_; }

 protected:
  void OnShown() override { SetRangeFromParameter(); }

 private:
  friend class CMyEdit;
  void SetRangeFromParameter();

  ui::up_down* spin_;
  CMyEdit* buddy_;
};
