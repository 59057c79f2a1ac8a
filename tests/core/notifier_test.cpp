/*
 * Checks how a source walks its watcher list: recording watchers append to one shared log, a
 * notification is sent, and the log is compared with the expected sequence. Some watchers carry a
 * reaction that removes a watcher, adds one or notifies again while the walk is still running, so
 * the log also shows who was skipped or called twice. The last tests leave the log aside and cover
 * the pending-update flag and the search for a parameter by name and program flag.
 */
#include "core/notifier.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/gui_update_list.h"
#include "tests/support/test_parameter.h"

namespace notifier_test {

namespace {

// The source is kept as a number: some tests compare it after the source is gone.
struct Call {
  std::string watcher;
  uintptr_t source;
  int code;
  intptr_t data;
  // Member-wise equality lets a test compare a whole log in one expectation.
  bool operator==(const Call&) const = default;
};

// Records each call in a shared log, then runs its reaction, if any.
class RecordingWatcher : public Notifiable {
 public:
  RecordingWatcher(std::string name, std::vector<Call>& log) : name_(std::move(name)), log_(log) {}
  void OnNotify(Notifier* source, int code, intptr_t data) override {
    log_.push_back({name_, reinterpret_cast<uintptr_t>(source), code, data});
    // The call is logged before the reaction runs, so whatever a reaction sets off appears in the
    // log after the call that caused it.
    if (reaction) reaction(source);
  }
  std::function<void(Notifier*)> reaction;

 private:
  std::string name_;
  // Held by reference so that several watchers share one log and their relative order shows.
  std::vector<Call>& log_;
};

// Reduces a log to the watchers' names, for tests where only the order of the calls matters.
std::vector<std::string> names(const std::vector<Call>& log) {
  std::vector<std::string> result;
  for (const Call& call : log) result.push_back(call.watcher);
  return result;
}

class NotifierTest : public ::testing::Test {
 protected:
  Notifier source;
  std::vector<Call> log;
  // Declared after the log they refer to: members are destroyed in reverse order, so the log also
  // outlives the watchers.
  RecordingWatcher a{"a", log}, b{"b", log}, c{"c", log};
};

TEST_F(NotifierTest, CallsWatchersHeadToTailWithSourceCodeAndData) {
  source.AddWatcher(&a);
  source.AddWatcher(&b);
  source.AddWatcher(&c);
  source.NotifyAll(kNotifyChildAdded, 1234);
  const auto from = reinterpret_cast<uintptr_t>(&source);
  // The literal 17 pins the value of kNotifyChildAdded; renumbering the constant fails here.
  EXPECT_EQ(log, (std::vector<Call>{{"a", from, 17, 1234}, {"b", from, 17, 1234}, {"c", from, 17, 1234}}));
}

TEST_F(NotifierTest, DuplicateWatcherIsCalledPerEntryAndRemovedOneEntryAtATime) {
  source.AddWatcher(&a);
  source.AddWatcher(&b);
  source.AddWatcher(&a);
  source.NotifyAll(kNotifyValueChanged, 0);
  EXPECT_EQ(names(log), (std::vector<std::string>{"a", "b", "a"}));

  log.clear();
  source.RemoveWatcher(&a);  // the first entry goes
  source.RemoveWatcher(&c);  // absent: nothing happens
  source.NotifyAll(kNotifyValueChanged, 0);
  // Had the last entry for a been removed instead of the first, this would read a, b.
  EXPECT_EQ(names(log), (std::vector<std::string>{"b", "a"}));
}

TEST_F(NotifierTest, WatcherRemovingItselfDoesNotStopTheWalk) {
  source.AddWatcher(&a);
  source.AddWatcher(&b);
  source.AddWatcher(&c);
  // After b leaves, c moves up into its place; a walk that simply stepped to the next index would
  // pass c over.
  b.reaction = [&](Notifier* from) { from->RemoveWatcher(&b); };
  source.NotifyAll(kNotifyGoingAway, 0);
  EXPECT_EQ(names(log), (std::vector<std::string>{"a", "b", "c"}));

  log.clear();
  // The second walk shows that the removal lasts.
  source.NotifyAll(kNotifyGoingAway, 0);
  EXPECT_EQ(names(log), (std::vector<std::string>{"a", "c"}));
}

TEST_F(NotifierTest, WatcherRemovingAnotherDuringTheWalkSkipsNoOneElse) {
  source.AddWatcher(&a);
  source.AddWatcher(&b);
  source.AddWatcher(&c);
  b.reaction = [&](Notifier* from) {
    from->RemoveWatcher(&a);  // already called
    from->RemoveWatcher(&c);  // not yet called: it is left out
  };
  source.NotifyAll(kNotifyGoingAway, 0);
  EXPECT_EQ(names(log), (std::vector<std::string>{"a", "b"}));
}

TEST_F(NotifierTest, RemovalInsideANestedNotificationKeepsTheOuterWalkInStep) {
  source.AddWatcher(&a);
  source.AddWatcher(&b);
  source.AddWatcher(&c);
  bool nested = false;
  a.reaction = [&](Notifier* from) {
    // The inner notification calls a again; without this guard each call would start another one
    // without end.
    if (nested) return;
    nested = true;
    from->NotifyAll(kNotifyRedraw, 7);
  };
  b.reaction = [&](Notifier* from) { from->RemoveWatcher(&b); };
  source.NotifyAll(kNotifyValueChanged, 0);
  // Outer: a (inner: a, b leaves, c), then c; b must not be called twice nor c skipped.
  EXPECT_EQ(names(log), (std::vector<std::string>{"a", "a", "b", "c", "c"}));
}

TEST_F(NotifierTest, WatcherAddedDuringTheWalkIsCalledInIt) {
  source.AddWatcher(&a);
  a.reaction = [&](Notifier* from) {
    // The entry for a is in the log before its reaction runs, so the size is 1 in its first call
    // and b is added just once.
    if (log.size() == 1) from->AddWatcher(&b);
  };
  source.NotifyAll(kNotifyValueChanged, 0);
  EXPECT_EQ(names(log), (std::vector<std::string>{"a", "b"}));
}

// A source that answers no list drops everything.
class ListlessNotifier : public Notifier {
 public:
  WatcherList* GetWatcherList() override { return nullptr; }
};

TEST_F(NotifierTest, SourceWithoutAListIgnoresWatchersAndNotifications) {
  ListlessNotifier listless;
  listless.AddWatcher(&a);
  listless.NotifyAll(kNotifyValueChanged, 0);
  listless.RemoveWatcher(&a);
  EXPECT_TRUE(log.empty());
}

// Like a plug: announces its departure itself before its parameter part does.
class DepartingPlug : public TestParameter {
 public:
  DepartingPlug() : TestParameter("plug", kDatatypeList) {}
  // The derived destructor runs before those of its bases, so the watcher list still exists here
  // and the announcement of the parameter part comes second.
  ~DepartingPlug() override { NotifyAll(kNotifyGoingAway, 0); }
};

TEST_F(NotifierTest, DestroyedPlugSendsGoingAwayTwiceAndAWatcherThatLeftHearsItOnce) {
  auto plug = std::make_unique<DepartingPlug>();
  // Taken before the plug is destroyed, and as a Notifier pointer, since that is what OnNotify
  // receives and a base part may lie at another address.
  const auto plug_source = reinterpret_cast<uintptr_t>(static_cast<Notifier*>(plug.get()));
  plug->AddWatcher(&a);
  plug->AddWatcher(&b);
  // a leaves during the first announcement, so only b hears the second: three entries in all, with
  // code 8.
  a.reaction = [&](Notifier* from) { from->RemoveWatcher(&a); };
  plug.reset();
  EXPECT_EQ(log,
            (std::vector<Call>{{"a", plug_source, 8, 0}, {"b", plug_source, 8, 0}, {"b", plug_source, 8, 0}}));
}

TEST(Refreshable, PendingFlagQueuesOnlyOnceUntilCleared) {
  Refreshable object;
  EXPECT_FALSE(object.IsUpdatePending());
  // True means that this call set the flag; false means that it was already set, so the caller
  // need not queue the object again.
  EXPECT_TRUE(object.MarkUpdatePending());
  EXPECT_FALSE(object.MarkUpdatePending());
  EXPECT_TRUE(object.IsUpdatePending());
  object.SetUpdatePending(false);
  EXPECT_TRUE(object.MarkUpdatePending());
}

class ParameterOwner : public HasParameters {
 public:
  std::unique_ptr<ParameterIterator> NewParameterIterator() override {
    return std::make_unique<it_parameter_list>(parameters);
  }
  std::vector<generic_parameter*> parameters;
};

TEST(HasParameters, FindParameterMatchesExactNameAndProgramFlag) {
  TestParameter title("Title", kDatatypeText);
  TestParameter control("Volume", kDatatypeFloat);
  control.per_program = true;
  TestParameter first_gain("Gain", kDatatypeFloat);
  TestParameter second_gain("Gain", kDatatypeFloat);
  ParameterOwner owner;
  // The null entry must be stepped over by the search, and of the two parameters called Gain the
  // first in list order is the one found.
  owner.parameters = {&title, nullptr, &control, &first_gain, &second_gain};

  struct Case {
    const char* name;
    bool per_program;
    generic_parameter* expected;
  };
  const Case cases[] = {
      {"Title", false, &title},   {"title", false, nullptr},  // case-sensitive
      {"Volume", false, nullptr},                             // only a per-program control has it
      {"Volume", true, &control}, {"Gain", false, &first_gain}, {"Missing", false, nullptr},
  };
  for (const Case& c : cases) EXPECT_EQ(owner.FindParameter(c.name, c.per_program), c.expected) << c.name;
}

TEST(HasParameters, PlainObjectHasNoParameters) {
  HasParameters plain;
  auto it = plain.NewParameterIterator();
  it->First();
  EXPECT_TRUE(it->IsDone());
  EXPECT_EQ(plain.FindParameter("", false), nullptr);
}

}  // namespace

}  // namespace notifier_test
