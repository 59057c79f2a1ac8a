#include "controls/sf_bank_holder.h"

#include <memory>

#include "core/application.h"
#include "core/cug.h"
#include "core/document.h"
#include "core/module_database.h"
#include "engine/ug_base.h"
#include "modules/sound/soundfont_bank.h"
#include "modules/sound/soundfont_handover.h"
#include "modules/sound/soundfont_user.h"
#include "platform/classlib/file.h"

sf_bank_holder::~sf_bank_holder() { SoundFontBank::ReleaseAndDelete(bank_); }

soundfont_handover* sf_bank_holder::Handover() const {
  auto* user = dynamic_cast<ug_soundfont_user*>(owner_.GetDspUnit());
  return user ? &user->handover() : nullptr;
}

void sf_bank_holder::Replace(SoundFontBank* bank, bool hand_over) {
  if (bank) bank->AddRef();
  SoundFontBank::ReleaseAndDelete(bank_);
  bank_ = bank;
  if (soundfont_handover* h = hand_over ? Handover() : nullptr) {
    h->offer(bank_);
    Notify(kNotifyBankLoaded);
  }
}

void sf_bank_holder::Unload() {
  loaded_name_.clear();
  if (bank_) Replace(nullptr, true);
}

bool sf_bank_holder::Load(const std::string& name, bool hand_over) {
  CollectRetired();
  if (name.empty()) {
    loaded_name_.clear();
    if (bank_) Replace(nullptr, hand_over);
    return false;
  }
  if (bank_ && name == loaded_name_) return true;
  loaded_name_ = name;
  error_.clear();
  module_database* registry = module_database::instance();
  std::unique_ptr<CFile> file = registry ? registry->open_file(name, "sf2") : nullptr;
  auto bank = std::make_unique<SoundFontBank>();
  if (!file) error_ = "the file cannot be found";
  else if (bank->Load(*file) != 0) error_ = bank->GetError();
  if (!error_.empty()) {
    if (CRavelcordDocBase* doc = owner_.GetDocument())
      if (CRavelcordAppBase* app = doc->GetApp()) app->QueueMessage("SoundFont \"" + name + "\": " + error_);
    if (bank_) Replace(nullptr, hand_over);
    return false;
  }
  // Channel 1 plays bank 0, program 0 and channel 10 the drums (bank 128).
  bank->SetChannelBank(0, 0);
  bank->SetChannelProgram(0, 0);
  bank->SetChannelBank(9, 128);
  Replace(bank.release(), hand_over);
  return true;
}

void sf_bank_holder::HandToTwin() {
  if (soundfont_handover* h = Handover()) h->offer(bank_);
}

void sf_bank_holder::Notify(int32_t code) { owner_.PostToDspClones(code, 0); }

void sf_bank_holder::ChooseChannel(int32_t channel, int32_t bank, int32_t program) {
  if (soundfont_handover* h = Handover()) {
    h->request_channel(channel, bank, program);
    Notify(kNotifyChannels);
  } else if (bank_) {
    bank_->SetChannelBank(channel, bank);
    bank_->SetChannelProgram(channel, program);
  }
}

void sf_bank_holder::CollectRetired() {
  if (soundfont_handover* h = Handover()) h->collect_retired();
}
