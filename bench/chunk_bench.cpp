// Cost of a host's setChunk: a bank chunk of many programs whose values are short texts, read into
// a container of three sliders. Reported: bytes per second, and the memory the read takes beyond
// the chunk itself (growth of the peak resident size, per chunk byte; measured once, at the first
// read, so only one size is run per program).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstring>
#include <vector>

#include "controls/control.h"
#include "tests/support/patch_writer.h"

namespace {

long peak_resident_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// The chunk form: the ids, the program count, the program names (empty), then the values
// parameter-major, each the one-character text "5".
std::vector<uint8_t> bank_chunk(const std::vector<int32_t>& ids, size_t size) {
  std::vector<uint8_t> chunk;
  auto put = [&](int32_t v) {
    const size_t at = chunk.size();
    chunk.resize(at + 4);
    std::memcpy(chunk.data() + at, &v, 4);
  };
  put(852154);
  put(static_cast<int32_t>(ids.size()));
  for (int32_t id : ids) put(id);
  const size_t per_program = 1 + 2 * ids.size();
  const size_t programs = (size - chunk.size() - 4) / per_program;
  put(static_cast<int32_t>(programs));
  chunk.resize(chunk.size() + programs, 0);
  chunk.reserve(chunk.size() + 2 * ids.size() * programs);
  for (size_t value = 0; value < ids.size() * programs; ++value) {
    chunk.push_back(1);
    chunk.push_back('5');
  }
  return chunk;
}

void BM_SetChunkOfShortValues(benchmark::State& state) {
  fixture::PatchWriter patch;
  std::vector<int32_t> ids;
  for (const char* title : {"A", "B", "C"}) {
    auto* slider = static_cast<CControl*>(patch.add("Slider"));
    slider->SetTitle(title);
    ids.push_back(slider->get_order_index());
  }
  const std::vector<uint8_t> chunk = bank_chunk(ids, static_cast<size_t>(state.range(0)));
  const long before = peak_resident_kib();
  bool measured = false;
  double growth = 0;
  for (auto _ : state) {
    patch.main().SetChunk(chunk.data(), static_cast<int32_t>(chunk.size()), false);
    if (!measured) {
      growth = static_cast<double>(peak_resident_kib() - before) * 1024.0 / static_cast<double>(chunk.size());
      measured = true;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(chunk.size()));
  state.counters["peak_growth_per_chunk_byte"] = growth;
}
BENCHMARK(BM_SetChunkOfShortValues)->Arg(64 << 20)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
