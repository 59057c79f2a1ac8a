// Fuzzes the Standard MIDI File reader: any input is loaded as a MIDI file; a file that loads is
// walked to the end of every track, and then played by the MIDI player with looping on for a few
// blocks. Nothing may crash, hang or read past the data.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "modules/control/smf_file.h"
#include "modules/control/ug_midi_player.h"
#include "platform/classlib/file.h"
#include "tests/engine/test_modules.h"

namespace {

class FuzzMaster : public TestMaster {
 public:
  FuzzMaster() : TestMaster(256) {}
  std::unique_ptr<CFile> OpenModuleFile(const std::string& name, const std::string& file_type) override {
    return std::make_unique<CMemFile>(bytes);
  }
  std::span<const uint8_t> bytes;
};

void walk(smf_file& file) {
  for (int32_t i = 0; i < file.track_count(); ++i) {
    smf_track& t = file.track(i);
    smf_event e;
    while (!t.finished()) {
      const uint8_t* const before = t.cursor;
      smf_file::read_event(t, e);
      // Every read moves on and stays inside the track.
      if (t.cursor <= before || t.cursor > t.end) __builtin_trap();
      if (e.kind == smf_event::tempo && e.tempo_us == 0) __builtin_trap();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  smf_file file;
  std::string error;
  if (!file.load(std::vector<uint8_t>(data, data + size), error)) return 0;
  walk(file);

  FuzzMaster master;
  master.bytes = std::span<const uint8_t>(data, size);
  auto player = make_module<ug_midi_player>(master, 1);
  auto listener = make_module<TestRecorder>(master, 0);
  *static_cast<bool*>(player->get_plug(ug_midi_player::PN_LOOP)->variable) = true;
  wire(player->get_plug(ug_midi_player::PN_MIDI_OUT), listener->get_plug(4));
  listener->go_quiet();
  listener->open();
  player->open();
  for (int32_t block = 0; block < 64; ++block) {
    master.Process(kEngineBlockSize);
    while (!listener->midi.AtEnd()) listener->midi.Pop();
  }
  player->close();
  listener->close();
  return 0;
}
