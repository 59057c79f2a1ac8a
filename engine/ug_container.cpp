#include "engine/ug_container.h"

#include <algorithm>

#include "engine/adder.h"
#include "engine/graph_builder.h"
#include "engine/interface_object.h"
#include "modules/control/ug_io_mod.h"

ug_base* Voice::AddModule(std::unique_ptr<ug_base> module) {
  modules.push_back(std::move(module));
  return modules.back().get();
}

VoiceList::VoiceList() { voices_.push_back(std::make_unique<Voice>(0)); }

VoiceList::~VoiceList() = default;

ug_container::ug_container() {
  set_process_routine(&ug_container::process_sleep);
  // Until a parent container takes it in (the root never is): its own summers stay with it.
  summer_owner = this;
}

ug_container::~ug_container() {
  // Before the module part: its plugs go after every module that could still be wired to them.
  for (auto& v : voices_) v->modules.clear();
}

void ug_container::list_interface(std::vector<InterfaceObject>& rows) {
  rows.emplace_back(&spare_, typeid(float*), "Spare", DR_CONTAINER_IO, DT_FSAMPLE, "0", "",
                    IO_RENAMEABLE | IO_AUTODUPLICATE | IO_TEMPLATE, "Connection to a module inside");
  rows.emplace_back(&polyphony_, typeid(int16_t), "Polyphony", DR_PARAMETER, DT_ENUM, "6", "range 1,200", 0,
                    "Limits the number of notes you can play at once. (Changes take effect next time you re-start "
                    "the sound)");
  rows.emplace_back(&midi_automation_, typeid(bool), "MIDI Automation", DR_PARAMETER, DT_BOOL, "0", "", 0,
                    "Enables Automation of incoming MIDI Controllers to Knobs. Requires 'MIDI Automator' module "
                    "inside Container");
}

ug_base* ug_container::add_module(std::unique_ptr<ug_base> module) {
  module->parent_container = this;
  module->summer_owner = this;
  return last_voice().AddModule(std::move(module));
}

ug_base* ug_container::find_io_module() {
  for (auto& m : voice_at(0).modules)
    if (m->HasFlag(UGF_CONTAINER_IO)) return m.get();
  auto io = std::make_unique<ug_io_mod>();
  io->SetMaster(GetMaster());
  io->make_plugs_from_interface();
  io->allocate_sample_blocks();
  return add_module(std::move(io));
}

ug_base* ug_container::create_summer(int32_t datatype) {
  std::unique_ptr<ug_base> summer = make_summer(datatype, GetMaster());
  return summer ? add_module(std::move(summer)) : nullptr;
}

void ug_container::link_io() {
  // Linking a nested boundary may add summers to this container's voices: walk a copy.
  std::vector<ug_container*> nested;
  for (auto& v : voices_)
    for (auto& m : v->modules)
      if (auto* c = dynamic_cast<ug_container*>(m.get())) nested.push_back(c);
  for (ug_container* c : nested) c->link_io();
  set_up_voices();
  link_container_plugs(*this);
}

void ug_container::gather_modules(std::vector<ug_base*>& into) const {
  for (auto& v : voices_) {
    for (auto& m : v->modules) {
      if (auto* c = dynamic_cast<const ug_container*>(m.get())) c->gather_modules(into);
      into.push_back(m.get());
    }
  }
}

void ug_container::sort_modules() {
  std::vector<ug_base*> modules;
  gather_modules(modules);
  ::sort_modules(modules);
}

// Audio thread (the host's resume).
void ug_container::open() {
  GetMaster()->ActivateModule(this);
  SetFlags(UGF_OPEN, true);
  polyphony_limit = polyphony_;
  for (auto v = voices_.rbegin(); v != voices_.rend(); ++v) {
    auto& modules = (*v)->modules;
    // Ascending and stable, sorted in place.
    auto lower = [](const auto& a, const auto& b) { return a->sort_order < b->sort_order; };
    for (auto it = modules.begin(); it != modules.end(); ++it)
      std::rotate(std::upper_bound(modules.begin(), it, *it, lower), it, it + 1);
    for (auto& m : modules) {
      m->SetMaster(GetMaster());
      m->voice = (*v)->voice_number;
      m->open();
    }
    (*v)->active = true;
    (*v)->reset = false;
  }
}

// Audio thread (the host's suspend).
void ug_container::close() {
  for (auto& v : voices_) {
    if (!v->active) continue;
    for (auto& m : v->modules) m->close();
    v->active = false;
  }
  ug_base::close();
}
