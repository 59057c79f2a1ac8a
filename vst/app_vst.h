// The plug-in flavour of the application object, embedded in the effect: it owns the document
// read from the plug-in library and links back to the effect.
#pragma once

#include <memory>
#include <string>

#include "core/application.h"
#include "core/document.h"

class RvVst;

class CRavelcordAppVST : public CRavelcordAppBase {
 public:
  CRavelcordAppVST() = default;
  ~CRavelcordAppVST() override;

  // Loads the patch of the plug-in library; false when none could be read.
  bool InitInstance() override;
  CRavelcordDocBase* GetDocument() override { return document_.get(); }
  void ApplyParameterChanges() override;
  // Render: asks the host through the effect.
  const VstTimeInfo* GetHostTimeInfo(int32_t flags) override;

  // The host-driven engine road (the host's resume and suspend, on its audio thread, while no
  // block is in progress). Every stop and restart of the plug-in's engine goes this way.
  void StartEngineInPlace(EngineRoot* root);
  void StopEngineInPlace();
  // The space bar on the panel: the effect's suspend or resume, the host-driven road with its
  // hand-over (the engine thread of the standalone road is never waited for here).
  void ToggleAudio() override;
  // The effect's suspend and resume, as the host would call them, then the host is told that
  // the plug-in went through them (audioMasterIOChanged).
  void RestartAudio() override;
  // An edit's stop and start: the effect's suspend (the output fading out first) and resume
  // (building on the document's root container, fading in), then audioMasterIOChanged.
  void StopAudio() override;
  void StartAudio(EngineRoot* root) override;

  // The patch embedded in that library (or its data file beside it), read for playing: its layout
  // cannot be edited. The bytes are read once per process (library_patch). False when none could
  // be read.
  bool LoadDocument(const std::string& module_file_name);
  // Adds "VST Output" and "VST Input" to the root container and wires the main container's audio
  // and MIDI plugs to them: host channel k feeds the k-th audio input, the k-th audio output goes
  // to host channel k.
  void ConnectHostPorts();
  void DeleteDocument();

  void SetEffect(RvVst* effect) { effect_ = effect; }
  RvVst* GetEffect() const { return effect_; }

 private:
  RvVst* effect_ = nullptr;
  std::unique_ptr<CRavelcordDocVST> document_;
};
