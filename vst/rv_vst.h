// The VST 2 effect: one per plug-in instance. It embeds the application object, exposes the
// patch's main container to the host, and answers the host's calls.
#pragma once

#include <atomic>
#include <memory>
#include <span>
#include <vector>

#include "core/notifier.h"
#include "engine/host_port_registry.h"
#include "hosting/vst_events_block.h"
#include "platform/os/message_service.h"
#include "platform/vst2/audio_effect.h"
#include "vst/app_vst.h"

class CContainer;
class RvVst;
class generic_parameter;
class midi_input;
class ug_control;

// One exposed host parameter: watches its patch parameter and tells the host of changes and of
// the panel's gestures on it.
class param_info : public Notifiable {
 public:
  ~param_info() override;
  void init(RvVst* owner, generic_parameter* parameter, int32_t index);
  // Watches another parameter (none: none), whose value becomes the cached one.
  void watch(generic_parameter* parameter);
  void OnNotify(Notifier* source, int code, intptr_t data) override;

  int32_t index = 0;
  generic_parameter* parameter = nullptr;
  // The host's view of the value: written by the host's calls and the patch's changes, read by
  // the audio thread when it hands a host value on.
  std::atomic<float> cached_value{0.0f};
  RvVst* owner = nullptr;
  // The control's DSP twin while the engine runs, found at resume, so that the audio thread
  // reaches it without reading the document.
  ug_control* twin = nullptr;
  // Set by the host's setParameter, taken by the audio thread's ApplyPendingParameters.
  std::atomic<bool> changed_by_host{false};
  bool host_write_in_progress = false;
  // Set on the audio thread when a host value went to the control's DSP module: the display
  // refresh that follows brings the host's own value back; it is not reported to the host and
  // leaves the cached value as the host set it.
  std::atomic<bool> host_echo_pending{false};
  // The cached value is one the host set and the patch has not changed since: the host reads
  // back that value and a text made from it, whether the document has caught up or not.
  std::atomic<bool> holds_host_value{false};
};

// Tells the host that the main container's programs changed other than by the host's own call
// (the panel's arrows or list, a program change from MIDI, a rename, a copy, a bank loaded), so
// that its list shows the program that plays. The changes come on the GUI thread, never the
// audio thread's.
class program_display : public Notifiable {
 public:
  ~program_display() override { stop(); }
  void watch(RvVst* owner, CContainer* container);
  void stop();
  void OnNotify(Notifier* source, int code, intptr_t data) override;

 private:
  RvVst* owner_ = nullptr;
  CContainer* container_ = nullptr;
};

class RvVst : public AudioEffectX, public HostPortRegistry {
 public:
  // Host MIDI events held from processEvents to the next processing call; more are dropped.
  static constexpr int32_t kMaxPendingEvents = 2048;
  // Programs the host is offered: what the header asks, within what the program memory holds.
  static int32_t ProgramsOffered(int32_t header_count);

  // On failure sets failed and leaves the object ready to be deleted.
  RvVst(audioMasterCallback host, bool& failed);
  ~RvVst() override;

  CRavelcordAppVST& GetApp() { return app_; }
  // The texts this instance showed that its panel has not shown yet (GUI thread).
  os::message_inbox& PanelMessages() { return panel_messages_; }

  // Every call but the audio thread's runs with this instance's texts marked as its own.
  intptr_t dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) override;
  CContainer* GetMainContainer() const { return main_container_; }

  // Host's thread for resume and suspend: builds and opens, or closes and deletes, the engine.
  // Each waits until no processing call is in progress.
  void resume() override;
  void suspend() override;
  // Render.
  int32_t processEvents(VstEvents* events) override;
  void processReplacing(float** inputs, float** outputs, int32_t frames) override;
  void process(float** inputs, float** outputs, int32_t frames) override;

  // Parameters: the main container's parameters in name order. Invalid indexes and null texts
  // change nothing and read as 0 or an empty text.
  void setParameter(int32_t index, float value) override;
  float getParameter(int32_t index) override;
  void getParameterName(int32_t index, char* text) override;
  void getParameterDisplay(int32_t index, char* text) override;
  void getParameterLabel(int32_t index, char* label) override;
  // Render, after a span: host values reach the panel controls' DSP modules.
  void ApplyPendingParameters();

  // GUI, around a restart of the effect's own (suspend and resume while the host plays): the
  // output fades to silence first, waiting a bounded time for the audio thread to get there,
  // and the new engine's output fades in. Render never waits for either.
  void FadeOutBeforeRestart();
  // The next resume, called by the same thread, starts with a fade-in.
  void FadeInAtNextResume() { fade_in_at_resume_ = true; }
  // How long a fade takes, and how long the GUI waits for a fade-out that no processing call runs.
  static constexpr float kFadeSeconds = 0.002f;
  static constexpr uint32_t kFadeWaitMs = 100;

  // Programs and chunks: the main container's program memory.
  void setProgram(int32_t program) override;
  // The main container's current program, which a MIDI program change also sets.
  int32_t getProgram() override;
  void setProgramName(char* name) override;
  void getProgramName(char* name) override;
  bool getProgramNameIndexed(int32_t category, int32_t index, char* text) override;
  bool copyProgram(int32_t destination) override;
  int32_t getChunk(void** data, bool is_preset) override;
  int32_t setChunk(void* data, int32_t byte_size, bool is_preset) override;

  // True while a host call changes values (program, chunk): the host is not told of them.
  bool IsHostCallInProgress() const { return host_call_in_progress_; }

  int32_t canDo(char* text) override;
  bool getOutputProperties(int32_t index, VstPinProperties* properties) override;
  bool getEffectName(char* name) override;
  bool getVendorString(char* text) override;
  bool getProductString(char* text) override;
  int32_t fxIdle() override;

  // HostPortRegistry: the port modules announce themselves as they open and close.
  void SetInputModule(ug_vst_in* module) override { input_module_ = module; }
  void SetOutputModule(ug_vst_out* module) override { output_module_ = module; }

  // Render: the reader's records that fall inside the span become events to the host;
  // later ones stay queued.
  void SendMidiToHost(midi_input& reader, uint32_t span_start, int32_t frames);

 private:
  struct pending_event {
    int32_t delta;
    uint32_t message;
  };

  void WaitForProcessingToEnd();
  // GUI: the patch file a chunk carries replaces the document's tree (engine stopped and started
  // again, the editor's panel built again); false, with the reader's message and nothing changed,
  // when it does not read.
  bool ReplacePatch(std::span<const uint8_t> patch);
  // Render: the pending events of an earlier engine are dropped.
  void DropStalePendingEvents();
  param_info* Record(int32_t index) const;
  // Render: frames above 0 and the buffers the effect's channels need; else the call
  // changes nothing.
  bool IsUsableCall(float** inputs, float** outputs, int32_t frames) const;
  // Render: the host's MIDI of this call goes into the input module's queue.
  void PushPendingEvents();
  void Render(float** inputs, float** outputs, int32_t frames, bool replacing);
  // Render: takes a fade request and ramps the replaced outputs' gain toward its target.
  void ApplyFade(float** outputs, int32_t frames);

  enum : int { kFadeNone, kFadeOut, kFadeIn, kFadeReset };

  ug_vst_in* input_module_ = nullptr;
  ug_vst_out* output_module_ = nullptr;
  CRavelcordAppVST app_;
  // After the application, whose address marks this instance's texts.
  os::message_inbox panel_messages_{app_.MessageOrigin()};
  CContainer* main_container_ = nullptr;
  std::vector<pending_event> pending_events_;
  // Set by resume: the audio thread drops the events held from before it at its next call.
  std::atomic<bool> drop_pending_events_{false};
  std::atomic<bool> running_{false};
  std::atomic<bool> in_process_{false};
  bool host_call_in_progress_ = false;
  // GUI to render: a fade to begin (kFade*); render to GUI: the fade-out has reached silence.
  std::atomic<int> fade_request_{kFadeNone};
  std::atomic<bool> faded_out_{false};
  bool fade_in_at_resume_ = false;  // the restarting thread's own
  // Render only.
  float fade_gain_ = 1.0f;
  float fade_target_ = 1.0f;
  std::vector<std::unique_ptr<param_info>> parameter_records_;
  program_display program_display_;
  VstEventsBlock events_to_host_;
};

// The plug-in entry: a new effect's record, or null when the host is too old or the patch fails.
AEffect* create_effect(audioMasterCallback host);
