/*
 * Connects the C record of a VST 2 effect to virtual C++ methods. The constructor fills the record
 * with the entry functions and a pointer back to the object; a host call enters through one of
 * them, finds the object by that pointer and runs a virtual method inside a try block.
 * AudioEffectX answers the 2.x opcodes and hands the rest down to AudioEffect, while calls to the
 * host leave through callHost. effClose has to be the last call, as the object and its record are
 * gone once it succeeds.
 */
#include "platform/vst2/audio_effect.h"

namespace {

constexpr int32_t kDefaultUniqueId = 0x4E6F4566;  // 'NoEf'

// The host calls into these from C; nothing may escape them, so each answers neutrally on a throw.
intptr_t dispatch_entry(AEffect* e, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
  AudioEffect* effect = AudioEffect::fromAeffect(e);
  if (effect == nullptr) return 0;
  try {
    const intptr_t result = effect->dispatcher(opcode, index, value, ptr, opt);
    // The host's close frees the effect; the record goes with it and must not be touched after.
    if (opcode == effClose) delete effect;
    return result;
  } catch (...) {
    return 0;
  }
}

// The try hangs on the if, so a record that fails the check in fromAeffect skips the call and
// leaves the output buffers as they were.
void process_entry(AEffect* e, float** inputs, float** outputs, int32_t frames) {
  if (AudioEffect* effect = AudioEffect::fromAeffect(e)) try {
      effect->process(inputs, outputs, frames);
    } catch (...) {
    }
}

void process_replacing_entry(AEffect* e, float** inputs, float** outputs, int32_t frames) {
  if (AudioEffect* effect = AudioEffect::fromAeffect(e)) try {
      effect->processReplacing(inputs, outputs, frames);
    } catch (...) {
    }
}

void process_double_entry(AEffect* e, double** inputs, double** outputs, int32_t frames) {
  if (AudioEffect* effect = AudioEffect::fromAeffect(e)) try {
      effect->processDoubleReplacing(inputs, outputs, frames);
    } catch (...) {
    }
}

void set_parameter_entry(AEffect* e, int32_t index, float value) {
  if (AudioEffect* effect = AudioEffect::fromAeffect(e)) try {
      effect->setParameter(index, value);
    } catch (...) {
    }
}

float get_parameter_entry(AEffect* e, int32_t index) {
  if (AudioEffect* effect = AudioEffect::fromAeffect(e)) try {
      return effect->getParameter(index);
    } catch (...) {
    }
  return 0.0f;
}

}  // namespace

AudioEffect::AudioEffect(audioMasterCallback host, int32_t num_programs, int32_t num_params)
    : audioMaster(host), numPrograms(num_programs), numParams(num_params) {
  // cEffect is value-initialized in the class, so fields not set here, such as flags, initialDelay
  // and the reserved ones, start at zero.
  cEffect.magic = kEffectMagic;
  cEffect.dispatcher = dispatch_entry;
  cEffect.process = process_entry;
  cEffect.setParameter = set_parameter_entry;
  cEffect.getParameter = get_parameter_entry;
  // The counts are held twice, here for the host and in members for the class, as in the
  // effSetProgram range check; setNumPrograms and setNumParams change both.
  cEffect.numPrograms = num_programs;
  cEffect.numParams = num_params;
  cEffect.numInputs = 1;
  cEffect.numOutputs = 2;
  cEffect.ioRatio = 1.0f;
  // Stored as an AudioEffect*, the type fromAeffect casts back to; another class's pointer could
  // have a different address under multiple inheritance.
  cEffect.object = this;
  cEffect.uniqueID = kDefaultUniqueId;
  cEffect.version = 1;
  cEffect.processReplacing = process_replacing_entry;
  cEffect.processDoubleReplacing = process_double_entry;
}

// The effect owns its editor. Derived destructors have already run by now, so the editor's
// destructor must not use the derived part of the effect.
AudioEffect::~AudioEffect() { delete editor; }

AudioEffect* AudioEffect::fromAeffect(AEffect* effect) {
  if (effect == nullptr || effect->magic != kEffectMagic) return nullptr;
  return static_cast<AudioEffect*>(effect->object);
}

void AudioEffect::setEditor(AEffEditor* e) {
  editor = e;
  setFlag(effFlagsHasEditor, e != nullptr);
}

void AudioEffect::setParameterAutomated(int32_t index, float value) {
  setParameter(index, value);
  callHost(audioMasterAutomate, index, 0, nullptr, value);
}

intptr_t AudioEffect::callHost(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
  if (audioMaster == nullptr) return 0;
  return audioMaster(&cEffect, opcode, index, value, ptr, opt);
}

intptr_t AudioEffect::dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
  char* text = static_cast<char*>(ptr);
  switch (opcode) {
    case effOpen: open(); return 0;
    case effClose: close(); return 0;
    case effSetProgram:
      // Compared at full width before the cast: with 16 programs, 0 to 15 pass, while 4294967296,
      // which the cast would cut to 0, is ignored.
      if (value >= 0 && value < numPrograms) setProgram(static_cast<int32_t>(value));
      return 0;
    case effGetProgram: return getProgram();
    case effSetProgramName:
      if (text != nullptr) setProgramName(text);
      return 0;
    case effGetProgramName:
      if (text != nullptr) getProgramName(text);
      return 0;
    case effGetParamLabel:
      if (text != nullptr) getParameterLabel(index, text);
      return 0;
    case effGetParamDisplay:
      if (text != nullptr) getParameterDisplay(index, text);
      return 0;
    case effGetParamName:
      if (text != nullptr) getParameterName(index, text);
      return 0;
    case effSetSampleRate: setSampleRate(opt); return 0;
    case effSetBlockSize: setBlockSize(static_cast<int32_t>(value)); return 0;
    case effMainsChanged:
      if (value == 0) suspend();
      else resume();
      return 0;
    case effEditGetRect:
      if (editor != nullptr && ptr != nullptr) return editor->getRect(static_cast<ERect**>(ptr)) ? 1 : 0;
      return 0;
    case effEditOpen:
      if (editor != nullptr) return editor->open(ptr) ? 1 : 0;
      return 0;
    case effEditClose:
      if (editor != nullptr) editor->close();
      return 0;
    case effEditIdle:
      if (editor != nullptr) editor->idle();
      return 0;
    case effGetChunk:
      if (ptr == nullptr) return 0;
      // A nonzero index asks for one preset, 0 for the whole bank. ptr is where the data's address
      // goes, and the return value is its byte count.
      return getChunk(static_cast<void**>(ptr), index != 0);
    case effSetChunk:
      // The upper bound keeps the cast exact: 4294967312 would otherwise arrive in setChunk as a
      // size of 16.
      if (ptr == nullptr || value <= 0 || value > INT32_MAX) return 0;
      return setChunk(ptr, static_cast<int32_t>(value), index != 0);
    default: return 0;
  }
}

int32_t AudioEffectX::getPlugCategory() {
  return (cEffect.flags & effFlagsIsSynth) != 0 ? kPlugCategSynth : kPlugCategUnknown;
}

intptr_t AudioEffectX::dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
  char* text = static_cast<char*>(ptr);
  switch (opcode) {
    case effProcessEvents: return ptr != nullptr ? processEvents(static_cast<VstEvents*>(ptr)) : 0;
    case effCanBeAutomated: return canParameterBeAutomated(index) ? 1 : 0;
    // && binds tighter than ?:, so a null text gives 0 without calling the method; the similar
    // cases below rely on the same.
    case effString2Parameter: return text != nullptr && string2parameter(index, text) ? 1 : 0;
    case effGetProgramNameIndexed:
      return text != nullptr && getProgramNameIndexed(static_cast<int32_t>(value), index, text) ? 1 : 0;
    case effCopyProgram: return copyProgram(index) ? 1 : 0;
    case effGetInputProperties:
      return ptr != nullptr && getInputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0;
    case effGetOutputProperties:
      return ptr != nullptr && getOutputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0;
    case effGetPlugCategory: return getPlugCategory();
    case effSetBypass: return setBypass(value != 0) ? 1 : 0;
    case effGetEffectName: return text != nullptr && getEffectName(text) ? 1 : 0;
    case effGetVendorString: return text != nullptr && getVendorString(text) ? 1 : 0;
    case effGetProductString: return text != nullptr && getProductString(text) ? 1 : 0;
    case effGetVendorVersion: return getVendorVersion();
    // Handed on as a number, not reduced to 0 or 1, so a negative answer from canDo reaches the
    // host.
    case effCanDo: return text != nullptr ? canDo(text) : 0;
    case effGetTailSize: return getGetTailSize();
    case effIdle: return fxIdle();
    case effGetVstVersion: return getVstVersion();
    case effStartProcess: return startProcess();
    case effStopProcess: return stopProcess();
    // The base class is named because an unqualified call would be virtual, come straight back
    // here and recurse without end.
    default: return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
  }
}
