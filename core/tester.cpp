/*
 * Builds a test patch in the document's root container: Build inserts three modules in a row, sets
 * their plugs by name and joins them with three wires. StartRun goes before a build, since it
 * empties the document and moves the insert position back to the left. The container owns each
 * module from its insertion, so a build that fails leaves the modules made so far in place.
 */
#include "core/tester.h"

#include <memory>

#include "core/container.h"
#include "core/cug.h"
#include "core/document.h"
#include "core/module_database.h"
#include "core/plug.h"
#include "modules/control/self_test_report.h"

Tester::Tester(CRavelcordDocBase& document, const std::string& report_path) : document_(document) {
  if (!report_path.empty()) set_self_test_report_path(report_path);
}

Tester::~Tester() { close_self_test_report(); }

void Tester::StartRun() {
  open_self_test_report();
  layout_x_ = kFirstX;
  document_.DeleteContents();
  document_.OnNewDocument();
}

CUG* Tester::Insert(const char* type_name) {
  CContainer* root = document_.GetRootContainer();
  module_database* types = module_database::instance();
  if (!root || !types) return nullptr;
  std::unique_ptr<CDocOb> made = types->create_doc_object_by_name(type_name);
  auto* module = dynamic_cast<CUG*>(made.get());
  if (!module) return nullptr;
  // The cast has succeeded, so ownership passes from the base-class pointer to the container
  // without deleting the object.
  made.release();
  root->AddChild(std::unique_ptr<CDocOb>(module));
  const doc_rect size = module->GetRect(kViewStructure);
  const int32_t width = size.right - size.left;
  const int32_t height = size.bottom - size.top;
  module->SetRect(kViewStructure, {layout_x_, kRowY, layout_x_ + width, kRowY + height});
  // A first module 60 wide covers x 10 to 70, and the next starts at 10 + 60 + 26 = 96.
  layout_x_ += width + kGap;
  return module;
}

bool Tester::Build(int32_t test_id) {
  CUG* source = Insert("Tester");
  CUG* router = Insert("Switch (Many->1)");
  CUG* receiver = Insert("Tester");
  if (!source || !router || !receiver) return false;
  const auto plug = [](CUG* m, const char* name) { return m->FindPlug(name); };
  const auto set = [&](CUG* m, const char* name, const char* text) {
    // A plug that isn't found is skipped here, whereas a missing plug in join makes the build
    // fail.
    if (CPlug2* p = plug(m, name)) p->SetValueText(text);
  };
  set(source, "is_source", "1");
  if (test_id != 0) {
    set(source, "Test ID", "1");
    set(receiver, "Test ID", "1");
  }
  const auto join = [&](CUG* from, const char* out, CUG* to, const char* in) {
    CPlug2* a = plug(from, out);
    CPlug2* b = plug(to, in);
    return a && b && a->Connect(b);
  };
  return join(source, "Choice", router, "Choice") && join(source, "out1", router, "Spare Input") &&
         join(router, "Output", receiver, "in1");
}
