// The document of "VST Plugin", a hosted VST 2 plug-in as a module with programs. It finds the
// plug-in's library by the file name the patch stores (a stored "X.dll" is looked for as "X.so"),
// loads it through its wrapper, keeps one audio plug per plug-in input and output, shows the
// plug-in's parameters and programs, and gives its stored state back to it. Without a library (a
// missing one, or one that is not for this machine) it keeps the stored state and plugs unchanged,
// so that saving the patch writes them back, and it has no DSP module (it stays silent). Its
// container owns it. GUI, except the host calls the plug-in makes from its processing.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/cug_with_patches.h"
#include "hosting/parameter_vst.h"
#include "hosting/vst_wrapper.h"

// One stored program: its name, and the parameter values (the bit pattern of each float) when
// the plug-in keeps its programs as values.
struct vst_stored_program {
  std::string name;
  std::vector<int32_t> values;
  friend bool operator==(const vst_stored_program&, const vst_stored_program&) = default;
};

// The plug-in's state as the record holds it.
struct vst_stored_state {
  bool chunks = false;  // the plug-in keeps its programs as chunks
  int32_t parameter_count = 0;
  int32_t current_program = 0;
  std::vector<uint8_t> bank_chunk;
  std::vector<vst_stored_program> programs{vst_stored_program{}};
  // Per parameter entry: (controller << 16) | (NRPN & 0xFFFF).
  std::vector<int32_t> midi_assignments;
  friend bool operator==(const vst_stored_state&, const vst_stored_state&) = default;
};

// Command id of "Panel Edit...", which opens the plug-in's panel.
enum : int { kCommandVstPanel = 34922 };

class Ctl_VST_Plugin : public CUG_with_patches, public VST_HostApp {
  RV_DECLARE_SERIAL(Ctl_VST_Plugin)

 public:
  Ctl_VST_Plugin() : Ctl_VST_Plugin(nullptr) {}
  explicit Ctl_VST_Plugin(const Module_Info* type) : CUG_with_patches(type), wrapper_(this) {}
  ~Ctl_VST_Plugin() override;

  static std::unique_ptr<CDocOb> CreateInstance(const Module_Info* type);

  void Serialize(CArchive& ar) override;
  // Keeps the plugs in step with the loaded plug-in.
  void OnLoaded() override;
  bool ProgramsAreChunks() override { return wrapper_.IsLoaded() && wrapper_.ProgramsAreChunks(); }
  // Without a plug-in there is nothing to run: no DSP module, so the module's outputs stay silent
  // while its plugs and wires stay as the patch stores them.
  ug_base* CreateDspUnit() override;
  bool OnIdle() override { return wrapper_.Idle(); }
  void Refresh() override;
  std::unique_ptr<ParameterIterator> NewParameterIterator() override;

  // "Panel Edit..." and, with a plug-in loaded, the bank and program commands.
  void BuildContextMenu(ui::menu& menu, int x, int y, int view_type) override;
  void OnCommand(int view_type, int command_id) override;
  // Asks the document for the plug-in's panel view, with a plug-in loaded only.
  void OpenPanel() override;
  // The properties view gets the module's property page; the panel view the plug-in's own editor
  // or, for a plug-in without one, the table of its parameters, in a program-select strip.
  void BuildClientView(CVisualOb& host) override;
  // The face: the program box ("LOAD ERROR" without a plug-in) and, after a reload, the time the
  // library was written.
  void OnPaint(CVisualOb& host, ui::canvas& dc) override;
  // The program box takes clicks only while a plug-in is loaded.
  void OnLButtonUp(CVisualOb& host, uint32_t key_flags, ui::point p) override;
  virtual void ActivateEditor(bool on);

  // The file name of a stored path: the text after its last backslash.
  static std::string FileNameOf(const std::string& path);
  // The library file for a stored file name: "X.dll" is looked for as "X.so" in the plug-in
  // folder of the patch files and then in the VST folders; the stored name itself after that.
  // Empty when there is none.
  static std::string FindLibrary(const std::string& file_name);

  // Unloads what is loaded, then finds and loads the library for the file name; true when loaded.
  // A library that is missing or not for this machine shows a message and leaves the module
  // without a plug-in.
  bool FindAndResolvePlugin(const std::string& file_name);
  bool LoadPlugin(const std::string& path);
  // After the user inserts a plug-in: plugs, title and the fixes that known plug-ins need.
  void ApplyQuirks();
  // A "VST Plugin" module just made for an insert entry: its library by file name, then the fixes.
  static void SetUpInserted(CUG& module, const std::string& file_name);
  // Whether the plug-in's processReplacing adds to its output instead of replacing it.
  bool ProbeReplacingAccumulates();
  // Loads the library again when its file changed since it was loaded; true when it did. Waits
  // while the engine runs.
  bool ReloadIfFileChanged() override;
  // Tells the DSP module that the parameters' MIDI assignments changed.
  void NotifyDsp();

  // VST_HostApp.
  void RequestIdle() override;
  void CancelIdle() override { CDocOb::CancelIdle(); }
  void ProcessEvents(VstEvents* events) override;
  VstTimeInfo* GetTimeInfo(int32_t flags) override;
  int32_t GetSampleRate() override;
  int32_t GetBlockSize() override;
  void Automate(int32_t index, float value) override;

  // Programs and chunks.
  virtual void SetProgram(int32_t program);
  virtual int32_t GetProgram() { return wrapper_.GetProgram(); }
  virtual std::string GetProgramNameIndexed(int32_t index) { return wrapper_.GetCachedProgramName(index); }
  void OnFxFileLoaded() override;
  void SetProgramName(const std::string& name) override;
  std::string GetProgramName() override { return wrapper_.GetProgramName(); }
  int GetProgramCount() override { return wrapper_.IsLoaded() ? wrapper_.GetNumPrograms() : 0; }
  int32_t GetChunk(const void** data, bool is_program) override;
  int32_t SetChunk(const void* data, int32_t size, bool is_program) override;
  // The bank and program files in parameter-value form, for a plug-in that keeps no chunks.
  void SaveFxFileOwn(bool is_program, const std::string& path) override;
  void LoadFxFileOwn(bool is_program, const std::string& path) override;
  // The same files' bytes: the current program's, or every program's as a bank. A loaded plug-in.
  std::vector<uint8_t> FxBytesOwn(bool is_program);
  void ApplyFxBytesOwn(bool is_program, const std::vector<uint8_t>& bytes);
  // Copies the current program into programs first to last, named "(Copy n) <name>".
  void CopyPrograms(int first, int last) override;
  int32_t GetFxId() override { return wrapper_.IsLoaded() ? wrapper_.GetEffect()->uniqueID : 0; }
  int32_t GetFxVersion() override { return wrapper_.IsLoaded() ? wrapper_.GetEffect()->version : 0; }

  VST_Wrapper& GetWrapper() { return wrapper_; }
  const VST_Wrapper& GetWrapper() const { return wrapper_; }
  const std::string& GetFileName() const { return file_name_; }
  void SetFileName(const std::string& name) { file_name_ = name; }
  int32_t GetUniqueId() const { return unique_id_; }
  void SetUniqueId(int32_t id) { unique_id_ = id; }
  const std::string& GetLibraryPath() const { return library_path_; }
  // The local minute of the library file that the last reload took; -1 before one.
  int32_t GetModifiedMinute() const { return modified_minute_; }
  const vst_stored_state& GetStoredState() const { return stored_; }
  void SetStoredState(const vst_stored_state& state) { stored_ = state; }
  // Whether the stored MIDI assignments are in force (files after version 63).
  bool AssignmentsApply() const { return assignments_apply_; }
  // The parameter entries: one per plug-in parameter (null for an unnamed one beyond the first
  // 33), then "Program Name" and "Program".
  const std::vector<generic_parameter*>& GetParameters() const { return parameter_list_; }

 private:
  void ReadState(CArchive& ar, int32_t version);
  void WriteState(CArchive& ar) const;
  // The state of the loaded plug-in, as the record holds it.
  vst_stored_state CaptureState();
  void ApplyState(const vst_stored_state& state, int32_t version);
  void MakeParameters();
  // Adds the direction's audio plugs up to the count, and cuts those past it unless a patch is
  // being read; the count there was before.
  int32_t SetAudioPlugCount(int direction, int32_t count);
  // The module whose plug-in is processing on this thread, or null.
  class ug_vst_plugin* ProcessingModule() const;

  VST_Wrapper wrapper_;
  std::string file_name_;
  int32_t unique_id_ = 0;
  std::string library_path_;
  int64_t file_time_ = 0;
  int32_t modified_hour_ = -1;
  int32_t modified_minute_ = -1;
  vst_stored_state stored_;
  bool assignments_apply_ = true;
  std::vector<std::unique_ptr<parameter_vst>> parameters_;
  std::vector<generic_parameter*> parameter_list_;
  std::unique_ptr<vst_parameter_slot[]> slots_;
  // The plug-in parameters whose slots automation may mark: 0 while the slots are remade.
  std::atomic<int32_t> automatable_count_{0};
  // Set from any thread when the plug-in moved a parameter itself or asked for idle calls from
  // inside its processing; the DSP module asks for a refresh when it finds it set.
  std::atomic<bool> automated_{false};
  // An idle request made from inside the plug-in's processing, or from a thread of the plug-in's
  // own before the module sat in a document, for the GUI side to pass on.
  std::atomic<bool> idle_wanted_{false};
  // The thread that makes and reads the module, and changes the tree that leads to its document.
  const std::thread::id gui_thread_ = std::this_thread::get_id();
  // The application, for the plug-in's own threads, which may not walk the tree: published on the
  // GUI thread once the module sits in a document.
  std::atomic<CRavelcordAppBase*> published_app_{nullptr};
  void PublishApp();
  // The application as seen from the calling thread; null when there is none (yet).
  CRavelcordAppBase* App();
};
