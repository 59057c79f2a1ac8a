// The plug-in shows only its editor's panel: the views a context menu asks for are refused with
// a message instead of opening nothing in silence.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "core/container.h"
#include "core/module_info.h"
#include "platform/os/message_service.h"
#include "registry/startup.h"
#include "vst/app_vst.h"

namespace plugin_views_test {

TEST(PluginViews, PropertiesAndStructureFromAMenuSayTheyCannotBeOpened) {
  register_serialisable_classes();
  CRavelcordAppVST app;
  CRavelcordDocVST document(&app);
  Module_Info container_type{
      module_type_row{"Container", "", 0, 0, nullptr, nullptr, kViewPanel | kViewStructure, ""}, 899};
  Module_Info box_type{module_type_row{"Box", "", 0, 0, nullptr, nullptr, kViewPanel | kViewStructure, ""}, 900};
  CContainer root(&container_type);
  root.SetDocument(&document);
  root.SetTitle("Main");
  auto* box = static_cast<CUG*>(root.AddChild(std::make_unique<CUG>(&box_type)));
  box->SetTitle("Osc");

  os::clear_recorded_messages();
  box->OnCommand(kViewPanel, kCommandProperties);
  root.OnCommand(kViewPanel, kCommandStructure);
  app.Refresh();  // the GUI's idle shows what was queued
  const auto shown = os::recorded_messages();
  const auto said = [&](const std::string& text) {
    return std::find(shown.begin(), shown.end(), text) != shown.end();
  };
  EXPECT_TRUE(said("The properties of Box 'Osc' cannot be opened in the plug-in.")) << shown.size();
  EXPECT_TRUE(said("The structure of Main cannot be opened in the plug-in."));
}

}  // namespace plugin_views_test
