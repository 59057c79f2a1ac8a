// Fuzzes the WAV reader of "Audio In": the input after its first two bytes is the file, served as
// the patch's embedded copy would be. Whatever the file holds, opening it either refuses it with a
// message or plays it: rising and falling Gates (loops and the end of the data) at a pitch the first
// two bytes choose, reading nothing outside the file, the chunk or the stream buffer.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "modules/sound/wave_in.h"
#include "platform/classlib/file.h"
#include "tests/engine/test_modules.h"

namespace {

class FileMaster : public TestMaster {
 public:
  FileMaster() : TestMaster(256) {}
  std::unique_ptr<CFile> OpenModuleFile(const std::string&, const std::string&) override {
    return std::make_unique<CMemFile>(file);
  }
  std::span<const uint8_t> file;
};

// Holds its output at a level the fuzzer's first bytes set.
class LevelSource : public ug_base {
 public:
  LevelSource() { set_process_routine(&LevelSource::render); }
  ug_base* new_instance() override { return new LevelSource; }
  void list_interface(std::vector<InterfaceObject>& rows) override {
    rows.push_back(plug_row("Out").out().audio(&out_).value("0"));
  }
  void render(int32_t offset, int32_t count) {
    for (int32_t i = offset; i < offset + count; ++i) out_[i] = level;
  }
  float level = 0.0f;

 private:
  float* out_ = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  engine_sample_rate() = 44100.0f;
  FileMaster master;
  master.file = std::span<const uint8_t>(data + 2, size - 2);
  auto player = make_module<ug_wave_in>(master, 10);
  player->file_name = "fuzz";
  player->mode = ug_wave_in::MODE_FILE;
  auto gate = make_module<LevelSource>(master, 100);
  auto pitch = make_module<LevelSource>(master, 100);
  gate->level = 1.0f;
  pitch->level = static_cast<float>(data[0]) / 128.0f - 0.5f;  // -5 V to +15 V
  wire(gate->get_plug(0), player->get_plug(ug_wave_in::PN_GATE));
  wire(pitch->get_plug(0), player->get_plug(ug_wave_in::PN_PITCH_SHIFT));
  if (data[1] & 1) pitch->get_plug(0)->state = ST_RUN;
  gate->open();
  pitch->open();
  player->open();
  // The Gate falls and rises at times the second byte sets, so that loops end and restart.
  const int32_t fall = 4 + (data[1] >> 1) % 64;
  for (int32_t block = 0; block < 160; ++block) {
    if (block == fall || block == fall + 3) {
      gate->level = block == fall ? 0.0f : 1.0f;
      gate->get_plug(0)->SetState(master.sample_clock, ST_ONE_OFF);
    }
    master.Process(kEngineBlockSize);
  }
  player->close();
  return 0;
}
