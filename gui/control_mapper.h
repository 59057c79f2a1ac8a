// What a skin-bitmap control's position means: a mapper translates between the control's value
// (0 to 1, or a press and release) and the document, both ways. The control that shows a mapper
// owns it.
#pragma once

#include <string>

#include "gui/param_watcher.h"

class CDocOb;
class CMyBmpCtrl;
class CUG_with_patches;
class CVisualOb;
class generic_parameter;

class control_mapper {
 public:
  virtual ~control_mapper() = default;
};

class control_mapper_bmc : public control_mapper {
 public:
  control_mapper_bmc() = default;
  control_mapper_bmc(const control_mapper_bmc&) = delete;
  control_mapper_bmc& operator=(const control_mapper_bmc&) = delete;

  // A new position from the control, 0 to 1 (a button: 1 pressed, 0 released).
  virtual void set_value(float value) = 0;
  // The position to show.
  virtual float get_value() { return 0.0f; }
  // A menu command that reached the control.
  // True when the mapper took the command; what it leaves goes on to what holds the control.
  virtual bool on_command(int view_type, int command_id) { return false; }
  // The control's tool tip.
  virtual std::string get_text() { return {}; }
  // The parameter whose value a press edits, so that the press, drag and release reach the host
  // as one gesture; none for a command.
  virtual generic_parameter* edited_parameter() { return nullptr; }

  // Set once by the control that shows the mapper, which outlives it.
  void SetBitmapControl(CMyBmpCtrl* control) { bitmap_control_ = control; }
  CMyBmpCtrl* GetBitmapControl() const { return bitmap_control_; }
  // Set by a text or push button that runs a command mapper; the bank menu opens at it.
  void SetOwner(CVisualOb* owner) { owner_ = owner; }
  CVisualOb* GetOwner() const { return owner_; }

 protected:
  // Shows the position on the bound control, when there is one.
  void Show(float value);

 private:
  CMyBmpCtrl* bitmap_control_ = nullptr;
  CVisualOb* owner_ = nullptr;
};

// The parameter's normalised value.
class control_mapper_bmc_param : public control_mapper_bmc, public ParamWatcher {
 public:
  explicit control_mapper_bmc_param(generic_parameter* parameter) { SetParameter(parameter); }

  void set_value(float value) override;
  float get_value() override;
  std::string get_text() override;
  generic_parameter* edited_parameter() override { return GetParameter(); }
  void OnValueChanged() override;
};

// A list parameter seen one of three ways: its whole range (a rotary selector), one item (one of
// a set of radio buttons) or a step through the list at each press (a cycling button).
class control_mapper_bmc_enum : public control_mapper_bmc, public ParamWatcher {
 public:
  static constexpr int kRangeMode = 3;

  // mode 3 is the range; any other mode is a step of that size, unless an item text is given.
  control_mapper_bmc_enum(generic_parameter* parameter, int mode, std::string item_text);

  void set_value(float value) override;
  float get_value() override;
  std::string get_text() override;
  generic_parameter* edited_parameter() override { return GetParameter(); }
  void OnValueChanged() override;

 private:
  bool IsRange() const { return mode_ == kRangeMode; }
  // Item mode needs a control to show its item; without one it only steps.
  bool IsItem() const { return !IsRange() && !item_text_.empty() && GetBitmapControl(); }

  int mode_;
  std::string item_text_;
};

// What the pattern sequencer's editor does for its two command buttons.
class pattern_editor_commands {
 public:
  virtual ~pattern_editor_commands() = default;
  // Clears the current pattern and redraws.
  virtual void ClearCurrentPattern() = 0;
  virtual void OpenPatternCopy() = 0;
};

// For a bank or program file command (load or save a bank or a program): asks for the file in the
// asker's file prompt, which then loads or saves it for the module, if the module still stands.
// False when it is no such command or no prompt is installed.
bool PromptBankOrProgram(CVisualOb& asker, CUG_with_patches& module, int command_id);

// A program or bank command, run when the button is released.
class control_mapper_bmc_menu : public control_mapper_bmc {
 public:
  enum Kind : int {
    kHelp = 0,
    kProgramMenu = 1,
    kBankMenu = 2,
    kPreviousProgram = 3,
    kNextProgram = 4,
    kClearPattern = 5,
    kCopyPattern = 6,
    kProgramManager = 7,
  };

  control_mapper_bmc_menu(int kind, CDocOb* object, pattern_editor_commands* data = nullptr);

  void set_value(float value) override;
  // The bank and program file commands ask for the file in the panel's file prompt and then load
  // or save it; the program manager opens its dialog. Every other command goes to the object.
  bool on_command(int view_type, int command_id) override;

 private:
  void StepProgram(int step);
  // The visual the dialogs open over: the button that runs the mapper, else the control.
  CVisualOb* Asker() const;

  int kind_;
  CDocOb* object_;
  pattern_editor_commands* data_;
};
