#include "modules/control/ug_voltage_to_enum.h"

#include <cmath>
#include <utility>

#include "engine/document_module.h"

namespace {
constexpr float kUnlimited = 1e8f;
// How far beyond its rounding interval, in steps, the input may go before another item is chosen.
constexpr double kHysteresis = 1.0 / 6.0;
}  // namespace

ug_voltage_to_enum::ug_voltage_to_enum() { set_process_routine(&ug_voltage_to_enum::process_scan); }

void ug_voltage_to_enum::list_interface(std::vector<InterfaceObject>& rows) {
  rows.push_back(plug_row(PN_SIGNAL_IN, "Signal in")
                     .in()
                     .audio(&input_)
                     .value("0")
                     .flags(IO_NEVER_POLYPHONIC)
                     .help("Input signal"));
  rows.push_back(plug_row(PN_LIST_OUT, "List Out").out().choice(&output_value_).value("0"));
}

void ug_voltage_to_enum::open() {
  if (document_module) set_items(document_module->GetListOutputValues(kMaxItems));
  feed_unwired_audio_inputs();
  ug_base::open();
}

void ug_voltage_to_enum::set_items(std::vector<int16_t> values) {
  item_values_ = std::move(values);
  if (item_values_.size() > kMaxItems) item_values_.resize(kMaxItems);
  last_index_ = static_cast<float>(item_values_.size()) - 1.0f;
  set_band(0);
}

// Render.
void ug_voltage_to_enum::set_band(int32_t i) {
  const double n = last_index_;
  if (n <= 0) {
    lower_ = -kUnlimited;
    upper_ = kUnlimited;
    return;
  }
  // The band holds every value that rounds to item i and a sixth of a step either side, so that
  // a rising input reaches the last item as surely as a falling one reaches the first.
  lower_ = i <= 0 ? -kUnlimited : static_cast<float>((i - 0.5 - kHysteresis) / n);
  upper_ = i >= n ? kUnlimited : static_cast<float>((i + 0.5 + kHysteresis) / n);
}

// Render.
void ug_voltage_to_enum::select(uint32_t t, float x) {
  if (item_values_.empty()) return;
  const double n = last_index_;
  const double steps = std::floor(static_cast<double>(x) * n + 0.5);
  int32_t i = 0;
  if (steps >= n) i = static_cast<int32_t>(n);
  else if (steps > 0) i = static_cast<int32_t>(steps);  // also a NaN stays at item 0
  const int16_t v = item_values_[static_cast<std::size_t>(i)];
  if (v == output_value_) return;
  output_value_ = v;
  set_output_state(t, get_plug(PN_LIST_OUT), ST_ONE_OFF);
  set_band(i);
}

// Render.
void ug_voltage_to_enum::on_plug_state_change(uint32_t time, connector* c, int32_t state) {
  if (c->to->GetIndex() != PN_SIGNAL_IN) return;
  if (state == ST_RUN) {
    set_process_routine(&ug_voltage_to_enum::process_scan);
    return;
  }
  select(time, c->to->GetSample());
  // The output is no audio: nothing needs writing over a block before sleeping.
  set_process_routine(&ug_voltage_to_enum::process_sleep);
}

// Render.
void ug_voltage_to_enum::process_scan(int32_t start, int32_t count) {
  const float* const in = input_;
  const uint32_t t0 = clock_;
  for (int32_t s = start; s < start + count; ++s)
    if (in[s] < lower_ || in[s] > upper_) select(t0 + static_cast<uint32_t>(s - start), in[s]);
}
