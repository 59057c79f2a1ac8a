// rvdemo: writes the demo patch, a six-voice synth (MIDI to CV, oscillator, filter, envelope and
// amplifier) and an echo from a delay with feedback, into both host outputs, with a panel on a
// skin of its own: the two sliders in group boxes.
//   rvdemo OUT-PATCH-FILE
#include <cstdio>
#include <exception>

#include "tests/support/panel_records.h"
#include "tests/support/patch_writer.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: rvdemo OUT-PATCH-FILE\n");
    return 1;
  }
  try {
    fixture::PatchWriter patch;
    fixture::build_demo_synth(patch, true);
    fixture::add_demo_panel(patch);
    fixture::write_file(argv[1], patch.bytes());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "rvdemo: %s\n", e.what());
    return 1;
  }
  std::printf("%s: demo patch written\n", argv[1]);
  return 0;
}
