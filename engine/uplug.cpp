#include "engine/uplug.h"

#include <algorithm>
#include <iterator>

#include "engine/input_array.h"
#include "engine/midi_queue.h"
#include "engine/sample_block.h"
#include "engine/ug_base.h"
#include "engine/ug_container.h"

UPlug::UPlug(ug_base* owner, const InterfaceObject& row)
    : buffer_member(row.GetBufferMember()),
      module(owner),
      variable(row.GetVariable()),
      direction(row.GetDirection()),
      datatype(row.GetDatatype()) {
  if (row.GetFlags() & IO_POLYPHONIC_INPUT) flags |= PF_POLYPHONIC_INPUT;
  if (row.GetFlags() & IO_MANY_CONNECTIONS) flags |= PF_MANY_CONNECTIONS;
  if (datatype == DT_MIDI && variable && IsOutput()) static_cast<midi_output*>(variable)->SetOwner(owner);
}

UPlug::UPlug(ug_base* owner, int32_t plug_direction, int32_t plug_datatype)
    : module(owner), direction(plug_direction), datatype(plug_datatype) {
  MakeOwnStorage();
}

UPlug::UPlug(ug_base* owner, int32_t plug_direction, int32_t plug_datatype, no_storage)
    : module(owner), direction(plug_direction), datatype(plug_datatype) {}

UPlug::UPlug(ug_base* owner, const UPlug& like)
    : module(owner), direction(like.direction), datatype(like.datatype), flags(like.flags) {
  MakeOwnStorage();
}

void UPlug::MakeOwnStorage() {
  if (datatype == DT_MIDI) {
    if (IsOutput()) {
      // Until its module gives it a queue of its own.
      variable = &midi_output::shared_empty();
    } else {
      own_reader_ = std::make_unique<midi_input>();
      own_reader_->Attach(&midi_output::shared_empty());
      variable = own_reader_.get();
    }
  } else if (datatype != DT_FSAMPLE) {
    // Audio plugs get their block or slot from allocate_sample_blocks.
    own_storage_.allocate(datatype);
    variable = own_storage_.GetVariable();
  }
}

UPlug::~UPlug() {
  while (!connections.empty()) connector::remove(connections.back());
  own_storage_.free_storage();
}

USampBlock* UPlug::GetSampleBlock() const {
  if (!variable) return nullptr;
  if (IsOutput()) return static_cast<USampBlock*>(variable);
  return *static_cast<USampBlock**>(variable);
}

float* UPlug::GetSamplePointer() const {
  USampBlock* b = GetSampleBlock();
  return b ? b->GetBlock() : nullptr;
}

// Render.
float UPlug::GetSample() const {
  return GetSampleBlock()->GetValue(static_cast<int32_t>(module->GetClock() - module->GetBlockStartTime()));
}

// Render.
void UPlug::SetState(uint32_t time, int32_t new_state) {
  if (new_state == state && new_state != ST_ONE_OFF) return;
  module->set_output_state(time, this, new_state);
}

bool UPlug::IsFedByModule() const {
  if (connections.empty()) return false;
  if (IsOutput()) return true;
  return connections.front()->from->GetFedInput() == nullptr;
}

int32_t UPlug::GetIndex() const {
  for (int32_t i = 0; i < module->plug_count(); ++i)
    if (module->get_plug(i) == this) return i;
  return -1;
}

namespace {
// Code 1: the module sends "ST_ONE_OFF" on every output whose value changed. A module that is not
// part of an engine yet has nobody to tell.
void tell_value_changed(ug_base* module) {
  if (module->GetMaster()) module->post_ui_notify(1, 0);
}
}  // namespace

void UPlug::SetValueText(std::string_view text) {
  if (datatype == DT_MIDI) return;
  if (IsOutput()) {
    if (datatype != DT_FSAMPLE) return;
    if (USampBlock* block = GetSampleBlock()) sVariable(block, DT_FSAMPLE).parse(text);
    flags |= PF_VALUE_CHANGED;
    tell_value_changed(module);
    return;
  }
  if (!connections.empty()) {
    // An input wired to a module takes its value from there.
    UPlug* source = connections.front()->from;
    auto* parameter = dynamic_cast<UParameter*>(source);
    if (!parameter) return;
    parameter->SetValue(text);
    parameter->flags |= PF_VALUE_CHANGED;
    tell_value_changed(parameter->module);
    return;
  }
  // New plugs and connections are made only while the graph is built: once the engine renders,
  // the audio thread walks them.
  if (module->HasFlag(UGF_OPEN) || !module->parent_container) return;
  ug_base* io = module->parent_container->find_io_module();
  auto parameter = std::make_unique<UParameter>(io, this);
  parameter->SetValue(text);
  UParameter* made = parameter.get();
  io->add_plug(std::move(parameter));
  module->connect(made, this);
}

UParameter::UParameter(ug_base* io_module, UPlug* fed_input)
    : UPlug(io_module, DR_OUT, fed_input->datatype, no_storage{}), fed_input_(fed_input) {
  value_.allocate(datatype);
  variable = value_.GetVariable();
}

UParameter::~UParameter() {
  // The fed inputs still point at the storage until their connectors go.
  while (!connections.empty()) connector::remove(connections.back());
  value_.free_storage();
}

connector* connector::make(UPlug* from, UPlug* to) {
  auto* c = new connector{from, to};
  from->connections.push_back(c);
  to->connections.push_back(c);
  return c;
}

void connector::remove(connector* c) {
  // Sought from the back, where a plug's teardown takes its connectors, so that taking down N
  // of them stays linear.
  for (UPlug* p : {c->from, c->to}) {
    auto& list = p->connections;
    const auto found = std::find(list.rbegin(), list.rend(), c);
    if (found != list.rend()) list.erase(std::next(found).base());
  }
  if ((c->to->flags & PF_MANY_CONNECTIONS) && c->to->variable)
    static_cast<BaseInputArray*>(c->to->variable)->remove(c);
  else if (c->to->datatype == DT_MIDI && !c->to->IsOutput() && c->to->variable) {
    // A reader left on the queue would hold back its writer for good once the ring wraps.
    auto* reader = static_cast<midi_input*>(c->to->variable);
    if (reader->GetQueue() == c->from->variable) reader->Attach(&midi_output::shared_empty());
  }
  // A queued state change would otherwise reach its handler with a freed connector.
  c->to->module->DropStateChanges(c);
  delete c;
}

UPlug* UPlug::resolve_proxy() {
  UPlug* p = this;
  while (p->proxy && p->proxy != p) p = p->proxy;
  return p;
}

void UPlug::dissolve_through_proxy() {
  if (!proxy) return;
  while (!connections.empty()) {
    connector* c = connections.front();
    const bool receiving = c->to == this;
    UPlug* other = receiving ? c->from : c->to;
    connector::remove(c);
    // A crafted patch can wire a boundary round to itself, making a plug its own proxy or the far
    // end of its own wire: joined again, such a wire would come back here for ever. It carries
    // nothing, and goes.
    if (proxy == this || other == this) continue;
    if (receiving) other->module->connect(other, proxy);
    else module->connect(proxy, other);
  }
}

// Render.
void UPlug::WakeConnectedModules() const {
  for (connector* c : connections) c->to->module->wake();
}
