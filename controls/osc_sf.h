// The document of "Soundfont Oscillator": which SoundFont bank, bank number and preset its twin
// plays, and the small face that shows them with a "[LOAD]" button. The file is named by its
// "File Name" plug and the bank and preset by its "Bank" and "Patch" plugs, which the module
// record keeps; the channel settings are the document's copy of the bank's channel slots. Its
// container owns it. GUI.
#pragma once

#include <cstdint>
#include <memory>

#include "controls/sf_bank_holder.h"
#include "core/cug.h"
#include "core/owner_drawn.h"

class Cosc_sf : public CUG, public hasOwnerDrawn {
  RV_DECLARE_SERIAL(Cosc_sf)

 public:
  // Which plug a selection comes from.
  enum ListKind : int32_t { kListNone = 0, kListBank = 1, kListPatch = 2 };

  Cosc_sf() : Cosc_sf(nullptr) {}
  explicit Cosc_sf(const Module_Info* type) : CUG(type), hasOwnerDrawn(*static_cast<CDocOb*>(this)) {}

  static std::unique_ptr<CDocOb> CreateInstance(const Module_Info* type);

  // Engine start: loads the bank named by "File Name" when it is not loaded yet and hands the
  // bank and channel 1's choice to the twin.
  ug_base* CreateDspUnit() override;
  // GUI: a new "File Name" loads its bank (a running twin takes it over) and plays its first
  // preset; a new "Bank" or "Patch" is chosen for channel 1.
  void OnPlugValueChanged(CPlug2* plug) override;
  // GUI: the stored file is loaded again and plays the stored bank and preset.
  void OnLoaded() override;
  // GUI, after the twin asked for an update: takes its ROM-sample warning.
  void Refresh() override;
  // The choices of "Bank" and "Patch" come from the loaded bank.
  std::string GetPlugListSpec(CPlug2* plug, const std::string& list_text) override;
  // The module's entries, then "Unload Soundfont" while a bank is loaded.
  void BuildContextMenu(ui::menu& menu, int x, int y, int view_type) override;
  // "Unload Soundfont", and a bank or preset chosen from a list (by the list kind).
  void OnCommand(int view_type, int command_id) override;
  void BuildVisuals(CVisualOb& frame) override;

  void OnPaint(CVisualOb& host, ui::canvas& dc) override;
  // A release on "[LOAD]" prompts for a bank and loads the one confirmed, even the same again.
  void OnLButtonUp(CVisualOb& host, uint32_t key_flags, ui::point p) override;
  owner_drawn_size GetDefaultSize() override { return {100, 56}; }

  // GUI: "Unload Soundfont": "File Name" becomes empty, which unloads.
  void UnloadSoundfont();
  SoundFontBank* GetBank() const { return bank_holder_.GetBank(); }

  const sf_channel_settings& GetChannelSettings() const { return channels_; }
  int32_t GetListKind() const { return list_kind_; }
  int32_t GetShownChannel() const { return shown_channel_; }

 private:
  sf_channel_settings channels_{};
  int32_t list_kind_ = kListNone;
  int32_t shown_channel_ = 0;
  int32_t sample_status_ = 0;
  sf_bank_holder bank_holder_{*this};

  // Loads the bank "File Name" names (or unloads for an empty name); channel 1 then plays the
  // choice given, and the "Bank" and "Patch" plugs show it.
  void LoadSoundFont(int32_t bank, int32_t program);
  // Stores a choice of the list kind for the shown channel and passes it on.
  void Select(int32_t value);
  void UpdateBankPlug();
  void UpdatePatchPlug();
  void RequestRepaint() { CDocOb::NotifyAll(kNotifyRedraw, 0); }
  int32_t PlugNumber(const char* name) const;
};
