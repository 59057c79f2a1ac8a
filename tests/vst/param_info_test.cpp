#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/test_parameter.h"
#include "vst/rv_vst.h"

namespace param_info_test {

namespace {

struct automation {
  int32_t index;
  float value;
};
std::vector<automation> automated;
// The gesture calls in order: "begin 4", "automate 4", "end 4".
std::vector<std::string> gestures;

intptr_t host(AEffect*, int32_t opcode, int32_t index, intptr_t, void*, float opt) {
  if (opcode == audioMasterAutomate) automated.push_back({index, opt});
  const char* what = opcode == audioMasterBeginEdit  ? "begin "
                     : opcode == audioMasterEndEdit  ? "end "
                     : opcode == audioMasterAutomate ? "automate "
                                                     : nullptr;
  if (what) gestures.push_back(what + std::to_string(index));
  return opcode == audioMasterVersion ? 2400 : 0;
}

class ParamInfo : public ::testing::Test {
 protected:
  void SetUp() override {
    automated.clear();
    gestures.clear();
    bool failed = false;
    // No patch exists here, so the effect stays half-built; that is enough to own records.
    effect = std::make_unique<RvVst>(host, failed);
    parameter = std::make_unique<TestParameter>("Cutoff", 3, "", "2.5");
    record.init(effect.get(), parameter.get(), 4);
  }

  std::unique_ptr<RvVst> effect;
  std::unique_ptr<TestParameter> parameter;
  param_info record;
};

}  // namespace

TEST_F(ParamInfo, CachesTheNormalisedValueAndTellsTheHostOfChanges) {
  EXPECT_FLOAT_EQ(record.cached_value, 0.25f);
  parameter->set_text("5");
  parameter->notify_value_changed();
  ASSERT_EQ(automated.size(), 1u);
  EXPECT_EQ(automated[0].index, 4);
  EXPECT_FLOAT_EQ(automated[0].value, 0.5f);

  parameter->notify_value_changed();  // same value: nothing new for the host
  EXPECT_EQ(automated.size(), 1u);
}

TEST_F(ParamInfo, OnlyTheHostsOwnChangesAreNotSentBackAndTheyKeepTheHostsValue) {
  // The display refresh that brings back a value the host sent to the engine: the document holds
  // it only to its own precision, the host reads back what it set.
  record.cached_value = 0.123456f;
  record.host_echo_pending = true;
  parameter->set_text("1.235");
  parameter->notify_value_changed_quiet();
  EXPECT_EQ(record.cached_value, 0.123456f);
  EXPECT_FALSE(record.host_echo_pending);

  record.cached_value = 0.654321f;
  record.host_write_in_progress = true;
  parameter->set_text("6.54");
  parameter->notify_value_changed();
  record.host_write_in_progress = false;
  EXPECT_EQ(record.cached_value, 0.654321f);
  EXPECT_TRUE(automated.empty());

  // A refresh after MIDI changed the value in the patch is news to the host.
  parameter->set_text("8");
  parameter->notify_value_changed_quiet();
  ASSERT_EQ(automated.size(), 1u);
  EXPECT_FLOAT_EQ(automated[0].value, 0.8f);
}

TEST_F(ParamInfo, AnEchoThatChangesNothingIsStillConsumed) {
  record.host_echo_pending = true;
  parameter->notify_value_changed_quiet();  // the host's value was already the cached one
  parameter->set_text("9");
  parameter->notify_value_changed_quiet();
  ASSERT_EQ(automated.size(), 1u);
}

TEST_F(ParamInfo, ForgetsAParameterThatGoesAway) {
  parameter.reset();
  EXPECT_EQ(record.parameter, nullptr);
}

// A list of five entries: the echo is told from a patch change that came first by what the
// document shows.
TEST_F(ParamInfo, AnEchoIsWhatShowsTheHostsValue) {
  TestParameter mode("Mode", kDatatypeList, "A,B,C,D,E", "0");
  param_info list;
  list.init(effect.get(), &mode, 1);
  list.cached_value = 0.55f;  // the host's value, which names "C"
  list.host_echo_pending = true;
  mode.set_text("2");
  mode.notify_value_changed_quiet();
  EXPECT_EQ(list.cached_value, 0.55f);
  EXPECT_TRUE(automated.empty());

  list.host_echo_pending = true;
  mode.set_text("4");  // a program change reached the document before the echo
  mode.notify_value_changed_quiet();
  EXPECT_EQ(list.cached_value, 1.0f);
  ASSERT_EQ(automated.size(), 1u);
  EXPECT_EQ(automated[0].index, 1);
}

TEST_F(ParamInfo, ThePanelsGestureBecomesTheHostsBeginAndEndEditAroundItsChanges) {
  parameter->notify_edit_begun();
  parameter->set_text("5");
  parameter->notify_value_changed();
  parameter->set_text("6");
  parameter->notify_value_changed();
  parameter->notify_edit_ended();
  EXPECT_EQ(gestures, (std::vector<std::string>{"begin 4", "automate 4", "automate 4", "end 4"}));
  // A parameter that went tells the host nothing more.
  parameter.reset();
  gestures.clear();
  record.OnNotify(nullptr, kNotifyEditBegun, 0);
  EXPECT_TRUE(gestures.empty());
}

}  // namespace param_info_test
