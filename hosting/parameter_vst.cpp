/*
 * Passes reads and writes of a parameter to the effect or its wrapper, which hold the values. The
 * normalized getter and both setters of a plug-in parameter look the effect up at each call, so
 * they cope with its absence. The two extras go to the owning document instead and are told apart
 * by their index.
 */
#include "hosting/parameter_vst.h"

#include "engine/utilities.h"
#include "hosting/vst_plugin_doc.h"
#include "hosting/vst_wrapper.h"

// A value of 8192 (64 in the high bits) gives about 0.504, and the largest, 16383, about 1.008.
void set_from_midi14(AEffect* effect, int32_t index, uint16_t midi_value, vst_parameter_slot& slot) {
  // 127 * 128: the high seven bits alone reach 1.0; with low bits the value may pass it slightly.
  effect->setParameter(effect, index, static_cast<float>(midi_value) / 16256.0f);
  // Set after the value is sent, so a reader that sees the flag can fetch the new value.
  slot.changed.store(true);
}

void parameter_vst::set_midi_controller_id(int id) {
  // Stored before the notice, so that the rebuilt map picks up the new number.
  slot_->controller.store(id);
  owner_->NotifyDsp();
}

float parameter_vst::get_normalized() const {
  AEffect* effect = owner_->GetWrapper().GetEffect();
  return effect ? effect->getParameter(effect, index_) : 0.0f;
}

void parameter_vst::set_normalized(float normalized) {
  if (AEffect* effect = owner_->GetWrapper().GetEffect()) effect->setParameter(effect, index_, normalized);
  // The watchers are told even when there is no effect to take the value.
  notify_value_changed();
}

std::string parameter_vst::get_units() const { return owner_->GetWrapper().GetParamLabel(index_); }
std::string parameter_vst::get_text() const { return float_to_string(get_normalized(), 6); }
std::string parameter_vst::get_display_text() const { return owner_->GetWrapper().GetParamDisplay(index_); }

void parameter_vst::set_text(const std::string& text) {
  if (AEffect* effect = owner_->GetWrapper().GetEffect())
    effect->setParameter(effect, index_, static_cast<float>(string_to_float(text)));
}

std::string parameter_vst::get_name() const { return owner_->GetWrapper().GetParamName(index_); }

std::string parameter_vst_xtra::get_text() const {
  switch (index_) {
    case kProgram: return std::to_string(owner_->GetProgram());
    case kProgramName: return owner_->GetProgramName();
    default: return {};
  }
}

void parameter_vst_xtra::set_text(const std::string& text) {
  if (index_ == kProgram) owner_->SetProgram(string_to_int(text, 10));
  else if (index_ == kProgramName) owner_->SetProgramName(text);
}

std::string parameter_vst_xtra::get_name() const {
  switch (index_) {
    case kProgram: return "Program";
    case kProgramName: return "Program Name";
    default: return "???";
  }
}

std::string parameter_vst_xtra::get_list_spec() const {
  if (index_ != kProgramName) return {};
  VST_Wrapper& wrapper = owner_->GetWrapper();
  const int32_t count = wrapper.IsLoaded() ? wrapper.GetNumPrograms() : 0;
  if (count <= 0) return {};
  std::string list = wrapper.GetCachedProgramName(0);
  // Only the first entry carries a number: three programs give "Init=0,Bass,Lead". An empty first
  // name adds nothing, and the list then begins with a comma.
  if (!list.empty()) list += "=0";
  for (int32_t i = 1; i < count; ++i) list += "," + wrapper.GetCachedProgramName(i);
  return list;
}

int parameter_vst_xtra::get_max() const { return owner_->GetProgramCount(); }
