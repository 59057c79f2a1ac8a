/*
 * Keeps a control's value for each program in one of three arrays, picked by the datatype, and
 * keeps the DSP twin and the watchers in step with it. The setters end in StoreValue, which writes
 * the slot, hands it to the twin's program values and, for the current program, notifies the
 * watchers and posts a message to the twin. Refresh goes the other way and takes over the value
 * the twin plays. Numbers from an archive go through StoreReadValue, which clamps and stores
 * without telling anyone. SetDatatype must come before any value, since it sizes the array and a
 * store into an empty one is dropped.
 */
#include "controls/control.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "core/bound_parameters.h"
#include "core/container.h"
#include "core/plug.h"
#include "core/wire.h"
#include "engine/interface_object.h"
#include "engine/ug_control.h"
#include "engine/utilities.h"
#include "platform/classlib/archive.h"

RV_IMPLEMENT_SERIAL(CControl, 1)

namespace {
// Flag of an input's descriptor row: the value is the same in every program.
constexpr int32_t kRowIgnoresPrograms = 2;
const std::array<double, 4> kDefaultRange{10.0, 0.0, 10.0, 0.0};
}  // namespace

CControl::CControl(const Module_Info* type) : CUG(type) {
  // At the head, so that the hint is listed before the title.
  PrependParameter(
      parameter_cug_xtra2::parameter_cug_xtra2_text(this, "Hint", &CControl::SetHint, &CControl::GetHint));
}

// The module part tells the container that the control goes away; the parameter part tells its
// own watchers.
CControl::~CControl() = default;

// Larger numbers get fewer places: 0.5 gets three, 12 gets two and 440 gets one. Negative numbers
// fall under the first test and get three.
std::string CControl::FormatValue(double value) {
  const double v = static_cast<float>(value);
  return float_to_string(v, v < 1.0 ? 3 : v < 100.0 ? 2 : 1);
}

// Discards the old values and leaves at most one array filled. The bounds checks elsewhere rely on
// this: an array of another type is empty, so reading it gives 0 and writing it does nothing.
void CControl::SetDatatype(int32_t datatype) {
  datatype_ = datatype;
  double_values_.clear();
  int_values_.clear();
  text_values_.clear();
  if (slot_count_ <= 0) return;
  if (datatype == kDatatypeDouble) double_values_.assign(slot_count_, 0.0);
  if (datatype == kDatatypeList) int_values_.assign(slot_count_, 0);
  if (datatype == kDatatypeText) {
    text_values_.assign(slot_count_, std::string());
    FillAllPrograms("");
  }
}

// Values differ by program only if the "Ignore Program Change" plug exists and is not "1".
// Otherwise one slot is in use, or none when the control has no slots.
int CControl::CountUsedPrograms() const {
  const CPlug2* ignore = FindPlug("Ignore Program Change");
  if (ignore && ignore->GetValueText() != "1") return slot_count_;
  return std::min(1, slot_count_);
}

// A control with one value for the whole patch stays on slot 0, whatever program its container is
// at.
int CControl::GetCurrentProgram() const {
  if (CountUsedPrograms() <= 1) return 0;
  CContainer* container = const_cast<CControl*>(this)->GetContainer();
  return container ? container->GetCurrentProgram() : 0;
}

int CControl::ResolveProgram(int program) const { return program < 0 ? GetCurrentProgram() : program; }

// A program change passes false: the twin holds its values by program already, so the watchers get
// the quiet notice and no message is posted.
void CControl::OnValueChanged(bool push) {
  if (CountUsedPrograms() <= 0) return;
  if (!push) {
    notify_value_changed_quiet();
    return;
  }
  notify_value_changed();
  PushValueToDsp();
}

// An equal value returns early, so a watcher that writes back what it was told starts no loop. The
// order matters: HandValueToTwin reads the slot back from the array, and the twin must have the
// value before OnValueChanged posts the message. A store for another program reaches the twin's
// program values without notice.
template <class T>
void CControl::StoreValue(std::vector<T>& slots, int program, T value) {
  const int p = ResolveProgram(program);
  if (!ReadsProgramOfSlots(p) || p >= static_cast<int>(slots.size())) return;
  if (slots[p] == value) return;
  slots[p] = value;
  HandValueToTwin(p);
  // A value is the program memory's, which the host's chunk keeps: the patch is not marked edited.
  if (p == GetCurrentProgram()) OnValueChanged(true);
}

void CControl::SetValueInt(int program, int32_t value) { StoreValue(int_values_, program, value); }
void CControl::SetValueDouble(int program, double value) { StoreValue(double_values_, program, value); }

// For a list strtol decides, so "3x" gives 3 and text without a number gives 0. The result is not
// held to the list's range, as it is in LoadValueText.
void CControl::SetValueText(int program, const std::string& text) {
  const int p = ResolveProgram(program);
  if (p < 0 || p >= slot_count_) return;
  switch (datatype_) {
    case kDatatypeList: SetValueInt(p, static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10))); break;
    case kDatatypeText: StoreValue(text_values_, p, text); break;
    case kDatatypeDouble:
    case kDatatypeFloat: SetValueDouble(p, read_value_number(text)); break;
    default: break;
  }
}

// With a range of 0 to 4, a loaded 9 is stored as 4. A floating-point text that reads as NaN
// leaves the slot as it was.
void CControl::LoadValueText(int program, std::string_view text) {
  switch (datatype_) {
    case kDatatypeText: SetValueText(program, std::string(text)); break;
    case kDatatypeList: {
      const auto [lowest, highest] = GetValueRange();
      SetValueInt(program, static_cast<int32_t>(clamp_value(string_to_int(text, 10), lowest, highest)));
      break;
    }
    case kDatatypeDouble:
    case kDatatypeFloat:
      if (const double value = read_value_number(text); !std::isnan(value)) {
        const auto [lowest, highest] = GetValueRange();
        SetValueDouble(program, clamp_value(value, lowest, highest));
      }
      break;
    default: break;
  }
}

// Sets what loaded values and those read back from the twin are clamped to. A list without a spec
// has no known ends, so any int32 passes; other types are held to what a float can carry.
std::pair<double, double> CControl::GetValueRange() const {
  if (datatype_ == kDatatypeList) {
    if (get_list_spec().empty()) return {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
    return {get_min(), get_max()};
  }
  constexpr double kFloatMax = std::numeric_limits<float>::max();
  return {-kFloatMax, kFloatMax};
}

// Goes round StoreValue, so neither the twin nor the watchers hear of it and a caller that needs
// them must see to it, as Refresh does. Slots past the array are ignored.
void CControl::StoreReadValue(int32_t slot, double value) {
  if (std::isnan(value) || slot < 0) return;
  const auto [lowest, highest] = GetValueRange();
  const size_t at = static_cast<size_t>(slot);
  if (datatype_ == kDatatypeList && at < int_values_.size())
    int_values_[at] = static_cast<int32_t>(clamp_value(value, lowest, highest));
  else if (datatype_ == kDatatypeDouble && at < double_values_.size())
    double_values_[at] = clamp_value(value, lowest, highest);
}

double CControl::GetValueDouble(int program) {
  const int p = ResolveProgram(program);
  return p >= 0 && p < static_cast<int>(double_values_.size()) ? double_values_[p] : 0.0;
}

int32_t CControl::GetValueInt(int program) {
  const int p = ResolveProgram(program);
  return p >= 0 && p < static_cast<int>(int_values_.size()) ? int_values_[p] : 0;
}

// The result is -1 only when there is no slot to show. With one slot, program 5 gives 0.
int CControl::ShownSlot(int program) const {
  int p = program < 0 ? std::max(0, GetCurrentProgram()) : program;
  // A control with fewer slots than programs (a display) shows its first.
  if (p >= slot_count_) p = slot_count_ > 0 ? 0 : -1;
  return p;
}

std::string CControl::GetValueText(int program) {
  const int p = ShownSlot(program);
  if (p < 0) return {};
  switch (datatype_) {
    case kDatatypeList: return std::to_string(GetValueInt(p));
    case kDatatypeText: return p < static_cast<int>(text_values_.size()) ? text_values_[p] : std::string();
    case kDatatypeDouble:
    case kDatatypeFloat: return FormatValue(GetValueDouble(p));
    default: return "UnSupported Datatype";
  }
}

// Unlike SetValueText, it refuses a negative program instead of taking the current one, and
// notifies no watchers. The twin still gets the slot.
void CControl::ParseValueText(int program, const std::string& text) {
  if (program < 0 || program >= slot_count_) return;
  const size_t p = static_cast<size_t>(program);
  if (datatype_ == kDatatypeList && p < int_values_.size())
    int_values_[p] = static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
  else if (datatype_ == kDatatypeText && p < text_values_.size()) text_values_[p] = text;
  else if (datatype_ == kDatatypeDouble && p < double_values_.size()) double_values_[p] = read_value_number(text);
  HandValueToTwin(program);
}

// The text is parsed once, into slot 0, and the other slots copy the result.
void CControl::FillAllPrograms(const std::string& text) {
  if (slot_count_ <= 0) return;
  SetValueText(0, text);
  CopyValueToPrograms(0, 1, slot_count_ - 1);
}

// The ends are cut to the slots there are. With one slot, a call for 1 to 0 becomes 0 to 0, so the
// slot is copied onto itself, handed over and announced. The notice goes out once, after the loop,
// if the current program is in the range.
void CControl::CopyValueToPrograms(int source, int first, int last) {
  if (source < 0 || source >= slot_count_) return;
  first = std::min(first, slot_count_ - 1);
  last = std::min(last, slot_count_ - 1);
  for (int i = std::max(first, 0); i <= last; ++i) {
    if (datatype_ == kDatatypeList && !int_values_.empty()) int_values_[i] = int_values_[source];
    if (datatype_ == kDatatypeText && !text_values_.empty()) text_values_[i] = text_values_[source];
    if (datatype_ == kDatatypeDouble && !double_values_.empty()) double_values_[i] = double_values_[source];
    HandValueToTwin(i);
  }
  const int current = GetCurrentProgram();
  if (current >= first && current <= last) OnValueChanged(true);
}

void CControl::HandValueToTwin(int program) {
  if (auto* twin = dynamic_cast<ug_control*>(GetDspUnit())) HandValueTo(*twin, program);
}

void CControl::HandValueTo(ug_control& twin, int program) {
  if (datatype_ == kDatatypeText) twin.program_values().set_text(program, GetValueText(program));
  else
    twin.program_values().set(program,
                              datatype_ == kDatatypeList ? GetValueInt(program) : GetValueDouble(program));
}

// Gives the twin its whole state. It is repeated after a plug change because "Ignore Program
// Change" alters the count of programs in use. Without a container the twin's current program is
// left as it is.
void CControl::HandValuesToTwin() {
  auto* twin = dynamic_cast<ug_control*>(GetDspUnit());
  if (!twin) return;
  control_program_values& values = twin->program_values();
  values.set_used(CountUsedPrograms());
  if (CContainer* container = GetContainer()) values.set_current(container->GetCurrentProgram());
  for (int p = 0; p < slot_count_; ++p) HandValueTo(*twin, p);
}

// The message does not carry the value, so the twin's program values must be written first, as
// StoreValue and CopyValueToPrograms do.
void CControl::PushValueToDsp() {
  if (auto* twin = dynamic_cast<ug_control*>(GetDspUnit())) twin->post_ui_notify(1, 0);
}

// HandValuesToTwin looks the twin up through GetDspUnit, so it has to follow the base call. The
// message is posted once the values are in place.
ug_base* CControl::CreateDspUnit() {
  ug_base* twin = CUG::CreateDspUnit();
  HandValuesToTwin();
  if (twin) twin->post_ui_notify(2, 0);
  return twin;
}

void CControl::Refresh() {
  auto* twin = dynamic_cast<ug_control*>(GetDspUnit());
  if (!twin) return;
  const int program = GetCurrentProgram();
  // A number comes back as the number the twin plays: a text on the way would round it.
  if (datatype_ == kDatatypeText) {
    ParseValueText(program, twin->value_as_text());
  } else {
    // Unlike ParseValueText, this does not hand the slot to the twin, hence the call after it,
    // which passes on the clamped number.
    StoreReadValue(program, twin->value_as_number());
    HandValueToTwin(program);
  }
  // The quiet notice posts nothing to the DSP, so the twin is not sent its own value as a change.
  notify_value_changed_quiet();
}

void CControl::OnProgramChange(int program) {
  if (CountUsedPrograms() > 1) OnValueChanged(false);
}

doc_rect CControl::GetRect(int view_type) {
  return view_type == kViewPanel ? panel_rect_ : CUG::GetRect(view_type);
}

void CControl::SetRect(int view_type, const doc_rect& rect) {
  if (view_type != kViewPanel) {
    CUG::SetRect(view_type, rect);
    return;
  }
  if (rect == panel_rect_) return;
  panel_rect_ = rect;
  // CDocOb is named because the parameter base has a NotifyAll of its own.
  CDocOb::NotifyAll(kNotifyRectChanged, kViewPanel);
}

void CControl::SetTitle(const std::string& title) {
  CUG::SetTitle(title);
  RequestRebuild();
}

void CControl::SetContainer(ContainerServices* container) {
  // Program memory matches values to controls by this id: a control entering a container takes
  // an id that is free there.
  if (container && container != GetContainerServices())
    if (CContainer* into = container->AsContainer()) SetParameterId(into->AssignParameterId(GetParameterId()));
  // Comes after the id is settled: the test above compares with the container the control is still
  // in, so setting the same one again keeps the id.
  CUG::SetContainer(container);
}

void CControl::RequestRebuild() {
  NotifyContainer(kNotifyChildChanged, reinterpret_cast<intptr_t>(static_cast<CDocOb*>(this)));
  RefreshAppearance();
}

void CControl::OnPlugValueChanged(CPlug2* plug) {
  CUG::OnPlugValueChanged(plug);
  // The ends, the appearance and "Ignore Program Change" decide the values the twin plays.
  HandValuesToTwin();
  const std::string name = plug->get_name();
  if (name == "Appearance" || name == "Show Readout" || name == "Show Title On Panel") RequestRebuild();
  if (name == "MIDI Controller ID") generic_parameter::NotifyAll(kNotifyMidiControllerChanged, 0);
  if (name == "MIDI NRPN") generic_parameter::NotifyAll(kNotifyMidiNrpnChanged, 0);
}

void CControl::SetPlugText(const char* name, const std::string& text) {
  if (CPlug2* plug = FindPlug(name)) plug->SetValueText(text);
}

double CControl::PlugDouble(const char* name) const {
  const CPlug2* plug = FindPlug(name);
  return plug ? read_value_number(plug->GetValueText()) : 0.0;
}

int CControl::PlugInt(const char* name) const {
  const CPlug2* plug = FindPlug(name);
  return plug ? static_cast<int>(std::strtol(plug->GetValueText().c_str(), nullptr, 10)) : 0;
}

// The first wire on an output shapes the control. Title, hint and starting value come from the
// plug at the other end, while range, extension text and row flags come from its effective plug.
// With a second wire the line count is 2 and nothing is taken over. Range and text are set before
// the values are filled in.
void CControl::OnLineConnected(CLine2* wire) {
  CPlug2* source = wire->GetFromPlug();
  if (!source || source->GetOwner() != this) return;
  if (source->GetLines().size() != 1 || source->GetDatatype() == kDatatypeMidi) return;
  CPlug2* target = wire->GetOtherPlug(source);
  if (!target) return;
  CPlug2* effective = target->GetEffectivePlug();
  if (!effective || effective == source) return;
  SetTitle(target->get_name());
  hint_ = target->get_comment();
  SetRangeFromPlug(effective->GetDefaultRange());
  SetTextFromPlug(effective->get_file_extension());
  RefreshAppearance();
  // An empty default leaves the stored values alone.
  if (!target->GetValueText().empty()) FillAllPrograms(target->GetValueText());
  const InterfaceObject* row = effective->GetInterfaceObject();
  if (row && (row->GetFlags() & kRowIgnoresPrograms)) SetPlugText("Ignore Program Change", "1");
}

// Inputs, and outputs that still have a wire, are left alone. With editing enabled, the range,
// text, values and program setting are reset before the base deals with the plug.
void CControl::DropSparePlug(CPlug2* plug) {
  if (plug->GetDirection() == DR_IN || !plug->GetLines().empty()) return;
  if (IsEditEnabled()) {
    SetRangeFromPlug(kDefaultRange);
    SetTextFromPlug("");
    RefreshAppearance();
    FillAllPrograms("");
    SetPlugText("Ignore Program Change", "0");
  }
  CUG::DropSparePlug(plug);
}

int CControl::get_midi_controller_id() const { return PlugInt("MIDI Controller ID"); }
int CControl::get_midi_nrpn() const { return PlugInt("MIDI NRPN"); }

void CControl::set_midi_controller_id(int id) {
  SetPlugText("MIDI Controller ID", std::to_string(id));
  generic_parameter::NotifyAll(kNotifyMidiControllerChanged, 0);
}

void CControl::set_midi_nrpn(int nrpn) {
  SetPlugText("MIDI NRPN", std::to_string(nrpn));
  generic_parameter::NotifyAll(kNotifyMidiNrpnChanged, 0);
}

std::string CControl::get_text() const { return const_cast<CControl*>(this)->GetValueText(-1); }
void CControl::set_text(const std::string& text) { SetValueText(-1, text); }

float CControl::get_normalized() const {
  // The number itself: the text rounds it to two or three places.
  if (datatype_ == kDatatypeDouble) {
    const int p = ShownSlot(-1);
    // Full scale is 10, so 5 gives 0.5. Nothing clamps the result: 12 gives 1.2.
    return p < 0 ? 0.0f : static_cast<float>(const_cast<CControl*>(this)->GetValueDouble(p) * 0.1);
  }
  if (datatype_ == kDatatypeList) return generic_parameter::get_normalized();
  return 0.0f;
}

void CControl::set_normalized(float normalized) {
  if (datatype_ == kDatatypeList) generic_parameter::set_normalized(normalized);
}

void CControl::WriteValues(CArchive& ar) {
  int32_t n = CountUsedPrograms();
  CContainer* container = GetContainer();
  // Without a container that has patch selection, one value stands for the whole patch. ReadValues
  // completes this by copying a lone value to the other slots.
  if (n >= 1 && !(container && container->HasPatchSelect())) n = 1;
  ar.WriteInt32(n);
  // A control read by class name alone (an old self-drawing one) has no value array: its
  // values are written as the zeros it reads.
  if (datatype_ == kDatatypeList) {
    for (int32_t i = 0; i < n; ++i) ar.WriteInt32(GetValueInt(i));
  } else if (datatype_ == kDatatypeText) {
    // Texts carry their own count and go out for each slot, whatever n is, so a reader must not
    // take n as the number of strings.
    ar.WriteCount(static_cast<uint32_t>(text_values_.size()));
    for (const std::string& text : text_values_) ar.WriteString(text);
  } else if (datatype_ == kDatatypeDouble) {
    // The qualified call passes by any override in a derived class, so the stored number is what
    // gets written.
    for (int32_t i = 0; i < n; ++i) ar.WriteDouble(CControl::GetValueDouble(i));
  }
}

void CControl::ReadValues(CArchive& ar, int32_t version) {
  if (version <= 18) {
    const uint32_t count = ar.ReadCount(0);
    const int used = CountUsedPrograms();
    for (uint32_t i = 0; i < count; ++i) {
      const std::string text = ar.ReadString();
      // Skipped only after the string is read: the archive has to stand past the whole list for
      // the fields that follow.
      if (static_cast<int>(i) >= used) continue;
      if (datatype_ == kDatatypeText) ParseValueText(static_cast<int>(i), text);
      else
        StoreReadValue(static_cast<int32_t>(i),
                       datatype_ == kDatatypeList ? string_to_int(text, 10) : read_value_number(text));
    }
    return;
  }
  const int32_t n = ar.ReadInt32();
  if (n < 0) throw classlib::archive_error(classlib::archive_error::reason::bad_length);
  if (datatype_ == kDatatypeList || datatype_ == kDatatypeDouble) {
    const uint32_t width = datatype_ == kDatatypeList ? 4 : 8;
    // Refuses a count the archive cannot hold before reading any of it.
    const uint64_t bytes = static_cast<uint64_t>(n) * width;
    if (bytes > ar.GetBytesLeft()) throw classlib::archive_error(classlib::archive_error::reason::bad_length);
    // Reads n values even if the control has fewer slots. StoreReadValue drops the surplus, and
    // the archive stays in step.
    for (int32_t i = 0; i < n; ++i)
      StoreReadValue(i, datatype_ == kDatatypeList ? ar.ReadInt32() : ar.ReadDouble());
  } else if (datatype_ == kDatatypeText) {
    const uint32_t count = ar.ReadCount(0);
    for (uint32_t i = 0; i < count; ++i) {
      std::string text = ar.ReadString();
      if (i < text_values_.size()) text_values_[i] = std::move(text);
    }
  }
  if (n == 1 && slot_count_ > 1) CopyValueToPrograms(0, 1, slot_count_ - 1);
}

// After the base's part, reading must follow the order of writing field by field. Files up to
// version 83 hold no id at this place and files up to 60 no hint, so those members keep what they
// had.
void CControl::Serialize(CArchive& ar) {
  CUG::Serialize(ar);
  if (ar.IsStoring()) {
    ar.WriteInt32(parameter_id_);
    WriteValues(ar);
    write_doc_rect(ar, panel_rect_);
    ar.WriteString(hint_);
    return;
  }
  const int32_t version = GetFileVersion();
  if (version > 83) parameter_id_ = ar.ReadInt32();
  ReadValues(ar, version);
  panel_rect_ = read_doc_rect(ar);
  if (version > 60) hint_ = ar.ReadString();
}
