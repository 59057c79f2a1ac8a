// Building a container's sub-patch into the engine: the twins of its modules, the values typed on
// unconnected inputs, the wires as connections, and the hidden MIDI routing of the automator.
#include <memory>

#include "core/container.h"
#include "core/generic_parameter.h"
#include "core/midi_automator_doc.h"
#include "core/plug.h"
#include "core/wire.h"
#include "engine/rv_exception.h"
#include "engine/ug_container.h"
#include "engine/ug_control.h"

namespace {

// The first module fed by m that has a document module (m may be a summer or an IO module, which
// the user cannot see): output plugs from the last to the first, connections in order.
CUG* first_downstream_with_document(const ug_base* m) {
  for (int32_t i = m->plug_count() - 1; i >= 0; --i) {
    const UPlug* p = m->get_plug(i);
    if (!p->IsOutput()) continue;
    for (const connector* c : p->connections)
      if (CUG* document = CUG::OfTwin(c->to->module)) return document;
  }
  return nullptr;
}

// The controls the automator drives: sliders and list entries, which list as options.
bool is_automatable_control(CUG* module) {
  auto* control = dynamic_cast<generic_parameter*>(module);
  return control && control->is_option();
}

// Connects the named plugs when both exist, through the receiving side's module.
void connect_by_name(ug_base* through, ug_base* from, const char* output, ug_base* to, const char* input) {
  UPlug* source = from ? from->find_plug_by_name(output) : nullptr;
  UPlug* destination = to ? to->find_plug_by_name(input) : nullptr;
  if (source && destination) through->connect(source, destination);
}

// The boundary plugs of an IO module and of its container know each other across the boundary.
void link_partner_plugs(CUG* io_module) {
  for (const auto& plug : io_module->GetPlugs()) {
    CPlug2* partner = plug->GetPartnerPlug();
    if (!partner || plug->IsUnusedSpare() || partner->IsUnusedSpare()) continue;
    UPlug* inner = io_module->FindDspPlug(plug.get());
    UPlug* outer = partner->GetDspPlug();
    if (!inner || !outer) continue;
    inner->partner = outer;
    outer->partner = inner;
  }
}

// Every plug with a value of its own (an input or parameter without a live wire, a settable
// output) hands its text to its DSP plug; unused spares have none and take no position.
void give_values(CUG* module, ug_base* twin) {
  int32_t i = 0;
  for (const auto& plug : module->GetPlugs()) {
    if (plug->IsUnusedSpare()) continue;
    if (i >= twin->plug_count()) return;
    if (plug->HasOwnValue()) twin->get_plug(i)->SetValueText(plug->GetValueText());
    ++i;
  }
}

// The wires leaving the module's outputs, except those to or from muted modules and those into a
// boundary whose other side leads nowhere.
void connect_wires(CUG* module) {
  if (module->IsMuted()) return;
  for (const auto& from : module->GetPlugs()) {
    if (from->GetDirection() != DR_OUT) continue;
    for (CLine2* wire : from->GetLines()) {
      CPlug2* to = wire->GetOtherPlug(from.get());
      CUG* receiver = to ? to->GetOwner() : nullptr;
      if (!receiver || receiver->IsMuted()) continue;
      if (CPlug2* partner = to->GetPartnerPlug(); partner && partner->CountActiveLines() == 0) continue;
      UPlug* source = module->FindDspPlug(from.get());
      UPlug* destination = receiver->FindDspPlug(to);
      if (source && destination) receiver->GetDspUnit()->connect(source, destination);
    }
  }
}

}  // namespace

bool CContainer::HoldsVoiceSource() const {
  for (int at = GetFirstModulePosition(); at >= 0;)
    if (GetNextModule(at)->GetTypeFlags() & kTypeVoiceSource) return true;
  return false;
}

ug_base* CContainer::CreateDspUnit() {
  std::unique_ptr<ug_base> twin(CUG::CreateDspUnit());
  if (auto* dsp = dynamic_cast<ug_container*>(twin.get())) BuildDspChildren(dsp);
  return twin.release();
}

void CContainer::BuildDspChildren(ug_container* dsp) {
  auto* own = dynamic_cast<ug_container*>(GetDspUnit());
  for (int at = GetFirstModulePosition(); at >= 0;) {
    CUG* module = GetNextModule(at);
    ug_base* twin = nullptr;
    auto* nested = dynamic_cast<CContainer*>(module);
    if (nested && !nested->HoldsVoiceSource()) {
      // Flattened: the nested modules run in the enclosing container, added where their
      // container stands in the list.
      twin = nested->CUG::CreateDspUnit();
      if (!twin) continue;
      dsp->add_module(std::unique_ptr<ug_base>(twin));
      nested->BuildDspChildren(dsp);
    } else {
      twin = module->CreateDspUnit();
      if (!twin) continue;
      dsp->add_module(std::unique_ptr<ug_base>(twin));
      const int32_t type_flags = module->GetTypeFlags();
      if (auto* automator = dynamic_cast<CMidiAutomator*>(module); automator && (type_flags & kTypeSecondDsp)) {
        ug_base* output = automator->GetOutputObject();
        if (output) {
          dsp->add_module(std::unique_ptr<ug_base>(output));
          output->owning_container = own;
        }
        if (own) own->set_midi_automator(twin, output);
      }
      if (type_flags & kTypeIoModule) link_partner_plugs(module);
    }
    twin->owning_container = own;
    give_values(module, twin);
  }

  for (int at = GetFirstModulePosition(); at >= 0;) connect_wires(GetNextModule(at));

  if (!own || !own->midi_automator()) return;
  // Every automatable control hangs between the automator and its output module, so that the
  // execution order puts the automator first and its output last; the control that sets the
  // automator's channel takes part in neither direction.
  ug_base* automator = own->midi_automator();
  ug_base* output = own->midi_automator_output();
  CUG* excluded = nullptr;
  CUG* automator_document = CUG::OfTwin(automator);
  if (CPlug2* channel = automator_document ? automator_document->FindPlug("Channel") : nullptr)
    if (CPlug2* far = channel->GetConnectedPlug()) excluded = far->GetOwner();
  // The control that chooses the channel would otherwise send its own moves as controllers.
  if (auto* channel_control = excluded ? dynamic_cast<ug_control*>(excluded->GetDspUnit()) : nullptr)
    channel_control->set_sending_enabled(false);
  for (int at = GetFirstModulePosition(); at >= 0;) {
    CUG* control = GetNextModule(at);
    ug_base* control_twin = control->GetDspUnit();
    if (control == excluded || !control_twin || !is_automatable_control(control)) continue;
    connect_by_name(control_twin, automator, "Hidden Output", control_twin, "MIDI In");
    connect_by_name(control_twin, control_twin, "MIDI Out", output, "Hidden Input");
  }
}

void CContainer::PrepareDspGraph() {
  auto* dsp = dynamic_cast<ug_container*>(GetDspUnit());
  if (!dsp) return;
  dsp->link_io();
  dsp->sort_modules();
}

void CContainer::HighlightFeedback(const RvException& e) {
  if (!e.first || !e.second) return;
  CUG* from = CUG::OfTwin(e.first) ? CUG::OfTwin(e.first) : first_downstream_with_document(e.first);
  CUG* to = CUG::OfTwin(e.second);
  if (from && to) from->HighlightWiresTo(to);
}
