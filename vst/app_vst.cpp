#include "vst/app_vst.h"

#include <new>

#include "core/container.h"
#include "core/plug.h"
#include "engine/audio_master.h"
#include "engine/interface_object.h"
#include "engine/io_manager.h"
#include "engine/ug_base.h"
#include "platform/os/module_path.h"
#include "vst/library_patch.h"
#include "vst/rv_vst.h"

CRavelcordAppVST::~CRavelcordAppVST() { DeleteDocument(); }

bool CRavelcordAppVST::InitInstance() {
  if (!CRavelcordAppBase::InitInstance()) return false;
  gui_thread_ = std::this_thread::get_id();
  const std::string file_name = os::own_library_path();
  if (file_name.empty()) return false;
  return LoadDocument(file_name);
}

bool CRavelcordAppVST::LoadDocument(const std::string& module_file_name) {
  DeleteDocument();
  document_ = std::make_unique<CRavelcordDocVST>(this);
  // Further instances parse the bytes the first one read; without any, the document says why.
  const std::shared_ptr<const std::vector<uint8_t>> bytes = library_patch::shared().get(module_file_name);
  const bool loaded = bytes ? document_->LoadPatchBytes(*bytes) : document_->LoadEmbeddedPatch(module_file_name);
  // The plug-in plays the panel but does not edit the patch.
  document_->edit_enabled = false;
  // The effect keeps links into the tree (the main container, the host's parameters) that a
  // restored state would replace: the plug-in keeps no undo states.
  GetCommandMgr().SetEnabled(false);
  return loaded;
}

void CRavelcordAppVST::ConnectHostPorts() {
  if (document_) document_->ConnectHostPorts();
}

void CRavelcordAppVST::DeleteDocument() {
  // The engine was built from the document's root container.
  DestroyEngine();
  SetEngineRoot(nullptr);
  document_.reset();
}

const VstTimeInfo* CRavelcordAppVST::GetHostTimeInfo(int32_t flags) {
  return effect_ ? effect_->getTimeInfo(flags) : nullptr;
}

void CRavelcordAppVST::StartEngineInPlace(EngineRoot* root) {
  if (IsEngineRunning()) StopEngineInPlace();
  SetEngineRoot(root);
  // On failure the plug-in stays silent until the next resume; StartEngine has said why.
  if (!StartEngine()) return;
  GetIoManager()->SetHostMode(true);
  // The port modules register with the effect as they open.
  if (effect_) GetAudioMaster()->SetHostPorts(effect_);
  try {
    GetAudioMaster()->Open(GetDspRoot());
  } catch (const std::bad_alloc&) {
    // A module found no memory for its buffers as it opened: no engine, and the user is told. A
    // port module that announced itself before the failure is gone with the engine.
    StopEngineInPlace();
    DestroyEngine();
    if (effect_) {
      effect_->SetInputModule(nullptr);
      effect_->SetOutputModule(nullptr);
    }
    QueueMessage(kEngineOutOfMemoryMessage);
  }
}

void CRavelcordAppVST::ToggleAudio() {
  if (!effect_) return;
  if (IsEngineRunning()) effect_->suspend();
  else effect_->resume();
}

void CRavelcordAppVST::RestartAudio() {
  if (!effect_ || !IsEngineRunning()) return;
  StopAudio();
  StartAudio(nullptr);
}

void CRavelcordAppVST::StopAudio() {
  if (!effect_ || !IsEngineRunning()) return;
  // The sound in hand goes out and the new graph's comes in without a click.
  effect_->FadeOutBeforeRestart();
  effect_->suspend();
}

void CRavelcordAppVST::StartAudio(EngineRoot*) {
  if (!effect_) return;
  // resume builds on the document's root container, which an undo may have replaced.
  effect_->FadeInAtNextResume();
  effect_->resume();
  effect_->ioChanged();
}

void CRavelcordAppVST::StopEngineInPlace() {
  if (!IsEngineRunning() || !GetDspRoot()) return;
  GetDspRoot()->close();
  DestroyEngine();
}

// Render.
void CRavelcordAppVST::ApplyParameterChanges() {
  if (effect_) effect_->ApplyPendingParameters();
}
