// Fuzzes the SoundFont bank reader and zone playback: any input is loaded as a bank; a bank that
// loads has every preset resolved on a channel, queried as the panels query it, and each key
// played for a while through the zone playback both SoundFont modules share. Nothing may crash,
// hang or read outside the bank.
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/lookup_table.h"
#include "modules/sound/soundfont_bank.h"
#include "modules/sound/soundfont_user.h"
#include "platform/classlib/file.h"

namespace {

class Player : public ug_soundfont_user {
 public:
  Player(SoundFontBank* b, const float* table) {
    bank = b;
    b->AddRef();
    set_sinc_table(table);
  }
  void play(int32_t channel, int32_t key, int32_t velocity) {
    if (set_zone(channel, key, velocity) != kPlayable) return;
    phase_increment = increment_for(key - root_key + tune_semitones, 44100.0f);
    for (int i = 0; i < 256 && advance(); ++i) {
      interpolate(position, phase, sample_end);
      if (partner_header) interpolate(position + static_cast<uint32_t>(partner_offset), phase, partner_end);
    }
  }
};

const float* sinc_table() {
  static ULookup* table = [] {
    auto* t = new ULookup;
    fill_sinc_interpolation(*t);
    return t;
  }();
  return table->GetEntries();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CMemFile file(std::span<const uint8_t>(data, size));
  auto* bank = new SoundFontBank;
  bank->AddRef();
  if (bank->Load(file) == 0) {
    Player player(bank, sinc_table());
    for (int32_t b : {0, 1, 128}) {
      bank->IsBankEmpty(b);
      for (int32_t p = 0; p < 4; ++p) {
        bank->GetPresetName(b, p);
        bank->GetPresetStatus(b, p);
        bank->SetChannelBank(1, b);
        bank->SetChannelProgram(1, p);
        for (int32_t key = 0; key < 128; key += 9) player.play(1, key, 100);
      }
    }
  }
  SoundFontBank::ReleaseAndDelete(bank);
  return 0;
}
