/*
 * Gives a text control its widgets, its list of program names and its file extension, and hands
 * the twin the texts as they were read. OnLoaded has to run before CreateDspUnit for the twin to
 * receive them.
 */
#include "controls/text.h"

#include "core/plug.h"
#include "gui/group.h"
#include "gui/my_button.h"
#include "gui/my_edit.h"
#include "modules/control/ug_text_entry.h"

RV_IMPLEMENT_SERIAL(Ctl_Text, 1)

Ctl_Text::Ctl_Text(const Module_Info* type) : CControl(type) { SetDatatype(kDatatypeText); }

std::unique_ptr<CDocOb> Ctl_Text::CreateInstance(const Module_Info* type) {
  return std::make_unique<Ctl_Text>(type);
}

// The texts as read are the only record of what the patch holds: the plug-in never edits its patch,
// so nothing after the read changes them, while a host's chunk may change the program texts.
void Ctl_Text::OnLoaded() {
  CControl::OnLoaded();
  // Emptied first so that a repeated load does not append a second set.
  patch_texts_.clear();
  for (int p = 0; p < GetSlotCount(); ++p) patch_texts_.push_back(GetValueText(p));
}

ug_base* Ctl_Text::CreateDspUnit() {
  ug_base* twin = CControl::CreateDspUnit();
  if (auto* entry = dynamic_cast<ug_text_entry*>(twin)) entry->set_patch_texts(patch_texts_);
  return twin;
}

void Ctl_Text::SetTextFromPlug(const std::string& extension) {
  // An unchanged extension must not cost a rebuild of the widgets.
  if (extension == file_extension_) return;
  file_extension_ = extension;
  RequestRebuild();
}

// Asks the fed plug afresh on each call, unlike file_extension_, which holds what was last
// reported.
std::string Ctl_Text::get_file_extension() const {
  const CPlug2* out = FindPlug("Text Out");
  const CPlug2* fed = out ? out->GetConnectedPlug() : nullptr;
  return fed ? fed->get_file_extension() : std::string();
}

// The highest index, not the count: four used programs give 3.
int Ctl_Text::get_max() const { return IsProgramName() ? CountUsedPrograms() - 1 : CControl::get_max(); }

std::string Ctl_Text::get_list_spec() const {
  if (!IsProgramName()) return {};
  // GetValueText is not const, so the cast is needed to call it from here.
  auto* self = const_cast<Ctl_Text*>(this);
  const int used = CountUsedPrograms();
  std::string list;
  for (int p = 0; p < used; ++p) {
    if (p > 0) list += ',';
    list += self->GetValueText(p);
    // Only the first item carries a number, so texts A, B and C give "A=0,B,C".
    if (p == 0) list += "=0";
  }
  return list;
}

void Ctl_Text::BuildVisuals(CVisualOb& frame) {
  CUG::BuildVisuals(frame);
  auto* edit = new CMyEdit(kDatatypeText);
  edit->SetParameter(this);
  frame.SetFlags(kVisualResizable, true);
  if (!is_filename()) {
    frame.AddOwnedChild(edit, false);
    return;
  }
  auto* group = new CGroup;
  group->SetSpacing(0, 0);
  group->SetFlags(kVisualStretchWidth, true);
  auto* browse = new CMyBrowseButton;
  browse->SetParameter(this);
  edit->SetFlags(kVisualOwned, true);
  browse->SetFlags(kVisualOwned, true);
  group->AddCell(edit, 0, 0);
  group->AddCell(browse, 0, 1);
  frame.AddOwnedChild(group, false);
}
