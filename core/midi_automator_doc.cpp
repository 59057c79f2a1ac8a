/*
 * Builds the engine side of a document module as a pair: the twin from the base class, and a
 * second DSP object found by type name through the registry lookup. The twin's "MIDI Out" is
 * pointed at the second object's plug by proxy, and a plain pointer to that object is kept for the
 * graph build.
 */
#include "core/midi_automator_doc.h"

#include "engine/ug_base.h"

RV_IMPLEMENT_SERIAL(CMidiAutomator, 1)

CMidiAutomator::~CMidiAutomator() {
  if (output_object_) output_object_->document_module = nullptr;
}

std::unique_ptr<CDocOb> CMidiAutomator::CreateInstance(const Module_Info* type) {
  return std::make_unique<CMidiAutomator>(type);
}

ug_base* CMidiAutomator::CreateDspUnit() {
  ug_base* twin = CUG::CreateDspUnit();
  if (twin) CreateOutputObject(twin);
  return twin;
}

void CMidiAutomator::ClearDspUnit() {
  // Only the pointer is dropped, since the engine owns the object.
  CUG::ClearDspUnit();
  output_object_ = nullptr;
}

ug_base* CMidiAutomator::CreateOutputObject(ug_base* twin) {
  output_object_ = nullptr;
  const module_type_lookup* lookup = get_module_type_lookup();
  const Module_Info* type = lookup ? lookup->find_by_name(kOutputTypeName) : nullptr;
  std::unique_ptr<ug_base> made = type ? type->CreateDspObject() : nullptr;
  if (!made) return nullptr;
  made->make_plugs_from_interface();
  made->allocate_sample_blocks();
  made->document_module = this;
  made->SetMaster(twin->GetMaster());
  UPlug* routed = twin->find_plug_by_name("MIDI Out");
  UPlug* taking_over = made->find_plug_by_name("MIDI Out");
  if (routed && taking_over) routed->proxy = taking_over;
  // Handed to the engine through the graph build, which owns it from there.
  output_object_ = made.release();
  return output_object_;
}
