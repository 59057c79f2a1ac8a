/*
 * Checks how a watcher bound to a parameter turns its notifications into separate value, list and
 * enable calls, and how the binding ends when either side goes first or was never made.
 */
#include "gui/param_watcher.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/support/test_parameter.h"

namespace param_watcher_test {

namespace {

struct CountingWatcher : ParamWatcher {
  void OnValueChanged() override { ++values; }
  void OnListChanged() override { ++lists; }
  void OnEnableChanged() override { ++enables; }
  int values = 0;
  int lists = 0;
  int enables = 0;
};

TEST(ParamWatcher, BindingShowsTheValueOnceAndEachCodeReachesItsCall) {
  TestParameter parameter("Level", kDatatypeDouble);
  CountingWatcher watcher;
  watcher.SetParameter(&parameter);
  EXPECT_EQ(watcher.values, 1);

  parameter.notify_value_changed();
  parameter.notify_value_changed_quiet();  // the quiet form refreshes like any other
  parameter.notify_list_changed();
  parameter.notify_enable_changed();
  parameter.NotifyAll(kNotifyRedraw, 0);  // not a parameter code
  // One from binding, one from the plain change and one from the quiet one; the redraw code adds
  // to no counter.
  EXPECT_EQ(watcher.values, 3);
  EXPECT_EQ(watcher.lists, 1);
  EXPECT_EQ(watcher.enables, 1);
}

TEST(ParamWatcher, OutlivingItsParameterTouchesNothingAtDestruction) {
  // Held by pointer so that it outlives the parameter's block and is destroyed at a chosen point.
  auto watcher = std::make_unique<CountingWatcher>();
  {
    TestParameter parameter("Level", kDatatypeDouble);
    watcher->SetParameter(&parameter);
  }
  EXPECT_EQ(watcher->GetParameter(), nullptr);
  watcher.reset();  // ASan catches a use of the dead parameter here
}

TEST(ParamWatcher, BindingNullOnAnUnboundWatcherCallsNothing) {
  CountingWatcher watcher;
  watcher.SetParameter(nullptr);
  // Binding a real parameter would have counted 1 here.
  EXPECT_EQ(watcher.values, 0);
  EXPECT_EQ(watcher.GetParameter(), nullptr);
}

}  // namespace

}  // namespace param_watcher_test
