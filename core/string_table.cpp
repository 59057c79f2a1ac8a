/*
 * Finds a text by walking a small constant table from the top, so the entries need no order and
 * the first of two equal ids would win.
 */
#include "core/string_table.h"

namespace {

struct string_entry {
  int32_t id;
  const char* text;
};

constexpr string_entry kStrings[] = {
    {32813, "Make Connection"}, {32819, "Oscillator"},  {32820, "Waveform"},       {32821, "ADSR"},
    {32822, "Phase Dist Osc"},  {32823, "8 Stage Env"}, {32824, "Multistage Env"}, {32825, "Soundfont Oscillator"},
};

}  // namespace

std::string load_string(int32_t string_id) {
  for (const string_entry& e : kStrings)
    if (e.id == string_id) return e.text;
  return {};
}
