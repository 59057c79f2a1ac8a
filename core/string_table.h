// The texts of the plug-in's string table, by string id.
#pragma once

#include <cstdint>
#include <string>

// The text of the id; empty when the table lacks it.
std::string load_string(int32_t string_id);
