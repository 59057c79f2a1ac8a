// The document of "Soundfont Player": its value, the same in every program, holds the SoundFont
// file name and then, once known, the bank and program of each of the 16 MIDI channels as
// ",%3d %3d" groups. Its face is the oscillator's with drop-down arrows that choose the shown
// channel, its bank and its preset. Its container owns it. GUI.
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
  // Which list a selection comes from.
  enum ListKind : int32_t { kListChannel = 0, kListBank = 1, kListProgram = 2 };

  Ctl_SamplePlay2() : Ctl_SamplePlay2(nullptr) {}
  explicit Ctl_SamplePlay2(const Module_Info* type);

  static std::unique_ptr<CDocOb> CreateInstance(const Module_Info* type);

  // Files before version 76 stored an integer value and then the file name.
  void Serialize(CArchive& ar) override;
  // Engine start: loads the named bank when it is not loaded yet and hands the bank, the
  // channels' choices and the selected channel to the twin.
  ug_base* CreateDspUnit() override;
  // GUI: a new file name loads its bank, and a new settings part sets the channels.
  void OnValueChanged(bool push) override;
  void OnLoaded() override;
  // GUI: a new "Bank" or "Patch" is chosen for the shown channel.
  void OnPlugValueChanged(CPlug2* plug) override;
  // GUI, after the twin asked for an update: takes its ROM-sample warning.
  void Refresh() override;
  // The choices of "Bank" and "Patch" come from the loaded bank.
  std::string GetPlugListSpec(CPlug2* plug, const std::string& list_text) override;
  // The module's entries, then "Unload Soundfont" while a bank is loaded.
  void BuildContextMenu(ui::menu& menu, int x, int y, int view_type) override;
  // "Unload Soundfont", and a channel, bank or preset chosen from a list (by the list kind).
  void OnCommand(int view_type, int command_id) override;

  void OnPaint(CVisualOb& host, ui::canvas& dc) override;
  // A release on "[LOAD]" prompts for a bank, on "[ON ]" switches the channel, on an arrow
  // opens its list.
  void OnLButtonUp(CVisualOb& host, uint32_t key_flags, ui::point p) override;
  owner_drawn_size GetDefaultSize() override { return {100, 56}; }

  // GUI: "Unload Soundfont"; the value is emptied and the twin falls silent.
  void UnloadSoundfont();
  SoundFontBank* GetBank() const { return bank_holder_.GetBank(); }

  // The value's file name (up to the first ",") and the channel-settings part after it.
  std::string GetFileName();
  std::string GetSettingsPart();

  const sf_channel_settings& GetChannelSettings() const { return channels_; }
  int32_t GetListKind() const { return list_kind_; }
  int32_t GetShownChannel() const { return shown_channel_; }

 private:
  sf_channel_settings channels_{};
  int32_t list_kind_ = kListChannel;
  int32_t shown_channel_ = 0;
  int32_t sample_status_ = 0;
  std::string loaded_path_;
  std::string applied_settings_;
  sf_bank_holder bank_holder_{*this};

  void LoadFile(const std::string& name);
  void ApplyChannelSettings(const std::string& settings);
  void WriteChannelSettings();
  void Select(int32_t value);
  void UpdateBankPlug();
  void UpdatePatchPlug();
  // The arrow's list under p (channel, bank or program), or -1.
  static int32_t ArrowAt(ui::point p);
  void OpenList(CVisualOb& host, int32_t list_kind);
};
