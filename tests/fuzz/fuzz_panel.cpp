// Fuzzes the panel a patch shows: any input is read as the plug-in reads its patch, and a patch
// that reads has its panel built and painted off-screen, as the host's editor window shows it,
// then its structure view opened and painted beside it, as the panel's menu opens it. Nothing may
// crash, leak or hang; what a damaged patch places, sizes or names reaches the visual layer,
// its skins and its drawing only here.
//
// The seeds in seeds/fuzz_panel/ are patches of the test-support patch writer with panels: the
// demo synth's sliders in group boxes, and a group box, a sub-panel and a tabbed box. They come
// from this file built as a seed writer, from a configured release build folder:
//   g++ -std=c++20 -I. -DRV_FUZZ_PANEL_WRITE_SEEDS tests/fuzz/fuzz_panel.cpp \
//       -Wl,--start-group build/release/librv_*.a -Wl,--end-group -ldl -lpthread \
//       -o /tmp/panel_seeds && /tmp/panel_seeds tests/fuzz/seeds/fuzz_panel
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/container.h"
#include "core/document.h"
#include "core/module_database.h"
#include "gui/my_view.h"
#include "platform/ui/canvas.h"
#include "registry/startup.h"
#include "vst/app_vst.h"
#include "vst/rv_panel.h"

namespace {

// A library that is not there: the registry's folders and the document's patch are none.
constexpr char kNoLibrary[] = "/nonexistent/ravelcord-fuzz.so";

void use_registry() {
  static module_database* registry = [] {
    register_serialisable_classes();
    return module_database::acquire(kNoLibrary);
  }();
  (void)registry;
}

void paint(RvPanel& panel) {
  const ui::rect area = panel.picture_area();
  ui::canvas picture(area.right, area.bottom);
  panel.paint_all(picture);
  // The tree keeps the canvas it last painted as its screen: this one goes with the function.
  panel.tree().set_screen(nullptr);
}

}  // namespace

// fontconfig's parsed configuration lives as long as the process, as tests/lsan.supp tells the
// suites' leak checker: the fuzzer's is told here, since the fuzz stage passes no options.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  use_registry();
  CRavelcordAppVST app;
  if (!app.CRavelcordAppBase::InitInstance()) return 0;
  // The document of the library, which has no patch: the input is read into it instead.
  app.LoadDocument(kNoLibrary);
  CRavelcordDocBase* document = app.GetDocument();
  if (document == nullptr || !document->LoadPatchBytes(std::span<const uint8_t>(data, size))) return 0;
  RvPanel panel(app);
  panel.open();
  paint(panel);
  if (CContainer* main = document->FindMainContainer()) {
    main->OnCommand(kViewPanel, CMyView::kCommandStructure);
    app.OnIdle();
    paint(panel);
  }
  panel.close();
  app.OnIdle();
  return 0;
}

#ifdef RV_FUZZ_PANEL_WRITE_SEEDS
#include <string>

#include "tests/support/panel_records.h"
#include "tests/support/patch_writer.h"

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : ".";
  {
    fixture::PatchWriter patch;
    fixture::build_demo_synth(patch);
    fixture::add_demo_panel(patch);
    fixture::write_file(folder + "/demo_panel.bin", patch.bytes());
  }
  {
    fixture::PatchWriter patch;
    fixture::add_panel_records(patch);
    fixture::write_file(folder + "/group_sub_panel_tabs.bin", patch.bytes(fixture::TextForm::narrow));
  }
  return 0;
}
#endif
