// The test host's editor session: each effect's editor opened in a top-level window of the host's
// own, idled, closed and opened again, with a line-oriented report of the windows inside.
#pragma once

#include <cstdio>
#include <vector>

#include "tools/vsthost/host_options.h"
#include "tools/vsthost/host_plugin.h"

namespace vsthost {

// Runs the session on opened effects; false when the host's own window could not be made (the
// editors' answers are reported, not judged).
bool run_editor_session(std::FILE* out, const std::vector<host_plugin*>& hosts, const host_options& options);

}  // namespace vsthost
