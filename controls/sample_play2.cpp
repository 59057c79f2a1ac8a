#include "controls/sample_play2.h"

#include <cstdio>

#include "modules/sound/sample_player2.h"
#include "modules/sound/soundfont_handover.h"
#include "platform/classlib/archive.h"

RV_IMPLEMENT_SERIAL(Ctl_SamplePlay2, 1)

Ctl_SamplePlay2::Ctl_SamplePlay2(const Module_Info* type) : Ctl_SelfDrawing(type) {
  SetSlotCount(1);
  SetDatatype(kDatatypeText);
}

std::unique_ptr<CDocOb> Ctl_SamplePlay2::CreateInstance(const Module_Info* type) {
  return std::make_unique<Ctl_SamplePlay2>(type);
}

void Ctl_SamplePlay2::Serialize(CArchive& ar) {
  if (ar.IsStoring() || GetFileVersion() >= 76) {
    Ctl_SelfDrawing::Serialize(ar);
    return;
  }
  SetDatatype(kDatatypeList);
  Ctl_SelfDrawing::Serialize(ar);
  SetDatatype(kDatatypeText);
  ParseValueText(0, ar.ReadString());
}

std::string Ctl_SamplePlay2::GetFileName() {
  const std::string value = GetValueText(0);
  return value.substr(0, value.find(','));
}

std::string Ctl_SamplePlay2::GetSettingsPart() {
  const std::string value = GetValueText(0);
  const size_t comma = value.find(',');
  return comma == std::string::npos ? std::string() : value.substr(comma);
}

// The settings part: one ",%3d %3d" group (program, bank) per channel, as far as it goes.
void Ctl_SamplePlay2::ReadSettings() {
  const std::string settings = GetSettingsPart();
  if (settings == applied_settings_) return;
  applied_settings_ = settings;
  chosen_channels_ = 0;
  size_t at = 0;
  for (int32_t ch = 0; ch < SoundFontBank::kChannels && at < settings.size(); ++ch) {
    int program = 0, bank = 0, used = 0;
    if (std::sscanf(settings.c_str() + at, ",%3d %3d%n", &program, &bank, &used) != 2 || used <= 0) break;
    at += static_cast<size_t>(used);
    if (program < 0 || program > 127 || bank < 0 || bank > 255) continue;
    channels_[static_cast<size_t>(ch)].program = static_cast<uint8_t>(program);
    channels_[static_cast<size_t>(ch)].bank = static_cast<uint8_t>(bank);
    chosen_channels_ |= static_cast<uint16_t>(1u << ch);
  }
}

ug_base* Ctl_SamplePlay2::CreateDspUnit() {
  bank_holder_.Load(GetFileName(), false);
  ReadSettings();
  ug_base* twin = Ctl_SelfDrawing::CreateDspUnit();
  if (soundfont_handover* h = bank_holder_.Handover()) {
    for (int32_t ch = 0; ch < SoundFontBank::kChannels; ++ch)
      if (chosen_channels_ & (1u << ch))
        h->request_channel(ch, channels_[static_cast<size_t>(ch)].bank,
                           channels_[static_cast<size_t>(ch)].program);
    h->set_selected_channel(shown_channel_);
    bank_holder_.HandToTwin();
  }
  return twin;
}

void Ctl_SamplePlay2::OnValueChanged(bool push) {
  Ctl_SelfDrawing::OnValueChanged(push);
  // A stopped engine loads at its next start, once the patch's embedded files are known.
  if (GetDspUnit()) bank_holder_.Load(GetFileName());
}

void Ctl_SamplePlay2::Refresh() {
  Ctl_SelfDrawing::Refresh();
  bank_holder_.CollectRetired();
  if (auto* twin = dynamic_cast<ug_sample_player2*>(GetDspUnit())) sample_status_ = twin->get_rom_warning();
}

void Ctl_SamplePlay2::SetChannel(int32_t channel, int32_t bank, int32_t program) {
  const auto ch = static_cast<size_t>(channel & 15);
  channels_[ch].bank = static_cast<uint8_t>(bank);
  channels_[ch].program = static_cast<uint8_t>(program);
  chosen_channels_ |= static_cast<uint16_t>(1u << ch);
  bank_holder_.ChooseChannel(static_cast<int32_t>(ch), bank, program);
}

void Ctl_SamplePlay2::SetChannelEnabled(int32_t channel, bool on) {
  channels_[static_cast<size_t>(channel & 15)].spare = on ? 1 : 0;
  if (SoundFontBank* b = bank_holder_.GetBank()) b->SetChannelEnabled(channel & 15, on);
}

void Ctl_SamplePlay2::SelectChannel(int32_t channel) {
  shown_channel_ = channel & 15;
  if (soundfont_handover* h = bank_holder_.Handover()) h->set_selected_channel(shown_channel_);
}
