/*
 * Holds a container's modules in voices and turns the single graph built at engine start into a
 * polyphonic one. link_io marks the modules that lie between the note source and a polyphony input
 * and puts summers and a monitor behind them; sort_modules then orders the graph and clones the
 * marked modules into spare voices; open starts every voice and suspends the spares. The order
 * matters, because the clones are made from the flags, wiring and sort order that the earlier
 * steps leave in voice 0. Separately, the container keeps a linked list of controls per MIDI
 * controller number and passes incoming controller values to them as events.
 */
#include "engine/ug_container.h"

#include <algorithm>

#include "engine/adder.h"
#include "engine/audio_master.h"
#include "engine/graph_builder.h"
#include "engine/interface_object.h"
#include "engine/ug_control.h"
#include "engine/ug_io_mod.h"
#include "engine/ug_voice_monitor.h"

namespace {

// Matches the top of the Polyphony row's range; make_spare_voices clamps to it, so a larger
// setting makes no more spare voices.
constexpr int16_t kMaxPolyphony = 200;

// Downstream from the note source: every module reached gets UGF_POLYPHONIC_DOWNSTREAM and every
// input it is reached through PF_FROM_NOTE_SOURCE.
void mark_downstream(ug_base* m) {
  // The flag doubles as the visited mark, so a feedback loop ends the walk. A UGF_NO_POLYPHONY
  // module stops it too, although the input it was reached through has already been flagged by the
  // caller.
  if (m->HasFlag(UGF_POLYPHONIC_DOWNSTREAM) || m->HasFlag(UGF_NO_POLYPHONY)) return;
  m->SetFlags(UGF_POLYPHONIC_DOWNSTREAM, true);
  for (int32_t i = 0; i < m->plug_count(); ++i) {
    UPlug* p = m->get_plug(i);
    if (!p->IsOutput()) continue;
    for (connector* c : p->connections) {
      c->to->flags |= PF_FROM_NOTE_SOURCE;
      mark_downstream(c->to->module);
    }
  }
}

// Upstream from a polyphony input, through the modules marked downstream only.
void mark_upstream(ug_base* m) {
  // Requiring the downstream mark keeps out modules that merely feed the region, such as an LFO
  // that no note reaches; the upstream mark ends loops.
  if (!m->HasFlag(UGF_POLYPHONIC_DOWNSTREAM) || m->HasFlag(UGF_POLYPHONIC_UPSTREAM)) return;
  m->SetFlags(UGF_POLYPHONIC_UPSTREAM, true);
  for (int32_t i = 0; i < m->plug_count(); ++i) {
    UPlug* p = m->get_plug(i);
    if (p->IsOutput()) continue;
    for (connector* c : p->connections) mark_upstream(c->from->module);
  }
}

// A snapshot of plain pointers that owns nothing, so that a caller can add modules to the voice
// while walking the list.
std::vector<ug_base*> raw_modules(const Voice& v) {
  std::vector<ug_base*> list;
  list.reserve(v.modules.size());
  for (auto& m : v.modules) list.push_back(m.get());
  return list;
}

using module_iterator = std::vector<std::unique_ptr<ug_base>>::iterator;

// Strictly lower: equal orders compare false both ways, which the stable merge below relies on.
bool lower_order(const std::unique_ptr<ug_base>& a, const std::unique_ptr<ug_base>& b) {
  return a->sort_order < b->sort_order;
}

// Merges the sorted runs [first, middle) and [middle, last), stable and without a buffer: the
// longer run is cut in half, the other at the matching place, the inner pieces change places
// by a rotation, and each side is merged again.
void merge_in_place(module_iterator first, module_iterator middle, module_iterator last) {
  if (first == middle || middle == last) return;
  if (last - first == 2) {
    // One module in each run: equal orders are not swapped, so the earlier one stays first.
    if (lower_order(*middle, *first)) std::iter_swap(first, middle);
    return;
  }
  module_iterator cut_first;
  module_iterator cut_second;
  if (middle - first > last - middle) {
    cut_first = first + (middle - first) / 2;
    // lower_bound here and upper_bound in the other branch both leave modules of equal order from
    // the first run ahead of those from the second.
    cut_second = std::lower_bound(middle, last, *cut_first, lower_order);
  } else {
    cut_second = middle + (last - middle) / 2;
    cut_first = std::upper_bound(first, middle, *cut_second, lower_order);
  }
  // With orders 1 4 6 | 2 3, cut_first is at 4 and cut_second at the end; the rotation gives 1 2 3
  // 4 6 and joined points at 4. What is left to merge is 1 | 2 3 on the left and nothing on the
  // right.
  const module_iterator joined = std::rotate(cut_first, middle, cut_second);
  merge_in_place(first, cut_first, joined);
  merge_in_place(joined, cut_second, last);
}

void sort_range_by_order(module_iterator first, module_iterator last) {
  constexpr std::ptrdiff_t kShortRun = 16;
  if (last - first <= kShortRun) {
    // Insertion sort by rotation: each module moves behind the last one whose order is not higher
    // than its own, so equal ones keep their sequence.
    for (auto it = first; it != last; ++it) std::rotate(std::upper_bound(first, it, *it, lower_order), it, it + 1);
    return;
  }
  const module_iterator middle = first + (last - first) / 2;
  sort_range_by_order(first, middle);
  sort_range_by_order(middle, last);
  merge_in_place(first, middle, last);
}

// Ascending and stable, sorted in place (it runs at open, on the audio thread, so it takes no
// buffer): n log² n at worst, a single pass for a list already in order.
void sort_by_order(std::vector<std::unique_ptr<ug_base>>& modules) {
  if (std::is_sorted(modules.begin(), modules.end(), lower_order)) return;
  sort_range_by_order(modules.begin(), modules.end());
}

}  // namespace

ug_container::ug_container() {
  // The container renders nothing itself, as its modules are activated on their own; its routine
  // just takes it off the run list when no event waits.
  set_process_routine(&ug_container::process_sleep);
  // Until a parent container takes it in (the root never is): its own summers stay with it.
  summer_owner = this;
}

ug_container::~ug_container() {
  // Before the module part: its plugs go after every module that could still be wired to them.
  for (auto& v : voices_) v->modules.clear();
}

void ug_container::list_interface(std::vector<InterfaceObject>& rows) {
  // Being a template row, it gets no plug from make_plugs_from_interface; a new container starts
  // with the two parameters below.
  rows.push_back(plug_row("Spare")
                     .container_io()
                     .audio()
                     .storage(&spare_)
                     .value("0")
                     .flags(IO_RENAMEABLE | IO_AUTODUPLICATE | IO_TEMPLATE)
                     .help("Connection to a module inside"));
  // make_spare_voices reads the value while the graph is built and open copies it to
  // polyphony_limit, hence the restart the help text asks for.
  rows.push_back(plug_row("Polyphony")
                     .parameter()
                     .choice(&polyphony_)
                     .value("6")
                     .list("range 1,200")
                     .help("Limits the number of notes you can play at once. (Changes take effect next time you "
                           "re-start the sound)"));
  rows.push_back(
      plug_row("MIDI Automation")
          .parameter()
          .boolean(&midi_automation_)
          .value("0")
          .help("Enables Automation of incoming MIDI Controllers to Knobs. Requires 'MIDI Automator' module "
                "inside Container"));
}

// Takes ownership and puts the module in the last voice, which is voice 0 until others are made.
// For a nested container this also replaces the summer_owner its constructor set, so summers for
// its own plugs land in this container.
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
  // Must follow the plugs: allocate_sample_blocks walks them to count and assign the audio blocks.
  io->allocate_sample_blocks();
  return add_module(std::move(io));
}

// A null from make_summer is passed on, and connect then leaves the existing wire as it is and
// makes no second one.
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
  // Innermost first: each nested container has finished its own voices and boundary before this
  // one marks its region.
  for (ug_container* c : nested) c->link_io();
  set_up_voices();
  link_container_plugs(*this);
}

void ug_container::set_up_voices() {
  Voice& v0 = voice_at(0);
  ug_base* source = v0.note_source;
  // Without a note source nothing is marked, and the container keeps a single voice.
  if (!source) return;
  mark_downstream(source);
  if (!source->wants_voice_mixing()) return set_up_drum_voices(source);

  // Summers and monitors join voice 0 below: the region is that of the modules made so far.
  const std::vector<ug_base*> region = raw_modules(v0);
  // Depends on mark_downstream having run, since the base rule of has_polyphony_input looks for
  // PF_FROM_NOTE_SOURCE on the inputs.
  for (ug_base* m : region)
    if (m->has_polyphony_input()) mark_upstream(m);
  // Both marks mean the module lies on a path from the note source to a polyphony input. In
  // source, oscillator, VCA, reverb with the polyphony input on the VCA, the reverb is marked
  // downstream only and stays shared.
  for (ug_base* m : region)
    if (m->HasFlag(UGF_POLYPHONIC_DOWNSTREAM) && m->HasFlag(UGF_POLYPHONIC_UPSTREAM)) m->set_polyphonic(true);
  for (ug_base* m : region)
    if (m->HasFlag(UGF_POLYPHONIC)) m->insert_voice_summers();
  // Looks for outputs that feed a module without UGF_POLYPHONIC, so the flags must be final by
  // now.
  insert_voice_monitor(v0);
}

void ug_container::set_up_drum_voices(ug_base* trigger) {
  // Voice 0 means shared: assign_voice_downstream returns at once for such a module, so the
  // trigger keeps its place even if a wire leads back to it.
  trigger->voice = 0;
  trigger->assign_drum_voices();
  // The reference stays good while voices_ grows below, because voices_ holds pointers and the
  // Voice itself does not move.
  std::vector<std::unique_ptr<ug_base>>& shared = voice_at(0).modules;
  for (auto& m : shared)
    if (m->voice > 0) m->set_polyphonic(true);
  // i advances only past modules that stay; after an erase the next module has slid into the same
  // index.
  for (std::size_t i = 0; i < shared.size();) {
    const int32_t k = shared[i]->voice;
    if (k <= 0) {
      ++i;
      continue;
    }
    // Fills in every voice up to k, so that index and voice number agree: if group 3 comes up
    // first, voices 1, 2 and 3 are made together.
    while (voice_count() <= k) {
      voices_.push_back(std::make_unique<Voice>(voice_count()));
      last_voice().note_source = trigger;
      last_voice().note = static_cast<int16_t>(last_voice().voice_number);
    }
    std::unique_ptr<ug_base> moving = std::move(shared[i]);
    shared.erase(shared.begin() + static_cast<std::ptrdiff_t>(i));
    voice_at(k).AddModule(std::move(moving));
  }
  for (int32_t k = 1; k < voice_count(); ++k) insert_voice_monitor(voice_at(k));
  // Puts the first spare index past the end, so open leaves all the drum voices running.
  first_spare_voice_ = voice_count();
}

void ug_container::insert_voice_monitor(Voice& v) {
  // The monitor joins the voice it watches: walk by index.
  for (std::size_t i = 0; i < v.modules.size(); ++i) {
    ug_base* m = v.modules[i].get();
    if (!m->HasFlag(UGF_POLYPHONIC)) continue;
    for (int32_t k = 0; k < m->plug_count(); ++k) {
      UPlug* out = m->get_plug(k);
      if (!out->IsOutput() || out->datatype != DT_FSAMPLE) continue;
      const auto& list = out->connections;
      // Only outputs that leave the polyphonic region are monitored; an output with no connections
      // is skipped as well.
      if (std::none_of(list.rbegin(), list.rend(),
                       [](const connector* c) { return !c->to->module->HasFlag(UGF_POLYPHONIC); }))
        continue;
      // Made at the first output that needs it, so a voice without one has a null monitor.
      if (!v.monitor) {
        auto monitor = std::make_unique<ug_voice_monitor>();
        monitor->SetMaster(GetMaster());
        monitor->make_plugs_from_interface();
        monitor->allocate_sample_blocks();
        monitor->set_voice(&v);
        monitor->parent_container = this;
        monitor->summer_owner = this;
        monitor->set_polyphonic();
        v.monitor = v.AddModule(std::move(monitor));
      }
      // Straight to the monitor, never through a proxy the plug may have.
      UPlug* proxy = out->proxy;
      // connect follows proxies at both ends, so the proxy is cleared for this one call and put
      // back after it.
      out->proxy = nullptr;
      m->connect(out, v.monitor->get_plug(1));
      out->proxy = proxy;
    }
  }
}

// A nested container's modules come before the container itself, at every depth; this container is
// not in the list.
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
  // Taken before this container has spare voices, so it holds none of their copies, and the voices
  // added in the loop below do not disturb the walk.
  gather_modules(modules);
  ::sort_modules(modules);
  // After sorting: copies take their primary's place in the order.
  for (ug_base* m : modules)
    if (auto* c = dynamic_cast<ug_container*>(m)) c->make_spare_voices();
  make_spare_voices();
}

// The voices note-ons will take are made with the graph, so that nothing is cloned, wired or
// allocated while the engine renders.
void ug_container::make_spare_voices() {
  ug_base* source = voice_at(0).note_source;
  // The voice count test makes a second call do nothing; a container with drum voices keeps those
  // it has.
  if (!source || !source->wants_voice_mixing() || voice_count() != 1) return;
  // Voice 0 counts towards the total: a polyphony of 6 adds five copies, and 0 or less is raised
  // to 1 and adds none.
  const int32_t wanted = std::clamp<int32_t>(polyphony_, 1, kMaxPolyphony);
  while (voice_count() < wanted) make_voice();
}

Voice& ug_container::make_voice() {
  voices_.push_back(std::make_unique<Voice>(voice_count()));
  Voice& made = last_voice();
  CUGLookupList lookup;
  std::vector<std::pair<ug_base*, ug_base*>> pairs;
  for (ug_base* m : raw_modules(voice_at(0))) {
    // Modules without the flag are shared by all voices and get no copy.
    if (!m->HasFlag(UGF_POLYPHONIC)) continue;
    std::unique_ptr<ug_base> copy = m->clone();
    copy->set_polyphonic(true);
    ug_base* c = made.AddModule(std::move(copy));
    lookup.add(m, c);
    pairs.emplace_back(m, c);
    // Registers the copies inside a nested container too, so that lookup covers modules at every
    // depth.
    if (auto* inner = dynamic_cast<ug_container*>(c)) inner->add_inner_pairs(lookup);
    if (m == voice_at(0).monitor) made.monitor = c;
  }
  // A second pass, because a wire may lead to a module cloned later; only now does lookup hold
  // every copy of this voice.
  for (auto [primary, copy] : pairs) copy->clone_connections(primary, lookup);
  return made;
}

// Copies the inner polyphonic modules along with the container but does not wire them:
// inner_pairs_ keeps each primary with its copy until make_voice calls clone_connections with the
// full lookup.
std::unique_ptr<ug_base> ug_container::clone() {
  std::unique_ptr<ug_base> copy = ug_base::clone();
  auto* c = static_cast<ug_container*>(copy.get());
  c->polyphony_ = polyphony_;
  c->midi_automation_ = midi_automation_;
  for (ug_base* m : raw_modules(voice_at(0))) {
    if (!m->HasFlag(UGF_POLYPHONIC)) continue;
    ug_base* inner = c->add_module(m->clone());
    inner->set_polyphonic(true);
    c->inner_pairs_.emplace_back(m, inner);
  }
  return copy;
}

void ug_container::add_inner_pairs(CUGLookupList& lookup) const {
  for (auto [primary, copy] : inner_pairs_) {
    lookup.add(primary, copy);
    if (auto* inner = dynamic_cast<ug_container*>(copy)) inner->add_inner_pairs(lookup);
  }
}

void ug_container::clone_connections(ug_base* primary, const CUGLookupList& lookup) {
  ug_base::clone_connections(primary, lookup);
  // A nested container among the copies goes on with its own inner pairs through the same virtual
  // call.
  for (auto [inner_primary, copy] : inner_pairs_) copy->clone_connections(inner_primary, lookup);
}

// Engine start.
void ug_container::open() {
  // This override does not call ug_base::open, so the container itself sets up no buffer pointers
  // and queues no first state changes for its inputs.
  GetMaster()->ActivateModule(this);
  SetFlags(UGF_OPEN, true);
  polyphony_limit = polyphony_;
  selected_ = {-1, -1};
  for (auto v = voices_.rbegin(); v != voices_.rend(); ++v) {
    sort_by_order((*v)->modules);
    for (auto& m : (*v)->modules) {
      m->SetMaster(GetMaster());
      // Set before the module opens, so that get_voice already finds the right voice from within
      // open.
      m->voice = (*v)->voice_number;
      m->open();
    }
    (*v)->active = true;
    (*v)->reset = false;
  }
  // The spare voices wait, suspended, for the note-ons that take them.
  for (int32_t i = first_spare_voice_; i < voice_count(); ++i) voice_at(i).Suspend();
  // With drum voices the first spare index equals the voice count: nothing was suspended above,
  // and all voices are in play.
  voices_in_play_ = std::min(first_spare_voice_, voice_count());
}

// Engine stop.
void ug_container::close() {
  for (auto& v : voices_) {
    // open sets active and this loop clears it, so a repeated close does not close the modules
    // again.
    if (!v->active) continue;
    for (auto& m : v->modules) m->close();
    v->active = false;
  }
  ug_base::close();
}

// Render.
void ug_container::register_automation_control(ug_control* control) {
  // Leaving the old list first keeps a control on one list at most, and lets a control whose
  // controller number changed move to the new one.
  unregister_automation_control(control);
  const int32_t id = control->get_controller_id();
  if (id < 0 || id >= kControllers) return;
  // Remembers which list the control is on, because get_controller_id may answer differently by
  // the time it is taken off.
  control->automation_list = static_cast<int16_t>(id);
  control->automation_prev = automation_last_[id];
  control->automation_next = nullptr;
  if (automation_last_[id]) automation_last_[id]->automation_next = control;
  else automation_first_[id] = control;
  automation_last_[id] = control;
}

// Render.
void ug_container::reregister_automation_control(ug_control* control) {
  // Moves only a control that is already on a list; one that was never registered stays off.
  if (control->automation_list >= 0) register_automation_control(control);
}

// Render.
void ug_container::unregister_automation_control(ug_control* control) {
  // A control on no list has -1 here, so unregistering it again changes nothing.
  const int32_t id = control->automation_list;
  if (id < 0 || id >= kControllers) return;
  // Where a neighbour is missing the control was at that end of the list, so the list's own first
  // or last pointer moves instead.
  if (control->automation_prev) control->automation_prev->automation_next = control->automation_next;
  else automation_first_[id] = control->automation_next;
  if (control->automation_next) control->automation_next->automation_prev = control->automation_prev;
  else automation_last_[id] = control->automation_prev;
  control->automation_list = -1;
  control->automation_prev = control->automation_next = nullptr;
}

// Render.
void ug_container::dispatch_midi_controller(uint32_t time, int32_t controller, int32_t value) {
  // When take returns true the message goes no further. With automation off, take is not called at
  // all, so selected_ does not change.
  if (!midi_automation_ || selected_.take(controller, value)) return;
  if (controller < 0 || controller >= kControllers) return;
  for (ug_control* control = automation_first_[controller]; control;) {
    ug_control* next = control->automation_next;
    // An NRPN control follows data entry only while its parameter number is the one selected.
    const bool takes = !control->uses_parameter_number() || control->get_nrpn() == selected_.nrpn;
    // Being on this controller's list is not enough: the control must also name the number as its
    // current MSB or LSB controller.
    if (takes && (controller == control->msb_controller() || controller == control->lsb_controller())) {
      AudioMasterInterface* master = control->GetMaster();
      // Queued rather than applied here; a control in a suspended voice receives the event without
      // being woken, and a full pool drops it.
      control->add_event(
          master->GetEventPool().Acquire(time, UET_CONTROLLER_AUTOMATION, controller, value, nullptr), true);
    }
    control = next;
  }
}

// Render.
void ug_container::forward_controller_out(uint32_t time, uint32_t message) {
  // Does nothing without a controller output or while automation is off.
  if (controller_output_ && midi_automation_) controller_output_->send_controller(time, message);
}
