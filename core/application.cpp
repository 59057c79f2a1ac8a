#include "core/application.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/doc_ob.h"
#include "core/module_database.h"
#include "core/skin_list.h"
#include "engine/audio_master.h"
#include "engine/engine_root.h"
#include "engine/io_manager.h"
#include "engine/lookup_table.h"
#include "engine/rv_exception.h"
#include "engine/ug_base.h"
#include "platform/os/clock.h"
#include "platform/os/message_service.h"
#include "platform/os/module_path.h"

namespace {

constexpr const char* kFeedbackMessage =
    "This patch contains a FEEDBACK path, (not supported at present).\n Please remove them before "
    "continuing.\n(They are highlighed in red)";
constexpr const char* kNotRespondingMessage = "The Sound Engine is not responding, please save any work and Exit";
constexpr int kStopWaits = 100;
constexpr uint32_t kStopWaitMs = 100;
}  // namespace

CRavelcordAppBase::CRavelcordAppBase() = default;

CRavelcordAppBase::~CRavelcordAppBase() {
  {
    std::lock_guard guard(idle_lock_);
    for (CDocOb* object : idle_list_) object->idle_app_.store(nullptr);
    idle_list_.clear();
  }
  DestroyEngine();
  if (registries_acquired_) {
    module_database::release();
    SkinList::Release();
  }
}

bool CRavelcordAppBase::InitInstance() {
  library_path_ = os::own_library_path();
  // The folder keeps its case: on this platform an upper-cased folder names another folder.
  program_folder_ = os::folder_of(library_path_);
  if (!registries_acquired_) {
    module_database::acquire(library_path_);
    SkinList::AddRef();
    registries_acquired_ = true;
  }
  return true;
}

void CRavelcordAppBase::SetSampleRate(float rate) { sample_rate_.store(rate, std::memory_order_relaxed); }

void CRavelcordAppBase::SetOption(uint32_t bits, bool on) {
  if (on) option_word_ |= bits;
  else option_word_ &= ~bits;
}

void CRavelcordAppBase::ListForIdle(CDocOb* object) {
  if (object->idle_app_.load() == this) return;
  idle_list_.push_back(object);
  object->idle_app_.store(this);
}

void CRavelcordAppBase::UnlistForIdle(CDocOb* object) {
  if (object->idle_app_.load() != this) return;
  std::erase(idle_list_, object);
  object->idle_app_.store(nullptr);
}

bool CRavelcordAppBase::IsListedForIdle(CDocOb* object) {
  std::lock_guard guard(idle_lock_);
  return object->idle_app_.load() == this;
}

void CRavelcordAppBase::RequestIdle(CDocOb* object) {
  if (object == nullptr) return;
  if (!IsGuiThread()) {
    // A hosted plug-in's callback may ask from its own thread; the GUI thread calls it next idle.
    std::lock_guard guard(idle_lock_);
    ListForIdle(object);
    return;
  }
  // The object's first call comes at once, outside the lock, which only list edits hold.
  if (IsListedForIdle(object) || !object->OnIdle()) return;
  std::lock_guard guard(idle_lock_);
  ListForIdle(object);
}

void CRavelcordAppBase::CancelIdle(CDocOb* object) {
  std::lock_guard guard(idle_lock_);
  UnlistForIdle(object);
}

void CRavelcordAppBase::OnIdle() {
  gui_updates_.Drain();
  // An object's OnIdle may cancel or request idle calls itself, or another thread ask meanwhile:
  // walk a copy, and call only those still listed.
  std::vector<CDocOb*> walk;
  {
    std::lock_guard guard(idle_lock_);
    walk = idle_list_;
  }
  for (CDocOb* object : walk) {
    if (!IsListedForIdle(object) || object->OnIdle()) continue;
    std::lock_guard guard(idle_lock_);
    UnlistForIdle(object);
  }
}

bool CRavelcordAppBase::QueueMessage(std::string_view text) {
  std::unique_lock guard(message_lock_, std::try_to_lock);
  if (!guard.owns_lock() || message_count_ == kMessageSlots) return false;
  auto& slot = message_slots_[(message_head_ + message_count_) % kMessageSlots];
  const size_t length = std::min(text.size(), kMessageLength - 1);
  std::memcpy(slot.data(), text.data(), length);
  slot[length] = '\0';
  ++message_count_;
  guard.unlock();
  // The next idle call shows it, whoever queued it; a busy list leaves it for a later drain.
  if (MarkUpdatePending() && !gui_updates_.TryPush(this)) SetUpdatePending(false);
  return true;
}

void CRavelcordAppBase::Refresh() {
  const os::message_origin_scope origin(MessageOrigin());
  for (;;) {
    std::string text;
    {
      std::lock_guard guard(message_lock_);
      if (message_count_ == 0) break;
      text = message_slots_[message_head_].data();
      message_head_ = (message_head_ + 1) % kMessageSlots;
      --message_count_;
    }
    os::show_message(text);
  }
  // Only an engine whose run has ended: one that is built but not yet opened belongs to the
  // thread that is starting it.
  if (audio_master_ && audio_master_->HasFinished()) DestroyEngine();
}

bool CRavelcordAppBase::StartEngine() {
  if (!engine_root_ || audio_master_) return false;
  // The start may run inside the host's resume: each text waits for the GUI thread.
  if (const float rate = GetSampleRate(); rate > kHighestSampleRate) {
    char text[kMessageLength];
    std::snprintf(text, sizeof text,
                  "The host's sample rate of %.0f Hz is above the highest the sound engine runs at "
                  "(%.0f Hz): the patch plays nothing at this rate.",
                  static_cast<double>(rate), static_cast<double>(kHighestSampleRate));
    QueueMessage(text);
    return false;
  }
  try {
    audio_master_ = std::make_unique<RvAudioMaster>(this);
    io_manager_ = std::make_unique<UIoManager>(audio_master_.get(), 0, static_cast<int32_t>(GetSampleRate()));
    dsp_root_.reset(engine_root_->CreateDspUnit());
    engine_root_->PrepareDspGraph();
    return true;
  } catch (const RvException& e) {
    if (e.code == RV_EXCEPTION_FEEDBACK) {
      engine_root_->HighlightFeedback(e);
      QueueMessage(kFeedbackMessage);
    }
  } catch (const std::bad_alloc&) {
    QueueMessage(kEngineOutOfMemoryMessage);
  }
  DestroyEngine();
  return false;
}

void CRavelcordAppBase::ToggleAudio() {
  if (IsEngineRunning()) StopEngine();
  else StartEngine();
}

void CRavelcordAppBase::RestartAudio() {
  if (!IsEngineRunning()) return;
  StopEngine();
  StartEngine();
}

void CRavelcordAppBase::StartAudio(EngineRoot* root) {
  if (IsEngineRunning()) StopEngine();
  SetEngineRoot(root);
  StartEngine();
}

void CRavelcordAppBase::StopEngine() {
  if (!IsEngineRunning()) return;
  audio_master_->SetStopRequested();
  audio_master_->RequestRestart();
  for (int i = 0; i < kStopWaits && audio_master_->IsRunning(); ++i) os::sleep_ms(kStopWaitMs);
  if (audio_master_->IsRunning()) {
    os::show_message(kNotRespondingMessage, os::message_icon::exclamation);
    return;
  }
  DestroyEngine();
}

void CRavelcordAppBase::DestroyEngine() {
  if (!audio_master_) return;
  gui_updates_.Clear();
  if (engine_root_) engine_root_->ClearDspUnit();
  io_manager_.reset();
  dsp_root_.reset();
  audio_master_.reset();
  // Off the GUI thread (the host's suspend or resume) the messages wait for the next idle.
  if (IsGuiThread()) {
    Refresh();
  } else if (MarkUpdatePending() && !gui_updates_.TryPush(this)) {
    SetUpdatePending(false);
  }
  OnEngineStopped();
}

bool CRavelcordAppBase::IsEngineRunning() const { return audio_master_ && audio_master_->IsRunning(); }

std::string CRavelcordAppBase::CompleteFileName(const std::string& name, const std::string& file_type) const {
  const module_database* registry = module_database::instance();
  return registry ? native_path(registry->make_path(name, file_type)) : std::string();
}

std::string CRavelcordAppBase::FileTypeFolder(const std::string& file_type) const {
  const module_database* registry = module_database::instance();
  return registry ? native_path(registry->find_file_type(file_type).default_folder) : std::string();
}

std::unique_ptr<CFile> CRavelcordAppBase::OpenModuleFile(const std::string& name,
                                                         const std::string& file_type) const {
  const module_database* registry = module_database::instance();
  return registry ? registry->open_file(name, file_type) : nullptr;
}
