/*
 * Keeps one process-wide report file and its path behind a single mutex. Opening, writing and
 * closing each take the lock, and text goes through one helper that does nothing while no file is
 * open.
 */
#include "modules/control/self_test_report.h"

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "platform/os/message_service.h"

namespace {

constexpr std::size_t kLongestText = 255;

struct report_state {
  std::mutex lock;
  std::string path;
  std::FILE* file = nullptr;
};

report_state& report() {
  static report_state state;
  return state;
}

std::string default_path() {
  std::error_code failed;
  const std::filesystem::path folder = std::filesystem::temp_directory_path(failed);
  return ((failed ? std::filesystem::path("/tmp") : folder) / "self_test.txt").string();
}

// The caller must hold the lock, which is not taken here.
void write_locked(report_state& r, std::string_view text) {
  if (!r.file) return;
  const std::size_t length = std::min(text.size(), kLongestText);
  std::fwrite(text.data(), 1, length, r.file);
  // Flushed at every write, so the text already written outlives a crash of the process.
  std::fflush(r.file);
}

}  // namespace

void set_self_test_report_path(const std::string& path) {
  report_state& r = report();
  std::lock_guard guard(r.lock);
  r.path = path;
}

std::string self_test_report_path() {
  report_state& r = report();
  std::lock_guard guard(r.lock);
  return r.path.empty() ? default_path() : r.path;
}

void open_self_test_report() {
  // Fetched before locking: the getter takes the same non-recursive mutex and would deadlock under
  // the guard below.
  const std::string path = self_test_report_path();
  report_state& r = report();
  std::lock_guard guard(r.lock);
  if (r.file) return;
  r.file = std::fopen(path.c_str(), "w");
  if (!r.file) {
    os::show_message("Couldn't open test log file.\n");
    return;
  }
  write_locked(r, "Log file opened.\n");
}

void write_self_test_report(std::string_view text) {
  report_state& r = report();
  std::lock_guard guard(r.lock);
  write_locked(r, text);
}

void close_self_test_report() {
  report_state& r = report();
  std::lock_guard guard(r.lock);
  if (!r.file) return;
  write_locked(r, "Log file closed.\n");
  std::fclose(r.file);
  // Null makes later writes do nothing and lets the next open start a new file.
  r.file = nullptr;
}
