// The hub of one plug-in instance: it owns the document and (with the engine) the audio master,
// runs the GUI idle work, queues texts the engine wants shown, and holds the shared registries.
// CRavelcordAppVST, the plug-in flavour, lives with the effect that embeds it.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/command_mgr.h"
#include "core/notifier.h"
#include "engine/engine_owner.h"
#include "engine/lookup_table.h"

class CDocOb;
class CRavelcordDocBase;
class EngineRoot;
class RvAudioMaster;
class UIoManager;
class ug_base;
struct VstTimeInfo;
namespace ui {
class menu;
}

class CRavelcordAppBase : public EngineOwner {
 public:
  CRavelcordAppBase();
  virtual ~CRavelcordAppBase();
  CRavelcordAppBase(const CRavelcordAppBase&) = delete;
  CRavelcordAppBase& operator=(const CRavelcordAppBase&) = delete;

  // Shows the queued messages, oldest first, then tears down an engine whose run has ended (GUI
  // thread).
  void Refresh() override;
  virtual void OnEngineStopped() {}
  // The GUI idle work: serves the GUI update list, then the idle list (GUI thread).
  virtual void OnIdle();
  // The highest rate the engine runs at: the fastest rates hosts give. The engine does not start
  // at a higher rate, and says so.
  static constexpr float kHighestSampleRate = 768000.0f;
  // What the user is told when an engine start finds no memory for the patch's buffers.
  static constexpr const char* kEngineOutOfMemoryMessage =
      "There is not enough memory to start the sound engine for this patch: it plays nothing until "
      "the audio is started again.";
  virtual void SetSampleRate(float rate);
  // This instance's rate; 0 before the first resume.
  float GetSampleRate() const override { return sample_rate_.load(std::memory_order_relaxed); }
  virtual void GetDefaultViewSize(int& width, int& height) const {
    width = 1000;
    height = 1000;
  }
  virtual bool InitInstance();
  virtual CRavelcordDocBase* GetDocument() = 0;
  // Render, after a span in which the host changed parameters.
  void ApplyParameterChanges() override {}
  virtual void ShowHelpTopic() {}
  // Render: the host's time information, null when the host gives none.
  const VstTimeInfo* GetHostTimeInfo(int32_t flags) override { return nullptr; }

  // Engine roads. The root is the container the engine is built from; the document owns it.
  void SetEngineRoot(EngineRoot* root) { engine_root_ = root; }
  EngineRoot* GetEngineRoot() const { return engine_root_; }
  // Builds the master, the I/O manager and the DSP graph; false (and no engine) on failure, with
  // a message queued when the failure is the patch's, the rate's or the memory's.
  bool StartEngine();
  // GUI: asks a running engine to stop, waits up to 10 s, then tears it down.
  void StopEngine();
  // GUI: the roads of an edit that changes the graph. StopAudio stops a running engine;
  // StartAudio builds one again on the root. The plug-in takes both through the host's suspend
  // and resume.
  virtual void StopAudio() { StopEngine(); }
  virtual void StartAudio(EngineRoot* root);
  // GUI: the space bar's switch. Stops a running engine, else starts it on the engine root.
  virtual void ToggleAudio();
  // GUI, after an edit that changes the graph (a module muted): a running engine is built again
  // from the engine root; a stopped one stays stopped.
  virtual void RestartAudio();
  // Deletes the I/O manager, the DSP graph and the audio master.
  void DestroyEngine();
  bool IsEngineRunning() const;
  RvAudioMaster* GetAudioMaster() const { return audio_master_.get(); }
  UIoManager* GetIoManager() const override { return io_manager_.get(); }
  ug_base* GetDspRoot() const { return dsp_root_.get(); }
  GuiUpdateList& GetGuiUpdates() override { return gui_updates_; }

  // Join or leave the idle list. RequestIdle may come from any thread but render's: another
  // thread than the GUI's waits at most while the GUI edits or copies the list (render asks
  // through a flag that the GUI side turns into the request, as Ctl_VST_Plugin does).
  void RequestIdle(CDocOb* object);
  void CancelIdle(CDocOb* object);

  // Queues a text to be shown on the GUI thread. Any thread, the audio thread included: it never
  // allocates, waits or blocks; a text that finds the queue busy or full is dropped (false). The
  // application joins the GUI update list, so that the next idle call shows the text.
  bool QueueMessage(std::string_view text) override;
  // What marks this instance's texts (os::message_origin_scope), so that its own panel shows them.
  const void* MessageOrigin() const { return this; }

  // This instance's references to the process's shared tables, which the engine's modules reach
  // through the audio master.
  LookupTableRegistry& GetLookupTables() override { return lookup_tables_; }
  // Through the shared module registry; engine start.
  std::string CompleteFileName(const std::string& name, const std::string& file_type) const override;
  std::string FileTypeFolder(const std::string& file_type) const override;
  std::unique_ptr<CFile> OpenModuleFile(const std::string& name, const std::string& file_type) const override;

  // Folder of the plug-in library with its trailing separator.
  std::string GetProgramFolder() const { return program_folder_; }
  const std::string& GetLibraryPath() const { return library_path_; }
  int GetGridStep() const { return snap_to_grid_ ? 8 : 1; }
  void SetOption(uint32_t bits, bool on);
  bool TestOption(uint32_t bits) const { return (option_word_ & bits) != 0; }
  // Fills an insert menu (core/insert_menu.cpp): the registry's module types whose flags share a
  // bit with view_filter (128 panel, 256 structure view), leaving out obsolete ones and those of
  // the group "Debug", then its listed files ("_" shown as a blank; a library outside any folder
  // under "VST Plugins"), those outside "Controls" in the structure view only; with the
  // structure bit, "Prefab..." first. Each entry, command base_command plus its insert index,
  // goes into the submenus its group names, made as needed: submenus in case-free order behind
  // the plain items, which are in that order too.
  static void BuildInsertMenu(ui::menu& menu, int32_t base_command, int32_t view_filter);
  bool IsGuiThread() const { return std::this_thread::get_id() == gui_thread_; }
  CommandMgr& GetCommandMgr() { return command_mgr_; }

 protected:
  std::thread::id gui_thread_ = std::this_thread::get_id();
  bool snap_to_grid_ = true;
  std::string program_folder_;
  std::string library_path_;
  uint32_t option_word_ = 0;

 private:
  // With idle_lock_ held: joins or leaves the idle list. The object's mark (CDocOb::idle_app_)
  // says whether it is listed, and changes only with the list, so that its destructor finds it.
  void ListForIdle(CDocOb* object);
  void UnlistForIdle(CDocOb* object);
  // Takes idle_lock_.
  bool IsListedForIdle(CDocOb* object);

  // Declared first: the engine pushes onto it until the engine is gone.
  GuiUpdateList gui_updates_;
  EngineRoot* engine_root_ = nullptr;
  // Deleted in this order: I/O manager, graph, master (which owns the events the graph holds).
  std::unique_ptr<RvAudioMaster> audio_master_;
  std::unique_ptr<ug_base> dsp_root_;
  std::unique_ptr<UIoManager> io_manager_;

  bool registries_acquired_ = false;
  CommandMgr command_mgr_{this};
  // Set by the host's thread at resume, read by the engine.
  std::atomic<float> sample_rate_{0.0f};
  LookupTableRegistry lookup_tables_;
  // The objects that asked for idle calls, in the order they asked, from any thread. The lock is
  // held only to edit or copy the list, never while an object is called.
  std::mutex idle_lock_;
  std::vector<CDocOb*> idle_list_;

  // Queued message texts: fixed slots filled without allocation, so the audio side can append.
  static constexpr size_t kMessageSlots = 16;
  static constexpr size_t kMessageLength = 512;
  std::mutex message_lock_;
  std::array<std::array<char, kMessageLength>, kMessageSlots> message_slots_{};
  size_t message_head_ = 0;
  size_t message_count_ = 0;
};
