// One module driven through the engine as a patch drives it: a source on each audio input
// (holding a level that changes at chosen samples, or streaming a wave of the sample time), a
// recorder on each output that keeps the states it is sent, and the output samples gathered piece
// by piece, indexed by sample time.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/engine/test_modules.h"
#include "tests/sound/oscillator_rig.h"

// Plugs the document adds beyond the rows' own: one per wired "Input" of a gate (a template
// row) or one per "Out" of a step counter (a copy of an auto-duplicating row).
struct extra_plugs {
  int32_t count = 0;
  int32_t like_row = -1;  // -1: plain audio inputs
};

template <class M>
class ModuleRig {
 public:
  struct state_sent {
    uint32_t time;
    int32_t state;
    int32_t value;  // a list output's value
    bool operator==(const state_sent&) const = default;
  };

  explicit ModuleRig(extra_plugs extra = {}, float rate = 44100.0f) {
    set_engine_sample_rate(rate);
    module_ = std::make_unique<M>();
    module_->SetMaster(&master);
    module_->sort_order = 10;
    module_->make_plugs_from_interface();
    std::vector<InterfaceObject> rows;
    module_->list_interface(rows);
    for (int32_t i = 0; i < extra.count; ++i) {
      if (extra.like_row < 0) module_->add_plug(std::make_unique<UPlug>(module_.get(), DR_IN, DT_FSAMPLE));
      else module_->add_plug(std::make_unique<UPlug>(module_.get(), rows[extra.like_row]));
    }
    module_->allocate_sample_blocks();
    for (int32_t p = 0; p < module_->plug_count(); ++p) {
      UPlug* plug = module_->get_plug(p);
      if (plug->direction == DR_IN && plug->datatype == DT_FSAMPLE) {
        sources_.push_back(make_module<SignalSource>(master, 100));
        source_of_.push_back(sources_.back().get());
        module_->connect(sources_.back()->get_plug(0), plug);
      } else {
        source_of_.push_back(nullptr);
      }
      if (plug->direction == DR_OUT) {
        recorders_.push_back(make_module<TestRecorder>(master, 1));
        outputs_.push_back(p);
        // Audio to the recorder's "Signal", a list to its "Choice".
        module_->connect(plug, recorders_.back()->get_plug(plug->datatype == DT_FSAMPLE ? 0 : 2));
        samples_.emplace_back();
      }
    }
  }

  // A static level on an audio input (1.0 = 10 V); after open it reaches the module as a one-off
  // change at the current sample.
  void set(int32_t plug, float level) {
    SignalSource& s = *source_of_[plug];
    s.wave = nullptr;
    s.level = level;
    if (opened_) s.get_plug(0)->SetState(master.sample_clock, ST_ONE_OFF);
  }
  // A streaming input following wave (of the absolute sample time).
  void stream(int32_t plug, std::function<float(uint32_t)> wave) {
    source_of_[plug]->wave = std::move(wave);
    if (opened_) source_of_[plug]->get_plug(0)->SetState(master.sample_clock, ST_RUN);
    else source_of_[plug]->get_plug(0)->state = ST_RUN;
  }
  // The input stops streaming and holds level from now on.
  void stop(int32_t plug, float level) {
    SignalSource& s = *source_of_[plug];
    s.wave = nullptr;
    s.level = level;
    s.get_plug(0)->SetState(master.sample_clock, ST_STOP);
  }

  void open() {
    for (auto& s : sources_) s->open();
    for (auto& r : recorders_) r->open();
    module_->open();
    opened_ = true;
  }

  // Renders up to the sample time t (pieces never cross a block boundary), gathering the outputs.
  void render_to(uint32_t t) {
    if (!opened_) open();
    if (master.sample_clock >= t) return;
    master.ProcessPieces(static_cast<int32_t>(t - master.sample_clock), [&](int32_t at, int32_t piece) {
      for (size_t k = 0; k < outputs_.size(); ++k) {
        const UPlug* plug = module_->get_plug(outputs_[k]);
        if (plug->datatype != DT_FSAMPLE) continue;
        const float* block = plug->GetSampleBlock()->GetBlock();
        samples_[k].insert(samples_[k].end(), block + at, block + at + piece);
      }
    });
  }
  void render(int32_t n) { render_to(master.sample_clock + static_cast<uint32_t>(n)); }

  // Output k (in output order): its samples by sample time, and the states it sent.
  const std::vector<float>& out(size_t k = 0) const { return samples_[k]; }
  std::vector<state_sent> states(size_t k = 0) const {
    std::vector<state_sent> sent;
    for (const TestRecorder::Arrival& a : recorders_[k]->arrivals)
      if (a.type == UET_STAT_CHANGE) sent.push_back({a.time, a.param, a.value});
    // The first is the one the recorder's own opening queued.
    if (!sent.empty()) sent.erase(sent.begin());
    return sent;
  }
  // The times at which output k changed value.
  std::vector<uint32_t> changes(size_t k = 0) const {
    std::vector<uint32_t> times;
    for (size_t t = 1; t < samples_[k].size(); ++t)
      if (!(samples_[k][t] == samples_[k][t - 1])) times.push_back(static_cast<uint32_t>(t));
    return times;
  }
  bool running() const {
    for (ug_base* m = master.head; m; m = m->run_next)
      if (m == module_.get()) return true;
    return false;
  }
  M& module() { return *module_; }

  TestMaster master{1024};

 private:
  std::unique_ptr<M> module_;
  std::vector<std::unique_ptr<SignalSource>> sources_;
  std::vector<SignalSource*> source_of_;
  std::vector<std::unique_ptr<TestRecorder>> recorders_;
  std::vector<int32_t> outputs_;
  std::vector<std::vector<float>> samples_;
  bool opened_ = false;
};

// A wave that holds a until time t, then b.
inline std::function<float(uint32_t)> step_at(uint32_t t, float a, float b) {
  return [=](uint32_t time) { return time < t ? a : b; };
}

// Names the instances of a table of cases by the case's name field.
struct case_name {
  template <class T>
  std::string operator()(const testing::TestParamInfo<T>& param_info) const {
    return param_info.param.name;
  }
};
