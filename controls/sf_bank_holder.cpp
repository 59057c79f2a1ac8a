/*
 * Keeps one reference-counted SoundFont bank for a module and passes it to the module's running
 * twin. Load opens and prepares a bank, and Replace swaps it in and offers it through the
 * hand-over object. Channel choices go to the twin as requests while there is one, and straight
 * into the bank otherwise. The lists, menus and face are built from the held bank each time they
 * are asked for, so they follow a swap without further bookkeeping.
 */
#include "controls/sf_bank_holder.h"

#include <cstdio>
#include <memory>

#include "core/application.h"
#include "core/cug.h"
#include "core/document.h"
#include "core/file_types.h"
#include "core/module_database.h"
#include "core/plug.h"
#include "engine/file_lookup.h"
#include "engine/ug_base.h"
#include "engine/utilities.h"
#include "gui/my_button.h"
#include "gui/skin_font.h"
#include "gui/visual_ob.h"
#include "modules/sound/soundfont_bank.h"
#include "modules/sound/soundfont_handover.h"
#include "modules/sound/soundfont_user.h"
#include "platform/classlib/file.h"

sf_bank_holder::~sf_bank_holder() { SoundFontBank::ReleaseAndDelete(bank_); }

// Looked up afresh on each call instead of being stored, so the answer follows the engine making
// or dropping the unit. A unit of another type also gives null.
soundfont_handover* sf_bank_holder::Handover() const {
  auto* user = dynamic_cast<ug_soundfont_user*>(owner_.GetDspUnit());
  return user ? &user->handover() : nullptr;
}

// The new reference is taken before the old one is given up, so passing in the bank already held
// cannot drop its last reference in between. With hand_over false the twin hears nothing, and the
// caller has to follow with HandToTwin.
void sf_bank_holder::Replace(SoundFontBank* bank, bool hand_over) {
  if (bank) bank->AddRef();
  SoundFontBank::ReleaseAndDelete(bank_);
  bank_ = bank;
  // A null bank is offered too: that is how an unload reaches the twin.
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
  // Done before anything else, so banks retired by earlier swaps do not pile up over repeated
  // loads.
  CollectRetired();
  if (name.empty()) {
    loaded_name_.clear();
    if (bank_) Replace(nullptr, hand_over);
    return false;
  }
  // The name alone is not enough: a failed load also leaves its name in loaded_name_, but without
  // a bank, so the next call tries the file again.
  if (bank_ && name == loaded_name_) return true;
  loaded_name_ = name;
  error_.clear();
  module_database* registry = module_database::instance();
  std::unique_ptr<CFile> file = registry ? registry->open_file(name, "sf2") : nullptr;
  auto bank = std::make_unique<SoundFontBank>();
  if (!file) error_ = "the file cannot be found";
  else if (bank->Load(*file) != 0) error_ = bank->GetError();
  if (!error_.empty()) {
    std::string message = "Can't load file: " + name + " (" + error_;
    if (!file) message += "; " + file_lookup_text(registry ? native_path(registry->make_path(name, "sf2")) : "");
    message += ")";
    // The document's read and each engine start try the name again: the user hears of it once.
    if (message != reported_) {
      if (CRavelcordDocBase* doc = owner_.GetDocument())
        if (CRavelcordAppBase* app = doc->GetApp()) app->QueueMessage(message);
      reported_ = std::move(message);
    }
    // A failed load also gives up the previous bank. If there was none, the twin is not told
    // again.
    if (bank_) Replace(nullptr, hand_over);
    return false;
  }
  // After a success the same failure counts as news again, for instance when the file disappears
  // later.
  reported_.clear();
  // Channel 1 plays bank 0, program 0 and channel 10 the drums (bank 128).
  bank->SetChannelBank(0, 0);
  bank->SetChannelProgram(0, 0);
  // Channels count from 0 here, so 9 is MIDI channel 10. All of this happens before Replace offers
  // the bank, so the twin does not meet it without these choices.
  bank->SetChannelBank(9, 128);
  Replace(bank.release(), hand_over);
  return true;
}

// Unlike Replace, this posts no code 9, and it offers null when no bank is held.
void sf_bank_holder::HandToTwin() {
  if (soundfont_handover* h = Handover()) h->offer(bank_);
}

void sf_bank_holder::Notify(int32_t code) { owner_.PostToDspClones(code, 0); }

// While a twin exists the bank is not written from here; the request waits in the hand-over.
// Passing notify false lets a caller queue several channels and announce them together with
// NotifyChannels.
void sf_bank_holder::ChooseChannel(int32_t channel, int32_t bank, int32_t program, bool notify) {
  if (soundfont_handover* h = Handover()) {
    h->request_channel(channel, bank, program);
    if (notify) Notify(kNotifyChannels);
  } else if (bank_) {
    bank_->SetChannelBank(channel, bank);
    bank_->SetChannelProgram(channel, program);
  }
}

bool sf_bank_holder::StoreChoice(sf_channel_setting& s, bool bank, int32_t value, bool* stored) {
  // 128 is accepted as a bank but refused as a program. A refusal leaves both the slot and stored
  // untouched.
  if (value < 0 || value > (bank ? 255 : 127)) return false;
  uint8_t& slot = bank ? s.bank : s.program;
  // Compared before the slot is overwritten; afterwards the two would be equal.
  if (stored) *stored = slot != value;
  slot = static_cast<uint8_t>(value);
  return true;
}

bool sf_bank_holder::Choose(sf_channel_setting& s, int32_t channel, bool bank, int32_t value,
                            const std::function<void()>& show) {
  bool stored = false;
  // False here means the number was refused, so nothing changed and no repaint is due.
  if (!StoreChoice(s, bank, value, &stored)) return false;
  if (stored) show();
  // A running twin applies the choice on the audio thread; a stopped one finds it in the bank.
  ChooseChannel(channel, s.bank, s.program);
  return Handover() == nullptr;
}

// The plug's text is set before the message goes upstream, so a control that reads the plug in
// response finds the new value.
void sf_bank_holder::ShowChoice(const sf_channel_setting& s, bool bank, bool tell_chosen) {
  if (CPlug2* plug = owner_.FindPlug(bank ? "Bank" : "Patch")) {
    plug->SetValueText(int_to_string(bank ? s.bank : s.program));
    if (tell_chosen) plug->SendUpstream(plug, kUpstreamValueChosen);
  }
  // The presets on offer are the bank's.
  if (CPlug2* patch = bank ? owner_.FindPlug("Patch") : nullptr) patch->SendUpstream(patch, kUpstreamListRequest);
}

void sf_bank_holder::CollectRetired() {
  if (soundfont_handover* h = Handover()) h->collect_retired();
}

namespace {

constexpr int32_t kHighestBank = 128;
constexpr int32_t kPrograms = 128;

// Holds up to 31 characters; longer results would be cut, so keep the patterns short.
std::string format(const char* pattern, int32_t value) {
  char text[32];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

// "%3d - %s": the program as the user counts it and the preset's name.
std::string preset_item(const SoundFontBank& bank, int32_t bank_number, int32_t program) {
  return format("%3d - ", program + 1) + bank.GetPresetName(bank_number, program);
}

}  // namespace

std::string sf_bank_holder::BankListText() const {
  if (!bank_) return "<none>";
  std::string text;
  for (int32_t b = 0; b <= kHighestBank; ++b) {
    if (bank_->IsBankEmpty(b)) continue;
    if (!text.empty()) text += ',';
    // Each item is a label and its value: bank 5 gives "Bank   5=5".
    text += format("Bank %3d", b) + format("=%d", b);
  }
  return text.empty() ? "Bank 0" : text;
}

std::string sf_bank_holder::PatchListText(int32_t bank) const {
  if (!bank_) return "<none>";
  std::string text;
  for (int32_t p = 0; p < kPrograms; ++p) {
    // Only status 0 is listed; PaintFace shows 1 as empty and 2 as a ROM sample.
    if (bank_->GetPresetStatus(bank, p) != 0) continue;
    if (!text.empty()) text += ',';
    // The label counts from 1 and the value from 0: program 0 reads "  1 - name=0".
    text += preset_item(*bank_, bank, p) + format("=%d", p);
  }
  return text.empty() ? "<none>" : text;
}

void sf_bank_holder::AppendBankMenu(ui::menu& menu) const {
  // Testing bank_ in the loop condition leaves the menu without entries when no bank is held. Bank
  // 128 gets id 34927 + 128 = 35055, which ChoiceOf turns back into 128 and which lies below the
  // last id, 35126.
  for (int32_t b = 0; bank_ && b <= kHighestBank; ++b)
    if (!bank_->IsBankEmpty(b)) menu.append(kCommandFirstSoundfontChoice + b, format("Bank %3d", b));
}

void sf_bank_holder::AppendPatchMenu(ui::menu& menu, int32_t bank) const {
  for (int32_t p = 0; bank_ && p < kPrograms; ++p)
    if (bank_->GetPresetStatus(bank, p) == 0)
      menu.append(kCommandFirstSoundfontChoice + p, preset_item(*bank_, bank, p));
}

void sf_bank_holder::PaintFace(CVisualOb& host, ui::canvas& dc, int32_t channel, int32_t bank, int32_t program,
                               int32_t sample_status) const {
  skin::font_selector font(host.GetSkin(), dc, "tty", ui::align_left | ui::align_top);
  // Read before text_in first changes the colour, so later lines can return to it.
  const ui::colour plain = dc.text_colour();
  const auto text_in = [&dc](ui::colour c, int32_t x, int32_t y, const std::string& text) {
    dc.set_text_colour(c);
    dc.text_out(x, y, text);
  };
  if (bank_) {
    text_in(plain, 0, 0, format("CH %2d", channel + 1));
    if (bank_->IsChannelEnabled(channel)) text_in(plain, 40, 0, "[ON ]");
    else text_in(ui::from_colorref(0x3250DC), 40, 0, "[OFF]");
    text_in(plain, 0, 12, format("BNK %3d", bank));
    const int32_t status = bank_->GetPresetStatus(bank, program);
    const std::string name = status == 1   ? "EMPTY"
                             : status == 2 ? "ROM SAMPLE NA"
                                           : bank_->GetPresetName(bank, program);
    text_in(plain, 0, 24, format("%d - ", program + 1) + name);
    if (sample_status != 0)
      text_in(ui::from_colorref(0x0000F0), 50, 12, sample_status == 3 ? "EMPTY PATCH" : "ROM SAMPLE");
  } else {
    text_in(plain, 0, 0, "NOT LOADED");
  }
  // Drawn with or without a bank. Its position must stay in step with InLoadBox, which tests x 0
  // to 32 and y 44 to 54.
  text_in(plain, 1, 44, "[LOAD]");
  font.restore();
}

void sf_bank_holder::PromptForBank(CVisualOb& host, const std::string& path,
                                   std::function<void(const std::string&)> chosen) {
  const FilePromptHook prompt = GetFilePromptHook();
  if (!prompt) return;
  prompt(host, true, "sf2", path,
         [alive = std::weak_ptr<const int>(alive_), chosen = std::move(chosen)](const std::string& answer) {
           if (!alive.expired()) chosen(answer);
         });
}
