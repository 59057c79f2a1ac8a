// An Oscillator (or its older form, which has the same plugs) driven through the engine as a patch drives it: one
// source module wired to each of its inputs (as the document side wires a value to every input), a test master
// that cuts the blocks, and the output gathered piece by piece.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/application.h"
#include "modules/sound/oscillator.h"
#include "tests/engine/test_modules.h"

// Holds an audio output at a level or follows a wave of the sample time; also an enumeration and
// a boolean output for list and switch inputs.
class SignalSource : public ug_base {
 public:
  SignalSource() { set_process_routine(&SignalSource::render); }
  ug_base* new_instance() override { return new SignalSource; }
  void list_interface(std::vector<InterfaceObject>& rows) override {
    rows.push_back(plug_row("Out").out().audio(&out_).value("0"));
    rows.push_back(plug_row("Choice").out().choice(&choice).value("0"));
    rows.push_back(plug_row("Flag").out().boolean(&flag).value("0"));
  }
  void render(int32_t offset, int32_t count) {
    const uint32_t t0 = GetClock();
    for (int32_t i = 0; i < count; ++i) out_[offset + i] = wave ? wave(t0 + static_cast<uint32_t>(i)) : level;
  }

  float level = 0.0f;
  std::function<float(uint32_t)> wave;
  int16_t choice = 0;
  bool flag = false;

 private:
  float* out_ = nullptr;
};

// Rigs made on several threads at one rate only read it.
inline void set_engine_sample_rate(float rate) {
  if (engine_sample_rate() != rate) engine_sample_rate() = rate;
}

template <class Osc>
class basic_oscillator_rig {
 public:
  using O = ug_oscillator2;

  explicit basic_oscillator_rig(float rate = 44100.0f) {
    set_engine_sample_rate(rate);
    osc_ = make_module<Osc>(master, 10);
    for (int32_t p = 0; p < osc_->plug_count(); ++p)
      if (p != O::PN_AUDIO_OUT) sources_[p] = make_module<SignalSource>(master, 100);
    // The plug defaults of the module type: a 5 V saw.
    set(O::PN_PITCH, 0.5f);
    set(O::PN_PULSE_WIDTH, 0.5f);
    set(O::PN_WAVEFORM, O::WF_SAW);
    set(O::PN_PM_DEPTH, 0.5f);
    set(O::PN_SMOOTH_PEAKS, 1);
  }

  // A static value: signal units (1.0 = 10 V) for audio inputs, the index or flag otherwise. After
  // open it reaches the oscillator as a one-off change at the current sample.
  void set(int32_t plug, float value) {
    SignalSource& s = *sources_[plug];
    s.wave = nullptr;
    s.level = value;
    s.choice = static_cast<int16_t>(value);
    s.flag = value != 0;
    if (opened_) s.get_plug(source_plug(plug))->SetState(master.sample_clock, ST_ONE_OFF);
  }
  // A streaming audio input following wave (of the absolute sample time), or holding its level
  // while streaming when wave is empty.
  void stream(int32_t plug, std::function<float(uint32_t)> wave) {
    sources_[plug]->wave = std::move(wave);
    if (opened_) sources_[plug]->get_plug(0)->SetState(master.sample_clock, ST_RUN);
    else streaming_[plug] = true;
  }

  void open() {
    for (int32_t p = 0; p < osc_->plug_count(); ++p) {
      if (!sources_[p]) continue;
      osc_->connect(sources_[p]->get_plug(source_plug(p)), osc_->get_plug(p));
      if (streaming_[p]) sources_[p]->get_plug(0)->state = ST_RUN;
    }
    for (auto& s : sources_)
      if (s) s->open();
    for (auto& s : companions_) s->open();
    for (auto& c : companion_oscs_) c->open();
    osc_->open();
    opened_ = true;
  }

  // Renders n samples and returns the oscillator's output for them.
  std::vector<float> render(int32_t n) {
    if (!opened_) open();
    std::vector<float> out;
    master.ProcessPieces(n, [&](int32_t at, int32_t piece) {
      const float* block = osc_->get_output_block(0)->GetBlock();
      out.insert(out.end(), block + at, block + at + piece);
    });
    return out;
  }

  Osc& osc() { return *osc_; }
  SignalSource& source(int32_t plug) { return *sources_[plug]; }

  // A second oscillator in the same engine playing a waveform chosen by a wired source; a higher
  // sort order renders before the rig's own. Call before open.
  Osc* add_companion(int16_t waveform, int32_t sort_order) {
    companions_.push_back(make_module<SignalSource>(master, 100));
    companions_.back()->choice = waveform;
    companion_oscs_.push_back(make_module<Osc>(master, sort_order));
    Osc* c = companion_oscs_.back().get();
    c->connect(companions_.back()->get_plug(1), c->get_plug(O::PN_WAVEFORM));
    return c;
  }

  TestMaster master{1024};

 private:
  static int32_t source_plug(int32_t osc_plug) {
    if (osc_plug == O::PN_WAVEFORM || osc_plug == O::PN_FREQ_SCALE) return 1;
    return osc_plug == O::PN_SMOOTH_PEAKS ? 2 : 0;
  }

  std::unique_ptr<SignalSource> sources_[9];
  std::unique_ptr<Osc> osc_;
  std::vector<std::unique_ptr<SignalSource>> companions_;
  std::vector<std::unique_ptr<Osc>> companion_oscs_;
  bool streaming_[9] = {};
  bool opened_ = false;
};

using OscillatorRig = basic_oscillator_rig<ug_oscillator2>;

// The wave read from a table at a phase, computed apart from the module.
inline double table_read(const Uwavetable& t, uint32_t phase) {
  const double fraction = (phase & 0x7FFFFF) / 8388608.0;
  return (1 - fraction) * t.GetValue(phase >> 23) + fraction * t.GetValue((phase >> 23) + 1);
}

// The bound of the table whose top harmonic is top.
inline uint32_t bound(int top) { return static_cast<uint32_t>(2147483648.0 / top * std::exp2(-1.0 / 6)); }

inline const Uwavetable* table_with_top(const wavetable_set& set, int top) {
  for (const auto& t : set)
    if (max_increment(*t) == bound(top)) return t.get();
  return nullptr;
}

// The value of a table waveform at a phase, from the table alone.
inline double wave_value(int16_t waveform, const Uwavetable& t, uint32_t phase, uint32_t pulse_offset) {
  switch (waveform) {
    case ug_oscillator2::WF_RAMP: return -table_read(t, phase);
    case ug_oscillator2::WF_PULSE: return table_read(t, phase) - table_read(t, phase - pulse_offset);
    default: return table_read(t, phase);
  }
}

// The pulse's offset for a width held inside +-limit.
inline uint32_t pulse_offset_within(double width, double limit) {
  return static_cast<uint32_t>((1 - std::clamp(width, -limit, limit)) * 2147483648.0);
}
