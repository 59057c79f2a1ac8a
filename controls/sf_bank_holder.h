// The SoundFont bank a document module has loaded, with its own reference, and the hand-over to
// its twin: a new bank is offered to the twin and announced with panel code 9. The document
// module owns it. GUI, but for handing over at engine start.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/canvas.h"
#include "platform/ui/menu.h"

class CUG;
class CVisualOb;
class SoundFontBank;
class soundfont_handover;

// The menu commands of both SoundFont panels: "Unload Soundfont", and a choice from a list of
// channels, banks or presets (the first id plus the channel, bank or program).
enum : int32_t {
  kCommandUnloadSoundfont = 34924,
  kCommandFirstSoundfontChoice = 34927,
  kCommandLastSoundfontChoice = 35126
};

// One MIDI channel's choice: program and bank (255: unset), and a spare byte (the slot's flag).
struct sf_channel_setting {
  uint8_t program = 0;
  uint8_t bank = 0;
  uint8_t spare = 0;
  friend bool operator==(const sf_channel_setting&, const sf_channel_setting&) = default;
};
using sf_channel_settings = std::array<sf_channel_setting, 16>;

class sf_bank_holder {
 public:
  enum : int32_t { kNotifyChannels = 1, kNotifyBankLoaded = 9 };

  explicit sf_bank_holder(CUG& owner) : owner_(owner) {}
  ~sf_bank_holder();
  sf_bank_holder(const sf_bank_holder&) = delete;
  sf_bank_holder& operator=(const sf_bank_holder&) = delete;

  // Loads the named bank through the registry's file opening (disk, then the patch's embedded
  // copy) unless it is the one loaded; an empty name unloads. A bank that cannot be loaded is
  // reported in the application's messages (a missing one with where it was looked for; the same
  // failure once) and leaves no bank: the module stays silent. A
  // running twin is handed the result (engine start hands it over itself: hand_over false).
  // False when no bank is loaded afterwards.
  bool Load(const std::string& name, bool hand_over = true);
  // Frees the bank once the twin has let it go; the module falls silent.
  void Unload();
  SoundFontBank* GetBank() const { return bank_; }
  const std::string& GetError() const { return error_; }

  // The twin's hand-over, or null when the engine has made none.
  soundfont_handover* Handover() const;
  // Engine start, after the twin is made: offers the bank.
  void HandToTwin();
  // GUI: a channel's bank and program; a running twin is asked to follow (at once, or, without
  // notify, at the next NotifyChannels), else the loaded bank takes them at once.
  void ChooseChannel(int32_t channel, int32_t bank, int32_t program, bool notify = true);
  // A bank (bank true) or program chosen for a document copy s: false when no slot holds the
  // number; stored says whether it was new.
  static bool StoreChoice(sf_channel_setting& s, bool bank, int32_t value, bool* stored = nullptr);
  // GUI: a bank or program chosen for a channel whose document copy is s: a new one is stored
  // and shown (show), and the choice is passed on as ChooseChannel does. True when the face
  // needs a repaint: no running twin took the choice (a twin's update repaints).
  bool Choose(sf_channel_setting& s, int32_t channel, bool bank, int32_t value, const std::function<void()>& show);
  // GUI: the owner's "Bank" (bank true) or "Patch" plug shows the choice in s, and a control
  // wired to it is told (with tell_chosen) that the module chose it; a new bank also tells the
  // control at "Patch" that its presets changed.
  void ShowChoice(const sf_channel_setting& s, bool bank, bool tell_chosen);
  void NotifyChannels() {
    if (Handover()) Notify(kNotifyChannels);
  }
  // GUI: deletes the banks the twin gave up.
  void CollectRetired();

  // GUI: the choices of a "Bank" plug (every bank 0 to 128 with a playable preset) and of a
  // "Patch" plug (the playable presets of the bank); "<none>" without a bank.
  std::string BankListText() const;
  std::string PatchListText(int32_t bank) const;
  // GUI: the same choices as menu entries.
  void AppendBankMenu(ui::menu& menu) const;
  void AppendPatchMenu(ui::menu& menu, int32_t bank) const;
  // GUI: "Unload Soundfont" while a bank is loaded.
  void AppendUnloadEntry(ui::menu& menu) const {
    if (bank_) menu.append(kCommandUnloadSoundfont, "Unload Soundfont");
  }
  // The channel, bank or program a list's command chooses; -1 for another command.
  static int32_t ChoiceOf(int32_t command_id) {
    return command_id >= kCommandFirstSoundfontChoice && command_id <= kCommandLastSoundfontChoice
               ? command_id - kCommandFirstSoundfontChoice
               : -1;
  }
  // GUI: the face both panels share, for the shown channel's choice and the twin's sample status.
  void PaintFace(CVisualOb& host, ui::canvas& dc, int32_t channel, int32_t bank, int32_t program,
                 int32_t sample_status) const;
  // The "[LOAD]" text of the face.
  static bool InLoadBox(ui::point p) { return p.x >= 0 && p.x <= 32 && p.y >= 44 && p.y <= 54; }
  // GUI: the file prompt for a bank, starting from path; chosen hears the path the user
  // confirms, unless the holder has gone by then. Nothing without an installed prompt.
  void PromptForBank(CVisualOb& host, const std::string& path, std::function<void(const std::string&)> chosen);

 private:
  void Replace(SoundFontBank* bank, bool hand_over);
  // GUI: panel code to every instance of the twin.
  void Notify(int32_t code);

  CUG& owner_;
  SoundFontBank* bank_ = nullptr;
  std::string loaded_name_;
  std::string error_;
  // The failure last reported, so that trying the same name again does not repeat it.
  std::string reported_;
  // Expires with the holder, for an answer the prompt gives later.
  std::shared_ptr<const int> alive_ = std::make_shared<const int>(0);
};
