// rvdemo: writes the demo patch, an oscillator at its defaults into both host outputs.
//   rvdemo OUT-PATCH-FILE
#include <cstdio>
#include <exception>

#include "core/plug.h"
#include "tests/support/patch_writer.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: rvdemo OUT-PATCH-FILE\n");
    return 1;
  }
  try {
    fixture::PatchWriter patch;
    patch.header.plugin_id = "RvDm";
    patch.header.product = "Ravelcord Demo";
    patch.main().SetTitle("Ravelcord Demo");
    CUG* oscillator = patch.add("Oscillator");
    patch.expose(oscillator, "Audio Out")->SetName("Left");
    patch.expose(oscillator, "Audio Out")->SetName("Right");
    fixture::write_file(argv[1], patch.bytes());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "rvdemo: %s\n", e.what());
    return 1;
  }
  std::printf("%s: demo patch written\n", argv[1]);
  return 0;
}
