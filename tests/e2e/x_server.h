// A private X server for the tests of this program: Xvfb started on a free display number, which
// it picks and tells through a pipe, with DISPLAY set to it; stopped when the program ends.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace x_server {

// The Xvfb program on PATH, empty when there is none.
inline std::string find_xvfb() {
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr ? path : "/usr/bin:/bin";
  for (size_t start = 0; start <= folders.size();) {
    const size_t end = std::min(folders.find(':', start), folders.size());
    const std::filesystem::path candidate = std::filesystem::path(folders.substr(start, end - start)) / "Xvfb";
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    start = end + 1;
  }
  return {};
}

class xvfb {
 public:
  // Starts the server; display() is empty when that failed, with the reason in why().
  xvfb() {
    const std::string program = find_xvfb();
    if (program.empty()) {
      why_ = "Xvfb is not installed (package xvfb)";
      return;
    }
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) {
      why_ = "no pipe for Xvfb";
      return;
    }
    const std::string fd = std::to_string(pipe_ends[1]);
    // No reset when the last client goes: a test that opens and closes a connection before the
    // next would otherwise meet a server that refuses it while it resets.
    std::vector<std::string> words = {program,    "-displayfd", fd,  "-nolisten",  "tcp",
                                      "-noreset", "-screen",    "0", "1024x768x24"};
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_ends[1]);
    if (spawned != 0) {
      ::close(pipe_ends[0]);
      pid_ = 0;
      why_ = "cannot start Xvfb";
      return;
    }
    // The server writes its display number and a newline once it accepts clients.
    std::string number;
    char c = 0;
    while (::read(pipe_ends[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(pipe_ends[0]);
    if (number.empty()) {
      why_ = "Xvfb did not start";
      return;
    }
    display_ = ":" + number;
    ::setenv("DISPLAY", display_.c_str(), 1);
  }
  ~xvfb() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  xvfb(const xvfb&) = delete;
  xvfb& operator=(const xvfb&) = delete;

  const std::string& display() const { return display_; }
  const std::string& why() const { return why_; }

 private:
  pid_t pid_ = 0;
  std::string display_;
  std::string why_;
};

// The program's one server, started by the first test that asks.
inline const xvfb& server() {
  static xvfb instance;
  return instance;
}

}  // namespace x_server

// In a test's set-up: skips the test when Xvfb is not installed, fails it when the server did not
// start.
#define REQUIRE_X_SERVER()                                                            \
  do {                                                                                \
    const x_server::xvfb& server = x_server::server();                                \
    if (server.display().empty()) {                                                   \
      if (x_server::find_xvfb().empty()) GTEST_SKIP() << "Skipped: " << server.why(); \
      FAIL() << server.why();                                                         \
    }                                                                                 \
  } while (false)
