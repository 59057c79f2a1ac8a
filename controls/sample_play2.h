// The document of "Soundfont Player": its value, the same in every program, holds the SoundFont
// file name and then, once known, the bank and program of each of the 16 MIDI channels as
// ",%3d %3d" groups. Its container owns it. GUI.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "controls/osc_sf.h"
#include "controls/self_drawing.h"
#include "controls/sf_bank_holder.h"

class Ctl_SamplePlay2 : public Ctl_SelfDrawing {
  RV_DECLARE_SERIAL(Ctl_SamplePlay2)

 public:
  Ctl_SamplePlay2() : Ctl_SamplePlay2(nullptr) {}
  explicit Ctl_SamplePlay2(const Module_Info* type);

  static std::unique_ptr<CDocOb> CreateInstance(const Module_Info* type);

  // Files before version 76 stored an integer value and then the file name.
  void Serialize(CArchive& ar) override;
  // Engine start: loads the named bank when it is not loaded yet and hands the bank, the
  // channels' choices and the selected channel to the twin.
  ug_base* CreateDspUnit() override;
  // GUI: a new file name loads its bank while the engine runs.
  void OnValueChanged(bool push) override;
  // GUI, after the twin asked for an update: takes its ROM-sample warning.
  void Refresh() override;

  // GUI: a channel's bank and program (a running twin follows), whether it plays, and the
  // channel that the "Bank" and "Patch" inputs set.
  void SetChannel(int32_t channel, int32_t bank, int32_t program);
  void SetChannelEnabled(int32_t channel, bool on);
  void SelectChannel(int32_t channel);
  void UnloadSoundfont() { bank_holder_.Unload(); }
  SoundFontBank* GetBank() const { return bank_holder_.GetBank(); }
  const sf_bank_holder& GetBankHolder() const { return bank_holder_; }

  // The value's file name (up to the first ",") and the channel-settings part after it.
  std::string GetFileName();
  std::string GetSettingsPart();

  const sf_channel_settings& GetChannelSettings() const { return channels_; }
  int32_t GetListKind() const { return list_kind_; }
  int32_t GetShownChannel() const { return shown_channel_; }
  int32_t GetSampleStatus() const { return sample_status_; }
  const std::string& GetLoadedPath() const { return loaded_path_; }

 private:
  sf_channel_settings channels_{};
  int32_t list_kind_ = 0;  // 0 channel, 1 bank, 2 program
  int32_t shown_channel_ = 0;
  int32_t sample_status_ = 0;
  std::string loaded_path_;
  std::string applied_settings_;
  // Channels whose choice the value's settings part gave.
  uint16_t chosen_channels_ = 0;
  sf_bank_holder bank_holder_{*this};

  void ReadSettings();
};
