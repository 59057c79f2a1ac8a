/*
 * Runs one engine self-test between open() and close(). open() picks the routine from test_id_ and
 * schedules the end of the run; the sine is checked sample by sample while rendering, the states
 * as each change arrives. Both checks record a mismatch in error_, which stays set until the next
 * open(), and close() turns it into the receiver's verdict.
 */
#include "modules/control/ug_tester.h"

#include <cmath>
#include <string>

#include "modules/control/self_test_report.h"

namespace {
constexpr const char* kUnsupported = "ERROR : unsupported test number.";
}  // namespace

const char* ug_tester::test_name(int16_t test) {
  switch (test) {
    case TEST_SIGNAL: return "Signal pass though";
    case TEST_STATUS: return "Status pass though";
    default: return nullptr;
  }
}

void ug_tester::list_interface(std::vector<InterfaceObject>& rows) {
  const char* const ins[] = {"in1", "in2", "in3", "in4"};
  const char* const outs[] = {"out1", "out2", "out3", "out4"};
  for (int i = 0; i < 4; ++i)
    rows.push_back(plug_row(PN_IN1 + i, ins[i])
                       .in()
                       .audio(&in_[i])
                       .value("0")
                       .flags(IO_POLYPHONIC_INPUT)
                       .help("Input signal"));
  rows.push_back(plug_row(PN_CHOICE, "Choice").out().choice(&choice_));
  rows.push_back(plug_row(PN_TEXT_OUT, "Text Out").out().text(&text_out_).value("0"));
  for (int i = 0; i < 4; ++i)
    rows.push_back(plug_row(PN_OUT1 + i, outs[i]).out().audio(&out_[i]).value("0").help("Output Signal"));
  rows.push_back(plug_row(PN_IS_SOURCE, "is_source").parameter().boolean(&is_source_).value("0"));
  rows.push_back(plug_row(PN_TEST_ID, "Test ID")
                     .parameter()
                     .choice(&test_id_)
                     .value("0")
                     .list("range 1,200")
                     .flags(IO_POLYPHONIC_INPUT | IO_IGNORE_PROGRAM_CHANGE));
}

void ug_tester::open() {
  feed_unwired_audio_inputs();
  ug_base::open();
  error_ = false;
  const char* name = test_name(test_id_);
  if (is_receiver() && name) write_self_test_report(std::string(name) + " : ");
  switch (test_id_) {
    case TEST_SIGNAL: set_process_routine(&ug_tester::process_sine); break;
    case TEST_STATUS: run_at(GetClock() + kStatusInterval, &ug_tester::send_state); break;
    default:
      if (is_receiver()) write_self_test_report(kUnsupported);
      break;
  }
  run_at(GetClock() + static_cast<uint32_t>(get_sample_rate()), &ug_tester::end_run);
}

void ug_tester::close() {
  if (is_receiver()) {
    if (!test_name(test_id_)) write_self_test_report(kUnsupported);
    // A status test also needs received_, so a wire that delivers no change at all fails instead
    // of passing for lack of errors. An unsupported number makes both branches false and gives
    // ERROR.
    const bool passed = test_id_ == TEST_SIGNAL ? !error_ : test_id_ == TEST_STATUS && received_ && !error_;
    write_self_test_report(passed ? "OK\n" : "ERROR\n");
  }
  ug_base::close();
}

// Render: both sides make the same sine; the receiver compares it with what arrived.
void ug_tester::process_sine(int32_t offset, int32_t count) {
  float* const out = out_[0];
  const float* const in = in_[0];
  for (int32_t i = offset; i < offset + count; ++i) {
    // The phase advances before the sine is taken, so the first sample is sin(0.1). Both sides add
    // up the same float steps and round alike, which the exact comparison below relies on; a delay
    // of one sample on the way would fail it.
    phase_ += 0.1f;
    const float value = std::sin(phase_);
    out[i] = value;
    if (is_receiver() && in[i] != value) error_ = true;
  }
}

// Render.
void ug_tester::send_state() {
  set_output_state(GetClock(), get_plug(PN_OUT1), next_state_);
  // ST_ONE_OFF, ST_RUN, ST_STOP, and round again.
  next_state_ = next_state_ == ST_ONE_OFF ? ST_RUN : next_state_ == ST_RUN ? ST_STOP : ST_ONE_OFF;
  run_at(GetClock() + kStatusInterval, &ug_tester::send_state);
}

// Render.
void ug_tester::end_run() { GetMaster()->RequestRestart(); }

// Render.
void ug_tester::on_plug_state_change(uint32_t time, connector* c, int32_t state) {
  // The first state goes out kStatusInterval samples after opening, so a change at clock 0 is not
  // part of the sequence and must not set received_.
  if (test_id_ != TEST_STATUS || GetClock() == 0) return;
  received_ = true;
  const uint32_t clock = GetClock();
  const uint32_t period = kStatusInterval;
  // In a run opened at clock 0 the changes fall at 23, 46 and 69, where the quotient modulo 3 is
  // 1, 2 and 0. ST_ONE_OFF, ST_RUN and ST_STOP must have these values in this order, so the order
  // in send_state and this formula have to change together.
  if (clock % period != 0 || state != static_cast<int32_t>(clock / period % 3)) error_ = true;
}
