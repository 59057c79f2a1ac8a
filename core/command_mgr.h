// Undo and redo by whole-tree snapshots: after each described edit the document's root container
// is written into memory, and undo and redo read a neighbouring snapshot back in place of the
// tree. The application owns the manager; everything here runs on the GUI thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

class CDocOb;
class CRavelcordAppBase;
class CRavelcordDocBase;

// One state of the document: its tree as the patch records store it (no header).
class Checkpoint {
 public:
  Checkpoint(CRavelcordDocBase* document, std::string description);
  virtual ~Checkpoint() = default;
  Checkpoint(const Checkpoint&) = delete;
  Checkpoint& operator=(const Checkpoint&) = delete;

  // Replaces the document's tree by the snapshot; false (the tree kept) when it cannot be read.
  bool Restore();
  void Retake();
  const std::string& GetDescription() const { return description_; }

 private:
  std::vector<uint8_t> snapshot_;
  std::string description_;
  CRavelcordDocBase* document_;
};

class CommandMgr {
 public:
  static constexpr size_t kMaxCheckpoints = 20;
  // The standard Edit menu's command ids.
  static constexpr int kCommandUndo = 57643;
  static constexpr int kCommandRedo = 57644;

  explicit CommandMgr(CRavelcordAppBase* app) : app_(app) {}
  virtual ~CommandMgr() = default;
  CommandMgr(const CommandMgr&) = delete;
  CommandMgr& operator=(const CommandMgr&) = delete;

  void SetEnabled(bool enabled) { enabled_ = enabled; }

  // Drops every state and takes the document as it is now as the only one.
  void Reset();
  // After a described edit: the redo states go, the new state becomes current, and the oldest
  // goes when more than kMaxCheckpoints are held.
  void AddCheckpoint(const std::string& description);
  // A running engine is stopped while the tree is replaced and built again on the new tree.
  void Undo();
  void Redo();
  bool CanUndo() const { return !checkpoints_.empty() && current_ > 0; }
  bool CanRedo() const { return !checkpoints_.empty() && current_ + 1 < checkpoints_.size(); }
  // Works out the menu texts ("Undo <what>", "Redo <what>"); the plug-in has no Edit menu of a
  // main window to retitle with them.
  void UpdateMenu();
  const std::string& GetUndoText() const { return undo_text_; }
  const std::string& GetRedoText() const { return redo_text_; }
  // Passes the command to the object, then records a state when the description is not empty.
  void RunCommandWithCheckpoint(CDocOb* target, int view_type, int command_id, const std::string& description);

  size_t GetCheckpointCount() const { return checkpoints_.size(); }

 private:
  CRavelcordDocBase* Document() const;
  void MoveTo(size_t index);

  bool enabled_ = true;
  CRavelcordAppBase* app_;
  // Oldest first; current_ is the state that matches the document.
  std::vector<std::unique_ptr<Checkpoint>> checkpoints_;
  size_t current_ = 0;
  std::string undo_text_ = "Undo ";
  std::string redo_text_ = "Redo";
};

// Held around an edit that changes the graph: a running engine stops first and is built again on
// the document's root container (which the edit may have replaced) when the edit is done.
class edit_engine_pause {
 public:
  explicit edit_engine_pause(CRavelcordAppBase* app);
  ~edit_engine_pause();
  edit_engine_pause(const edit_engine_pause&) = delete;
  edit_engine_pause& operator=(const edit_engine_pause&) = delete;

 private:
  CRavelcordAppBase* app_;
  bool was_running_ = false;
};
