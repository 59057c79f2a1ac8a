// The effect and editor base classes a VST 2 plug-in derives from: they own the effect record the
// host sees, route its dispatcher opcodes to virtual operations, and wrap the host callback.
// Defaults: 16 programs, 44100 Hz, block size 1024, one input, two outputs, version 1.
#pragma once

#include <cmath>
#include <cstdint>

#include "platform/vst2/vst2_abi.h"

class AudioEffect;

// The plug-in's editor window as the host drives it (open, idle, close, size).
class AEffEditor {
 public:
  explicit AEffEditor(AudioEffect* effect) : effect_(effect) {}
  virtual ~AEffEditor() = default;

  virtual bool getRect(ERect** rect) {
    *rect = nullptr;
    return false;
  }
  virtual bool open(void* parent_window) {
    system_window_ = parent_window;
    return false;
  }
  virtual void close() { system_window_ = nullptr; }
  virtual void idle() {}

 protected:
  AudioEffect* effect_;
  void* system_window_ = nullptr;
};

class AudioEffect {
 public:
  AudioEffect(audioMasterCallback host, int32_t num_programs, int32_t num_params);
  virtual ~AudioEffect();
  AudioEffect(const AudioEffect&) = delete;
  AudioEffect& operator=(const AudioEffect&) = delete;

  AEffect* getAeffect() { return &cEffect; }
  static AudioEffect* fromAeffect(AEffect* effect);

  virtual intptr_t dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);

  virtual void open() {}
  virtual void close() {}
  virtual void suspend() {}
  virtual void resume() {}
  // A rate that is not a positive finite number is ignored: the last valid one stays.
  virtual void setSampleRate(float rate) {
    if (rate > 0.0f && std::isfinite(rate)) sampleRate = rate;
  }
  virtual void setBlockSize(int32_t size) { blockSize = size; }

  virtual void setProgram(int32_t program) { curProgram = program; }
  virtual int32_t getProgram() { return curProgram; }
  virtual void setProgramName(char* name) {}
  virtual void getProgramName(char* name) { *name = 0; }
  virtual void getParameterLabel(int32_t index, char* label) { *label = 0; }
  virtual void getParameterDisplay(int32_t index, char* text) { *text = 0; }
  virtual void getParameterName(int32_t index, char* text) { *text = 0; }
  virtual int32_t getChunk(void** data, bool is_preset) { return 0; }
  virtual int32_t setChunk(void* data, int32_t byte_size, bool is_preset) { return 0; }

  virtual void process(float** inputs, float** outputs, int32_t frames) {}
  virtual void processReplacing(float** inputs, float** outputs, int32_t frames) {}
  virtual void processDoubleReplacing(double** inputs, double** outputs, int32_t frames) {}
  virtual void setParameter(int32_t index, float value) {}
  virtual float getParameter(int32_t index) { return 0.0f; }
  // Sets the value as the host would, then tells the host it changed (audioMasterAutomate).
  virtual void setParameterAutomated(int32_t index, float value);
  // The user took hold of a parameter on the editor and let it go again: the automate calls in
  // between are one gesture (audioMasterBeginEdit, audioMasterEndEdit).
  bool beginEdit(int32_t index) { return callHost(audioMasterBeginEdit, index) != 0; }
  bool endEdit(int32_t index) { return callHost(audioMasterEndEdit, index) != 0; }

  void setUniqueID(int32_t id) { cEffect.uniqueID = id; }
  void setNumInputs(int32_t count) { cEffect.numInputs = count; }
  void setNumOutputs(int32_t count) { cEffect.numOutputs = count; }
  void setEditor(AEffEditor* e);
  AEffEditor* getEditor() const { return editor; }
  void canProcessReplacing(bool state) { setFlag(effFlagsCanReplacing, state); }
  void programsAreChunks(bool state) { setFlag(effFlagsProgramChunks, state); }
  void hasVu(bool state) { setFlag(effFlagsHasVu, state); }
  void hasClip(bool state) { setFlag(effFlagsHasClip, state); }
  void canMono(bool state) { setFlag(effFlagsCanMono, state); }
  void setNumPrograms(int32_t count) { numPrograms = cEffect.numPrograms = count; }
  void setNumParams(int32_t count) { numParams = cEffect.numParams = count; }

  float getSampleRate() const { return sampleRate; }
  int32_t getBlockSize() const { return blockSize; }

  // Calls the host; 0 when there is no host callback.
  intptr_t callHost(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f);

 protected:
  void setFlag(int32_t flag, bool state) {
    if (state) cEffect.flags |= flag;
    else cEffect.flags &= ~flag;
  }

  float sampleRate = 44100.0f;
  AEffEditor* editor = nullptr;
  audioMasterCallback audioMaster;
  int32_t numPrograms;
  int32_t numParams;
  int32_t curProgram = 0;
  int32_t blockSize = 1024;
  AEffect cEffect{};
};

// The 2.x extensions: events, capability queries, texts, pins, time information and idle calls.
class AudioEffectX : public AudioEffect {
 public:
  using AudioEffect::AudioEffect;

  intptr_t dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) override;

  virtual int32_t processEvents(VstEvents* events) { return 0; }
  virtual int32_t canDo(char* text) { return 0; }
  virtual bool getEffectName(char* name) { return false; }
  virtual bool getVendorString(char* text) { return false; }
  virtual bool getProductString(char* text) { return false; }
  virtual int32_t getVendorVersion() { return 0; }
  virtual bool getProgramNameIndexed(int32_t category, int32_t index, char* text) { return false; }
  virtual bool copyProgram(int32_t destination) { return false; }
  virtual bool getInputProperties(int32_t index, VstPinProperties* properties) { return false; }
  virtual bool getOutputProperties(int32_t index, VstPinProperties* properties) { return false; }
  virtual int32_t getPlugCategory();
  virtual int32_t getVstVersion() { return 2400; }
  virtual int32_t fxIdle() { return 0; }
  virtual bool canParameterBeAutomated(int32_t index) { return true; }
  virtual bool string2parameter(int32_t index, char* text) { return false; }
  virtual int32_t getGetTailSize() { return 0; }
  virtual bool setBypass(bool on) { return false; }
  virtual int32_t startProcess() { return 0; }
  virtual int32_t stopProcess() { return 0; }

  void isSynth(bool state) { setFlag(effFlagsIsSynth, state); }
  // Host services.
  void wantEvents() { callHost(audioMasterWantMidi, 0, 1); }
  bool sendVstEventsToHost(VstEvents* events) { return callHost(audioMasterProcessEvents, 0, 0, events) == 1; }
  VstTimeInfo* getTimeInfo(int32_t filter) {
    return reinterpret_cast<VstTimeInfo*>(callHost(audioMasterGetTime, 0, filter));
  }
  bool needIdle() { return callHost(audioMasterNeedIdle) != 0; }
  bool ioChanged() { return callHost(audioMasterIOChanged) != 0; }
};
