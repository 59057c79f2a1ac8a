// The document of "Soundfont Player": its value, the same in every program, holds the SoundFont
// file name and then, once known, the bank and program of each of the 16 MIDI channels as
// ",%3d %3d" groups. Its container owns it. GUI.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "controls/osc_sf.h"
#include "controls/self_drawing.h"

class Ctl_SamplePlay2 : public Ctl_SelfDrawing {
  RV_DECLARE_SERIAL(Ctl_SamplePlay2)

 public:
  Ctl_SamplePlay2() : Ctl_SamplePlay2(nullptr) {}
  explicit Ctl_SamplePlay2(const Module_Info* type);

  static std::unique_ptr<CDocOb> CreateInstance(const Module_Info* type);

  // Files before version 76 stored an integer value and then the file name.
  void Serialize(CArchive& ar) override;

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
};
