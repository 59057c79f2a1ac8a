/*
 * Keeps the module's plugs, its channel settings and the loaded bank in step, and passes the bank
 * to the twin. A change of the file plug loads a bank, while the bank and patch plugs and the list
 * commands go through Select to the bank holder. LoadSoundFont brings both plugs up to date
 * afterwards, and the face is painted from the shown channel's settings.
 */
#include "controls/osc_sf.h"

#include "core/plug.h"
#include "engine/utilities.h"
#include "modules/sound/osc_sf.h"
#include "modules/sound/soundfont_handover.h"

RV_IMPLEMENT_SERIAL(Cosc_sf, 1)

std::unique_ptr<CDocOb> Cosc_sf::CreateInstance(const Module_Info* type) {
  return std::make_unique<Cosc_sf>(type);
}

ug_base* Cosc_sf::CreateDspUnit() {
  if (const CPlug2* file = FindPlug("File Name")) bank_holder_.Load(file->GetValueText(), false);
  ug_base* twin = CUG::CreateDspUnit();
  // The channel request goes in before HandToTwin, so the choice is already waiting when the bank
  // is handed over. Without a hand-over the twin is returned as it is.
  if (soundfont_handover* h = bank_holder_.Handover()) {
    h->request_channel(0, channels_[0].bank, channels_[0].program);
    bank_holder_.HandToTwin();
  }
  return twin;
}

// A missing plug counts as 0; the text is read as a decimal number.
int32_t Cosc_sf::PlugNumber(const char* name) const {
  const CPlug2* plug = FindPlug(name);
  return plug ? string_to_int(plug->GetValueText(), 10) : 0;
}

void Cosc_sf::OnPlugValueChanged(CPlug2* plug) {
  CUG::OnPlugValueChanged(plug);
  if (!plug) return;
  if (plug == FindPlug("File Name")) {
    LoadSoundFont(0, 0);
  } else if (plug == FindPlug("Bank")) {
    // Select reads the list kind, so it has to be set first.
    list_kind_ = kListBank;
    Select(string_to_int(plug->GetValueText(), 10));
  } else if (plug == FindPlug("Patch")) {
    list_kind_ = kListPatch;
    Select(string_to_int(plug->GetValueText(), 10));
  }
}

void Cosc_sf::OnLoaded() {
  CUG::OnLoaded();
  const CPlug2* file = FindPlug("File Name");
  if (!file || file->GetValueText().empty()) return;
  // The record keeps the choice in the plugs; the bank's own first preset would lose it.
  sf_channel_setting stored;
  sf_bank_holder::StoreChoice(stored, true, PlugNumber("Bank"));
  sf_bank_holder::StoreChoice(stored, false, PlugNumber("Patch"));
  LoadSoundFont(stored.bank, stored.program);
}

void Cosc_sf::LoadSoundFont(int32_t bank, int32_t program) {
  const CPlug2* file = FindPlug("File Name");
  // When Load returns false the channel settings stay as they were, yet both plugs are still
  // brought up to date below.
  if (bank_holder_.Load(file ? file->GetValueText() : std::string())) {
    channels_[0].bank = static_cast<uint8_t>(bank);
    channels_[0].program = static_cast<uint8_t>(program);
    channels_[9].bank = 128;
    bank_holder_.ChooseChannel(0, bank, program);
  }
  RequestRepaint();
  UpdateBankPlug();
  UpdatePatchPlug();
}

// The holder gets the channel setting to change and a callback that refreshes just the plug of the
// kind chosen; a false result skips the repaint here.
void Cosc_sf::Select(int32_t value) {
  if (list_kind_ == kListNone) return;
  const bool bank = list_kind_ == kListBank;
  const auto show = [this, bank] { bank ? UpdateBankPlug() : UpdatePatchPlug(); };
  if (bank_holder_.Choose(channels_[static_cast<size_t>(shown_channel_)], shown_channel_, bank, value, show))
    RequestRepaint();
}

void Cosc_sf::UpdateBankPlug() {
  bank_holder_.ShowChoice(channels_[static_cast<size_t>(shown_channel_)], true, false);
  RequestRepaint();
}

void Cosc_sf::UpdatePatchPlug() {
  bank_holder_.ShowChoice(channels_[static_cast<size_t>(shown_channel_)], false, false);
  RequestRepaint();
}

void Cosc_sf::Refresh() {
  // Stands before the twin check so that it also runs when there is no twin.
  bank_holder_.CollectRetired();
  auto* twin = dynamic_cast<ug_osc_sf*>(GetDspUnit());
  if (!twin) return;
  const int32_t status = twin->get_rom_warning();
  if (status == sample_status_) return;
  sample_status_ = status;
  RequestRepaint();
}

// Other plugs keep the list text they came with. Presets are listed for the shown channel's bank,
// so the patch list depends on the bank choice.
std::string Cosc_sf::GetPlugListSpec(CPlug2* plug, const std::string& list_text) {
  const bool bank_plug = plug && plug == FindPlug("Bank");
  if (!bank_plug && !(plug && plug == FindPlug("Patch"))) return list_text;
  const CPlug2* file = FindPlug("File Name");
  if (!file || file->GetValueText().empty()) return "<none>";
  return bank_plug ? bank_holder_.BankListText()
                   : bank_holder_.PatchListText(channels_[static_cast<size_t>(shown_channel_)].bank);
}

void Cosc_sf::BuildContextMenu(ui::menu& menu, int x, int y, int view_type) {
  CUG::BuildContextMenu(menu, x, y, view_type);
  bank_holder_.AppendUnloadEntry(menu);
}

void Cosc_sf::OnCommand(int view_type, int command_id) {
  // A negative value means the command is no list choice. Otherwise Select takes the value as a
  // bank or a preset by the list kind, which the last change of either plug has set.
  if (const int32_t value = sf_bank_holder::ChoiceOf(command_id); value >= 0) return Select(value);
  if (command_id == kCommandUnloadSoundfont) return UnloadSoundfont();
  CUG::OnCommand(view_type, command_id);
}

void Cosc_sf::BuildVisuals(CVisualOb& frame) {
  CUG::BuildVisuals(frame);
  CreateHostWindow(frame);
}

void Cosc_sf::OnPaint(CVisualOb& host, ui::canvas& dc) {
  const sf_channel_setting& s = channels_[static_cast<size_t>(shown_channel_)];
  bank_holder_.PaintFace(host, dc, shown_channel_, s.bank, s.program, sample_status_);
}

void Cosc_sf::OnLButtonUp(CVisualOb& host, uint32_t key_flags, ui::point p) {
  const CPlug2* file = FindPlug("File Name");
  if (!file || !sf_bank_holder::InLoadBox(p)) return;
  bank_holder_.PromptForBank(host, file->GetValueText(), [this](const std::string& path) {
    CPlug2* named = FindPlug("File Name");
    if (!named) return;
    // Confirming the file already named reads it again.
    if (path == named->GetValueText()) {
      bank_holder_.Unload();
      LoadSoundFont(0, 0);
    } else {
      named->SetValueText(path);
    }
  });
}

void Cosc_sf::UnloadSoundfont() {
  // Emptying the plug is enough: OnPlugValueChanged answers it with LoadSoundFont, which passes
  // the empty name to the holder.
  if (CPlug2* file = FindPlug("File Name")) file->SetValueText("");
}
