// The painted text widgets: a label, which shows a text (its parameter's display text when it
// follows one) in a skin font category, and a text button, a label that presses or toggles its
// parameter and shows the state in its text colour. Their parent owns them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "gui/control_mapper.h"
#include "gui/paint_object.h"
#include "gui/param_watcher.h"

class CMyTextLabel : public CPaintObject, public ParamWatcher {
 public:
  // Style bits.
  static constexpr uint32_t kStyleTransparent = 1;
  static constexpr uint32_t kStyleHelpIcon = 2;
  static constexpr uint32_t kStyleCentred = 8;
  static constexpr uint32_t kStyleRightAligned = 0x10;
  // Colours are Windows colour values (red in the lowest byte).
  static constexpr int32_t kDefaultTextColour = 0xFFFFFF;
  static constexpr int32_t kDefaultBackColour = 0xFF0000;

  CMyTextLabel(std::string text = {}, ui::rect r = {}, bool transparent = false);

  void SetText(const std::string& text);
  const std::string& GetText() const { return text_; }
  void SetTextColour(int32_t colour);
  int32_t GetTextColour() const { return text_colour_; }
  void SetBackColour(int32_t colour);
  void SetFontCategory(const std::string& category);
  const std::string& GetFontCategory() const { return font_category_; }
  void SetStyle1(bool on) { SetStyle(kStyleTransparent, on); }
  void SetStyle2(bool on) { SetStyle(kStyleHelpIcon, on); }
  void SetStyle8(bool on) { SetStyle(kStyleCentred, on); }
  void SetStyle(uint32_t bit, bool on);
  uint32_t GetStyle() const { return style_; }

  // A label still in the default white takes its font category's colour.
  void Show() override;
  void Paint(ui::canvas& dc) override;
  visual_size GetMinSize() override;
  // Code 10 brings a new title text.
  void OnNotify(Notifier* source, int code, intptr_t data) override;
  void OnValueChanged() override;

 private:
  std::string text_;
  int32_t text_colour_ = kDefaultTextColour;
  int32_t back_colour_ = kDefaultBackColour;
  std::string font_category_ = "control_label";
  uint32_t style_ = 0;
};

class CMyTextButton : public CMyTextLabel {
 public:
  // The mapper, when given, hears the presses (and a non-latching button's releases) and the
  // menu commands; the button owns it.
  CMyTextButton(std::string text, ui::rect r, int32_t off_colour, int32_t on_colour, bool latching,
                std::unique_ptr<control_mapper_bmc> mapper = nullptr);

  void SetLatching(bool latching) { latching_ = latching; }
  // The text colour follows the value: "on" above a half.
  void OnValueChanged() override;
  void HandleLButtonDown(uint32_t key_flags, int x, int y) override;
  void HandleLButtonUp(uint32_t key_flags, int x, int y) override;
  void HandleKeyDown(uint32_t key, uint32_t repeat, uint32_t flags) override;
  void HandleKeyUp(uint32_t key, uint32_t repeat, uint32_t flags) override;
  void OnCommand(int id, int x, int y) override;

 private:
  void Press();
  void Release();

  std::unique_ptr<control_mapper_bmc> mapper_;

  int32_t off_colour_;
  int32_t on_colour_;
  bool latching_;
  bool held_ = false;
};
