// The client views a module opens beside the panel: its property page, and a hosted plug-in's
// panel (the table of its parameters, or its own editor in a native window of the panel), with
// the hosted module's face and menu.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "controls/ctl_wnd.h"
#include "core/container.h"
#include "core/module_database.h"
#include "core/skin_info.h"
#include "gui/bmp_ctrl.h"
#include "gui/client_view.h"
#include "gui/control_client_properties.h"
#include "gui/my_button.h"
#include "gui/my_combobox.h"
#include "gui/my_text_label.h"
#include "gui/owner_drawn_host.h"
#include "gui/param_msg_map.h"
#include "gui/scroll_decorator.h"
#include "gui/skin_folder.h"
#include "hosting/control_client_vst1.h"
#include "hosting/control_client_vst2.h"
#include "hosting/vst_plugin_doc.h"
#include "platform/os/message_service.h"
#include "platform/ui/common_controls.h"
#include "platform/ui/window_tree.h"
#include "platform/ui/x11_window.h"
#include "registry/startup.h"
#include "tests/e2e/x_server.h"
#include "tests/support/sanitizers.h"

namespace property_pages_test {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsSupersetOf;
using ::testing::Not;

namespace {

const std::string kVstFolder = "/usr/lib/vst/";

std::vector<CVisualOb*> all_below(CVisualOb* node) {
  std::vector<CVisualOb*> found;
  for (CVisualOb* child : node->Children()) {
    found.push_back(child);
    for (CVisualOb* deeper : all_below(child)) found.push_back(deeper);
  }
  return found;
}

// The names of the rows, from the name fields, in row order.
std::vector<std::string> row_names(CVisualOb* page) {
  std::vector<std::string> names;
  for (CVisualOb* node : all_below(page))
    if (auto* field = dynamic_cast<ParamMsgMap*>(node); field && field->GetKind() == ParamMsgMap::kName)
      names.push_back(field->GetTarget()->get_name());
  return names;
}

// The texts of the page's own labels (section titles, column headers, units), in order; empty
// units left out.
std::vector<std::string> label_texts(CVisualOb* page) {
  std::vector<std::string> texts;
  for (CVisualOb* node : page->Children())
    if (auto* label = dynamic_cast<CMyTextLabel*>(node);
        label && !label->GetParameter() && !label->GetText().empty())
      texts.push_back(label->GetText());
  return texts;
}

// The fields of that kind and the names of their targets.
std::vector<std::string> targets_of(CVisualOb* page, int kind) {
  std::vector<std::string> names;
  for (CVisualOb* node : all_below(page))
    if (auto* field = dynamic_cast<ParamMsgMap*>(node); field && field->GetKind() == kind)
      names.push_back(field->GetTarget()->get_name());
  return names;
}

ParamMsgMap* field_of(CVisualOb* page, const std::string& target, int kind) {
  for (CVisualOb* node : all_below(page))
    if (auto* field = dynamic_cast<ParamMsgMap*>(node);
        field && field->GetKind() == kind && field->GetTarget()->get_name() == target)
      return field;
  return nullptr;
}

std::vector<std::string> menu_texts(const ui::menu& menu) {
  std::vector<std::string> texts;
  for (const ui::menu_item& item : menu.items()) texts.push_back(item.command ? item.text : "-");
  return texts;
}

// A client view's host in the default skin, whose pictures the widgets need to show.
class PageHost : public CViewHost {
 public:
  PageHost(ui::window_tree& tree, int view_type) : CViewHost(tree, view_type, ui::rect{0, 0, 600, 400}) {}
  SkinInfo* GetSkin() override { return &skin_; }

 private:
  SkinInfo skin_;
};

class Pages : public ::testing::Test {
 protected:
  void SetUp() override {
    register_serialisable_classes();
    skin::set_skins_root("/nonexistent/rv_skins/");
    registry_ = module_database::acquire("/tmp/ravelcord.so");
    os::clear_recorded_messages();
  }
  void TearDown() override {
    host_.reset();
    holder_.reset();
    skin::set_skins_root(std::string());
    module_database::release();
  }

  CDocOb* add(const std::string& type_name, CContainer* into = nullptr) {
    return (into ? into : holder_.get())->AddChild(registry_->find_by_name(type_name)->CreateDocObject());
  }
  // The hosted module with that library loaded; null without the library.
  Ctl_VST_Plugin* hosted(const std::string& library) {
    if (!std::filesystem::exists(kVstFolder + library)) return nullptr;
    auto* plugin = dynamic_cast<Ctl_VST_Plugin*>(add("VST Plugin"));
    return plugin && plugin->FindAndResolvePlugin(library) ? plugin : nullptr;
  }
  // The object's client view of that type in a shown host; the content of its scroll frame.
  CVisualOb* Open(CDocOb& object, int view_type) {
    host_ = std::make_unique<PageHost>(tree_, view_type);
    object.BuildClientView(*host_);
    host_->Show();
    // The scroll frame, within a program-select strip where the object has programs.
    for (CVisualOb* node : all_below(host_.get()))
      if (auto* frame = dynamic_cast<ScrollDecorator*>(node)) return frame->GetContent();
    return nullptr;
  }

  module_database* registry_ = nullptr;
  std::unique_ptr<CContainer> holder_ = std::make_unique<CContainer>(nullptr);
  ui::window_tree tree_;
  std::unique_ptr<PageHost> host_;
};

TEST_F(Pages, ASlidersPageListsItsSettingsBySectionWithoutAutomation) {
  CDocOb* slider = add("Slider");
  CVisualOb* page = Open(*slider, kViewProperties);
  ASSERT_NE(dynamic_cast<CControlClient_properties*>(page), nullptr);
  EXPECT_THAT(label_texts(page), ElementsAre("Module", "Plugs", "Label", "Default", "Units", "Volts", "Options",
                                             "Label", "Default", "Units"));
  // The MIDI and channel plugs are the standard ones a control has, never listed under "Plugs";
  // its output is, though it can be neither renamed nor set.
  EXPECT_THAT(row_names(page), ElementsAre("Title", "Signal Out", "Hint", "MIDI Controller ID",
                                           "Ignore Program Change", "MIDI NRPN", "Lo Value", "Hi Value",
                                           "Appearance", "Show Readout", "Show Title On Panel"));
  EXPECT_TRUE(targets_of(page, ParamMsgMap::kController).empty());
  bool help = false;
  for (CVisualOb* node : page->Children()) help = help || dynamic_cast<CMyButton*>(node);
  EXPECT_TRUE(help);
}

TEST_F(Pages, ASlidersPageShowsTheItemsOfItsListsWhole) {
  CDocOb* slider = add("Slider");
  CVisualOb* page = Open(*slider, kViewProperties);
  ASSERT_NE(page, nullptr);
  ui::canvas picture(600, 400, ui::rgb(1, 2, 3));
  tree_.paint_area(picture, {0, 0, 600, 400});
  // Where a face's text ends: the last column of the window's pixels, from the right, that holds
  // a pixel other than the background, between its frame's rows.
  const auto ink_right = [&](ui::window* w, int32_t right, ui::colour background) {
    const ui::point at = w->screen_origin();
    const ui::rect r = w->client_rect();
    for (int32_t x = right - 1; x >= 1; --x)
      for (int32_t y = 2; y < r.height() - 2; ++y)
        if (picture.pixel(at.x + x, at.y + y) != background) return x + 1;
    return 0;
  };
  int lists = 0;
  for (CVisualOb* node : all_below(page)) {
    if (auto* list = dynamic_cast<CMyCombobox*>(node)) {
      // "11 - Expression" and "Vert Slider": the item ends before the arrow, with a pixel to spare.
      ui::window* w = list->List().get_window();
      ASSERT_NE(w, nullptr);
      const int32_t text_right = w->client_rect().width() - ui::drop_down_list::kArrowWidth;
      const int32_t ends = ink_right(w, text_right, ui::flat::kField);
      SCOPED_TRACE(list->List().items()[static_cast<std::size_t>(list->List().selected())]);
      EXPECT_GT(ends, 8);
      EXPECT_LT(ends, text_right);
      ++lists;
    }
  }
  EXPECT_EQ(lists, 2);
}

TEST_F(Pages, AnUnusedSpareOutputIsNotListedUnderPlugs) {
  // Fixed Values has only its spare output, which a wire turns into a plug beside a new spare.
  auto* values = dynamic_cast<CUG*>(add("Fixed Values"));
  auto* oscillator = dynamic_cast<CUG*>(add("Oscillator"));
  ASSERT_NE(values, nullptr);
  ASSERT_NE(oscillator, nullptr);
  EXPECT_THAT(row_names(Open(*values, kViewProperties)), ElementsAre("Title"));
  ASSERT_NE(holder_->AddLine(values->FindPlug("Spare Value"), oscillator->FindPlug("Pitch")), nullptr);
  const std::vector<std::string> rows = row_names(Open(*values, kViewProperties));
  EXPECT_EQ(rows.size(), 2u) << ::testing::PrintToString(rows);
}

TEST_F(Pages, AContainersPageListsItsSlidersUnderAutomationAndSetsTheirControllers) {
  auto* container = dynamic_cast<CContainer*>(add("Container"));
  ASSERT_NE(container, nullptr);
  CDocOb* slider = add("Slider", container);
  slider->FindParameter("Title", false)->set_text("Cutoff");
  CVisualOb* page = Open(*container, kViewProperties);
  ASSERT_NE(page, nullptr);
  const std::vector<std::string> labels = label_texts(page);
  EXPECT_THAT(labels, Contains("Automation"));
  EXPECT_THAT(labels, IsSupersetOf({"Ctrlr", "RPN"}));
  // The programs are the strip's business, never a row of the page.
  EXPECT_THAT(row_names(page), Not(Contains("Program")));
  EXPECT_THAT(row_names(page), Not(Contains("Program Name")));
  const std::vector<std::string> automated = targets_of(page, ParamMsgMap::kController);
  ASSERT_EQ(automated.size(), 1u);
  EXPECT_EQ(targets_of(page, ParamMsgMap::kNrpn), automated);

  ParamMsgMap* controller = field_of(page, automated.front(), ParamMsgMap::kController);
  ASSERT_NE(controller, nullptr);
  controller->set_text("7");
  EXPECT_EQ(slider->FindParameter("MIDI Controller ID", false)->get_text(), "7");
}

TEST_F(Pages, AHostedModuleWithoutItsLibraryShowsTheLoadErrorAndOffersNoPluginCommands) {
  auto* plugin = dynamic_cast<Ctl_VST_Plugin*>(add("VST Plugin"));
  ASSERT_NE(plugin, nullptr);
  ui::menu menu;
  plugin->BuildContextMenu(menu, 0, 0, kViewStructure);
  for (const char* entry : {"Panel Edit...", "Load Bank", "Save Bank", "Load Inst", "Save Inst"})
    EXPECT_THAT(menu_texts(menu), Not(Contains(entry)));
  EXPECT_EQ(Open(*plugin, kViewPanel), nullptr);

  CMyOwnerDrawn face(*plugin);
  ui::canvas dc(128, 50, ui::rgb(255, 255, 255));
  plugin->OnPaint(face, dc);
  int red = 0;
  for (int32_t y = 0; y < 50; ++y)
    for (int32_t x = 0; x < 128; ++x) red += dc.pixel(x, y) == ui::rgb(255, 40, 0);
  EXPECT_GT(red, 0);
}

TEST_F(Pages, ALoadedHostedModuleOffersItsPanelAndBankCommands) {
  Ctl_VST_Plugin* plugin = hosted("PingPongPan-vst.so");
  if (!plugin) GTEST_SKIP() << "dpf-plugins-vst is not installed";
  ui::menu menu;
  plugin->BuildContextMenu(menu, 0, 0, kViewStructure);
  const std::vector<std::string> texts = menu_texts(menu);
  const std::vector<std::string> tail(texts.end() - 6, texts.end());
  EXPECT_THAT(tail, ElementsAre("Panel Edit...", "-", "Load Bank", "Save Bank", "Load Inst", "Save Inst"));
  EXPECT_EQ(menu.items()[menu.items().size() - 6].command, kCommandVstPanel);
}

// The file prompt as the panel gives it: records what it was asked and keeps the answer's road.
struct prompt_record {
  static inline bool open = false;
  static inline std::string extension;
  static inline std::function<void(const std::string&)> chosen;
  static bool prompt(CVisualOb&, bool for_open, const std::string& ext, const std::string&,
                     std::function<void(const std::string&)> on_chosen) {
    open = for_open;
    extension = ext;
    chosen = std::move(on_chosen);
    return true;
  }
};

TEST_F(Pages, TheHostedModulesInstrumentCommandAsksForItsFileAndSavesTheProgramThere) {
  Ctl_VST_Plugin* plugin = hosted("PingPongPan-vst.so");
  if (!plugin) GTEST_SKIP() << "dpf-plugins-vst is not installed";
  SetFilePromptHook(&prompt_record::prompt);
  host_ = std::make_unique<PageHost>(tree_, kViewStructure);
  auto* frame = new Ctl_Wnd(plugin, kViewStructure);
  host_->AddOwnedChild(frame, false);
  host_->Show();
  frame->OnCommand(kCommandSaveProgram, 0, 0);
  SetFilePromptHook(nullptr);
  ASSERT_TRUE(prompt_record::chosen);
  EXPECT_FALSE(prompt_record::open);
  EXPECT_EQ(prompt_record::extension, "fxp");
  const std::string file = ::testing::TempDir() + "pages-instrument.fxp";
  std::filesystem::remove(file);
  prompt_record::chosen(file);
  prompt_record::chosen = nullptr;
  std::ifstream saved(file, std::ios::binary);
  std::string magic(4, '\0');
  saved.read(magic.data(), 4);
  EXPECT_EQ(magic, "CcnK");
}

TEST_F(Pages, TheTableOfAPluginWithoutAnEditorSetsItsParametersAndFollowsItsOwnChanges) {
  Ctl_VST_Plugin* plugin = nullptr;
  for (const char* library : {"PingPongPan-vst.so", "3BandEQ-vst.so", "MaBitcrush-vst.so"}) {
    plugin = hosted(library);
    if (plugin && (plugin->GetWrapper().GetFlags() & effFlagsHasEditor) == 0) break;
    plugin = nullptr;
  }
  if (!plugin) GTEST_SKIP() << "no plug-in without an editor is installed";
  CVisualOb* table = Open(*plugin, kViewPanel);
  ASSERT_NE(dynamic_cast<CControlClient_vst1*>(table), nullptr);
  EXPECT_THAT(label_texts(table), IsSupersetOf({"Name", "Value", "Units"}));
  std::vector<std::string> names;
  for (int32_t i = 0; i < plugin->GetWrapper().GetNumParams(); ++i)
    names.push_back(plugin->GetWrapper().GetParamName(i));
  EXPECT_THAT(row_names(table), ElementsAreArray(names));
  EXPECT_TRUE(targets_of(table, ParamMsgMap::kController).empty());

  // The value field shows the plug-in's display text; the plug-in moving its parameter itself
  // shows on the next refresh.
  AEffect* effect = plugin->GetWrapper().GetEffect();
  ParamMsgMap* value = field_of(table, names.front(), ParamMsgMap::kValue);
  ASSERT_NE(value, nullptr);
  CMyTextLabel* shown = nullptr;
  for (CVisualOb* node : all_below(table))
    if (auto* label = dynamic_cast<CMyTextLabel*>(node); label && label->GetParameter() == value) shown = label;
  ASSERT_NE(shown, nullptr);
  effect->setParameter(effect, 0, 0.0f);
  plugin->Automate(0, 0.0f);
  plugin->Refresh();
  const std::string low = shown->GetText();
  effect->setParameter(effect, 0, 1.0f);
  plugin->Automate(0, 1.0f);
  plugin->Refresh();
  EXPECT_NE(shown->GetText(), low);
  EXPECT_EQ(shown->GetText(), plugin->GetParameters()[0]->get_display_text());

  // Dragging the row's knob down sets the plug-in's value, and the row shows the new text.
  CMyBmpCtrl* knob = nullptr;
  for (CVisualOb* node : value->GetParent()->Children())
    if (auto* found = dynamic_cast<CMyBmpCtrl*>(node)) knob = found;
  ASSERT_NE(knob, nullptr);
  const ui::rect r = knob->GetRect();
  const ui::point at = knob->MapToScreen({r.width() / 2, r.height() / 2});
  tree_.mouse(ui::mouse_event::left_down, 0, at);
  tree_.mouse(ui::mouse_event::move, 0, {at.x, at.y + 40});
  tree_.mouse(ui::mouse_event::left_up, 0, {at.x, at.y + 40});
  EXPECT_LT(effect->getParameter(effect, 0), 0.9f);
  EXPECT_EQ(shown->GetText(), plugin->GetParameters()[0]->get_display_text());
}

class BlankWindow : public ui::window_listener {
 public:
  void paint(ui::canvas&, bool, std::vector<ui::rect>&) override {}
};

TEST_F(Pages, APluginsOwnEditorOpensInANativeWindowOfThePanelAndClosesBeforeItOrItsModuleGoes) {
  if (!std::filesystem::exists(kVstFolder + "amsynth_vst.so")) GTEST_SKIP() << "amsynth is not installed";
#if defined(RV_ADDRESS_SANITIZER)
  // amsynth leaks on its own (hosted by the test host as well); ours are checked everywhere else.
  const __lsan::ScopedDisabler amsynth_leaks;
#endif
  Ctl_VST_Plugin* plugin = hosted("amsynth_vst.so");
  ASSERT_NE(plugin, nullptr);
  ASSERT_NE(plugin->GetWrapper().GetFlags() & effFlagsHasEditor, 0);

  // Off screen the editor is neither measured nor opened: a toolkit editor may end the process
  // where it finds no display.
  auto* off_screen = dynamic_cast<CControlClient_vst2*>(Open(*plugin, kViewPanel));
  ASSERT_NE(off_screen, nullptr);
  EXPECT_FALSE(off_screen->IsEditorOpen());
  EXPECT_EQ(off_screen->GetNativeWindow(), 0u);
  EXPECT_FALSE(plugin->GetWrapper().IsEditorOpen());
  host_.reset();

  REQUIRE_X_SERVER();
  BlankWindow listener;
  ui::x11_window window;
  std::string error;
  const uintptr_t root = ui::default_root_window();
  ASSERT_TRUE(window.open(root, 900, 700, &listener, error)) << error;
  tree_.set_native_host(&window);

  auto* client = dynamic_cast<CControlClient_vst2*>(Open(*plugin, kViewPanel));
  ASSERT_NE(client, nullptr);
  EXPECT_TRUE(client->IsEditorOpen());
  EXPECT_TRUE(plugin->GetWrapper().IsEditorOpen());
  const uintptr_t native = client->GetNativeWindow();
  ASSERT_NE(native, 0u);
  EXPECT_THAT(window.children_of(window.id()), Contains(native));
  const vst_rect editor = plugin->GetWrapper().EditGetRect();
  EXPECT_EQ(client->GetMinSize().cx, editor.right - editor.left);
  EXPECT_EQ(client->GetMinSize().cy, editor.bottom - editor.top);
  // The plug-in's idle calls go on while the editor is open; its windows are inside ours.
  for (int i = 0; i < 250 && window.children_of(native).empty(); ++i) {
    plugin->OnIdle();
    window.pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_FALSE(window.children_of(native).empty());

  PageHost second(tree_, kViewPanel);
  plugin->BuildClientView(second);
  EXPECT_TRUE(second.Children().empty());
  EXPECT_THAT(os::recorded_messages(), Contains("Can't open VST Panel twice"));

  host_.reset();
  EXPECT_FALSE(plugin->GetWrapper().IsEditorOpen());
  EXPECT_THAT(window.children_of(window.id()), Not(Contains(native)));

  // The module going while its editor is open closes the editor while the plug-in is there.
  client = dynamic_cast<CControlClient_vst2*>(Open(*plugin, kViewPanel));
  ASSERT_NE(client, nullptr);
  ASSERT_TRUE(client->IsEditorOpen());
  plugin->Delete();
  EXPECT_FALSE(client->IsEditorOpen());
  host_.reset();
  tree_.set_native_host(nullptr);
  window.close();
}

}  // namespace

}  // namespace property_pages_test
