// A filter driven through the engine as a patch drives it: one source wired to every input and
// parameter (holding the plug's default until told otherwise), a sink on each output under watch
// (filters compute only the outputs that are wired), a test master that cuts the blocks, and the
// watched outputs gathered piece by piece. A voice copy can be wired beside the filter. Everything
// is wired at open.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/module_database.h"
#include "registry/startup.h"
#include "tests/sound/oscillator_rig.h"
#include "tests/support/plug_rows.h"

// Takes the state changes of one output and renders nothing.
class StateSink : public ug_base {
 public:
  ug_base* new_instance() override { return new StateSink; }
  void list_interface(std::vector<InterfaceObject>& rows) override {
    rows.push_back(plug_row("In").in().audio().value("0"));
  }
  // Audio thread.
  void on_plug_state_change(uint32_t time, connector* c, int32_t s) override {
    last_state = s;
    last_time = time;
  }

  int32_t last_state = -1;
  uint32_t last_time = 0;
};

template <class M>
class FilterRig {
 public:
  // watched: the output plugs to wire (and record).
  explicit FilterRig(std::vector<int32_t> watched, float rate = 44100.0f) : watched_(std::move(watched)) {
    set_engine_sample_rate(rate);
    filters_.push_back(make_module<M>(master, 10));
    std::vector<InterfaceObject> rows;
    filters_[0]->list_interface(rows);
    for (int32_t p = 0; p < static_cast<int32_t>(rows.size()); ++p) {
      const InterfaceObject& row = rows[p];
      if (row.GetDirection() == DR_OUT) continue;
      auto& s = sources_[p] = make_module<SignalSource>(master, 100);
      const float value = std::stof(row.GetDefault());
      enums_[p] = row.GetDatatype() == DT_ENUM;
      s->level = enums_[p] ? 0.0f : value * 0.1f;
      s->choice = static_cast<int16_t>(value);
    }
  }

  // A voice copy of the filter made as a voice makes it, wired to the same sources; before open.
  M& add_clone() {
    std::unique_ptr<ug_base> copy = filters_[0]->clone();
    filters_.emplace_back(static_cast<M*>(copy.release()));
    return *filters_.back();
  }

  // A static value: signal units (1.0 = 10 V) for audio inputs, the index for enumerations. After
  // open it reaches the filter as a one-off change at the current sample.
  void set(int32_t plug, float value) {
    SignalSource& s = *sources_.at(plug);
    s.wave = nullptr;
    s.level = value;
    s.choice = static_cast<int16_t>(value);
    if (opened_) s.get_plug(source_plug(plug))->SetState(master.sample_clock, ST_ONE_OFF);
  }
  // A streaming audio input following wave (of the absolute sample time).
  void stream(int32_t plug, std::function<float(uint32_t)> wave) {
    sources_.at(plug)->wave = std::move(wave);
    if (opened_) sources_[plug]->get_plug(0)->SetState(master.sample_clock, ST_RUN);
    else streaming_[plug] = true;
  }

  // Wires and opens everything; wiring copies the parameter values, as it does in a patch.
  void open() {
    for (auto& f : filters_) wire(*f);
    for (auto& [p, s] : sources_)
      if (streaming_[p]) s->get_plug(0)->state = ST_RUN;
    for (auto& [p, s] : sources_) s->open();
    for (auto& s : sinks_) s->open();
    for (auto& f : filters_) f->open();
    opened_ = true;
  }

  // Renders n samples, appending what the watched outputs held to their records.
  void render(int32_t n) {
    if (!opened_) open();
    master.ProcessPieces(n, [&](int32_t at, int32_t piece) {
      for (size_t f = 0; f < filters_.size(); ++f) {
        for (int32_t plug : watched_) {
          const float* block = filters_[f]->get_plug(plug)->GetSamplePointer();
          std::vector<float>& record = records_[{f, plug}];
          record.insert(record.end(), block + at, block + at + piece);
        }
      }
    });
  }

  // Streams wave into plug, holds it static at its value from the first switch on, streams it
  // again from the next and so on, rendering up to the last switch (sample times, which may fall
  // inside blocks). Returns what the plug held at every sample rendered.
  std::vector<float> render_switching(int32_t plug, const std::function<float(uint32_t)>& wave,
                                      std::initializer_list<int32_t> switches) {
    stream(plug, wave);
    std::vector<float> seen;
    bool streaming = true;
    float held = 0.0f;
    for (int32_t at : switches) {
      const uint32_t from = master.sample_clock;
      render(at - static_cast<int32_t>(from));
      for (uint32_t t = from; t < static_cast<uint32_t>(at); ++t) seen.push_back(streaming ? wave(t) : held);
      streaming = !streaming;
      if (streaming) {
        stream(plug, wave);
      } else {
        held = wave(static_cast<uint32_t>(at));
        set(plug, held);
      }
    }
    return seen;
  }

  // What an output held since open, of the filter (0) or its copy (1).
  const std::vector<float>& output(int32_t plug, size_t filter = 0) { return records_[{filter, plug}]; }
  // The sink of a watched output of the filter.
  StateSink& sink(int32_t plug) { return *sinks_.at(sink_index_.at(plug)); }
  M& filter() { return *filters_[0]; }
  // Whether the filter is in the master's run list.
  bool running() const {
    for (ug_base* m = master.head; m; m = m->run_next)
      if (m == filters_[0].get()) return true;
    return false;
  }

  TestMaster master{1024};

 private:
  int32_t source_plug(int32_t filter_plug) const { return enums_.at(filter_plug) ? 1 : 0; }

  void wire(M& f) {
    for (auto& [p, s] : sources_) f.connect(s->get_plug(source_plug(p)), f.get_plug(p));
    for (int32_t plug : watched_) {
      if (&f == filters_[0].get()) sink_index_[plug] = sinks_.size();
      sinks_.push_back(make_module<StateSink>(master, 1));
      f.connect(f.get_plug(plug), sinks_.back()->get_plug(0));
    }
  }

  std::vector<int32_t> watched_;
  std::vector<std::unique_ptr<M>> filters_;
  std::map<int32_t, std::unique_ptr<SignalSource>> sources_;
  std::map<int32_t, bool> enums_;
  std::map<int32_t, bool> streaming_;
  std::vector<std::unique_ptr<StateSink>> sinks_;
  std::map<int32_t, size_t> sink_index_;
  std::map<std::pair<size_t, int32_t>, std::vector<float>> records_;
  bool opened_ = false;
};

// Zero everywhere but one sample.
inline std::function<float(uint32_t)> impulse(uint32_t at, float height = 1.0f) {
  return [at, height](uint32_t t) { return t == at ? height : 0.0f; };
}

// The DSP object the registry makes for a module type of that name; null when it makes none.
inline std::unique_ptr<ug_base> make_by_type_name(const std::string& name) {
  register_serialisable_classes();
  module_database* db = module_database::acquire("/tmp/ravelcord.so");
  const Module_Info* type = db->find_by_name(name);
  std::unique_ptr<ug_base> made = type ? type->CreateDspObject() : nullptr;
  module_database::release();
  return made;
}

struct filter_plug_row {
  const char* name;
  int32_t direction, datatype, flags;
  const char* value;
  const char* list;
};

// The module lists exactly these plugs, in this order.
inline void expect_plug_rows(ug_base& module, const std::vector<filter_plug_row>& expected) {
  std::vector<expected_plug_row> rows;
  for (const filter_plug_row& r : expected)
    rows.push_back({r.name, r.direction, r.datatype, r.value, r.list, r.flags});
  expect_plug_rows(module, rows);
}
