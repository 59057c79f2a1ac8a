/*
 * Keeps a linear history of document snapshots and an index to the one in force. Edits append to
 * it, while undo and redo move the index by one and load that snapshot with the engine paused. The
 * menu texts are worked out again after each such change.
 */
#include "core/command_mgr.h"

#include "core/application.h"
#include "core/container.h"
#include "core/document.h"
#include "platform/classlib/file.h"

Checkpoint::Checkpoint(CRavelcordDocBase* document, std::string description)
    : description_(std::move(description)), document_(document) {
  Retake();
}

bool Checkpoint::Restore() {
  if (!document_) return false;
  CMemFile file(snapshot_);
  return document_->LoadSnapshot(file);
}

void Checkpoint::Retake() {
  CMemFile file;
  if (document_) document_->StoreSnapshot(file);
  snapshot_ = file.TakeData();
}

CRavelcordDocBase* CommandMgr::Document() const { return app_ ? app_->GetDocument() : nullptr; }

void CommandMgr::Reset() {
  // With the manager disabled or no root container the history stays empty, and CanUndo and
  // CanRedo both answer false.
  checkpoints_.clear();
  current_ = 0;
  CRavelcordDocBase* document = Document();
  if (enabled_ && document && document->GetRootContainer())
    checkpoints_.push_back(std::make_unique<Checkpoint>(document, std::string()));
  UpdateMenu();
}

void CommandMgr::AddCheckpoint(const std::string& description) {
  if (!enabled_) return;
  CRavelcordDocBase* document = Document();
  if (!document || !document->GetRootContainer()) return;
  // With five states held and current_ at 2, states 0 to 2 stay and the new one lands at index 3.
  if (!checkpoints_.empty()) checkpoints_.resize(current_ + 1);
  checkpoints_.push_back(std::make_unique<Checkpoint>(document, description));
  // Erasing the front shifts every index down, so current_ is set only afterwards.
  if (checkpoints_.size() > kMaxCheckpoints) checkpoints_.erase(checkpoints_.begin());
  current_ = checkpoints_.size() - 1;
  UpdateMenu();
}

void CommandMgr::MoveTo(size_t index) {
  {
    // The inner block ends the pause, restarting the engine, before the menu is updated. If
    // Restore fails, current_ stays put.
    edit_engine_pause pause(app_);
    if (checkpoints_[index]->Restore()) current_ = index;
  }
  UpdateMenu();
}

void CommandMgr::Undo() {
  if (CanUndo()) MoveTo(current_ - 1);
  else UpdateMenu();
}

void CommandMgr::Redo() {
  if (CanRedo()) MoveTo(current_ + 1);
  else UpdateMenu();
}

void CommandMgr::UpdateMenu() {
  // Undo names the current state, whose edit it would reverse; redo names the state after it.
  undo_text_ = "Undo " + (checkpoints_.empty() ? std::string() : checkpoints_[current_]->GetDescription());
  redo_text_ = CanRedo() ? "Redo " + checkpoints_[current_ + 1]->GetDescription() : std::string("Redo");
}

void CommandMgr::RunCommandWithCheckpoint(CDocOb* target, int view_type, int command_id,
                                          const std::string& description) {
  // The command runs first so that the snapshot holds its result.
  if (target) target->OnCommand(view_type, command_id);
  if (!description.empty()) AddCheckpoint(description);
}

edit_engine_pause::edit_engine_pause(CRavelcordAppBase* app) : app_(app) {
  was_running_ = app_ && app_->IsEngineRunning();
  if (was_running_) app_->StopAudio();
}

edit_engine_pause::~edit_engine_pause() {
  // Past this test app_ is known to be non-null.
  if (!was_running_) return;
  CRavelcordDocBase* document = app_->GetDocument();
  CContainer* root = document ? document->GetRootContainer() : nullptr;
  if (root) app_->StartAudio(root);
}
