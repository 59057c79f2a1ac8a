#include "gui/skin_list.h"

#include <mutex>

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
