#include "vst/rv_vst.h"

#include <new>

#include "core/document.h"
#include "core/startup.h"
#include "core/generic_parameter.h"

param_info::~param_info() {
  if (parameter != nullptr) parameter->RemoveWatcher(this);
}

void param_info::init(RvVst* effect, generic_parameter* watched, int32_t vst_index) {
  owner = effect;
  parameter = watched;
  index = vst_index;
  parameter->AddWatcher(this);
  cached_value = parameter->get_normalized();
}

void param_info::OnNotify(Notifier* source, int code, intptr_t data) {
  if (code == kNotifyGoingAway) {
    if (source == parameter) parameter = nullptr;
    return;
  }
  if (code != kNotifyValueChanged || parameter == nullptr) return;
  const float value = parameter->get_normalized();
  if (value == cached_value) return;
  cached_value = value;
  if (data != kValueChangedQuiet && !host_write_in_progress) owner->setParameterAutomated(index, value);
}

RvVst::RvVst(audioMasterCallback host, bool& failed) : AudioEffectX(host, 16, 0) {
  app_.SetEffect(this);
  programsAreChunks(true);
  if (!app_.InitInstance()) {
    failed = true;
    return;
  }
  main_container_ = app_.GetDocument()->FindMainContainer();
  if (main_container_ == nullptr) {
    failed = true;
    return;
  }
  // Programs, parameters, host ports and flags of the main container are set up here once the
  // document model can read a patch.
  const CRavelcordDocBase& document = *app_.GetDocument();
  canMono(document.can_mono);
  canProcessReplacing(true);
  hasVu(false);
  hasClip(false);
  isSynth((document.option_word & 1) != 0);
  needIdle();
  setUniqueID(document.GetVstUniqueId());
}

RvVst::~RvVst() {
  setEditor(nullptr);
  app_.DeleteDocument();
  // Records whose parameter went with the document have already forgotten it.
  while (!parameter_records_.empty()) parameter_records_.pop_back();
  events_to_host_.Free();
}

AEffect* create_effect(audioMasterCallback host) {
  if (host == nullptr) return nullptr;
  try {
    if (host(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
    register_serialisable_classes();
    bool failed = false;
    auto* effect = new (std::nothrow) RvVst(host, failed);
    if (effect == nullptr) return nullptr;
    if (failed) {
      delete effect;
      return nullptr;
    }
    return effect->getAeffect();
  } catch (...) {
    return nullptr;
  }
}
