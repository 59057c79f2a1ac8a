// Fuzzes the chunks a host gives back from its project (effSetChunk): any input is handed to a
// new instance of the plug-in as a bank or a program chunk, as a host restoring a damaged
// project, or one saved by another version, would. Nothing may crash, leak or hang; the instance
// then writes its own chunk, resumes, plays a held note for a few blocks and is closed.
//
// The first byte of an input chooses the form: an odd byte a program chunk, an even one a bank;
// the chunk is the rest. The instance plays the test-support writer's demo synth, which the
// target writes beside itself at its first input, where an instance finds its library's patch.
// The seeds in seeds/fuzz_chunk/ are that patch's own chunks: a bank, a program, and a bank that
// carries the edited patch. They come from this file built as a seed writer, from a configured
// release build folder:
//   g++ -std=c++20 -I. -DRV_FUZZ_CHUNK_WRITE_SEEDS tests/fuzz/fuzz_chunk.cpp \
//       -Wl,--start-group build/release/librv_*.a -Wl,--end-group -ldl -lpthread \
//       -o /tmp/chunk_seeds && /tmp/chunk_seeds tests/fuzz/seeds/fuzz_chunk
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/os/module_path.h"
#include "platform/vst2/vst2_abi.h"
#include "tests/support/effect_driver.h"
#include "tests/support/patch_writer.h"
#include "vst/rv_vst.h"

namespace {

constexpr int32_t kBlockSize = 96;
constexpr int kBlocksPlayed = 3;

constexpr audioMasterCallback host = effect_driver::quiet_host;

AEffect* open_instance() {
  AEffect* effect = create_effect(host);
  if (effect != nullptr) effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
  return effect;
}

// A new instance, beside one that stays open for the whole run, as a host's project keeps
// others: what instances share (the module registry, the oscillators' tables) is then made once.
AEffect* new_instance() {
  static AEffect* const kept = [] {
    fixture::PatchWriter patch;
    fixture::build_demo_synth(patch);
    patch.write_data_file_for(os::own_library_path());
    return open_instance();
  }();
  (void)kept;
  return open_instance();
}

// The effect's own chunk of the form: its bytes, which stay the effect's.
std::vector<uint8_t> own_chunk(AEffect* effect, bool program) {
  void* data = nullptr;
  const intptr_t size = effect->dispatcher(effect, effGetChunk, program ? 1 : 0, 0, &data, 0.0f);
  if (data == nullptr || size <= 0) return {};
  const auto* bytes = static_cast<const uint8_t*>(data);
  return {bytes, bytes + size};
}

void play_a_note(AEffect* effect) {
  effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, 44100.0f);
  effect->dispatcher(effect, effSetBlockSize, 0, kBlockSize, nullptr, 0.0f);
  effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);
  std::vector<std::vector<float>> channels(static_cast<size_t>(effect->numInputs + effect->numOutputs),
                                           std::vector<float>(kBlockSize));
  std::vector<float*> pointers;
  for (std::vector<float>& channel : channels) pointers.push_back(channel.data());
  float** inputs = pointers.data();
  float** outputs = pointers.data() + effect->numInputs;
  effect_driver::EventList note({effect_driver::midi_event(0, 0x90, 60, 100)});
  for (int i = 0; i < kBlocksPlayed; ++i) {
    if (i == 0) effect->dispatcher(effect, effProcessEvents, 0, 0, note.get(), 0.0f);
    effect->processReplacing(effect, inputs, outputs, kBlockSize);
  }
  effect->dispatcher(effect, effMainsChanged, 0, 0, nullptr, 0.0f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  AEffect* effect = new_instance();
  if (effect == nullptr) return 0;
  const bool program = (data[0] & 1) != 0;
  std::vector<uint8_t> chunk(data + 1, data + size);
  effect->dispatcher(effect, effSetChunk, program ? 1 : 0, static_cast<intptr_t>(chunk.size()), chunk.data(),
                     0.0f);
  own_chunk(effect, program);
  play_a_note(effect);
  effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
  return 0;
}

#ifdef RV_FUZZ_CHUNK_WRITE_SEEDS
#include <string>

#include "core/document.h"

namespace {

void write_seed(const std::string& path, bool program, const std::vector<uint8_t>& chunk) {
  std::vector<uint8_t> bytes{static_cast<uint8_t>(program ? 1 : 0)};
  bytes.insert(bytes.end(), chunk.begin(), chunk.end());
  fixture::write_file(path, bytes);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : ".";
  AEffect* effect = new_instance();
  if (effect == nullptr) return 1;
  write_seed(folder + "/bank.bin", false, own_chunk(effect, false));
  write_seed(folder + "/program.bin", true, own_chunk(effect, true));
  static_cast<RvVst*>(effect->object)->GetApp().GetDocument()->SetModifiedFlag(true);
  write_seed(folder + "/bank_with_patch.bin", false, own_chunk(effect, false));
  effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
  return 0;
}
#endif
