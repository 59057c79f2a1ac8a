// Graph building at engine start: execution order with feedback detection, and the container
// boundary step, for the container code that gathers its voices' modules.
#pragma once

#include <vector>

class ug_base;

// Gives every listed module its sort order, higher than that of every module it feeds. Throws
// RvException (code 1) naming two modules of a feedback path. Engine start or GUI, never render.
void sort_modules(const std::vector<ug_base*>& modules);

// Dissolves the boundary of container: every plug (last first) whose inner partner plug is also
// connected stops carrying signals, its outer and inner sides being wired straight to each other.
void link_container_plugs(ug_base& container);
