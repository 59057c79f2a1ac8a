// "Audio In" playing a stereo 16-bit WAV file that the patch carries, its outputs the plug-in's.
// BM_WavePlayer plays it through the effect in this process (512-frame blocks, the file looping
// whole while the Gate stays high), over eight lanes and over four: at 44.1 kHz, where 5 V steps a
// little short of one frame a sample and neighbouring samples read neighbouring frames; with file
// and engine at 32768 Hz, where 5 V steps exactly one frame and the frames are copied; and a
// 48 kHz file at 44.1 kHz, where each sample's frames and taps are gathered from its own place.
// BM_WholeProcess runs whole programs on one 20-second file and reads their CPU time (user and
// system, from the operating system) per second of audio: the test host playing the plug-in
// into a float WAV file, and sox decoding the same file into one.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_host.h"
#include "core/plug.h"
#include "engine/sample_lanes.h"
#include "platform/os/module_path.h"
#include "tests/support/patch_writer.h"
#include "tests/support/riff_writer.h"
#include "vst/rv_vst.h"

namespace {

using bench_host::quiet_host;

constexpr int kBlock = 512;

// A folder of its own for the files the benchmarks write, removed at the end.
struct work_folder {
  std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("rv_wave_player_bench." + std::to_string(getpid()));
  work_folder() { std::filesystem::create_directories(path); }
  ~work_folder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::string file(const std::string& name) const { return (path / name).string(); }
};

const work_folder& folder() {
  static const work_folder f;
  return f;
}

// Two channels of different tones, as 16-bit frames, looping from the first frame to the last
// (a loop repeats only when it ends before the data does).
std::string write_wave_file(const std::string& name, uint32_t rate, size_t frames) {
  using namespace riff_writer;
  const bytes file = wave_file(fmt_chunk(1, 2, rate, 16),
                               pcm16(frames, 2,
                                     [](size_t i, int c) {
                                       const size_t period = c == 0 ? 101 : 67;
                                       return static_cast<int16_t>(static_cast<int64_t>(i % period) * 600 - 30000);
                                     }),
                               smpl_chunk(0, static_cast<uint32_t>(frames - 1)));
  const std::string path = folder().file(name);
  fixture::write_file(path, file);
  return path;
}

// The patch: the player, the file carried inside it, both outputs the plug-in's.
void write_player_patch(const std::string& wave_path, const std::string& plugin_path) {
  fixture::PatchWriter patch;
  CUG* player = patch.add("Audio In");
  fixture::plug_or_throw(player, "File Name")->SetValueText(std::filesystem::path(wave_path).stem().string());
  fixture::plug_or_throw(player, "Mode")->SetValueText("0");
  patch.expose(player, "Left Out");
  patch.expose(player, "Right Out");
  patch.embed(wave_path);
  patch.write_data_file_for(plugin_path);
}

void BM_WavePlayer(benchmark::State& state) {
  const auto rate = static_cast<uint32_t>(state.range(0));
  const auto file_rate = static_cast<uint32_t>(state.range(1));
  if (set_wide_lanes(state.range(2) == 8) != (state.range(2) == 8)) {
    state.SkipWithError("this processor runs four lanes only");
    return;
  }
  const std::string wave = write_wave_file("take" + std::to_string(file_rate) + ".wav", file_rate, 5 * file_rate);
  write_player_patch(wave, os::own_library_path());
  AEffect* effect = create_effect(quiet_host);
  if (effect == nullptr) {
    state.SkipWithError("the patch did not load");
    return;
  }
  effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
  effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, static_cast<float>(rate));
  effect->dispatcher(effect, effSetBlockSize, 0, kBlock, nullptr, 0.0f);
  effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);
  std::vector<float> left(kBlock), right(kBlock);
  float* outputs[] = {left.data(), right.data()};
  for (int i = 0; i < 20; ++i) effect->processReplacing(effect, nullptr, outputs, kBlock);
  if (left[kBlock - 1] == 0.0f && right[kBlock - 1] == 0.0f) state.SkipWithError("the player is silent");
  for (auto _ : state) {
    effect->processReplacing(effect, nullptr, outputs, kBlock);
    benchmark::DoNotOptimize(left[kBlock - 1]);
  }
  const double seconds = static_cast<double>(state.iterations()) * kBlock / rate;
  state.counters["realtime_factor"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
  effect->dispatcher(effect, effMainsChanged, 0, 0, nullptr, 0.0f);
  effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
  set_wide_lanes(true);
}
// Engine rate, file rate, lanes.
BENCHMARK(BM_WavePlayer)
    ->Args({44100, 44100, 8})
    ->Args({44100, 44100, 4})
    ->Args({32768, 32768, 8})
    ->Args({32768, 32768, 4})
    ->Args({44100, 48000, 8})
    ->Args({44100, 48000, 4})
    ->MeasureProcessCPUTime()
    ->UseRealTime();

constexpr double kWholeSeconds = 20.0;
constexpr uint32_t kWholeRate = 44100;

const std::string& whole_wave() {
  static const std::string path =
      write_wave_file("whole.wav", kWholeRate, static_cast<size_t>(kWholeSeconds * kWholeRate));
  return path;
}

// The built plug-in beside the player's patch, in the work folder.
const std::string& installed_player() {
  static const std::string path = [] {
    const std::string plugin = folder().file("player.so");
    std::filesystem::copy_file(RV_PLUGIN_PATH, plugin, std::filesystem::copy_options::overwrite_existing);
    write_player_patch(whole_wave(), plugin);
    return plugin;
  }();
  return path;
}

void BM_WholeProcess_Plugin(benchmark::State& state) {
  const std::string out = folder().file("plugin_out.wav");
  bench_host::whole_process(
      state, kWholeSeconds,
      {RV_VSTHOST_PATH, "--plugin", installed_player(), "--wav", out, "--block", std::to_string(kBlock),
       "--length", std::to_string(static_cast<int>(kWholeSeconds * kWholeRate))},
      out);
}
BENCHMARK(BM_WholeProcess_Plugin)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_WholeProcess_Sox(benchmark::State& state) {
  const std::string out = folder().file("sox_out.wav");
  bench_host::whole_process(state, kWholeSeconds, {"sox", whole_wave(), "-e", "floating-point", "-b", "32", out},
                            out);
}
BENCHMARK(BM_WholeProcess_Sox)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench_host::run(argc, argv); }
