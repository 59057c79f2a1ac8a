#include "core/skin_list.h"

#include <algorithm>
#include <mutex>

#include "platform/classlib/archive.h"

namespace {
std::mutex skin_lock;
SkinList* skins = nullptr;
int skin_uses = 0;
}  // namespace

SkinList* SkinList::AddRef() {
  std::lock_guard guard(skin_lock);
  if (skins == nullptr) skins = new SkinList();
  ++skin_uses;
  return skins;
}

void SkinList::Release() {
  std::lock_guard guard(skin_lock);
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

void SkinList::Serialize(CArchive& ar) {
  if (ar.ReadInt32() > 0) throw classlib::archive_error(classlib::archive_error::reason::not_creatable);
}

const std::string* SkinList::NameAt(int index) {
  if (skins == nullptr || index < 0 || index >= static_cast<int>(skins->names_.size())) return nullptr;
  return &skins->names_[index];
}

int SkinList::GetCount() {
  std::lock_guard guard(skin_lock);
  return skins ? static_cast<int>(skins->names_.size()) : 0;
}

std::string SkinList::GetNameAt(int index) {
  std::lock_guard guard(skin_lock);
  const std::string* name = NameAt(index);
  return name ? *name : std::string();
}

std::string SkinList::GetAt(int index) {
  std::lock_guard guard(skin_lock);
  const std::string* name = NameAt(index);
  return name ? *name : std::string("default");
}

int SkinList::IndexOf(const std::string& name) {
  std::lock_guard guard(skin_lock);
  if (skins == nullptr) return -1;
  const auto at = std::find(skins->names_.begin(), skins->names_.end(), name);
  return at == skins->names_.end() ? -1 : static_cast<int>(at - skins->names_.begin());
}
