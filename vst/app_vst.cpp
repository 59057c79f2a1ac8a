#include "vst/app_vst.h"

#include "platform/os/module_path.h"

CRavelcordAppVST::~CRavelcordAppVST() { DeleteDocument(); }

bool CRavelcordAppVST::InitInstance() {
  if (!CRavelcordAppBase::InitInstance()) return false;
  gui_thread_ = std::this_thread::get_id();
  const std::string file_name = os::own_library_path();
  if (file_name.empty()) return false;
  const bool loaded = LoadDocument(file_name);
  // The plug-in plays the panel but does not edit the patch.
  if (document_) document_->edit_enabled = false;
  return loaded;
}

bool CRavelcordAppVST::LoadDocument(const std::string& module_file_name) {
  DeleteDocument();
  document_ = std::make_unique<CRavelcordDocVST>(this);
  return document_->LoadEmbeddedPatch(module_file_name);
}

void CRavelcordAppVST::DeleteDocument() { document_.reset(); }

void CRavelcordAppVST::ApplyParameterChanges() {}
