#include "engine/graph_builder.h"

#include <algorithm>
#include <climits>
#include <deque>
#include <unordered_map>

#include "engine/rv_exception.h"
#include "engine/ug_base.h"

namespace {

constexpr int32_t kUnsorted = -1;
constexpr int32_t kMarked = -2;
constexpr int32_t kSortsEarlierBonus = 200;
constexpr int32_t kOrderStep = 4;

int32_t bonus(const ug_base* m) { return m->HasFlag(UGF_SORTS_EARLIER) ? kSortsEarlierBonus : 0; }

// Modules fed by m: output plugs from the last to the first, connections in order.
template <class F>
void for_each_downstream(ug_base* m, F&& f) {
  for (int32_t i = m->plug_count() - 1; i >= 0; --i) {
    UPlug* p = m->get_plug(i);
    if (!p->IsOutput()) continue;
    for (connector* c : p->connections) f(c->to->module);
  }
}

void reset_marks(std::vector<ug_base*>& marked) {
  for (ug_base* m : marked)
    if (m->sort_order == kMarked) m->sort_order = kUnsorted;
  marked.clear();
}

int32_t depth(ug_base* m, std::vector<ug_base*>& marked) {
  if (m->sort_order != kUnsorted) return m->sort_order;
  m->sort_order = kMarked;
  marked.push_back(m);
  bool any = false;
  int32_t deepest = INT32_MIN;
  for_each_downstream(m, [&](ug_base* d) {
    any = true;
    deepest = std::max(deepest, depth(d, marked));
  });
  return any ? 1 + deepest : 0;
}

// What the sort keeps for each listed module, so that a module feeding many others costs no walk
// over all its connections each time one of them is placed (which made the sort quadratic):
// how many of its output connections lead to a module not placed yet, and where the search for
// its first unplaced consumer stopped last (everything before that is placed, and stays so).
class placing {
 public:
  explicit placing(const std::vector<ug_base*>& modules) {
    entries_.reserve(modules.size());
    for (ug_base* m : modules) {
      entry e;
      e.plug = m->plug_count() - 1;
      for_each_downstream(m, [&](const ug_base* d) { e.unplaced += d->sort_order < 0 ? 1 : 0; });
      entries_.emplace(m, e);
    }
  }

  // True when m has a consumer still unplaced; false also for a module not listed, whose
  // connections are then looked at one by one.
  bool waits(const ug_base* m) const {
    auto it = entries_.find(m);
    return it != entries_.end() && it->second.unplaced > 0;
  }

  // m has just been placed: it no longer holds back the modules that feed it.
  void placed(ug_base* m) {
    for (int32_t i = m->plug_count() - 1; i >= 0; --i) {
      UPlug* p = m->get_plug(i);
      if (p->IsOutput()) continue;
      for (connector* c : p->connections) {
        auto it = entries_.find(c->from->module);
        if (it != entries_.end()) --it->second.unplaced;
      }
    }
  }

  // The first module fed by m that is neither placed nor marked, in the order of
  // for_each_downstream.
  ug_base* first_unsorted_downstream(ug_base* m) {
    auto it = entries_.find(m);
    entry* e = it != entries_.end() ? &it->second : nullptr;
    int32_t plug = e ? e->plug : m->plug_count() - 1;
    std::size_t at = e ? e->connection : 0;
    bool settled = e != nullptr;  // everything passed so far is placed
    for (; plug >= 0; --plug, at = 0) {
      UPlug* p = m->get_plug(plug);
      if (!p->IsOutput()) continue;
      for (; at < p->connections.size(); ++at) {
        ug_base* d = p->connections[at]->to->module;
        if (d->sort_order >= 0) continue;
        if (settled) {
          e->plug = plug;
          e->connection = at;
          settled = false;
        }
        if (d->sort_order == kUnsorted) return d;
      }
    }
    if (settled) e->plug = -1;
    return nullptr;
  }

 private:
  struct entry {
    int32_t unplaced = 0;
    int32_t plug = -1;
    std::size_t connection = 0;
  };
  std::unordered_map<const ug_base*, entry> entries_;
};

// The sink's upstream modules join the work list; an upstream module already placed below the
// sink closes a loop.
void check_inputs(ug_base* m, std::deque<ug_base*>& work) {
  for (int32_t i = m->plug_count() - 1; i >= 0; --i) {
    UPlug* p = m->get_plug(i);
    if (p->IsOutput()) continue;
    for (connector* c : p->connections) {
      ug_base* u = c->from->module;
      if (u == m) throw RvException(RV_EXCEPTION_FEEDBACK, m, m);
      if (u->sort_order == kUnsorted) {
        u->sort_order = kMarked;
        work.push_back(u);
      } else if (u->sort_order >= 0 && u->sort_order < m->sort_order) {
        throw RvException(RV_EXCEPTION_FEEDBACK, m, u);
      }
    }
  }
}

int32_t compute_order(ug_base* q, std::deque<ug_base*>& work, placing& placing_state) {
  if (q->sort_order >= 0) return q->sort_order;
  if (placing_state.waits(q)) return q->sort_order;  // a consumer is not placed yet: try again later
  int32_t highest = 0;
  int32_t lowest_upstream = INT32_MAX;
  ug_base* culprit = nullptr;
  std::vector<ug_base*> upstream;
  for (int32_t i = q->plug_count() - 1; i >= 0; --i) {
    UPlug* p = q->get_plug(i);
    for (connector* c : p->connections) {
      if (p->IsOutput()) {
        const int32_t d = c->to->module->sort_order;
        if (d < 0) return q->sort_order;  // a consumer is not placed yet: try again later
        highest = std::max(highest, d);
      } else {
        ug_base* u = c->from->module;
        if (u == q) {
          culprit = q;
        } else if (u->sort_order == kUnsorted) {
          upstream.push_back(u);
        } else if (u->sort_order >= 0 && u->sort_order < lowest_upstream) {
          lowest_upstream = u->sort_order;
          culprit = u;
        }
      }
    }
  }
  for (ug_base* u : upstream) {
    if (u->sort_order != kUnsorted) continue;  // listed twice
    u->sort_order = kMarked;
    work.push_back(u);
  }
  q->sort_order = highest + kOrderStep + bonus(q);
  placing_state.placed(q);
  if (lowest_upstream < q->sort_order) throw RvException(RV_EXCEPTION_FEEDBACK, q, culprit);
  return q->sort_order;
}

}  // namespace

void sort_modules(const std::vector<ug_base*>& modules) {
  std::vector<ug_base*> marked;
  std::deque<ug_base*> work;
  placing placing_state(modules);
  // A placed module stays placed, so the search for the next unplaced one goes on from where the
  // last one stopped: one walk over the list in all, however many sinks it holds.
  auto it = modules.begin();
  for (;;) {
    it = std::find_if(it, modules.end(), [](const ug_base* m) { return m->sort_order == kUnsorted; });
    if (it == modules.end()) return;

    ug_base* sink = *it;
    for (;;) {
      sink->sort_order = kMarked;
      marked.push_back(sink);
      ug_base* next = placing_state.first_unsorted_downstream(sink);
      if (!next) break;
      sink = next;
    }
    reset_marks(marked);

    const int32_t d = depth(sink, marked);
    reset_marks(marked);
    sink->sort_order = d + bonus(sink);
    if (sink->sort_order >= 0) placing_state.placed(sink);

    check_inputs(sink, work);
    while (!work.empty()) {
      ug_base* q = work.front();
      work.pop_front();
      if (compute_order(q, work, placing_state) == kMarked) q->sort_order = kUnsorted;
    }
  }
}

void link_container_plugs(ug_base& container) {
  for (int32_t i = container.plug_count() - 1; i >= 0; --i) {
    UPlug* plug = container.get_plug(i);
    UPlug* inner = plug->partner;
    if (!inner || !plug->IsConnected() || !inner->IsConnected()) continue;
    if (plug->IsOutput()) {
      connector* c = inner->connections.front();
      plug->proxy = c->from;
      connector::remove(c);
      plug->dissolve_through_proxy();
    } else {
      connector* c = plug->connections.front();
      inner->proxy = c->from;
      connector::remove(c);
      inner->dissolve_through_proxy();
    }
  }
}

std::unique_ptr<ug_base> ug_base::clone() {
  std::unique_ptr<ug_base> copy(new_instance());
  init_clone(copy.get());
  return copy;
}

void ug_base::init_clone(ug_base* copy) {
  copy->next_clone = next_clone;
  next_clone = copy;
  copy->document_module = document_module;
  copy->sort_order = sort_order;
  copy->parent_container = parent_container;
  copy->owning_container = owning_container;
  copy->summer_owner = summer_owner;
  copy->SetMaster(GetMaster());
  copy->make_plugs_from_interface();
  for (int32_t i = copy->plug_count(); i < plug_count(); ++i)
    copy->add_plug(std::make_unique<UPlug>(copy, *get_plug(i)));
  copy->allocate_sample_blocks();
  copy->SetFlags(UGF_CLONE, true);
}

void ug_base::clone_connections(ug_base* primary, const CUGLookupList& lookup) {
  for (int32_t i = 0; i < primary->plug_count(); ++i) {
    UPlug* p = primary->get_plug(i);
    const std::vector<connector*> connections = p->connections;
    for (connector* c : connections) {
      if (c->from == p) {
        ug_base* r = c->to->module;
        ug_base* partner = r->HasFlag(UGF_POLYPHONIC) ? lookup.lookup(r) : r;
        if (partner) connect(get_plug(i), partner->get_plug(c->to->GetIndex()));
      } else {
        ug_base* u = c->from->module;
        if (u->HasFlag(UGF_POLYPHONIC)) continue;  // its copy wires this from its side
        connect(c->from, get_plug(i));
      }
    }
  }
}

void ug_base::insert_voice_summers() {
  if (!HasFlag(UGF_POLYPHONIC) || !summer_owner) return;
  for (int32_t i = 0; i < plug_count(); ++i) {
    UPlug* out = get_plug(i);
    if (!out->IsOutput()) continue;
    for (int32_t k = static_cast<int32_t>(out->connections.size()) - 1; k >= 0; --k) {
      connector* c = out->connections[k];
      UPlug* to = c->to;
      if (to->module->HasFlag(UGF_POLYPHONIC) || (to->flags & PF_MANY_CONNECTIONS)) continue;
      ug_base* summer = summer_owner->create_summer(out->datatype);
      if (!summer) continue;
      connector::remove(c);
      UPlug* sum_in = summer->get_plug(1);
      connect(out, sum_in);
      to->proxy = nullptr;
      connect(summer->get_plug(0), to);
      to->proxy = sum_in;
      summer->SetFlags(UGF_NO_POLYPHONY, true);
    }
  }
}
