#include "core/application.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "core/doc_ob.h"
#include "core/module_database.h"
#include "engine/lookup_table.h"
#include "gui/skin_list.h"
#include "platform/os/message_service.h"
#include "platform/os/module_path.h"

namespace {
std::atomic<float> process_sample_rate{0.0f};
}  // namespace

float get_sample_rate() { return process_sample_rate.load(std::memory_order_relaxed); }

lookup_table_entry::lookup_table_entry(std::unique_ptr<LookupTable> t, int32_t s, std::string n)
    : table(std::move(t)), size(s), name(std::move(n)) {}
lookup_table_entry::~lookup_table_entry() = default;

CRavelcordAppBase::CRavelcordAppBase() = default;

CRavelcordAppBase::~CRavelcordAppBase() {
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

void CRavelcordAppBase::SetSampleRate(float rate) { process_sample_rate.store(rate, std::memory_order_relaxed); }

void CRavelcordAppBase::SetOption(uint32_t bits, bool on) {
  if (on)
    option_word_ |= bits;
  else
    option_word_ &= ~bits;
}

void CRavelcordAppBase::MergeForeignIdleRequests() {
  std::vector<CDocOb*> pending;
  {
    std::lock_guard guard(foreign_idle_lock_);
    pending.swap(foreign_idle_requests_);
  }
  for (CDocOb* object : pending)
    if (std::find(idle_list_.begin(), idle_list_.end(), object) == idle_list_.end()) idle_list_.push_back(object);
}

void CRavelcordAppBase::RequestIdle(CDocOb* object) {
  if (object == nullptr) return;
  if (!IsGuiThread()) {
    // A hosted plug-in's callback may ask from its own thread; the GUI thread picks it up next idle.
    std::lock_guard guard(foreign_idle_lock_);
    if (std::find(foreign_idle_requests_.begin(), foreign_idle_requests_.end(), object) ==
        foreign_idle_requests_.end())
      foreign_idle_requests_.push_back(object);
    return;
  }
  if (std::find(idle_list_.begin(), idle_list_.end(), object) != idle_list_.end()) return;
  if (object->OnIdle()) idle_list_.push_back(object);
}

void CRavelcordAppBase::CancelIdle(CDocOb* object) {
  {
    std::lock_guard guard(foreign_idle_lock_);
    std::erase(foreign_idle_requests_, object);
  }
  std::erase(idle_list_, object);
}

void CRavelcordAppBase::OnIdle() {
  MergeForeignIdleRequests();
  // An object's OnIdle may cancel or request idle calls itself, so walk a copy.
  const std::vector<CDocOb*> walk = idle_list_;
  for (CDocOb* object : walk) {
    if (std::find(idle_list_.begin(), idle_list_.end(), object) == idle_list_.end()) continue;
    if (!object->OnIdle()) std::erase(idle_list_, object);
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
  return true;
}

void CRavelcordAppBase::Refresh() {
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
}

LookupTable* CRavelcordAppBase::GetLookupTable(const std::string& name, int32_t size, bool integer) {
  for (auto& entry : lookup_tables_) {
    if (entry->name != name) continue;
    if (entry->size != size) {
      entry->table->SetFilled(false);
      entry->size = size;
    }
    return entry->table.get();
  }
  std::unique_ptr<LookupTable> table;
  if (integer)
    table = std::make_unique<ULookup_Integer>();
  else
    table = std::make_unique<ULookup>();
  lookup_tables_.push_back(std::make_unique<lookup_table_entry>(std::move(table), size, name));
  return lookup_tables_.back()->table.get();
}
