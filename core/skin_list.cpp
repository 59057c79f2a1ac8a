/*
 * Keeps one process-wide list behind a use count and a mutex: the first AddRef creates it, and the
 * Release that brings the count to zero deletes it together with its skins. Lookups and additions
 * take the lock and then go through SkinAt or Named, which don't lock, because a std::mutex must
 * not be locked twice by one thread. Skins are added but not removed one by one, so a pointer
 * handed out stays valid after the lock is dropped for as long as the caller holds a use.
 */
#include "core/skin_list.h"

#include <mutex>

#include "core/file_types.h"
#include "platform/classlib/archive.h"
#include "platform/os/message_service.h"

namespace {
// Guards the two variables below as well as the members of the list they lead to.
std::mutex skin_lock;
SkinList* skins = nullptr;
int skin_uses = 0;

// The least a skin record takes: a one-byte name length and two counts.
constexpr uint64_t kMinSkinRecordBytes = 5;
}  // namespace

SkinList* SkinList::AddRef() {
  std::lock_guard guard(skin_lock);
  if (skins == nullptr) skins = new SkinList();
  ++skin_uses;
  return skins;
}

void SkinList::Release() {
  std::lock_guard guard(skin_lock);
  // A Release without a matching AddRef is ignored, so the count can't go below zero.
  if (skin_uses == 0) return;
  if (--skin_uses == 0) {
    delete skins;
    skins = nullptr;
  }
}

int SkinList::UseCount() {
  std::lock_guard guard(skin_lock);
  return skin_uses;
}

// Works in three steps: the records are read into a local vector without the lock, their names are
// reported, then the new skins are merged under the lock. The names include skins that turn out to
// be installed already.
void SkinList::Serialize(CArchive& ar, std::vector<std::string>* names) {
  const int32_t count = ar.ReadInt32();
  if (count <= 0) return;
  // Tested before the first record is read, with the product taken in 64 bits: a count of 1000
  // needs at least 5000 bytes left, so a damaged count can't start a long run of reads.
  if (static_cast<uint64_t>(count) * kMinSkinRecordBytes > ar.GetBytesLeft())
    throw classlib::archive_error(classlib::archive_error::reason::bad_length);
  // A damaged record further on must leave the installed skins as they were.
  std::vector<std::unique_ptr<SkinInfo>> read;
  SkinList* list = nullptr;
  {
    std::lock_guard guard(skin_lock);
    list = skins;
  }
  for (int32_t i = 0; i < count; ++i) {
    auto skin = std::make_unique<SkinInfo>(list, std::string(), 0);
    skin->Serialize(ar);
    read.push_back(std::move(skin));
  }
  if (names != nullptr)
    for (const auto& skin : read) names->push_back(skin->GetName());
  std::lock_guard guard(skin_lock);
  // The list may have been deleted or replaced while the records were read without the lock. The
  // new skins were constructed with the earlier pointer, so they are dropped when it no longer
  // matches.
  if (skins == nullptr || skins != list) return;
  // Named searches the list as it grows, so when two records carry the same name the first one is
  // installed.
  for (auto& skin : read)
    if (!Named(skin->GetName())) skins->skins_.push_back(std::move(skin));
}

SkinInfo* SkinList::SkinAt(int index) {
  if (skins == nullptr || index < 0 || index >= static_cast<int>(skins->skins_.size())) return nullptr;
  return skins->skins_[index].get();
}

SkinInfo* SkinList::Named(const std::string& name) {
  if (skins == nullptr) return nullptr;
  for (const auto& skin : skins->skins_)
    if (equal_ignoring_case(skin->GetName(), name)) return skin.get();
  return nullptr;
}

int SkinList::GetCount() {
  std::lock_guard guard(skin_lock);
  return skins ? static_cast<int>(skins->skins_.size()) : 0;
}

std::string SkinList::GetNameAt(int index) {
  std::lock_guard guard(skin_lock);
  const SkinInfo* skin = SkinAt(index);
  return skin ? skin->GetName() : std::string();
}

SkinInfo* SkinList::GetAt(int index) {
  {
    std::lock_guard guard(skin_lock);
    if (SkinInfo* skin = SkinAt(index)) return skin;
  }
  // The block above has already released the lock, which FindSkin takes again.
  return FindSkin("default");
}

// Stricter than the other lookups: with "Blue" installed, "blue" gives -1 here while FindSkin
// returns the skin.
int SkinList::IndexOf(const std::string& name) {
  std::lock_guard guard(skin_lock);
  if (skins == nullptr) return -1;
  for (size_t i = 0; i < skins->skins_.size(); ++i)
    if (skins->skins_[i]->GetName() == name) return static_cast<int>(i);
  return -1;
}

SkinInfo* SkinList::FindSkin(const std::string& name) {
  std::string message;
  SkinInfo* skin = FindSkin(name, message);
  // Shown outside the lock: the message service calls the panels' receivers.
  if (!message.empty()) os::show_message(message, os::message_icon::exclamation);
  return skin;
}

SkinInfo* SkinList::FindSkin(const std::string& name, std::string& message) {
  message.clear();
  std::lock_guard guard(skin_lock);
  if (SkinInfo* skin = Named(name)) return skin;
  if (skins == nullptr || skins->skins_.empty()) return nullptr;
  SkinInfo* fallback = Named("default");
  if (!fallback) fallback = skins->skins_.front().get();
  // Compares with the last missing name alone: asking for the missing names A, A, B, A gives a
  // message for the first, third and fourth request.
  if (equal_ignoring_case(name, skins->last_missing_)) return fallback;
  skins->last_missing_ = name;
  message = "Couldn't find skin '" + name + "'. Using " + fallback->GetName();
  return fallback;
}

SkinInfo* SkinList::FindInstalled(const std::string& name) {
  std::lock_guard guard(skin_lock);
  return Named(name);
}

SkinInfo* SkinList::Install(std::unique_ptr<SkinInfo> skin) {
  std::lock_guard guard(skin_lock);
  if (skins == nullptr) return nullptr;
  // The result may differ from the skin passed in, which is then deleted on return, so callers
  // must go on with the returned pointer.
  if (SkinInfo* installed = Named(skin->GetName())) return installed;
  skins->skins_.push_back(std::move(skin));
  return skins->skins_.back().get();
}
