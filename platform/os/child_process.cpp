#include "platform/os/child_process.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

extern char** environ;

namespace os {

namespace {

// Children of every plug-in instance in the process whose starters have gone.
std::mutex abandoned_lock;
std::vector<int> abandoned;

// Ended: its status; running: nothing.
std::optional<int> wait_without_blocking(int pid) {
  int status = 0;
  pid_t got = 0;
  do {
    got = waitpid(pid, &status, WNOHANG);
  } while (got < 0 && errno == EINTR);
  if (got == 0) return std::nullopt;
  if (got < 0) return -1;  // reaped elsewhere (or SIGCHLD ignored by the host)
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void reap_abandoned() {
  std::unique_lock guard(abandoned_lock, std::try_to_lock);
  if (!guard.owns_lock()) return;
  std::erase_if(abandoned, [](int pid) { return wait_without_blocking(pid).has_value(); });
}

}  // namespace

spawn_result spawn_shell_command(const std::string& command, const std::string& folder) {
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
  // A fuzzer's patches hold arbitrary command texts: none of them is run.
  return {-1, ENOSYS};
#endif
  posix_spawn_file_actions_t actions;
  if (int e = posix_spawn_file_actions_init(&actions)) return {-1, e};
  spawn_result result;
  if (!folder.empty()) result.error = posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  if (result.error == 0) {
    char sh[] = "/bin/sh";
    char dash_c[] = "-c";
    std::vector<char> text(command.begin(), command.end());
    text.push_back('\0');
    char* argv[] = {sh, dash_c, text.data(), nullptr};
    pid_t pid = -1;
    result.error = posix_spawn(&pid, sh, &actions, nullptr, argv, environ);
    if (result.error == 0) result.pid = pid;
  }
  posix_spawn_file_actions_destroy(&actions);
  return result;
}

std::optional<int> poll_child(int pid) {
  reap_abandoned();
  return wait_without_blocking(pid);
}

void abandon_child(int pid) {
  std::lock_guard guard(abandoned_lock);
  abandoned.push_back(pid);
}

std::string error_text(int error) {
  char buffer[256];
  // The GNU strerror_r answers a pointer, which may not be the buffer.
  return strerror_r(error, buffer, sizeof buffer);
}

}  // namespace os
