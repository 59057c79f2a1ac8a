// Standard widgets on a panel host window of a window tree, in the default skin, with parameters to follow: one
// whose normalised value is a plain field, and a watcher that records the edit gestures.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/skin_info.h"
#include "gui/client_view.h"
#include "gui/skin_folder.h"
#include "platform/ui/common_controls.h"
#include "platform/ui/window_tree.h"
#include "registry/startup.h"
#include "tests/gui/skinned_host.h"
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

// A parameter with the answers a default widget looks at, and MIDI numbers to map.
class FieldParameter : public TestParameter {
 public:
  FieldParameter(int datatype, std::string spec = "", bool editable = true, bool file = false)
      : TestParameter("P", datatype, std::move(spec), "1"), editable_(editable), file_(file) {}
  bool is_editable() const override { return editable_; }
  bool is_filename() const override { return file_; }
  std::string get_file_extension() const override { return file_ ? "wav" : ""; }
  int get_midi_controller_id() const override { return controller; }
  void set_midi_controller_id(int id) override {
    controller = id;
    NotifyAll(kNotifyMidiControllerChanged, 0);
  }
  int get_midi_nrpn() const override { return nrpn; }
  void set_midi_nrpn(int value) override { nrpn = value; }
  int controller = -1;
  int nrpn = -1;

 private:
  bool editable_;
  bool file_;
};

class WidgetFixture : public testing::Test {
 protected:
  void SetUp() override {
    register_serialisable_classes();
    // The default skin's pictures only, whatever lies beside the test.
    skin::set_skins_root("/nonexistent/rv_skins/");
    host_ = std::make_unique<SkinnedHost>(tree_, &skin_);
    host_->Show();
  }
  void TearDown() override {
    host_.reset();
    skin::set_skins_root(std::string());
  }

  // Shows the widget at r of the host, which owns it.
  template <class Widget>
  Widget* Place(Widget* widget, ui::rect r) {
    host_->AddOwnedChild(widget, false);
    widget->SetRectTo(r);
    widget->Show();
    return widget;
  }
  // The parameter's default widget, which must be marked owned, shown in the host at a fixed
  // place; null when there is none.
  CVisualOb* PlaceDefault(generic_parameter& parameter) {
    CVisualOb* made = parameter.create_default_control();
    if (made) {
      EXPECT_TRUE(made->HasFlags(kVisualOwned));
      Place(made, {10, 10, 200, 40});
    }
    return made;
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
  SkinInfo skin_;
  std::unique_ptr<SkinnedHost> host_;
};

}  // namespace gui_test
