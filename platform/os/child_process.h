// Child processes started through the system's command processor, without touching the working
// folder of the host process, and reaped by whoever started them.
#pragma once

#include <optional>
#include <string>

namespace os {

struct spawn_result {
  int pid = -1;   // the child, when started
  int error = 0;  // errno of a failed start, 0 when started
};

// Runs "/bin/sh -c command" with folder (when not empty) as the child's working folder. A fuzzing
// build starts nothing (ENOSYS).
spawn_result spawn_shell_command(const std::string& command, const std::string& folder);

// Never blocks: nothing while the child runs; its exit status once it has ended (reaped now),
// -1 when it ended by a signal or had been reaped elsewhere. Also reaps abandoned children.
std::optional<int> poll_child(int pid);

// A child whose starter goes away before it ends; a later poll_child of any child reaps it.
void abandon_child(int pid);

// The text of an errno value.
std::string error_text(int error);

}  // namespace os
