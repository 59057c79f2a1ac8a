/*
 * Passes banks from the GUI to render through one atomic slot, and channel choices as packed
 * words. An offer waits in the slot until render exchanges it out and makes it current; each
 * instance then syncs its own pointer and reference. Banks that render brings to a count of 0 go
 * back on a lock-free list.
 */
#include "modules/sound/soundfont_handover.h"

namespace {
// The address that stands for "no bank" in the offer slot; never played.
SoundFontBank unload_marker;
}  // namespace

SoundFontBank* soundfont_handover::no_bank() { return &unload_marker; }

soundfont_handover::~soundfont_handover() {
  SoundFontBank* offered = offered_.exchange(nullptr);
  if (offered != no_bank()) SoundFontBank::ReleaseAndDelete(offered);
  SoundFontBank::ReleaseAndDelete(current_);
  current_ = nullptr;
  collect_retired();
}

void soundfont_handover::offer(SoundFontBank* bank) {
  if (bank) bank->AddRef();
  // The exchange returns an offer only if render has not taken it, so its reference is dropped
  // exactly once.
  SoundFontBank* before = offered_.exchange(bank ? bank : no_bank(), std::memory_order_acq_rel);
  if (before && before != no_bank()) SoundFontBank::ReleaseAndDelete(before);
}

void soundfont_handover::collect_retired() {
  // Detaching the whole list at once lets render keep pushing onto an empty one meanwhile.
  SoundFontBank* list = retired_.exchange(nullptr, std::memory_order_acquire);
  while (list) {
    SoundFontBank* next = list->next_retired;
    delete list;
    list = next;
  }
}

void soundfont_handover::request_channel(int32_t channel, int32_t bank, int32_t program) {
  // Bit 16 tells a choice from the initial 0: bank 128 with program 5 packs to 0x18005, and
  // program -1 is kept as 0xFF.
  const uint32_t packed =
      0x10000u | (static_cast<uint32_t>(bank) & 0xFF) << 8 | (static_cast<uint32_t>(program) & 0xFF);
  requests_[static_cast<size_t>(channel) & 15].store(packed, std::memory_order_release);
}

// Render.
bool soundfont_handover::requested_channel(int32_t channel, int32_t& bank, int32_t& program) const {
  const uint32_t packed = requests_[static_cast<size_t>(channel) & 15].load(std::memory_order_acquire);
  if (!(packed & 0x10000u)) return false;
  bank = static_cast<int32_t>(packed >> 8 & 0xFF);
  program = static_cast<int32_t>(static_cast<int8_t>(packed & 0xFF));
  return true;
}

// Render.
bool soundfont_handover::take_offer() {
  SoundFontBank* offered = offered_.exchange(nullptr, std::memory_order_acq_rel);
  if (!offered) return false;
  release_on_render(current_);
  // The offer's reference passes to current_, so none is added.
  current_ = offered == no_bank() ? nullptr : offered;
  return true;
}

// Render.
void soundfont_handover::release_on_render(SoundFontBank* bank) {
  if (!bank || !bank->Release()) return;
  SoundFontBank* head = retired_.load(std::memory_order_relaxed);
  do {
    // The link is written before the exchange publishes the bank; a failed exchange reloads head,
    // so it is written again.
    bank->next_retired = head;
  } while (!retired_.compare_exchange_weak(head, bank, std::memory_order_release, std::memory_order_relaxed));
}

// Render.
void soundfont_handover::sync(SoundFontBank*& held) {
  if (held == current_) return;
  if (current_) current_->AddRef();
  release_on_render(held);
  held = current_;
}
