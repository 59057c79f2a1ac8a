// The SoundFont bank a document module has loaded, with its own reference, and the hand-over to
// its twin: a new bank is offered to the twin and announced with panel code 9. The document
// module owns it. GUI, but for handing over at engine start.
#pragma once

#include <cstdint>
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

class sf_bank_holder {
 public:
  enum : int32_t { kNotifyChannels = 1, kNotifyBankLoaded = 9 };

  explicit sf_bank_holder(CUG& owner) : owner_(owner) {}
  ~sf_bank_holder();
  sf_bank_holder(const sf_bank_holder&) = delete;
  sf_bank_holder& operator=(const sf_bank_holder&) = delete;

  // Loads the named bank through the registry's file opening (disk, then the patch's embedded
  // copy) unless it is the one loaded; an empty name unloads. A bank that cannot be loaded is
  // reported in the application's messages and leaves no bank: the module stays silent. A
  // running twin is handed the result (engine start hands it over itself: hand_over false).
  // False when no bank is loaded afterwards.
  bool Load(const std::string& name, bool hand_over = true);
  // Frees the bank once the twin has let it go; the module falls silent.
  void Unload();
  SoundFontBank* GetBank() const { return bank_; }
  const std::string& GetLoadedName() const { return loaded_name_; }
  const std::string& GetError() const { return error_; }

  // The twin's hand-over, or null when the engine has made none.
  soundfont_handover* Handover() const;
  // Engine start, after the twin is made: offers the bank.
  void HandToTwin();
  // GUI: a channel's bank and program; a running twin is asked to follow (at once, or, without
  // notify, at the next NotifyChannels), else the loaded bank takes them at once.
  void ChooseChannel(int32_t channel, int32_t bank, int32_t program, bool notify = true);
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
  // GUI: the face both panels share, for the shown channel's choice and the twin's sample status.
  void PaintFace(CVisualOb& host, ui::canvas& dc, int32_t channel, int32_t bank, int32_t program,
                 int32_t sample_status) const;
  // The "[LOAD]" text of the face.
  static bool InLoadBox(ui::point p) { return p.x >= 0 && p.x <= 32 && p.y >= 44 && p.y <= 54; }
  // GUI: the file prompt for a bank, starting from path; true with the path chosen when the
  // user confirms. Nothing without an installed prompt.
  static bool PromptForBank(CVisualOb& host, std::string& path);

 private:
  void Replace(SoundFontBank* bank, bool hand_over);
  // GUI: panel code to every instance of the twin.
  void Notify(int32_t code);

  CUG& owner_;
  SoundFontBank* bank_ = nullptr;
  std::string loaded_name_;
  std::string error_;
};
