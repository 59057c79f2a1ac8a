// The document of "Soundfont Oscillator": which SoundFont bank, bank number and preset its twin
// plays. The file is named by its "File Name" plug and the bank and preset by its "Bank" and
// "Patch" plugs, which the module record keeps; the channel settings are the document's copy of
// the bank's channel slots. Its container owns it. GUI.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "controls/sf_bank_holder.h"
#include "core/cug.h"

// One MIDI channel's choice: program and bank (255: unset), and a spare byte (the slot's flag).
struct sf_channel_setting {
  uint8_t program = 0;
  uint8_t bank = 0;
  uint8_t spare = 0;
  friend bool operator==(const sf_channel_setting&, const sf_channel_setting&) = default;
};
using sf_channel_settings = std::array<sf_channel_setting, 16>;

class Cosc_sf : public CUG {
  RV_DECLARE_SERIAL(Cosc_sf)

 public:
  // Which plug a selection comes from.
  enum ListKind : int32_t { kListNone = 0, kListBank = 1, kListPatch = 2 };

  Cosc_sf() : Cosc_sf(nullptr) {}
  explicit Cosc_sf(const Module_Info* type) : CUG(type) {}

  static std::unique_ptr<CDocOb> CreateInstance(const Module_Info* type);

  // Engine start: loads the bank named by "File Name" when it is not loaded yet and hands the
  // bank and channel 1's choice to the twin.
  ug_base* CreateDspUnit() override;
  // GUI: a new "File Name" loads its bank (a running twin takes it over).
  void OnPlugValueChanged(CPlug2* plug) override;
  // GUI, after the twin asked for an update: takes its ROM-sample warning.
  void Refresh() override;

  // GUI: the bank and preset that channel 1 plays; a running twin follows.
  void SelectBankAndPatch(int32_t bank, int32_t program);
  // GUI: "Unload Soundfont".
  void UnloadSoundfont() { bank_holder_.Unload(); }
  SoundFontBank* GetBank() const { return bank_holder_.GetBank(); }
  const sf_bank_holder& GetBankHolder() const { return bank_holder_; }

  const sf_channel_settings& GetChannelSettings() const { return channels_; }
  int32_t GetListKind() const { return list_kind_; }
  int32_t GetShownChannel() const { return shown_channel_; }
  int32_t GetSampleStatus() const { return sample_status_; }

 private:
  sf_channel_settings channels_{};
  int32_t list_kind_ = kListNone;
  int32_t shown_channel_ = 0;
  int32_t sample_status_ = 0;
  sf_bank_holder bank_holder_{*this};
};
