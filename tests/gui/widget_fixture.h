// Standard widgets on a panel host window of a window tree, with parameters to follow: one whose
// normalised value is a plain field, and a watcher that records the edit gestures.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gui/client_view.h"
#include "platform/ui/common_controls.h"
#include "platform/ui/window_tree.h"
#include "registry/startup.h"
#include "tests/support/test_parameter.h"

namespace gui_test {

// A parameter whose normalised value is stored as it is set, and announced.
class LevelParameter : public TestParameter {
 public:
  LevelParameter() : TestParameter("Level", kDatatypeDouble) {}
  float get_normalized() const override { return level; }
  void set_normalized(float value) override {
    level = value;
    levels.push_back(value);
    notify_value_changed();
  }
  float level = 0.0f;
  std::vector<float> levels;
};

// Records the gesture codes and value notices a parameter sends.
class GestureWatcher : public Notifiable {
 public:
  void OnNotify(Notifier*, int code, intptr_t) override {
    if (code == kNotifyEditBegun) codes.push_back("begun");
    if (code == kNotifyEditEnded) codes.push_back("ended");
  }
  std::vector<std::string> codes;
};

class WidgetFixture : public testing::Test {
 protected:
  void SetUp() override {
    register_serialisable_classes();
    host_ = std::make_unique<CViewHost>(tree_, kViewPanel, ui::rect{0, 0, 400, 300});
    host_->Show();
  }
  void TearDown() override { host_.reset(); }

  // Shows the widget at r of the host, which owns it.
  template <class Widget>
  Widget* Place(Widget* widget, ui::rect r) {
    host_->AddOwnedChild(widget, false);
    widget->SetRectTo(r);
    widget->Show();
    return widget;
  }
  void Press(ui::point p) { tree_.mouse(ui::mouse_event::left_down, 0, p); }
  void Move(ui::point p) { tree_.mouse(ui::mouse_event::move, 0, p); }
  void Release(ui::point p) { tree_.mouse(ui::mouse_event::left_up, 0, p); }
  void Click(ui::point p) {
    Press(p);
    Release(p);
  }
  void Key(uint32_t key, uint32_t flags = 0) {
    tree_.key(key, true, flags);
    tree_.key(key, false, flags);
  }
  // A key press with the character it types, as the keyboard gives both.
  void KeyTyped(uint32_t key, uint32_t character) {
    tree_.key_typed(key, character);
    tree_.key(key, false);
  }
  void Type(const std::string& text) {
    for (char c : text) tree_.key_typed(static_cast<uint8_t>(c), static_cast<uint8_t>(c));
  }
  void Enter() { KeyTyped(ui::keys::kReturn, '\r'); }

  ui::window_tree tree_;
  std::unique_ptr<CViewHost> host_;
};

}  // namespace gui_test
