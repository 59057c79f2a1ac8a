// The Soundfont Player with its voices sounding, driven as a host drives the plug-in (44.1 kHz,
// stereo, one thread, 256-frame blocks): each voice plays a looped sine from a small bank at its
// own key, through the interpolation and the volume envelope. The goal is 16 voices at 200 times
// real time or more on one core.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_host.h"
#include "controls/control.h"
#include "core/plug.h"
#include "platform/os/module_path.h"
#include "tests/support/patch_writer.h"
#include "tests/support/sf2_writer.h"

namespace {

AEffect* load_soundfont_player(int voices) {
  const std::string bank = os::own_library_path() + ".bench.sf2";
  fixture::write_file(bank, sf2_writer::write(sf2_writer::sine_bank()));
  fixture::PatchWriter patch;
  patch.header.option_word = 1;  // an instrument
  auto* container = static_cast<CContainer*>(patch.add("Container"));
  if (CPlug2* polyphony = container->FindPlug("Polyphony")) polyphony->SetValueText(std::to_string(voices));
  auto* player = static_cast<CControl*>(patch.add("Soundfont Player", container));
  player->FillAllPrograms(bank);
  CUG* io = patch.main().GetIOModule();
  if (!patch.expose(player, "MIDI In")->Connect(io->LastBoundaryPlug())) return nullptr;
  for (const char* side : {"Left Out", "Right Out"})
    if (!patch.expose(player, side)->Connect(io->LastBoundaryPlug())) return nullptr;
  patch.write_data_file_for(os::own_library_path());
  return create_effect(bench_host::quiet_host);
}

void BM_SoundfontPlayerVoices(benchmark::State& state) {
  const int voices = static_cast<int>(state.range(0));
  bench_host::play(state, load_soundfont_player(voices), voices, 256, 48, 1);
}
BENCHMARK(BM_SoundfontPlayerVoices)->Arg(1)->Arg(16)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
