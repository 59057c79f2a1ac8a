// The document side of "Text Entry": a control whose value is a text per program (a file name,
// say), sent by its twin on "Text Out". Titled "Program Name" it also offers its texts as a list,
// one item per program. Its container owns it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "controls/control.h"

class Ctl_Text : public CControl {
  RV_DECLARE_SERIAL(Ctl_Text)

 public:
  Ctl_Text() : Ctl_Text(nullptr) {}
  explicit Ctl_Text(const Module_Info* type);

  static std::unique_ptr<CDocOb> CreateInstance(const Module_Info* type);

  // The control record; the extension is not stored.
  void Serialize(CArchive& ar) override { CControl::Serialize(ar); }
  // An edit box of the current program's text, with a browse button beside it while the fed
  // plug names files.
  void BuildVisuals(CVisualOb& frame) override;
  // Keeps every program's text as read, apart from the program memory that a host's chunk
  // changes later.
  void OnLoaded() override;
  // The twin gets the texts as read along with the program texts.
  ug_base* CreateDspUnit() override;
  // The extension of the plug wired to "Text Out" (empty when unwired); a change rebuilds the
  // widgets, which offer a browse button for file names.
  void SetTextFromPlug(const std::string& extension) override;

  std::string get_list_spec() const override;
  int get_max() const override;
  std::string get_file_extension() const override;
  bool is_filename() const override { return !get_file_extension().empty(); }

  const std::string& GetFileExtension() const { return file_extension_; }

 private:
  bool IsProgramName() const { return get_name() == "Program Name"; }

  std::string file_extension_ = "xxx";    // until the first wiring
  std::vector<std::string> patch_texts_;  // empty for a control that was not read
};
