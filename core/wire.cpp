/*
 * Keeps the ends of a wire and the wire lists of its plugs in step. A wire made from two plugs
 * enters their lists at once; one read from an archive first gets its ends and is listed later, by
 * UpgradeFromVersion or OnLoaded. Destruction undoes the links in both directions, except during a
 * read, when the ends can't be relied on. Wires from files up to version 36 are also noted in a
 * per-thread list for the container's upgrade.
 */
#include "core/wire.h"

#include <algorithm>
#include <utility>

#include "core/cug.h"
#include "core/plug.h"
#include "engine/interface_object.h"
#include "platform/classlib/archive.h"

RV_IMPLEMENT_SERIAL(CLine2, 1)
RV_IMPLEMENT_SERIAL(CLine, 1)

namespace {

// Holds plain pointers without owning them; being per thread, it needs no lock.
thread_local std::vector<CLine2*> legacy_wires;

const Module_Info* line_type() {
  const module_type_lookup* lookup = get_module_type_lookup();
  return lookup ? lookup->find_by_name("Line") : nullptr;
}

}  // namespace

std::vector<CLine2*>& legacy_wire_list() { return legacy_wires; }

CLine2::CLine2() : CDocOb(line_type()) {}

// Takes the ends in their recorded order, without orienting them or entering the wire in the
// plugs' lists.
CLine2::CLine2(const CLine& legacy)
    : CDocOb(line_type()), from_(legacy.GetFirstPlug()), to_(legacy.GetSecondPlug()) {}

CLine2::CLine2(CPlug2* a, CPlug2* b) : CDocOb(line_type()) {
  // A boundary plug can serve as either end: with a DR_CONTAINER_IO and b DR_IN the order stays,
  // while with a DR_IN and b DR_CONTAINER_IO the two are exchanged. Neither plug may be null.
  if (a->GetDirection() != DR_IN && b->GetDirection() != DR_OUT) {
    from_ = a;
    to_ = b;
  } else {
    from_ = b;
    to_ = a;
  }
  from_->AddLine(this);
  to_->AddLine(this);
}

CLine2::~CLine2() {
  auto& legacy = legacy_wires;
  // Done before the early return below, so that a wire deleted by a failed read doesn't stay in
  // the list.
  legacy.erase(std::remove(legacy.begin(), legacy.end(), this), legacy.end());
  // Links of objects still being read may dangle (a failed read deletes them in any order).
  if (IsReading()) return;
  // The container is found through the plugs' owners, so this has to come before the ends are
  // cleared.
  if (ContainerServices* container = GetContainerServices()) {
    // Ownership is already being given up: this is the owner's own deletion.
    container->RemoveChild(this).release();
  }
  // Both ends are cleared before either plug is called, so a plug that looks at the wire during
  // RemoveLine finds no ends. A wire with both ends on one plug is removed from it once.
  CPlug2* from = std::exchange(from_, nullptr);
  CPlug2* to = std::exchange(to_, nullptr);
  if (from) from->RemoveLine(this);
  if (to && to != from) to->RemoveLine(this);
}

void CLine2::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    CDocOb::Serialize(ar);
    ar.WriteObject(from_);
    ar.WriteObject(to_);
    return;
  }
  const int32_t v = GetFileVersion();
  // Up to version 36 the record is just the two plug links; reading a base record there would
  // consume the links as something else.
  if (v > 36) {
    CDocOb::Serialize(ar);
    if (v <= 50 && !GetModuleType()) SetModuleType(line_type());
  }
  from_ = ar.ReadRef<CPlug2>();
  to_ = ar.ReadRef<CPlug2>();
  if (v <= 36) legacy_wires.push_back(this);
}

ContainerServices* CLine2::GetContainerServices() {
  // The first end that has an owner decides, and the other end serves when it has none.
  if (from_ && from_->GetOwner()) return from_->GetOwner()->GetContainerServices();
  if (to_ && to_->GetOwner()) return to_->GetOwner()->GetContainerServices();
  return nullptr;
}

void CLine2::UpgradeFromVersion(int32_t v) {
  if (v < 37 && from_ && to_) {
    const int from_direction = from_->GetDirection();
    // Old records may name the ends in either order, so they are turned to run from output to
    // input by the same test as in the two-plug constructor.
    if (from_direction == DR_IN || to_->GetDirection() == DR_OUT) std::swap(from_, to_);
  }
  if (v <= 51) {
    if (from_) from_->AppendLineIfMissing(this);
    if (to_) to_->AppendLineIfMissing(this);
  }
}

void CLine2::OnLoaded() {
  // A plug destroyed without knowing of the wire would leave the wire pointing at it.
  ListAtEnds();
}

void CLine2::ListAtEnds() {
  if (from_) from_->AppendLineIfMissing(this);
  if (to_) to_->AppendLineIfMissing(this);
}

// A wire counts as selected when the module around it is selected, or when the modules at both
// ends are; one selected end isn't enough.
bool CLine2::IsSelected() {
  ContainerServices* container = GetContainerServices();
  if (container && container->AsModule() && container->AsModule()->IsSelected()) return true;
  CUG* from_module = from_ ? from_->GetOwner() : nullptr;
  CUG* to_module = to_ ? to_->GetOwner() : nullptr;
  return from_module && to_module && from_module->IsSelected() && to_module->IsSelected();
}

void CLine2::SetHighlight() {
  highlighted_ = 1;
  NotifyAll(kNotifyRectChanged, 0);
  NotifyAll(kNotifyHighlightSet, 0);
}

CPlug2* CLine2::GetOtherPlug(const CPlug2* plug) const {
  if (plug == from_) return to_;
  if (plug == to_) return from_;
  return nullptr;
}

// Clears the wire's side only; the plug's own list is left as it is.
void CLine2::ForgetPlug(const CPlug2* plug) {
  if (from_ == plug) from_ = nullptr;
  if (to_ == plug) to_ = nullptr;
}

bool CLine2::JoinsCompatiblePlugs() const {
  if (!from_ || !to_ || !from_->GetInterfaceObject() || !to_->GetInterfaceObject()) return true;
  const int from_direction = from_->GetDirection();
  const int to_direction = to_->GetDirection();
  // Also rejects two boundary plugs, since their directions are equal. A boundary plug and an
  // input pass whatever their datatypes, while an output and an input need the same one.
  if (from_direction == to_direction) return false;
  return from_direction == DR_CONTAINER_IO || to_direction == DR_CONTAINER_IO ||
         from_->GetDatatype() == to_->GetDatatype();
}

void CLine::Serialize(CArchive& ar) {
  CGraphicObject::Serialize(ar);
  first_ = ar.ReadRef<CPlug2>();
  second_ = ar.ReadRef<CPlug2>();
}

void register_document_object_classes() {
  classlib::register_class(CDocOb::classInfo);
  classlib::register_class(CUG::classInfo);
  classlib::register_class(CPlug2::classInfo);
  classlib::register_class(CPlugNameable::classInfo);
  classlib::register_class(CPlugIO2::classInfo);
  classlib::register_class(CLine2::classInfo);
  classlib::register_class(CLine::classInfo);
}
