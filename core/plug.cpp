/*
 * Keeps the value text and wires of a module's plug, checks new connections, and follows wires
 * across container boundaries. Connect hands an accepted request to the container; AddLine does
 * the plug's own share once it is given a wire, including values, names and spare plugs. Boundary
 * plugs work in pairs that point at each other through partner_, and names and upstream messages
 * cross from one to the other. Much depends on CDocOb::IsReading: links may dangle during a read,
 * so the destructors then leave them alone.
 */
#include "core/plug.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "core/command_mgr.h"
#include "core/cug.h"
#include "core/document.h"
#include "core/visual_factory.h"
#include "core/wire.h"
#include "engine/interface_object.h"
#include "engine/utilities.h"
#include "platform/classlib/archive.h"
#include "platform/os/message_service.h"

RV_IMPLEMENT_SERIAL_VERSIONABLE(CPlug2, 2)
RV_IMPLEMENT_SERIAL(CPlugNameable, 1)
RV_IMPLEMENT_SERIAL(CPlugIO2, 1)

namespace {

// A count rather than a flag, so that scopes can nest. Above zero, WritePlugPart leaves out wires
// that are not selected.
thread_local int selection_copies = 0;
// A walk upstream passes each plug once; its depth is bounded too, so that a crafted chain of
// thousands of boundary pairs cannot use up the stack.
thread_local int upstream_depth = 0;
constexpr int kMaxUpstreamDepth = 512;

class upstream_guard {
 public:
  upstream_guard() { ++upstream_depth; }
  ~upstream_guard() { --upstream_depth; }
  // The current level is already counted, so 512 nested levels pass and the 513th is refused.
  bool too_deep() const { return upstream_depth > kMaxUpstreamDepth; }
};

// True for an input that is already wired and takes no second wire. MIDI and DT_FSAMPLE inputs are
// exempt and accept several.
bool is_single_input(const CPlug2* plug) {
  const int datatype = plug->GetDatatype();
  return plug->GetDirection() == DR_IN && !plug->GetLines().empty() && datatype != DT_MIDI &&
         datatype != DT_FSAMPLE;
}

// The first wire of a list output settles which choices it carries; Connect holds further wires to
// the same list.
bool is_wired_list_output(const CPlug2* plug) {
  return plug->GetDirection() == DR_OUT && plug->GetDatatype() == DT_ENUM && !plug->GetLines().empty();
}

// Returns null so that Connect can show the reason and give up in one statement.
CLine2* refuse(const char* text) {
  os::show_message(text);
  return nullptr;
}

// The largest magnitude a stored number may have on a plug of the row; 0 for rows of no number.
// Audio values stay within the widest end that the row's range record names (100 V without one):
// the record gives a slider's ends and a wider span, no bound of sign, so a negative pitch (an
// LFO's) reads as stored. Float parameters stay within float's range.
double stored_number_limit(const InterfaceObject& row) {
  switch (row.GetDatatype()) {
    case DT_FSAMPLE: {
      double widest = 0.0;
      // Signs are ignored: ends of 10, 0, 5 and -20 give a limit of 20.
      for (const double end : row.GetRange()) widest = std::max(widest, std::fabs(end));
      return widest;
    }
    case DT_FLOAT: return std::numeric_limits<float>::max();
    case DT_DOUBLE: return std::numeric_limits<double>::max();
    default: return 0.0;
  }
}

}  // namespace

CPlug2::SelectionCopyScope::SelectionCopyScope() { ++selection_copies; }
CPlug2::SelectionCopyScope::~SelectionCopyScope() { --selection_copies; }

CPlug2::CPlug2(CUG* owner, uint16_t index) : index_(index), owner_(owner) {
  // The row is found through the owner, so a plug built without one gets no default here.
  if (const InterfaceObject* row = GetInterfaceObject()) value_ = row->GetDefault();
}

CPlug2::~CPlug2() {
  // Links of objects still being read may dangle (a failed read deletes them in any order).
  if (CDocOb::IsReading()) return;
  // The wires go first, so watchers hear of the removal when the plug has none left.
  DisconnectAll();
  NotifyAll(kNotifyGoingAway, 0);
  if (owner_) owner_->NotifyAll(kNotifyRemoving, reinterpret_cast<intptr_t>(this));
}

void CPlug2::WritePlugPart(CArchive& ar) {
  ar.WriteWord(index_);
  ar.WriteString(value_);
  std::vector<CLine2*> written;
  // The wires are collected before anything is written, because the count precedes them and must
  // equal the number of objects that follow.
  for (CLine2* wire : wires_)
    if ((selection_copies == 0 || wire->IsSelected()) && !CDocOb::IsLeftOut(wire)) written.push_back(wire);
  ar.WriteCount(static_cast<uint32_t>(written.size()));
  for (CLine2* wire : written) ar.WriteObject(wire);
}

void CPlug2::ReadPlugPart(CArchive& ar) {
  index_ = ar.ReadWord();
  value_ = ar.ReadString();
  // Files up to version 35 hold no wire list in the plug's record.
  if (CDocOb::GetFileVersion() <= 35) return;
  const uint32_t count = ar.ReadCount(2);
  for (uint32_t i = 0; i < count; ++i) {
    // Null references are skipped, and a wire listed twice is kept once.
    if (CLine2* wire = ar.ReadRef<CLine2>()) AppendLineIfMissing(wire);
  }
}

void CPlug2::Serialize(CArchive& ar) {
  if (ar.IsStoring()) WritePlugPart(ar);
  else ReadPlugPart(ar);
}

// A value read from a file is checked here rather than in ReadPlugPart, because the row that gives
// its limit is known only once the plug has an owner.
void CPlug2::SetOwner(CUG* owner) {
  owner_ = owner;
  if (!CDocOb::IsReading()) return;
  // A boundary plug's row stands for whatever it carries.
  const InterfaceObject* row = GetInterfaceObject();
  if (!row || row->GetDirection() == DR_CONTAINER_IO) return;
  const double limit = stored_number_limit(*row);
  if (limit <= 0.0) return;
  const double value = read_value_number(value_);
  // Text that yields no number falls back to the row's default.
  if (std::isnan(value)) {
    value_ = row->GetDefault();
  } else if (std::fabs(value) > limit) {
    char text[32];
    // The sign survives the clamp: with a limit of 10, a stored -25 becomes "-10".
    const auto written = std::to_chars(text, text + sizeof text, std::copysign(limit, value));
    value_.assign(text, written.ptr);
  }
}

const InterfaceObject* CPlug2::GetInterfaceObject() const { return owner_ ? owner_->GetPlugRow(index_) : nullptr; }

int32_t CPlug2::GetRowFlags() const {
  const InterfaceObject* row = GetInterfaceObject();
  return row ? row->GetFlags() : 0;
}

int CPlug2::GetDirection() const {
  const InterfaceObject* row = GetInterfaceObject();
  // A plug without a row counts as an input.
  return row ? row->GetDirection() : DR_IN;
}

int CPlug2::GetDatatype() const {
  // The type is that of the effective plug, which may be a different one reached through wires,
  // not necessarily that of this plug's own row.
  const CPlug2* effective = const_cast<CPlug2*>(this)->GetEffectivePlug();
  const InterfaceObject* row = effective->GetInterfaceObject();
  return row ? row->GetDatatype() : DT_ENUM;
}

int CPlug2::GetRangeMin() const {
  int32_t lowest = 0, highest = 0;
  get_enum_range(const_cast<CPlug2*>(this)->GetEffectivePlug()->get_list_spec(), lowest, highest);
  return lowest;
}

int CPlug2::GetRangeMax() const {
  int32_t lowest = 0, highest = 0;
  get_enum_range(const_cast<CPlug2*>(this)->GetEffectivePlug()->get_list_spec(), lowest, highest);
  return highest;
}

std::array<double, 4> CPlug2::GetDefaultRange() const {
  const InterfaceObject* row = const_cast<CPlug2*>(this)->GetEffectivePlug()->GetInterfaceObject();
  return row ? row->GetRange() : std::array<double, 4>{100, 0, 10, 0};
}

std::string CPlug2::get_units() const { return GetDatatype() == DT_FSAMPLE ? "Volts" : ""; }

bool CPlug2::is_shown() const {
  const int32_t flags = GetRowFlags();
  if (!(flags & kPlugNameable)) return false;
  // A spare stays hidden until it, or its partner across the boundary, has a wire.
  if (!(flags & kPlugAutoDuplicate) || !wires_.empty()) return true;
  const CPlug2* partner = GetPartnerPlug();
  return partner && !partner->GetLines().empty();
}

bool CPlug2::is_editable() const {
  if (disabled_) return false;
  if (GetDirection() == DR_OUT && !(GetRowFlags() & kPlugSettableOutput)) return false;
  return !IsUnusedSpare();
}

// Notifies even when the text is unchanged, in which case SetValueText has returned early and the
// document is not marked as modified.
void CPlug2::set_text(const std::string& text) {
  SetValueText(text);
  NotifyAll(kNotifyValueChanged, 0);
}

std::string CPlug2::get_name() const {
  const InterfaceObject* row = GetInterfaceObject();
  return row ? row->GetName() : std::string();
}

bool CPlug2::HasName(std::string_view name) const {
  const InterfaceObject* row = GetInterfaceObject();
  return row ? row->GetName() == name : name.empty();
}

std::string CPlug2::get_list_spec() const {
  // The plug at the end of the walk supplies the row and the module, but that module is asked on
  // behalf of this plug.
  CPlug2* decider = const_cast<CPlug2*>(this)->FollowThrough();
  const InterfaceObject* row = decider->GetInterfaceObject();
  const std::string list_text = row ? row->GetListText() : std::string();
  CUG* module = decider->GetOwner();
  return module ? module->GetPlugListSpec(const_cast<CPlug2*>(this), list_text) : list_text;
}

std::string CPlug2::get_comment() const {
  const InterfaceObject* row = GetInterfaceObject();
  return row ? row->GetComment() : std::string();
}

std::string CPlug2::get_file_extension() const {
  const InterfaceObject* row = const_cast<CPlug2*>(this)->GetEffectivePlug()->GetInterfaceObject();
  // For a plug that holds a file name, the list text serves as the extension.
  return row && (row->GetFlags() & kPlugFileName) ? get_list_spec() : std::string();
}

void CPlug2::SetValueText(const std::string& text) {
  // Equal text stops here, so setting the same value again neither calls the owner nor marks it
  // modified.
  if (text == value_) return;
  value_ = text;
  if (owner_) {
    owner_->OnPlugValueChanged(this);
    owner_->SetModified();
  }
}

void CPlug2::SetPosition(int32_t x, int32_t y) {
  position_ = {x, y};
  NotifyLines(kNotifyRectChanged, 0);
}

ContainerServices* CPlug2::GetContainerServices() const {
  return owner_ ? owner_->GetContainerServices() : nullptr;
}
CContainer* CPlug2::GetContainer() const { return owner_ ? owner_->GetContainer() : nullptr; }
UPlug* CPlug2::GetDspPlug() const { return owner_ ? owner_->FindDspPlug(this) : nullptr; }

CPlug2* CPlug2::OtherEnd(const CLine2* wire) const { return wire->GetOtherPlug(this); }

// With several wires, the first in the list decides.
CPlug2* CPlug2::GetConnectedPlug() const { return wires_.empty() ? nullptr : OtherEnd(wires_.front()); }

// Meant for a plug other than this one, since both ends of each wire are compared.
bool CPlug2::IsConnectedTo(const CPlug2* other) const {
  return std::any_of(wires_.begin(), wires_.end(),
                     [&](const CLine2* w) { return w->GetFromPlug() == other || w->GetToPlug() == other; });
}

int CPlug2::CountActiveLines() const {
  int count = 0;
  for (const CLine2* wire : wires_) {
    const CPlug2* other = OtherEnd(wire);
    // Wires with no far plug, or whose far module is muted, do not count.
    if (other && other->GetOwner() && !other->GetOwner()->IsMuted()) ++count;
  }
  return count;
}

bool CPlug2::HasOwnValue() const {
  const int direction = GetDirection();
  // Muted sources leave an input to itself: with two wires, both from muted modules, the count is
  // 0 and the plug's own value applies.
  if (direction == DR_IN || direction == DR_PARAMETER) return CountActiveLines() == 0;
  return direction == DR_OUT && (GetRowFlags() & kPlugSettableOutput);
}

bool CPlug2::IsDrawnInStructure() const {
  if (GetDirection() == DR_PARAMETER || disabled_) return false;
  return !(wires_.empty() && (GetRowFlags() & kPlugHiddenUnconnected));
}

// A spare is unused while neither it nor its partner has a wire; is_editable refuses such a plug.
bool CPlug2::IsUnusedSpare() const {
  if (!(GetRowFlags() & kPlugAutoDuplicate) || !wires_.empty()) return false;
  const CPlug2* partner = GetPartnerPlug();
  return !partner || partner->GetLines().empty();
}

void CPlug2::NotifyLines(int code, intptr_t data) {
  // Works on a copy, because a watcher may change wires_ during the loop. The wires themselves
  // must stay alive until it ends.
  const WireList walk = wires_;
  for (CLine2* wire : walk) wire->NotifyAll(code, data);
}

void CPlug2::AppendLineIfMissing(CLine2* wire) {
  if (std::find(wires_.begin(), wires_.end(), wire) == wires_.end()) wires_.push_back(wire);
}

// The caller must not touch this plug afterwards, as the owner may have dropped it as a spare.
void CPlug2::RemoveLine(CLine2* wire) {
  wires_.erase(std::remove(wires_.begin(), wires_.end(), wire), wires_.end());
  // May delete this plug: nothing may follow.
  if (owner_) owner_->DropSparePlug(this);
}

// Deletes the wires as well as unlinking them, whereas DetachLinks leaves them alive. The front is
// fetched anew on each pass because deleting a wire can change the list.
void CPlug2::DisconnectAll() {
  while (!wires_.empty()) {
    CLine2* wire = wires_.front();
    // Found before this end is forgotten: a wire with both ends here would otherwise lose its
    // container and be freed by the wrong owner.
    ContainerServices* container = wire->GetContainerServices();
    wire->ForgetPlug(this);
    // Taken out before the wire is deleted, so each pass shortens the list and no pointer to a
    // dead wire remains in it.
    wires_.erase(std::remove(wires_.begin(), wires_.end(), wire), wires_.end());
    // While a patch is read, a wire's destructor leaves its ends alone (a failed read deletes
    // them in any order). The upgrades of a read that succeeded delete wires on purpose: their
    // far ends are whole and forget them here, as the destructor would outside a read.
    if (CDocOb::IsReading()) {
      for (CPlug2* end : {wire->GetFromPlug(), wire->GetToPlug()}) {
        if (end == nullptr) continue;
        std::erase(end->wires_, wire);
        wire->ForgetPlug(end);
      }
    }
    wire->DeleteFrom(container);
  }
}

// A file can list a wire under a plug that is at neither of its ends; such entries are dropped
// here without touching the wire.
void CPlug2::DropForeignLines() {
  std::erase_if(wires_, [this](const CLine2* w) { return w->GetFromPlug() != this && w->GetToPlug() != this; });
}

void CPlug2::DetachLinks() {
  for (CLine2* wire : wires_) wire->ForgetPlug(this);
  wires_.clear();
}

// Gives this plug a wire to each far end of the other plug, whose own wires stay. It goes straight
// to the container, so the checks in Connect do not apply.
void CPlug2::ReconnectLike(CPlug2* other) {
  ContainerServices* container = GetContainerServices();
  if (!container) return;
  // A copy, since adding wires may change the list being walked.
  const WireList walk = other->wires_;
  for (CLine2* wire : walk) {
    if (CPlug2* far = wire->GetOtherPlug(other)) container->AddLine(far, this);
  }
}

// Finds the plug that decides type and list for this one. The first walk crosses to the partner at
// an input and otherwise takes the first wire, so it runs downstream; the second crosses at an
// output and runs upstream. An input without a partner ends the first walk at once and answers
// itself.
CPlug2* CPlug2::FollowThrough() {
  // A crafted patch may hold a loop that does not pass through the start; a plug met twice ends
  // the walk as the start would.
  auto walk = [this](bool partner_at_output) {
    std::vector<CPlug2*> seen{this};
    CPlug2* current = this;
    for (;;) {
      const int direction = current->GetDirection();
      const bool to_partner = partner_at_output ? direction == DR_OUT : direction == DR_IN;
      CPlug2* next = to_partner ? current->GetPartnerPlug() : current->GetConnectedPlug();
      if (!next || std::find(seen.begin(), seen.end(), next) != seen.end()) return current;
      seen.push_back(next);
      current = next;
    }
  };
  CPlug2* first = walk(false);
  // A boundary plug at the end merely carries something else, so it settles nothing and the other
  // way is tried.
  if (!dynamic_cast<CPlugIO2*>(first)) return first;
  CPlug2* second = walk(true);
  if (!dynamic_cast<CPlugIO2*>(second)) return second;
  // Both ways ended at boundary plugs, so the start has to stand for itself.
  return this;
}

void CPlug2::SendUpstream(CPlug2* origin, int code) {
  // Every message starts with an empty set, so plugs passed by an earlier message are reached
  // again.
  UpstreamWalk passed;
  PassUpstream(origin, code, passed);
}

void CPlug2::PassUpstream(CPlug2* origin, int code, UpstreamWalk& passed) {
  upstream_guard guard;
  // Stops at a plug met before, which also ends loops and keeps two routes to the same source from
  // delivering the message twice.
  if (guard.too_deep() || !passed.insert(this).second) return;
  // Anything but an input ends the walk, and its module receives the message along with the plug
  // that first asked.
  if (GetDirection() != DR_IN) {
    if (owner_) owner_->OnPlugMessage(this, origin, code);
    return;
  }
  const WireList walk = wires_;
  for (CLine2* wire : walk) {
    if (wire->GetToPlug() == this && wire->GetFromPlug()) wire->GetFromPlug()->PassUpstream(origin, code, passed);
  }
}

void CPlug2::AddLine(CLine2* wire) {
  wires_.push_back(wire);
  if (owner_) owner_->OnLineConnected(wire);
  const int32_t flags = GetRowFlags();
  // The wire is already in the list, so a size of 1 means it is the first.
  const bool only_wire = wires_.size() == 1;
  // A settable output takes over the value of the input it is first wired to.
  if ((flags & kPlugSettableOutput) && only_wire && wire->GetToPlug())
    SetValueText(wire->GetToPlug()->GetValueText());
  if ((flags & kPlugAutoDuplicate) && only_wire) {
    CPlug2* partner = GetPartnerPlug();
    // A partner that already has wires means the pair left its spare state earlier, so no further
    // spares are added.
    if (!(partner && !partner->GetLines().empty())) {
      // The other side of the boundary needs a fresh spare too, made from the partner's row.
      if (partner && partner->GetOwner())
        partner->GetOwner()->AddPlug(partner->GetIndex(), partner->GetInterfaceObject());
      if (flags & kPlugNameable) {
        if (CPlug2* far = OtherEnd(wire)) SetName(far->get_name());
      }
      // This plug is no longer spare, so a new one from the same row takes its place.
      if (owner_) owner_->AddPlug(index_, GetInterfaceObject());
    }
  }
  if (GetDatatype() == DT_ENUM) SendUpstream(this, kUpstreamListRequest);
}

// A null or identical plug is turned down silently, the other unsuitable pairs with a message.
// Nothing is changed until every check has passed, so a refusal leaves the document unmodified.
CLine2* CPlug2::Connect(CPlug2* other) {
  if (!other || other == this) return nullptr;
  if (GetDirection() == other->GetDirection())
    return refuse("Can't connect same direction plugs (plugs on the left = Inputs, right = Outputs");
  // Boundary plugs take any datatype, so a mismatch counts only when neither side is one.
  if (GetDatatype() != other->GetDatatype() && GetDirection() != DR_CONTAINER_IO &&
      other->GetDirection() != DR_CONTAINER_IO)
    return refuse("Can't connect different plug types (eg you can't connect a voltage p_to a filename)");
  if (is_single_input(this) || is_single_input(other))
    return refuse("This type of plug only accepts only one input");
  if (is_wired_list_output(other)) {
    CPlug2* far = other->GetConnectedPlug();
    // Compares with the list at the far end of the existing wire, since that is what the output
    // already serves.
    if (far && far->get_list_spec() != get_list_spec())
      return refuse("The choices in this listbox are not compatible with that plug");
  }
  if (is_wired_list_output(this)) {
    CPlug2* far = GetConnectedPlug();
    if (far && other->get_list_spec() != far->get_list_spec()) return refuse("This is the wrong type of listbox");
  }
  if (IsConnectedTo(other)) return refuse("These two plugs are already connected");
  ContainerServices* container = GetContainerServices();
  if (!container) return nullptr;
  if (owner_) owner_->SetModified();
  // A running engine is stopped before the new wire and built again with it.
  CRavelcordDocBase* document = owner_ ? owner_->GetDocument() : nullptr;
  // Must stay a named local: it then lives until AddLine has returned, which keeps the pause in
  // force while the wire is made.
  edit_engine_pause pause(document ? document->GetApp() : nullptr);
  return container->AddLine(this, other);
}

CVisualOb* CPlug2::CreateVisual(int view_type) {
  visual_factory* factory = get_visual_factory();
  return factory && view_type == kViewStructure ? factory->create_plug_visual(*this, view_type) : nullptr;
}

uint32_t CPlug2::GetDatatypeColour(int datatype, bool highlighted) {
  switch (datatype) {
    case DT_ENUM: return highlighted ? 0x00C800 : 0x006400;
    case DT_TEXT: return highlighted ? 0x0000C8 : 0x000064;
    case DT_MIDI: return highlighted ? 0x00C8C8 : 0x006464;
    case DT_DOUBLE: return highlighted ? 0xC8C800 : 0x646400;
    case DT_FSAMPLE: return highlighted ? 0xFF3200 : 0x960000;
    default: return 0;
  }
}

CPlugNameable::CPlugNameable(CUG* owner, uint16_t index) : CPlug2(owner, index) {
  // Starts with the row's name, which SetName or a read may replace.
  if (const InterfaceObject* row = GetInterfaceObject()) name_ = row->GetName();
}

std::string CPlugNameable::ReadName(CArchive& ar) { return ar.ReadString(); }
void CPlugNameable::WriteNamePart(CArchive& ar) { ar.WriteString(name_); }

void CPlugNameable::Serialize(CArchive& ar) {
  CPlug2::Serialize(ar);
  if (ar.IsStoring()) WriteNamePart(ar);
  else ReadNamePart(ar);
}

void CPlugNameable::SetName(const std::string& name) {
  // Also ends the exchange between partners: the partner calls back with the same name, finds it
  // stored here, and the recursion stops. For that, name_ must be set before the partner is
  // called.
  if (name == name_) return;
  name_ = name;
  // The datum points at the member itself, so it is good only while this plug lives.
  NotifyAll(kNotifyTitleChanged, reinterpret_cast<intptr_t>(&name_));
  if (CUG* owner = GetOwner()) {
    owner->OnPlugsChanged(this);
    owner->SetModified();
  }
  if (CPlug2* partner = GetPartnerPlug()) partner->SetName(name);
}

CPlugIO2::CPlugIO2(CUG* owner, uint16_t index) : CPlugNameable(owner, index) {
  if (const InterfaceObject* row = GetInterfaceObject()) link_direction_ = row->GetDirection();
}

CPlugIO2::~CPlugIO2() {
  if (CDocOb::IsReading()) return;
  // The partner is cleared only if it points back, so a pair it has formed with another plug
  // survives.
  if (partner_ && partner_->partner_ == this) partner_->partner_ = nullptr;
  partner_ = nullptr;
}

void CPlugIO2::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    CPlugNameable::Serialize(ar);
    ar.WriteWord(static_cast<uint16_t>(link_direction_));
    ar.WriteObject(partner_);
    return;
  }
  const int32_t v = CDocOb::GetFileVersion();
  // The layout depends on the version. Above 28 the name precedes the direction; in version 28 and
  // below the direction comes first and the name is read after it.
  if (v > 28) CPlugNameable::Serialize(ar);
  else CPlug2::Serialize(ar);
  link_direction_ = ar.ReadWord();
  if (v < 29) ReadNamePart(ar);
  CPlugIO2* partner = ar.ReadRef<CPlugIO2>();
  // A plug recorded as its own partner is read as unlinked.
  partner_ = partner == this ? nullptr : partner;
}

void CPlugIO2::DetachLinks() {
  if (partner_ && partner_->partner_ == this) partner_->partner_ = nullptr;
  partner_ = nullptr;
  CPlug2::DetachLinks();
}

// Keeps the link mutual: if A names B but B names C or nothing, A lets go of B.
void CPlugIO2::DropOneSidedPartner() {
  if (partner_ && partner_->partner_ != this) partner_ = nullptr;
}

void CPlugIO2::PassUpstream(CPlug2* origin, int code, UpstreamWalk& passed) {
  // On the input side the message follows the wires. Otherwise it crosses to the partner, and
  // without one it ends here with no module told.
  if (link_direction_ == DR_IN) {
    CPlug2::PassUpstream(origin, code, passed);
    return;
  }
  upstream_guard guard;
  if (guard.too_deep() || !passed.insert(this).second) return;
  if (partner_) partner_->PassUpstream(origin, code, passed);
}

// Pairs this plug with the free boundary plug on the other side and sets both directions. An IO
// module looks to the module that contains it, a container to the IO module inside it, and any
// other module to the IO module beside it.
void CPlugIO2::LinkPartner(CLine2* wire) {
  CUG* owner = GetOwner();
  if (!owner) return;
  CUG* other_side = nullptr;
  if (owner->GetTypeFlags() & kTypeIoModule) {
    if (ContainerServices* container = owner->GetContainerServices()) other_side = container->AsModule();
  } else if (auto* own_inside = dynamic_cast<ContainerServices*>(owner)) {
    // A container module's boundary plug pairs with its own IO module, inside it.
    other_side = own_inside->GetIOModule();
  } else if (ContainerServices* container = owner->GetContainerServices()) {
    other_side = container->GetIOModule();
  }
  if (!other_side) return;
  // Without a free boundary plug on the other side the pair is not linked and this plug stays
  // unlinked (direction 2); the wire is still attached.
  auto* partner = dynamic_cast<CPlugIO2*>(other_side->LastBoundaryPlug());
  // A partner that is already linked is left alone, as taking it would break its existing pair.
  if (!partner || partner == this || partner->partner_) return;
  partner_ = partner;
  partner->partner_ = this;
  CPlug2* far = wire->GetOtherPlug(this);
  // With a wire from a module's output, this plug becomes the input and its partner the output
  // that carries the signal on.
  if (far && far->GetDirection() != DR_IN) {
    link_direction_ = DR_IN;
    partner->link_direction_ = DR_OUT;
  } else {
    link_direction_ = DR_OUT;
    partner->link_direction_ = DR_IN;
    // The far plug is an input, so its value moves to the partner, which is now the input that
    // feeds it.
    if (far) partner->SetValueText(far->GetValueText());
  }
  // The pair is already linked, so SetName names the partner as well.
  if (far) SetName(far->get_name());
}

void CPlugIO2::AddLine(CLine2* wire) {
  // Must precede the base call, which asks for the partner to decide on spares and values.
  if (!partner_) LinkPartner(wire);
  CPlug2::AddLine(wire);
  // Returns at once if the partner already has this name.
  if (partner_) partner_->SetName(get_name());
}
