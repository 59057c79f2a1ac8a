// A document with a root container shown in a client view on a window tree, and boxes (modules
// of a type allowed in both views, framed with a face of their stored size) to click, drag and
// delete.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "controls/ctl_wnd.h"
#include "core/application.h"
#include "core/container.h"
#include "core/document.h"
#include "core/module_info.h"
#include "gui/client_view.h"
#include "gui/my_view.h"
#include "gui/scroll_decorator.h"
#include "platform/ui/window_tree.h"
#include "registry/startup.h"

namespace ui {
inline void PrintTo(const rect& r, std::ostream* os) {
  *os << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
}
}  // namespace ui

namespace gui_test {

class TestApp : public CRavelcordAppBase {
 public:
  CRavelcordDocBase* GetDocument() override { return document; }
  CRavelcordDocBase* document = nullptr;
};

// The one widget of a box: a face of the box's stored size, in the frames' face colour. In edit
// mode clicks pass through it to the frame; on a locked view it takes them, as a title strip does.
class BoxFace : public CPaintObject {
 public:
  explicit BoxFace(visual_size size) : size_(size) { SetFlags(kVisualSelectable, true); }
  visual_size GetMinSize() override { return size_; }
  bool HitTest(int x, int y) override { return !IsEditMode() && CPaintObject::HitTest(x, y); }
  void Paint(ui::canvas& dc) override { dc.fill_rect(GetLocalRect(), kColour); }
  static constexpr ui::colour kColour = Ctl_Wnd::kFaceColour;

 private:
  visual_size size_;
};

// A module whose frame holds a face as large as its stored rectangle (less the frame's border).
template <class Module>
class Faced : public Module {
 public:
  using Module::Module;
  void BuildVisuals(CVisualOb& frame) override {
    const ui::rect r = frame.GetRect();
    frame.AddOwnedChild(new BoxFace({std::max(r.width() - 1, 0), std::max(r.height() - 1, 0)}), false);
  }
};
using BoxModule = Faced<CUG>;

class ViewFixture : public testing::Test {
 protected:
  static constexpr int kView = kViewStructure;

  void SetUp() override {
    register_serialisable_classes();
    app_.document = &document_;
    root_owner_ = std::make_unique<CContainer>(&container_type_);
    root_ = root_owner_.get();
    root_->SetDocument(&document_);
    root_->SetTitle("Main");
    tree_.on_message_box = [this](const std::string& text) { messages_.push_back(text); };
  }

  void TearDown() override {
    host_.reset();
    root_owner_.reset();
  }

  CUG* AddBox(doc_rect r, int32_t type_flags = kViewPanel | kViewStructure) {
    types_.push_back(
        std::make_unique<Module_Info>(module_type_row{"Box", "", 0, 0, nullptr, nullptr, type_flags, ""},
                                      900 + static_cast<int32_t>(types_.size())));
    auto module = std::make_unique<BoxModule>(types_.back().get());
    module->SetRect(kView, r);
    return static_cast<CUG*>(root_->AddChild(std::move(module)));
  }

  // The root container's view in a 400 by 300 host, shown; by default filling the host as in the
  // plug-in's editor, with no scroll frame.
  CMyView* OpenView(int view_type = kView, uint32_t host_flags = kVisualPluginRoot) {
    host_ = std::make_unique<CViewHost>(tree_, view_type, ui::rect{0, 0, 400, 300}, host_flags);
    root_->BuildClientView(*host_);
    host_->Show();
    auto children = host_->Children();
    return children.empty() ? nullptr : ViewIn(children.front());
  }

  // The root view a client view holds, directly or inside its scroll frame.
  static CMyView* ViewIn(CVisualOb* content) {
    if (auto* frame = dynamic_cast<ScrollDecorator*>(content)) content = frame->GetContent();
    return dynamic_cast<CMyView*>(content);
  }

  void Press(int x, int y, uint32_t keys = 0) { tree_.mouse(ui::mouse_event::left_down, keys, {x, y}); }
  void Move(int x, int y) { tree_.mouse(ui::mouse_event::move, 0, {x, y}); }
  void Release(int x, int y) { tree_.mouse(ui::mouse_event::left_up, 0, {x, y}); }
  void Click(int x, int y, uint32_t keys = 0) {
    Press(x, y, keys);
    Release(x, y);
  }

  TestApp app_;
  CRavelcordDocBase document_{&app_};
  Module_Info container_type_{
      module_type_row{"Container", "", 0, 0, nullptr, nullptr, kViewPanel | kViewStructure, ""}, 899};
  std::unique_ptr<CContainer> root_owner_;
  CContainer* root_ = nullptr;
  ui::window_tree tree_;
  std::vector<std::string> messages_;
  std::vector<std::unique_ptr<Module_Info>> types_;
  std::unique_ptr<CViewHost> host_;
};

inline doc_rect rect_of(CDocOb* object) { return object->GetRect(kViewStructure); }

// True when the area holds more than one colour: something (text, a mark) is drawn in it.
inline bool has_ink(const ui::canvas& c, const ui::rect& r) {
  for (int32_t y = r.top; y < r.bottom; ++y)
    for (int32_t x = r.left; x < r.right; ++x)
      if (c.pixel(x, y) != c.pixel(r.left, r.top)) return true;
  return false;
}

inline ui::point centre_of(const ui::rect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

}  // namespace gui_test
