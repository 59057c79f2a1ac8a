/*
 * Keeps one process-wide list behind a mutex: the first AddRef creates it and the last Release
 * deletes it.
 */
#include "gui/skin_list.h"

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
  // A Release with no use outstanding does nothing, so the count stays at 0.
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
