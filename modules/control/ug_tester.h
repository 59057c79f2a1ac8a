// "Tester": one of a pair that checks the engine itself. The source sends a signal or a sequence
// of plug states through the module under test; the receiver checks that it arrives unchanged and
// writes the result into the self-test report when the engine closes it. Each run lasts one second
// of sample time and then asks the engine to restart. Its container owns it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/ug_base.h"

class ug_tester : public ug_module<ug_tester> {
 public:
  enum : int32_t {  // plug numbers
    PN_IN1 = 0,
    PN_CHOICE = 4,
    PN_TEXT_OUT = 5,
    PN_OUT1 = 6,
    PN_IS_SOURCE = 10,
    PN_TEST_ID = 11,
  };
  enum : int16_t { TEST_SIGNAL = 0, TEST_STATUS = 1 };
  // Samples between the states a status test sends.
  static constexpr int32_t kStatusInterval = 23;

  void list_interface(std::vector<InterfaceObject>& rows) override;
  // Engine start: the receiver names its test in the report; the run's end is scheduled.
  void open() override;
  // Engine stop: the receiver writes its result.
  void close() override;
  // Render: the receiving side of the status test.
  void on_plug_state_change(uint32_t time, connector* c, int32_t state) override;

  // Render.
  void process_sine(int32_t offset, int32_t count);
  // Render: the status test's next state on "out1", then again kStatusInterval samples later.
  void send_state();
  // Render.
  void end_run();

  // The name of a test number; null for an unsupported one.
  static const char* test_name(int16_t test);
  bool failed() const { return error_; }

 private:
  bool is_receiver() const { return !is_source_; }

  std::array<float*, 4> in_{};
  std::array<float*, 4> out_{};
  int16_t choice_ = 0;
  std::string text_out_;
  bool is_source_ = false;
  int16_t test_id_ = TEST_SIGNAL;
  float phase_ = 0.0f;
  int32_t next_state_ = ST_ONE_OFF;
  bool received_ = false;
  bool error_ = false;
};
