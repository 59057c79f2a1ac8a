// The base of the standard widgets that stand on a window of their own: a drawn common control
// (platform/ui/common_controls.h) on a window that exists while the widget is shown, following one
// parameter. The window's paint and input go to the control; a click or the focus also selects the
// widget in its layout, and typed Tab and Enter move the focus on. Its parent visual owns it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "gui/param_watcher.h"
#include "gui/skin_font.h"
#include "gui/wnd_ob.h"
#include "platform/ui/common_controls.h"

class CMyWndWidget : public CWndOb, public ParamWatcher {
 public:
  explicit CMyWndWidget(std::unique_ptr<ui::control> control);
  ~CMyWndWidget() override;

  // Creates the window at the widget's rectangle, a child of its window ancestor's, with the
  // skin's "control_edit" font.
  void Show() override;
  void Hide() override;
  // The followed parameter's comment.
  std::string GetCaption() override;

  void on_paint(ui::canvas& dc) override { control_->paint(dc); }
  void on_mouse(ui::mouse_event event, uint32_t key_flags, ui::point p) override;
  void on_key(uint32_t key, bool down) override { control_->key(key, down); }
  void on_char(uint32_t character) override;
  void on_focus(bool gained) override;
  void on_timer(int32_t id) override { control_->timer(id); }

  // The skin's "control_edit" font with its metrics.
  std::shared_ptr<const skin::font_cache_entry> EditFont();

 protected:
  ui::control& GetControl() { return *control_; }
  // The window was made and the control attached to it.
  virtual void OnShown() {}

 private:
  std::unique_ptr<ui::control> control_;
};

// A list value or a number read from a value text as a decimal integer; 0 when it is none.
int32_t read_decimal(const std::string& text);
