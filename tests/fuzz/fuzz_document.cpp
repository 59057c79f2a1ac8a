// Fuzzes the reader of whole patch documents: any input is read as the plug-in reads its
// embedded patch. Nothing may crash, leak or hang; a patch that reads is written again.
//
// The seeds in seeds/fuzz_document/ are patches of the test-support patch writer, in both text
// forms and in two older versions.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/container.h"
#include "core/document.h"
#include "core/module_database.h"
#include "core/startup.h"
#include "platform/classlib/archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static module_database* registry = [] {
    register_serialisable_classes();
    return module_database::acquire("/nonexistent/ravelcord-fuzz.so");
  }();
  (void)registry;
  CRavelcordDocVST document(nullptr);
  if (!document.LoadPatchBytes(std::vector<uint8_t>(data, data + size))) return 0;
  document.FindMainContainer();
  classlib::store_object(document.GetRootContainer());
  return 0;
}
