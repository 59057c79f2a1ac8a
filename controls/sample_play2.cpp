/*
 * The text value is the lasting state, and channels_ is its parsed form. A changed text runs
 * through OnValueChanged to LoadFile and ApplyChannelSettings, while a choice from a plug or a
 * list goes through Select and is written back by WriteChannelSettings. loaded_path_ and
 * applied_settings_ remember what has been taken over, so that the written text is not loaded and
 * applied again. Select interprets its number by list_kind_, which must be set first.
 */
#include "controls/sample_play2.h"

#include <array>
#include <cstdio>
#include <cstdlib>

#include "core/plug.h"
#include "engine/utilities.h"
#include "gui/visual_ob.h"
#include "modules/sound/sample_player2.h"
#include "modules/sound/soundfont_handover.h"
#include "platform/classlib/archive.h"

RV_IMPLEMENT_SERIAL(Ctl_SamplePlay2, 1)

namespace {

// A settings part that gives every channel: 16 groups of 8 characters.
constexpr size_t kFullSettings = 128;
// The top of each arrow, indexed by ListKind; painting, hit testing and the menu position share
// it.
constexpr std::array<int32_t, 3> kArrowRows = {3, 15, 27};

// The number in the three characters at from; 0 when they hold none or one out of range.
int32_t settings_number(const std::string& settings, size_t from, int32_t highest) {
  // In ",128   5" the offsets 1 and 5 give "128" and "  5", and strtol skips the blanks. The
  // caller checks the length first, because substr throws when from lies beyond the end.
  const std::string digits = settings.substr(from, 3);
  char* end = nullptr;
  const long value = std::strtol(digits.c_str(), &end, 10);
  return end == digits.c_str() || value < 0 || value > highest ? 0 : static_cast<int32_t>(value);
}

}  // namespace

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
  // The old integer is read as a list value. The text datatype is back before the file name is
  // stored, so the name replaces that integer.
  SetDatatype(kDatatypeList);
  Ctl_SelfDrawing::Serialize(ar);
  SetDatatype(kDatatypeText);
  ParseValueText(0, ar.ReadString());
}

std::string Ctl_SamplePlay2::GetFileName() {
  const std::string value = GetValueText(0);
  // Without a comma, find gives npos and the whole text is the name.
  return value.substr(0, value.find(','));
}

std::string Ctl_SamplePlay2::GetSettingsPart() {
  const std::string value = GetValueText(0);
  const size_t comma = value.find(',');
  // The comma stays at the front, so channel ch starts at character 8 * ch and its bank number one
  // later.
  return comma == std::string::npos ? std::string() : value.substr(comma);
}

ug_base* Ctl_SamplePlay2::CreateDspUnit() {
  LoadFile(GetFileName());
  ApplyChannelSettings(GetSettingsPart());
  ug_base* twin = Ctl_SelfDrawing::CreateDspUnit();
  if (soundfont_handover* h = bank_holder_.Handover()) {
    // Channels are requested only while a bank is loaded; the shown channel and HandToTwin follow
    // in either case.
    for (int32_t ch = 0; bank_holder_.GetBank() && ch < SoundFontBank::kChannels; ++ch)
      h->request_channel(ch, channels_[static_cast<size_t>(ch)].bank, channels_[static_cast<size_t>(ch)].program);
    h->set_selected_channel(shown_channel_);
    bank_holder_.HandToTwin();
  }
  return twin;
}

void Ctl_SamplePlay2::OnValueChanged(bool push) {
  Ctl_SelfDrawing::OnValueChanged(push);
  const std::string file = GetFileName();
  // An empty name leaves the loaded bank in place; UnloadSoundfont drops it in a step of its own.
  if (file.empty()) return;
  LoadFile(file);
  ApplyChannelSettings(GetSettingsPart());
}

void Ctl_SamplePlay2::OnLoaded() {
  Ctl_SelfDrawing::OnLoaded();
  // Sends the text just read through the same path as an edit, which loads the bank and sets the
  // channels.
  OnValueChanged(false);
}

void Ctl_SamplePlay2::LoadFile(const std::string& name) {
  if (name == loaded_path_) return;
  // Cleared before the attempt, so after a failed load the same name is tried again instead of
  // passing for loaded.
  loaded_path_.clear();
  // The settings of the new bank are applied again, even when the text is the same.
  applied_settings_ = "x";
  if (bank_holder_.Load(name)) loaded_path_ = name;
  RequestRepaint();
}

void Ctl_SamplePlay2::ApplyChannelSettings(const std::string& settings) {
  // The "x" from LoadFile matches no settings part, since one is empty or starts with a comma.
  // Without a bank nothing is marked as applied, so the same text still counts once a bank is
  // there.
  if (settings == applied_settings_ || !bank_holder_.GetBank()) return;
  applied_settings_ = settings;
  // The settings count as a whole or not at all: with fewer than 128 characters every channel
  // starts at bank 0, program 0. The last number, at 8 * 15 + 5 = 125, ends exactly at character
  // 128.
  const bool full = settings.size() >= kFullSettings;
  for (size_t ch = 0; ch < channels_.size(); ++ch) {
    channels_[ch].bank = static_cast<uint8_t>(full ? settings_number(settings, 8 * ch + 1, 255) : 0);
    channels_[ch].program = static_cast<uint8_t>(full ? settings_number(settings, 8 * ch + 5, 127) : 0);
  }
  // Channel 10 plays the drums unless the settings say otherwise.
  if (!full) channels_[9].bank = 128;
  for (size_t ch = 0; ch < channels_.size(); ++ch)
    bank_holder_.ChooseChannel(static_cast<int32_t>(ch), channels_[ch].bank, channels_[ch].program, false);
  // One notification follows the sixteen choices.
  bank_holder_.NotifyChannels();
  // These calls also write the text back, so a bare file name grows into the name and 16 groups.
  UpdateBankPlug();
  UpdatePatchPlug();
}

void Ctl_SamplePlay2::WriteChannelSettings() {
  const std::string file = GetFileName();
  // UnloadSoundfont reaches this point with an emptied value, and returning here keeps the old
  // channels from being written into it.
  if (file.empty()) return;
  std::string settings;
  for (const sf_channel_setting& s : channels_) {
    char group[16];
    // Both numbers fit in a byte and so in three characters, which makes each group exactly 8
    // long, as the fixed reading offsets require.
    std::snprintf(group, sizeof group, ",%3d %3d", s.bank, s.program);
    settings += group;
  }
  // Recorded before the value is set, so that if the change leads back to ApplyChannelSettings, it
  // finds nothing new and stops.
  applied_settings_ = settings;
  SetValueText(GetCurrentProgram(), file + settings);
}

void Ctl_SamplePlay2::OnPlugValueChanged(CPlug2* plug) {
  Ctl_SelfDrawing::OnPlugValueChanged(plug);
  // A null plug would otherwise equal the result of a failed FindPlug and pass for "Bank".
  if (!plug) return;
  const bool bank = plug == FindPlug("Bank");
  if (!bank && plug != FindPlug("Patch")) return;
  // Select takes the number for a bank or a preset by this kind, whatever list was opened last.
  list_kind_ = bank ? kListBank : kListProgram;
  Select(string_to_int(plug->GetValueText(), 10));
}

void Ctl_SamplePlay2::Select(int32_t value) {
  if (list_kind_ == kListChannel) {
    // Channels count from 0 here, so 9 is the one listed as "Chan 10".
    if (value < 0 || value >= SoundFontBank::kChannels) return;
    shown_channel_ = value;
    if (soundfont_handover* h = bank_holder_.Handover()) h->set_selected_channel(shown_channel_);
    RequestRepaint();
    return;
  }
  const bool bank = list_kind_ == kListBank;
  const auto show = [this, bank] { bank ? UpdateBankPlug() : UpdatePatchPlug(); };
  // The entry of the shown channel is the one changed; the face is repainted only if Choose
  // reports true.
  if (bank_holder_.Choose(channels_[static_cast<size_t>(shown_channel_)], shown_channel_, bank, value, show))
    RequestRepaint();
}

void Ctl_SamplePlay2::UpdateBankPlug() {
  bank_holder_.ShowChoice(channels_[static_cast<size_t>(shown_channel_)], true, true);
  WriteChannelSettings();
}

void Ctl_SamplePlay2::UpdatePatchPlug() {
  bank_holder_.ShowChoice(channels_[static_cast<size_t>(shown_channel_)], false, true);
  WriteChannelSettings();
}

void Ctl_SamplePlay2::Refresh() {
  Ctl_SelfDrawing::Refresh();
  bank_holder_.CollectRetired();
  // Without a twin the last warning stays on the face.
  if (auto* twin = dynamic_cast<ug_sample_player2*>(GetDspUnit())) sample_status_ = twin->get_rom_warning();
}

std::string Ctl_SamplePlay2::GetPlugListSpec(CPlug2* plug, const std::string& list_text) {
  if (!plug) return list_text;
  if (plug == FindPlug("Bank")) return bank_holder_.BankListText();
  // The presets offered depend on the bank of the shown channel, so another channel can give
  // another list.
  if (plug == FindPlug("Patch"))
    return bank_holder_.PatchListText(channels_[static_cast<size_t>(shown_channel_)].bank);
  return list_text;
}

void Ctl_SamplePlay2::BuildContextMenu(ui::menu& menu, int x, int y, int view_type) {
  Ctl_SelfDrawing::BuildContextMenu(menu, x, y, view_type);
  bank_holder_.AppendUnloadEntry(menu);
}

void Ctl_SamplePlay2::OnCommand(int view_type, int command_id) {
  // 0 is a valid choice, so only a negative result means that the command is something else. What
  // the number selects was settled by OpenList in list_kind_.
  if (const int32_t value = sf_bank_holder::ChoiceOf(command_id); value >= 0) return Select(value);
  if (command_id == kCommandUnloadSoundfont) return UnloadSoundfont();
  Ctl_SelfDrawing::OnCommand(view_type, command_id);
}

void Ctl_SamplePlay2::UnloadSoundfont() {
  // Emptied first, so that the plug updates at the end find no file name and leave the value
  // empty.
  SetValueText(GetCurrentProgram(), "");
  // The twin is handed no bank, so that nothing plays on from the file unloaded.
  bank_holder_.Unload();
  // Forgotten so that naming the same file again loads it.
  loaded_path_.clear();
  RequestRepaint();
  UpdateBankPlug();
  UpdatePatchPlug();
}

void Ctl_SamplePlay2::OnPaint(CVisualOb& host, ui::canvas& dc) {
  const sf_channel_setting& s = channels_[static_cast<size_t>(shown_channel_)];
  bank_holder_.PaintFace(host, dc, shown_channel_, s.bank, s.program, sample_status_);
  const ui::pen edge{ui::from_colorref(0x00FF00), 1};
  for (const int32_t y : kArrowRows) {
    // A triangle pointing down, 8 wide and 4 high, with its tip at x 96.
    const std::array<ui::point, 3> corners = {ui::point{92, y}, ui::point{100, y}, ui::point{96, y + 4}};
    dc.polygon(corners, edge, ui::from_colorref(0x009B00));
  }
}

int32_t Ctl_SamplePlay2::ArrowAt(ui::point p) {
  // The target is slightly larger than the arrow. With tops at 3, 15 and 27 the rows answer to y 2
  // to 8, 14 to 20 and 26 to 32, so they do not overlap.
  if (p.x < 91 || p.x > 100) return -1;
  for (size_t row = 0; row < kArrowRows.size(); ++row)
    if (p.y >= kArrowRows[row] - 1 && p.y <= kArrowRows[row] + 5) return static_cast<int32_t>(row);
  return -1;
}

void Ctl_SamplePlay2::OnLButtonUp(CVisualOb& host, uint32_t key_flags, ui::point p) {
  // Tested before the bank is looked up, because loading must work without one; the switch and the
  // arrows below need a bank.
  if (sf_bank_holder::InLoadBox(p)) {
    // The file alone: its bank starts from the first preset on every channel.
    bank_holder_.PromptForBank(host, GetFileName(),
                               [this](const std::string& path) { SetValueText(GetCurrentProgram(), path); });
    return;
  }
  SoundFontBank* bank = bank_holder_.GetBank();
  if (!bank) return;
  if (p.x >= 40 && p.x <= 61 && p.y >= 0 && p.y <= 11) {
    bank->SetChannelEnabled(shown_channel_, !bank->IsChannelEnabled(shown_channel_));
    RequestRepaint();
    return;
  }
  if (const int32_t list = ArrowAt(p); list >= 0) OpenList(host, list);
}

void Ctl_SamplePlay2::OpenList(CVisualOb& host, int32_t list_kind) {
  // Stored before the menu opens, because the command that comes back carries just a number.
  list_kind_ = list_kind;
  ui::menu menu;
  if (list_kind == kListChannel) {
    for (int32_t ch = 0; ch < SoundFontBank::kChannels; ++ch) {
      char text[24];  // room for any int, as the compiler counts
      std::snprintf(text, sizeof text, "Chan %2d", ch + 1);
      // The label counts from 1, the command from 0: "Chan  1" sends choice 0.
      menu.append(kCommandFirstSoundfontChoice + ch, text);
    }
  } else if (list_kind == kListBank) {
    bank_holder_.AppendBankMenu(menu);
  } else {
    bank_holder_.AppendPatchMenu(menu, channels_[static_cast<size_t>(shown_channel_)].bank);
  }
  // The frame is the module's visual, so the command chosen reaches this control.
  CVisualOb* frame = host.GetParent();
  // An empty list opens no menu.
  if (!frame || menu.empty()) return;
  frame->SetMenuTarget(frame);
  frame->SetMenuRouter(nullptr);
  // The menu opens at the column of the arrow's tip, level with the top of its row.
  host.TrackContextMenu(menu, host.MapToScreen({96, kArrowRows[static_cast<size_t>(list_kind)]}), nullptr);
}
