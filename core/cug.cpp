/*
 * Keeps one module of the document: it owns the module's plugs and parameters, stores and loads
 * them, and builds its engine unit, the twin. The order of plugs_ matters, because CreateDspUnit
 * gives the twin its plugs in list order and FindDspPlug finds them again by counting positions
 * past the unused spares. Changes are reported to the module's own watchers through NotifyAll and
 * to the surrounding module through NotifyContainer. For older patches Serialize adapts the record
 * as it reads, while UpgradeFromVersion works on plugs already in place, adding those the type has
 * gained or replacing the whole module.
 */
#include "core/cug.h"

#include <algorithm>

#include "core/application.h"
#include "core/bound_parameters.h"
#include "core/document.h"
#include "core/graphic_object.h"
#include "core/iterators.h"
#include "core/plug.h"
#include "core/visual_factory.h"
#include "core/wire.h"
#include "engine/audio_master.h"
#include "engine/interface_object.h"
#include "engine/ug_base.h"
#include "engine/utilities.h"
#include "platform/classlib/archive.h"
#include "platform/ui/menu.h"

RV_IMPLEMENT_SERIAL(CUG, 1)

namespace {

// A list of owned parameters (or plugs) from head to tail.
template <class T>
class it_owned_list : public ParameterIterator {
 public:
  // Holds a reference to the module's own vector, so the iterator must not outlive the module, and
  // inserting or erasing during a walk shifts what position_ points at.
  explicit it_owned_list(const std::vector<std::unique_ptr<T>>& list) : list_(list) {}
  void First() override { position_ = 0; }
  void Next() override { ++position_; }
  bool IsDone() const override { return position_ >= list_.size(); }
  // Unchecked: valid only while IsDone() is false. The list keeps ownership of the item.
  generic_parameter* CurrentItem() const override { return list_[position_].get(); }

 private:
  const std::vector<std::unique_ptr<T>>& list_;
  std::size_t position_ = 0;
};

// Turns a type number stored by old files into a type. A negative number or an absent lookup gives
// null, and both callers in Serialize then leave the module's type as it was.
const Module_Info* type_at_index(int32_t index) {
  const module_type_lookup* lookup = get_module_type_lookup();
  return index >= 0 && lookup ? lookup->at_index(index) : nullptr;
}

bool type_named(const Module_Info* type, const char* name) { return type && type->GetName() == name; }

}  // namespace

// Without a type the module starts with no plugs and only its "Title" parameter. The first title
// is written straight to title_, so construction does not go through SetTitle and its modified
// mark and notices.
CUG::CUG(const Module_Info* type) : CDocOb(type) {
  if (type) {
    title_ = type->GetName();
    for (int32_t i = 0; i < type->GetPlugCount(); ++i) AddPlug(i, type->GetPlug(i));
  }
  title_parameter_ = AppendParameter(
      parameter_cug_xtra2::parameter_cug_xtra2_text(this, "Title", &CUG::SetTitle, &CUG::GetTitle));
}

std::unique_ptr<CDocOb> CUG::CreateInstance(const Module_Info* type) { return std::make_unique<CUG>(type); }

// CreateDspUnit sets this link and the module's destructor clears it on the unit held in
// dsp_unit_, so a caller must expect null even for a live twin.
CUG* CUG::OfTwin(const ug_base* twin) { return twin ? static_cast<CUG*>(twin->document_module) : nullptr; }

CUG::~CUG() {
  // The unit was handed to the caller of CreateDspUnit and is not destroyed here; its way back to
  // this module has to go before the module does.
  if (dsp_unit_) dsp_unit_->document_module = nullptr;
  if (!IsReading()) NotifyContainer(kNotifyRemoving, reinterpret_cast<intptr_t>(static_cast<CDocOb*>(this)));
  // Points into parameters_, so it is cleared before the list that owns the parameter. SetTitle
  // tests it for null.
  title_parameter_ = nullptr;
  parameters_.clear();
  while (!plugs_.empty()) RemovePlug(plugs_.back().get());
  // Cleared last, because RemovePlug still reports each removed plug to the container.
  container_ = nullptr;
}

// The list owns the parameter. The returned pointer stays good when the vector grows, since only
// the owning pointers move.
generic_parameter* CUG::AppendParameter(std::unique_ptr<generic_parameter> parameter) {
  parameters_.push_back(std::move(parameter));
  return parameters_.back().get();
}

generic_parameter* CUG::PrependParameter(std::unique_ptr<generic_parameter> parameter) {
  parameters_.insert(parameters_.begin(), std::move(parameter));
  return parameters_.front().get();
}

// The notice goes to the watchers of the module that stands for the container; without a
// container, or one with no such module, it is dropped.
void CUG::NotifyContainer(int code, intptr_t data) {
  if (container_ && container_->AsModule()) container_->AsModule()->NotifyAll(code, data);
}

void CUG::Serialize(CArchive& ar) {
  // Writes base record, plugs, title, mute word, rectangle. The reading half below must take them
  // in the same order.
  if (ar.IsStoring()) {
    CDocOb::Serialize(ar);
    ar.WriteCount(static_cast<uint32_t>(plugs_.size()));
    for (const auto& plug : plugs_) ar.WriteObject(plug.get());
    ar.WriteString(title_);
    ar.WriteWord(muted_ ? 1 : 0);
    write_doc_rect(ar, structure_rect_);
    return;
  }
  // Version 37 begins with the base record and has its rectangle at the end; version 36 and older
  // carry it in the graphic-object record instead, so the rectangle is read in exactly one of the
  // two places.
  const int32_t v = GetFileVersion();
  if (v > 36) {
    CDocOb::Serialize(ar);
  } else {
    // The graphic-object record of old files carried the type and the box.
    CGraphicObject graphic;
    graphic.Serialize(ar);
    if (const Module_Info* type = type_at_index(graphic.GetIdentifier())) SetModuleType(type);
    structure_rect_ = graphic.GetRect();
  }
  // Each stored reference takes at least its two-byte tag.
  const uint32_t count = ar.ReadCount(2);
  // Plugs are appended in stored order rather than through InsertPlug. A null reference is
  // skipped, so plugs_ may end up shorter than count.
  for (uint32_t i = 0; i < count; ++i) {
    std::unique_ptr<CPlug2> plug = ar.ReadOwned<CPlug2>();
    if (!plug) continue;
    plug->SetOwner(this);
    plugs_.push_back(std::move(plug));
  }
  // Taken before the title is read, so that the number marks where the title begins in the
  // archive.
  const uint64_t title_left = ar.GetBytesLeft();
  title_ = ar.ReadString();
  NamingPlaces::NoteTitle(ar, this, title_left);
  // Files up to version 7 hold a type number here. It must be consumed even if it names no type,
  // or the mute word after it would be read from the wrong bytes.
  if (v <= 7) {
    if (const Module_Info* type = type_at_index(ar.ReadInt32())) SetModuleType(type);
  }
  muted_ = ar.ReadWord() != 0;
  if (v > 36) SetRect(kViewStructure, read_doc_rect(ar));
  // The records of this module's plugs, and of the wires and partners they name, are complete
  // here; links that do not agree are cut before anything can follow them.
  for (const auto& plug : plugs_) {
    plug->DropForeignLines();
    if (auto* boundary = dynamic_cast<CPlugIO2*>(plug.get())) boundary->DropOneSidedPartner();
  }
  if (v < 40 && type_named(GetModuleType(), "Container"))
    DropPlugsWhileReading([](const CPlug2& p) { return p.GetIndex() == 2; });
  if (v < 51 && type_named(GetModuleType(), "Patch Select"))
    DropPlugsWhileReading([](const CPlug2& p) { return p.GetIndex() > 2; });
}

// Unlike RemovePlug, this neither removes a boundary plug's partner nor notifies the container. In
// a version 50 "Patch Select" with plugs 0 to 5 it leaves 0, 1 and 2; UpgradeFromVersion can then
// add rows from 3 on as the type lists them now.
void CUG::DropPlugsWhileReading(bool (*drop)(const CPlug2&)) {
  for (auto it = plugs_.begin(); it != plugs_.end();) {
    if (!drop(**it)) {
      ++it;
      continue;
    }
    // Wires and partners read so far are alive but must not keep pointing at the dropped plug.
    (*it)->DetachLinks();
    // erase returns the element after the dropped one, so the loop does not advance in this case.
    it = plugs_.erase(it);
  }
}

CVisualOb* CUG::CreateVisual(int view_type) {
  // The panel or structure bit has to be set both in the request and in the type's flags;
  // otherwise the module has no visual in that view.
  if ((GetTypeFlags() & view_type & (kViewPanel | kViewStructure)) == 0) return nullptr;
  return CDocOb::CreateVisual(view_type);
}

void CUG::BuildVisuals(CVisualOb& frame) {
  visual_factory* factory = get_visual_factory();
  if (!factory) return;
  // A module without this parameter shows its title; only the text "0" hides it.
  const generic_parameter* shown = FindParameter("Show Title On Panel", false);
  factory->add_module_title(*this, frame, !shown || shown->get_text() != "0");
  BuildPlugLabels(frame);
}

void CUG::BuildPlugLabels(CVisualOb& frame) {
  if (visual_factory* factory = get_visual_factory()) factory->add_plug_labels(*this, frame);
}

void CUG::BuildContextMenu(ui::menu& menu, int x, int y, int view_type) {
  if (!menu.empty()) menu.append_separator();
  menu.append(kCommandConnect, "Connect...");
  menu.append(kCommandMute, "Mute", muted_);
  menu.append(kCommandHelp, "Help...");
  CDocOb::BuildContextMenu(menu, x, y, view_type);
}

void CUG::OnCommand(int view_type, int command_id) {
  switch (command_id) {
    case kCommandConnect: return;
    case kCommandProperties: OpenPropertiesView(); return;
    case kCommandMute: ToggleMute(); return;
    default: break;
  }
  // The offset into the command range becomes the program: kCommandFirstProgram + 5 sets the text
  // "5". A command in the range stops here even when the module has no "Program" parameter.
  if (command_id >= kCommandFirstProgram && command_id <= kCommandLastProgram) {
    if (generic_parameter* program = FindParameter("Program", false))
      program->set_text(int_to_string(command_id - kCommandFirstProgram));
    return;
  }
  CDocOb::OnCommand(view_type, command_id);
}

void CUG::Delete() {
  for (size_t i = plugs_.size(); i-- > 0;) {
    // DisconnectAll can shorten the list. If handling plug 4 of five leaves three plugs, index 3
    // is skipped and the walk goes on at 2.
    if (i >= plugs_.size()) continue;
    plugs_[i]->DisconnectAll();
    // The plugs' destructors leave their partners alone while a patch is read, as a wire's leaves
    // its ends; a module an upgrade deletes cuts them here.
    if (IsReading()) plugs_[i]->DetachLinks();
  }
  CDocOb::Delete();
}

void CUG::SetRect(int view_type, const doc_rect& rect) {
  // Only the structure rectangle is kept here; another view type is ignored, and an unchanged
  // rectangle sends no notice.
  if (view_type != kViewStructure || rect == structure_rect_) return;
  structure_rect_ = rect;
  NotifyAll(kNotifyRectChanged, kViewStructure);
}

void CUG::SetTitle(const std::string& title) {
  SetModified();
  title_ = title;
  // Watchers receive the address of title_ itself, so the new title must be stored before this
  // call.
  NotifyAll(kNotifyTitleChanged, reinterpret_cast<intptr_t>(&title_));
  NotifyContainer(kNotifyChildChanged, reinterpret_cast<intptr_t>(this));
  // The "Title" parameter passes the title through; its watchers hear of every change here.
  if (title_parameter_) title_parameter_->notify_value_changed();
}

// The module's own parameters come first, then those of its plugs, so a search by name that
// follows this order meets the module's parameter before a plug's of the same name.
std::unique_ptr<ParameterIterator> CUG::NewParameterIterator() {
  return std::make_unique<DualIterator>(std::make_unique<it_owned_list<generic_parameter>>(parameters_),
                                        std::make_unique<it_parameter_cug_plugs>(*this));
}

// Returns a unit owned by the caller, while dsp_unit_ keeps a plain pointer to it. A muted module,
// one without a type, or a type that makes no DSP object yields null, which callers must accept.
ug_base* CUG::CreateDspUnit() {
  SetUpdatePending(false);
  if (muted_) return nullptr;
  const Module_Info* type = GetModuleType();
  std::unique_ptr<ug_base> twin = type ? type->CreateDspObject() : nullptr;
  if (!twin) return nullptr;
  CRavelcordDocBase* document = GetDocument();
  CRavelcordAppBase* app = document ? document->GetApp() : nullptr;
  twin->SetMaster(app ? app->GetAudioMaster() : nullptr);
  // The rows come from the twin, not from the document type, so a plug's index is checked against
  // their number before it is used.
  std::vector<InterfaceObject> rows;
  twin->list_interface(rows);
  // One DSP plug per document plug, in list order, so that FindDspPlug finds them by position.
  for (const auto& plug : plugs_) {
    const InterfaceObject* row = plug->GetInterfaceObject();
    const size_t index = plug->GetIndex();
    // A plug whose row has a DSP side is built from the twin's row. One without, such as a
    // duplicated plug, gets its direction and datatype from the document plug.
    if (row && !(row->GetFlags() & kPlugNoDspRow) && index < rows.size()) {
      twin->add_plug(std::make_unique<UPlug>(twin.get(), rows[index]));
    } else if (!plug->IsUnusedSpare()) {
      // Also a plug of a crafted patch whose index the type does not list: it must still hold
      // its place.
      twin->add_plug(std::make_unique<UPlug>(twin.get(), plug->GetDirection(), plug->GetDatatype()));
    }
  }
  twin->document_module = this;
  twin->allocate_sample_blocks();
  dsp_unit_ = twin.get();
  return twin.release();
}

// Takes the first enum output and returns its items' values, not their texts. No such plug, or
// max_items of 0, gives an empty list.
std::vector<int16_t> CUG::GetListOutputValues(std::size_t max_items) const {
  std::vector<int16_t> values;
  CPlug2* plug = FindPlugByKind(DR_OUT, DT_ENUM, 0);
  if (!plug) return values;
  // A list from the file may name any number of items ("range" with wide bounds): the walk stops
  // at max_items.
  it_enum_list items(plug->get_list_spec());
  for (items.First(); !items.IsDone() && values.size() < max_items; items.Next())
    values.push_back(static_cast<int16_t>(items.CurrentItem()->value));
  return values;
}

const InterfaceObject* CUG::GetPlugRow(int32_t index) const {
  const Module_Info* type = GetModuleType();
  return type ? type->GetPlug(index) : nullptr;
}

// Checks that the plugs walk through the type's rows in order. With rows 0, 1, 2, where only 1
// duplicates itself, plugs 0, 1, 1, 2 pass; 0, 2 fails because row 1 is missing, and 0, 0 fails
// because row 0 may not repeat.
bool CUG::PlugsMatchRows() const {
  const Module_Info* type = GetModuleType();
  const int32_t rows = type ? type->GetPlugCount() : 0;
  // A type without rows has no DSP side yet: nothing is built from its plugs.
  if (rows == 0) return true;
  // A template row that does not duplicate itself is counted out by its module (one plug per
  // input of a hosted plug-in, say): any number of its plugs, none too, is in order.
  auto counted = [type](int32_t index) {
    const int32_t flags = type->GetPlug(index)->GetFlags();
    return (flags & kPlugNoDspRow) && !(flags & kPlugAutoDuplicate);
  };
  auto only_counted_between = [&](int32_t from, int32_t to) {
    for (int32_t i = from; i < to; ++i)
      if (!counted(i)) return false;
    return true;
  };
  // Starting at -1 makes the first plug answer for every row before its own.
  int32_t last = -1;
  for (const auto& plug : plugs_) {
    const int32_t index = plug->GetIndex();
    if (index >= rows) {
      // Past the type's rows, after all of them: only plugs the module keeps rows of its own for
      // (the stored pins a module plug-in's library no longer lists).
      if (!GetPlugRow(index) || !only_counted_between(std::min(last + 1, rows), rows)) return false;
      // Another plug past the rows then checks an empty range, while a later plug below rows fails
      // because its index is less than last.
      last = index;
      continue;
    }
    const bool repeated = index == last;
    if (!repeated && (index < last || !only_counted_between(last + 1, index))) return false;
    const InterfaceObject* row = type->GetPlug(index);
    if (repeated && !(row->GetFlags() & kPlugAutoDuplicate) && !counted(index)) return false;
    // A boundary plug answers with its own link direction and partner, any other with its row's.
    if ((row->GetDirection() == DR_CONTAINER_IO) != (dynamic_cast<const CPlugIO2*>(plug.get()) != nullptr))
      return false;
    last = index;
  }
  // Rows after the last plug may be missing only if they are counted ones; a module with no plugs
  // is judged here alone.
  return only_counted_between(last + 1, rows);
}

// The row decides the class, and the boundary direction wins over the nameable flag.
// PlugsMatchRows relies on boundary rows having CPlugIO2 plugs. Without a row a plain plug is
// made.
CPlug2* CUG::AddPlug(int32_t index, const InterfaceObject* row) {
  const uint16_t at = static_cast<uint16_t>(index);
  const int32_t direction = row ? row->GetDirection() : DR_IN;
  const int32_t flags = row ? row->GetFlags() : 0;
  std::unique_ptr<CPlug2> plug;
  if (direction == DR_CONTAINER_IO) plug = std::make_unique<CPlugIO2>(this, at);
  else if (flags & kPlugNameable) plug = std::make_unique<CPlugNameable>(this, at);
  else plug = std::make_unique<CPlug2>(this, at);
  CPlug2* added = InsertPlug(std::move(plug));
  NotifyContainer(kNotifyChildChanged, reinterpret_cast<intptr_t>(this));
  return added;
}

CPlug2* CUG::InsertPlug(std::unique_ptr<CPlug2> plug) {
  CPlug2* inserted = plug.get();
  plug->SetOwner(this);
  // A boundary plug at the end stays at the end: a newcomer goes just before it whatever its
  // index, unless it is a parameter plug.
  if (!plugs_.empty() && plugs_.back()->GetDirection() == DR_CONTAINER_IO &&
      plug->GetDirection() != DR_PARAMETER) {
    plugs_.insert(plugs_.end() - 1, std::move(plug));
    return inserted;
  }
  const uint16_t index = plug->GetIndex();
  // Otherwise the plug goes behind those of equal index: a new 1 in 0, 1, 1, 3 lands before the 3.
  auto at = std::find_if(plugs_.begin(), plugs_.end(), [&](const auto& p) { return p->GetIndex() > index; });
  plugs_.insert(at, std::move(plug));
  return inserted;
}

CPlug2* CUG::FindPlug(std::string_view name) const {
  for (const auto& plug : plugs_)
    if (plug->HasName(name)) return plug.get();
  return nullptr;
}

// n counts from zero among the matches: it is lowered only once direction and datatype agree, so 1
// finds the second match.
CPlug2* CUG::FindPlugByKind(int direction, int datatype, int n) const {
  for (const auto& plug : plugs_) {
    if (plug->GetDirection() == direction && plug->GetDatatype() == datatype && n-- == 0) return plug.get();
  }
  return nullptr;
}

// For plugs A, unused spare, B, the position of B is 1. Null means there is no unit, the plug is
// not in this module, or the unit has fewer plugs.
UPlug* CUG::FindDspPlug(const CPlug2* plug) const {
  if (!dsp_unit_) return nullptr;
  int32_t position = 0;
  for (const auto& p : plugs_) {
    if (p.get() == plug) return position < dsp_unit_->plug_count() ? dsp_unit_->get_plug(position) : nullptr;
    if (!p->IsUnusedSpare()) ++position;
  }
  return nullptr;
}

void CUG::PostToDspClones(int32_t code, int32_t value) {
  it_ug_clones units(dsp_unit_);
  for (units.First(); !units.IsDone(); units.Next()) units.CurrentItem()->post_ui_notify(code, value);
}

// Looks at outputs only, so it finds wires from this module to the given one; the opposite
// direction needs the call on the other module.
bool CUG::HighlightWiresTo(CUG* module) {
  bool found = false;
  for (const auto& plug : plugs_) {
    if (plug->GetDirection() != DR_OUT) continue;
    for (CLine2* wire : plug->GetLines()) {
      CPlug2* other = wire->GetOtherPlug(plug.get());
      if (other && other->GetOwner() == module) {
        wire->SetHighlight();
        found = true;
      }
    }
  }
  return found;
}

// CreateDspUnit reads muted_ when it builds, so the change reaches the sound only through the
// restart.
void CUG::ToggleMute() {
  muted_ = !muted_;
  NotifyAll(kNotifyMuteToggled, reinterpret_cast<intptr_t>(&muted_));
  // A running engine is built again without or with this module.
  if (CRavelcordDocBase* document = GetDocument(); document && document->GetApp())
    document->GetApp()->RestartAudio();
}

// Only the owning pointers move, so plug addresses held elsewhere stay good while InsertPlug sets
// the order anew.
void CUG::ResortPlugs() {
  PlugList all = std::move(plugs_);
  plugs_.clear();
  for (auto& plug : all) InsertPlug(std::move(plug));
}

// Plugs are matched by name, wires in the first pass and values in the second. A plug with no
// namesake here passes on neither.
void CUG::TakeOverPlugs(CUG* other) {
  for (size_t i = other->plugs_.size(); i-- > 0;) {
    CPlug2* theirs = other->plugs_[i].get();
    if (CPlug2* mine = FindPlug(theirs->get_name())) mine->ReconnectLike(theirs);
  }
  for (size_t i = other->plugs_.size(); i-- > 0;) {
    CPlug2* theirs = other->plugs_[i].get();
    if (CPlug2* mine = FindPlug(theirs->get_name())) mine->SetValueText(theirs->GetValueText());
  }
  SetRect(kViewPanel, other->GetRect(kViewPanel));
  SetRect(kViewStructure, other->GetRect(kViewStructure));
  SetTitle(other->GetTitle());
  // Copied directly, without the notice and audio restart of ToggleMute.
  muted_ = other->muted_;
}

CPlug2* CUG::LastBoundaryPlug() const {
  for (auto it = plugs_.rbegin(); it != plugs_.rend(); ++it)
    if ((*it)->GetDirection() == DR_CONTAINER_IO) return it->get();
  return nullptr;
}

// Passes ownership to the caller without cutting links or sending notices. A plug that is not in
// the list gives null.
std::unique_ptr<CPlug2> CUG::TakePlug(CPlug2* plug) {
  auto at = std::find_if(plugs_.begin(), plugs_.end(), [&](const auto& p) { return p.get() == plug; });
  if (at == plugs_.end()) return nullptr;
  std::unique_ptr<CPlug2> taken = std::move(*at);
  plugs_.erase(at);
  return taken;
}

void CUG::RemovePlug(CPlug2* plug) {
  // Taken out first: removing the partner may drop spares and come back here for this plug.
  std::unique_ptr<CPlug2> taken = TakePlug(plug);
  // A nested call for a plug already taken out ends here. The raw pointer stays usable below
  // because taken still holds the plug.
  if (!taken) return;
  if (auto* boundary = dynamic_cast<CPlugIO2*>(plug); boundary && !IsReading()) {
    if (auto* partner = dynamic_cast<CPlugIO2*>(boundary->GetPartnerPlug())) {
      // Both ends are cleared before the other module removes the partner, so that call finds no
      // way back to this plug.
      boundary->SetPartner(nullptr);
      if (partner->GetPartnerPlug() == boundary) partner->SetPartner(nullptr);
      if (CUG* other = partner->GetOwner()) other->RemovePlug(partner);
    }
  }
  // Destroyed before the notice, so the container hears of the change when the plug is gone.
  taken.reset();
  if (!IsReading()) NotifyContainer(kNotifyChildChanged, reinterpret_cast<intptr_t>(this));
}

void CUG::OnPlugsChanged(CPlug2* plug) { NotifyContainer(kNotifyChildChanged, reinterpret_cast<intptr_t>(this)); }

void CUG::OnPlugValueChanged(CPlug2* plug) {
  if (!dsp_unit_) return;
  const InterfaceObject* row = plug->GetInterfaceObject();
  // Settable outputs pass their value on regardless of wires. Any other plug must be an input or
  // parameter without active lines, since a wired one takes its value from the wire.
  if (!(row && (row->GetFlags() & kPlugSettableOutput))) {
    if (plug->CountActiveLines() > 0) return;
    const int direction = plug->GetDirection();
    if (direction != DR_IN && direction != DR_PARAMETER) return;
  }
  // An unused spare has no DSP plug: its position belongs to the next plug.
  if (plug->IsUnusedSpare()) return;
  if (UPlug* dsp = FindDspPlug(plug)) dsp->SetValueText(plug->GetValueText());
}

void CUG::DropSparePlug(CPlug2* plug) {
  const InterfaceObject* row = plug->GetInterfaceObject();
  if (!row || !(row->GetFlags() & kPlugAutoDuplicate)) return;
  if (!plug->GetLines().empty()) return;
  // RemovePlug takes the partner along, so a wire on the partner's side keeps both.
  if (CPlug2* partner = plug->GetPartnerPlug(); partner && !partner->GetLines().empty()) return;
  RemovePlug(plug);
}

void CUG::UpgradeFromVersion(int32_t v) {
  const Module_Info* type = GetModuleType();
  if (!type) return;
  const std::string name = type->GetName();
  // These three end by deleting this module: nothing may follow.
  if (name == "Sample Player obsolete") {
    if (ReplaceBy("Soundfont Player")) Delete();
    return;
  }
  if (name == "Switch2") return UpgradeSwitch("Switch (Many->1)", DR_IN);
  if (name == "Switch") return UpgradeSwitch("Switch (1->Many)", DR_OUT);
  // With 3 as the highest index and six rows in the type, plugs 4 and 5 are added; a module with
  // no plugs gets every row. Gaps below the highest are not filled.
  int32_t highest = -1;
  for (const auto& plug : plugs_) highest = std::max<int32_t>(highest, plug->GetIndex());
  for (int32_t i = highest + 1; i < type->GetPlugCount(); ++i) AddPlug(i, type->GetPlug(i));
  if (v < 44) ResortPlugs();
  // Has to follow the loop above, which may have just made the "Response Curve" plug.
  if (v < 17 && name == "VCA") {
    if (CPlug2* curve = FindPlug("Response Curve")) curve->SetValueText("1");
  }
}

// Puts a new module beside this one in the same container and moves wires, values, rectangle and
// title over. This module stays, so the caller must delete it; null means nothing was replaced.
CUG* CUG::ReplaceBy(const std::string& type_name) {
  if (!container_) return nullptr;
  std::unique_ptr<CDocOb> made = CreateByTypeName(type_name);
  auto* module = dynamic_cast<CUG*>(made.get());
  if (!module) return nullptr;
  made.release();
  container_->AddChild(std::unique_ptr<CDocOb>(module));
  module->TakeOverPlugs(this);
  return module;
}

void CUG::UpgradeSwitch(const char* new_type, int rewired_direction) {
  CUG* replacement = ReplaceBy(new_type);
  // If the new type cannot be made, the old switch stays in the patch.
  if (!replacement) return;
  // The old switch's choices become the new switch's spares, one per plug; each wire on the
  // last (spare) plug makes the next spare.
  std::vector<CPlug2*> old_plugs;
  for (const auto& plug : plugs_) old_plugs.push_back(plug.get());
  for (CPlug2* plug : old_plugs) {
    if (plug->GetDirection() != rewired_direction || replacement->GetPlugs().empty()) continue;
    replacement->GetPlugs().back()->ReconnectLike(plug);
  }
  std::unique_ptr<CDocOb> made = CreateByTypeName("List Entry");
  if (auto* entry = dynamic_cast<CUG*>(made.get())) {
    made.release();
    // container_ is not null here, because ReplaceBy returns null without one.
    container_->AddChild(std::unique_ptr<CDocOb>(entry));
    doc_rect box = entry->GetRect(kViewStructure);
    // Shifts the entry's box by the old switch's corner: 0 to 80 across, with the switch at 200,
    // becomes 200 to 280.
    box.left += structure_rect_.left;
    box.right += structure_rect_.left;
    box.top += structure_rect_.top;
    box.bottom += structure_rect_.top;
    entry->SetRect(kViewStructure, box);
    CPlug2* from = entry->FindPlug("Choice");
    CPlug2* to = replacement->FindPlug("Choice");
    if (from && to) container_->AddLine(from, to);
  }
  // Comes last because the steps above still use this module's rectangle and container.
  Delete();
}

// Unused spares do not count: three sample inputs, one of them an unused spare, give 2.
int32_t CUG::CountAudioPlugs(int direction) const {
  int32_t count = 0;
  for (const auto& plug : plugs_)
    if (plug->GetDatatype() == DT_FSAMPLE && plug->GetDirection() == direction && !plug->IsUnusedSpare()) ++count;
  return count;
}

CPlug2* CUG::FindMidiPlug(int direction) const {
  for (const auto& plug : plugs_)
    if (plug->GetDatatype() == DT_MIDI && plug->GetDirection() == direction && !plug->IsUnusedSpare())
      return plug.get();
  return nullptr;
}
