// What a SoundFont module's document hands its twin while the engine runs: the bank to play (a
// new one after loading, or none after unloading) and the channel choices to apply. The twin owns
// it and shares it with its voice copies; the bank pointers it holds carry their own references.
//
// A bank passes by exchange of an atomic pointer, so exactly one side owns a reference at any
// moment. Render never deletes a bank: one whose last reference render drops waits in a retired
// list that the GUI (or the engine stop) deletes.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "modules/sound/soundfont_bank.h"

class soundfont_handover {
 public:
  soundfont_handover() = default;
  // Engine stop: releases the banks it holds and deletes the retired ones.
  ~soundfont_handover();
  soundfont_handover(const soundfont_handover&) = delete;
  soundfont_handover& operator=(const soundfont_handover&) = delete;

  // GUI or engine start: the twin plays bank (null: no bank) from its next attach; the handover
  // takes a reference of its own. A bank offered before and not yet taken is released here.
  void offer(SoundFontBank* bank);
  // GUI: deletes the banks render gave up.
  void collect_retired();
  // GUI or engine start: a channel's choice, applied at the twin's next panel code 1.
  void request_channel(int32_t channel, int32_t bank, int32_t program);
  // Render: the last choice of the channel; false when none was made.
  bool requested_channel(int32_t channel, int32_t& bank, int32_t& program) const;
  // The channel slot that a player's "Bank" and "Patch" inputs set; the GUI chooses it.
  void set_selected_channel(int32_t channel) { selected_channel_.store(channel & 15, std::memory_order_relaxed); }
  int32_t selected_channel() const { return selected_channel_.load(std::memory_order_relaxed); }

  // Render: an offered bank becomes the current one; true when one was offered.
  bool take_offer();
  // Render: the bank every instance plays.
  SoundFontBank* current() const { return current_; }
  // Render: drops one reference; a bank brought to 0 waits for the GUI to delete it.
  void release_on_render(SoundFontBank* bank);
  // Render: moves held to the current bank, with a reference, releasing the bank held before.
  void sync(SoundFontBank*& held);

 private:
  static SoundFontBank* no_bank();

  std::atomic<SoundFontBank*> offered_{nullptr};  // null: nothing offered; no_bank(): unload
  SoundFontBank* current_ = nullptr;
  std::atomic<SoundFontBank*> retired_{nullptr};
  // Per channel: bit 16 set when chosen, the bank in bits 8-15 and the program in bits 0-7.
  std::array<std::atomic<uint32_t>, SoundFontBank::kChannels> requests_{};
  std::atomic<int32_t> selected_channel_{0};
};
