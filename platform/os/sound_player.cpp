/*
 * Keeps requested paths in one process-wide list, behind a mutex that each function takes before
 * touching it.
 */
#include "platform/os/sound_player.h"

#include <mutex>

namespace os {

namespace {

constexpr size_t kHistory = 64;

std::mutex& history_lock() {
  static std::mutex lock;
  return lock;
}

std::vector<std::string>& history() {
  static std::vector<std::string> paths;
  return paths;
}

}  // namespace

void play_sound_file(const std::string& path) {
  std::lock_guard guard(history_lock());
  auto& paths = history();
  // With 64 paths held, the oldest goes first, so the list never grows past 64.
  if (paths.size() == kHistory) paths.erase(paths.begin());
  paths.push_back(path);
}

std::vector<std::string> recorded_sound_requests() {
  std::lock_guard guard(history_lock());
  return history();
}

void clear_recorded_sound_requests() {
  std::lock_guard guard(history_lock());
  history().clear();
}

}  // namespace os
