#include "controls/osc_sf.h"

#include "core/plug.h"
#include "modules/sound/osc_sf.h"
#include "modules/sound/soundfont_handover.h"

RV_IMPLEMENT_SERIAL(Cosc_sf, 1)

std::unique_ptr<CDocOb> Cosc_sf::CreateInstance(const Module_Info* type) {
  return std::make_unique<Cosc_sf>(type);
}

ug_base* Cosc_sf::CreateDspUnit() {
  if (const CPlug2* file = FindPlug("File Name")) bank_holder_.Load(file->GetValueText(), false);
  ug_base* twin = CUG::CreateDspUnit();
  if (soundfont_handover* h = bank_holder_.Handover()) {
    h->request_channel(0, channels_[0].bank, channels_[0].program);
    bank_holder_.HandToTwin();
  }
  return twin;
}

void Cosc_sf::OnPlugValueChanged(CPlug2* plug) {
  CUG::OnPlugValueChanged(plug);
  // A stopped engine loads at its next start, once the patch's embedded files are known.
  if (plug && plug == FindPlug("File Name") && GetDspUnit()) bank_holder_.Load(plug->GetValueText());
}

void Cosc_sf::Refresh() {
  bank_holder_.CollectRetired();
  if (auto* twin = dynamic_cast<ug_osc_sf*>(GetDspUnit())) sample_status_ = twin->get_rom_warning();
}

void Cosc_sf::SelectBankAndPatch(int32_t bank, int32_t program) {
  channels_[0].bank = static_cast<uint8_t>(bank);
  channels_[0].program = static_cast<uint8_t>(program);
  bank_holder_.ChooseChannel(0, bank, program);
}
