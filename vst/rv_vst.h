// The VST 2 effect: one per plug-in instance. It embeds the application object, exposes the
// patch's main container to the host, and answers the host's calls.
#pragma once

#include <memory>
#include <vector>

#include "core/notifier.h"
#include "hosting/vst_events_block.h"
#include "platform/vst2/audio_effect.h"
#include "vst/app_vst.h"

class CContainer;
class RvVst;
class generic_parameter;

// One exposed host parameter: watches its patch parameter and tells the host of changes.
class param_info : public Notifiable {
 public:
  ~param_info() override;
  void init(RvVst* owner, generic_parameter* parameter, int32_t index);
  void OnNotify(Notifier* source, int code, intptr_t data) override;

  int32_t index = 0;
  generic_parameter* parameter = nullptr;
  float cached_value = 0.0f;
  RvVst* owner = nullptr;
  bool changed_by_host = false;
  bool host_write_in_progress = false;
};

class RvVst : public AudioEffectX {
 public:
  // On failure sets failed and leaves the object ready to be deleted.
  RvVst(audioMasterCallback host, bool& failed);
  ~RvVst() override;

  CRavelcordAppVST& GetApp() { return app_; }
  CContainer* GetMainContainer() const { return main_container_; }

 private:
  CRavelcordAppVST app_;
  CContainer* main_container_ = nullptr;
  VstEvents* pending_host_events_ = nullptr;
  bool running_ = false;
  bool in_process_ = false;
  bool first_process_call_ = true;
  std::vector<std::unique_ptr<param_info>> parameter_records_;
  VstEventsBlock events_to_host_;
};

// The plug-in entry: a new effect's record, or null when the host is too old or the patch fails.
AEffect* create_effect(audioMasterCallback host);
