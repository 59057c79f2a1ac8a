#include "core/document.h"

#include "core/utilities.h"
#include "platform/os/embedded_patch.h"
#include "platform/os/message_service.h"

CRavelcordDocBase::~CRavelcordDocBase() = default;

void CRavelcordDocBase::DeleteContents() {}

CContainer* CRavelcordDocBase::FindMainContainer() const {
  // The tree reader comes with the document model; until then no patch has a main container.
  return nullptr;
}

int32_t CRavelcordDocBase::GetVstUniqueId() const { return make_four_char_code(plugin_id_text); }

bool CRavelcordDocBase::LoadPatchBytes(const std::vector<uint8_t>& bytes) {
  // The reader of the patch document joins here with the document model.
  return root_container_ != nullptr;
}

CRavelcordDocVST::~CRavelcordDocVST() { ReleaseRoot(); }

void CRavelcordDocVST::ReleaseRoot() { root_container_ = nullptr; }

bool CRavelcordDocVST::LoadEmbeddedPatch(const std::string& module_file_name) {
  ReleaseRoot();
  if (auto embedded = os::find_embedded_patch(module_file_name)) {
    LoadPatchBytes(*embedded);
    return root_container_ != nullptr;
  }
  const std::string data_file = os::data_file_name_for(module_file_name);
  auto bytes = os::read_file_bytes(data_file);
  if (!bytes) {
    const std::string shown = strip_extension(strip_folder(data_file));
    os::show_message(shown + ": Can't find plugin data file. (" + data_file + ")", os::message_icon::exclamation);
    return false;
  }
  LoadPatchBytes(*bytes);
  return root_container_ != nullptr;
}
