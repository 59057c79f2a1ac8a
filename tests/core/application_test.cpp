#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/application.h"
#include "core/doc_ob.h"
#include "core/module_database.h"
#include "core/skin_list.h"
#include "platform/os/message_service.h"

namespace application_test {

namespace {

class test_app : public CRavelcordAppBase {
 public:
  CRavelcordDocBase* GetDocument() override { return nullptr; }
};

// Answers OnIdle from a script of results and counts its calls.
class idler : public CDocOb {
 public:
  explicit idler(std::vector<bool> answers) : answers_(std::move(answers)) {}
  bool OnIdle() override {
    const bool answer = calls_ < answers_.size() ? answers_[calls_] : false;
    ++calls_;
    return answer;
  }
  size_t calls() const { return calls_; }

 private:
  std::vector<bool> answers_;
  size_t calls_ = 0;
};

}  // namespace

TEST(Application, RequestIdleOnTheGuiThreadCallsAtOnceAndQueuesOnlyOnTrue) {
  test_app app;
  idler declines({false});
  app.RequestIdle(&declines);
  EXPECT_EQ(declines.calls(), 1u);
  app.OnIdle();
  EXPECT_EQ(declines.calls(), 1u);  // never queued

  idler stays({true, true, true});
  app.RequestIdle(&stays);
  app.RequestIdle(&stays);  // already queued: not called, not queued twice
  EXPECT_EQ(stays.calls(), 1u);
  app.OnIdle();
  EXPECT_EQ(stays.calls(), 2u);
}

TEST(Application, AnObjectDeletedWhileItWaitsForIdleCallsLeavesTheList) {
  test_app app;
  auto waiting = std::make_unique<idler>(std::vector<bool>{true, true, true});
  idler stays({true, true, true});
  app.RequestIdle(waiting.get());
  app.RequestIdle(&stays);
  waiting.reset();
  app.OnIdle();  // would call the deleted object
  EXPECT_EQ(stays.calls(), 2u);
}

TEST(Application, OnIdleDropsAnObjectOnItsFirstFalseAndKeepsTheOthersInOrder) {
  test_app app;
  std::string order;
  struct named : CDocOb {
    named(std::string* into, char letter, int idles) : log(into), name(letter), keep(idles) {}
    bool OnIdle() override {
      *log += name;
      return keep-- > 0;
    }
    std::string* log;
    char name;
    int keep;
  };
  named a(&order, 'a', 10), b(&order, 'b', 1), c(&order, 'c', 10);
  app.RequestIdle(&a);
  app.RequestIdle(&b);
  app.RequestIdle(&c);
  order.clear();
  app.OnIdle();  // b answers false here
  app.OnIdle();
  EXPECT_EQ(order, "abcac");
}

TEST(Application, IdleRequestFromAnotherThreadWaitsForTheGuiThread) {
  test_app app;
  idler object({true, true});
  std::thread([&] { app.RequestIdle(&object); }).join();
  EXPECT_EQ(object.calls(), 0u);
  app.OnIdle();
  EXPECT_EQ(object.calls(), 1u);
  app.CancelIdle(&object);
  app.OnIdle();
  EXPECT_EQ(object.calls(), 1u);
}

// A hosted plug-in's thread asks for idle calls, for one object and then another, while the GUI
// thread cancels the first, as when the plug-in is unloaded: once the thread is gone, the object's
// own destructor must find any request left, or the next idle call reaches a deleted object (the
// address sanitizer build sees it), and the cancel's edit of the list must not meet the other
// request's (the thread sanitizer build sees it). Each round races the two requests against one
// cancel, the cancel started a little later each time.
TEST(Application, AnObjectCancelledWhileAnotherThreadAsksLeavesNoRequestBehindOnceDeleted) {
  test_app app;
  constexpr int kRounds = 20000;
  std::atomic<int> started{-1}, answered{-1};
  std::atomic<idler*> target{nullptr}, neighbour{nullptr};
  std::thread asker([&] {
    for (int round = 0; round < kRounds; ++round) {
      while (started.load() != round) std::this_thread::yield();
      app.RequestIdle(target.load());
      app.RequestIdle(neighbour.load());
      answered.store(round);
    }
  });
  for (int round = 0; round < kRounds; ++round) {
    auto object = std::make_unique<idler>(std::vector<bool>(4, true));
    auto other = std::make_unique<idler>(std::vector<bool>(4, true));
    target.store(object.get());
    neighbour.store(other.get());
    started.store(round);
    volatile int delay = 0;
    while (delay < round % 64) delay = delay + 1;
    app.CancelIdle(object.get());
    while (answered.load() != round) std::this_thread::yield();
    object.reset();
    other.reset();
    app.OnIdle();
  }
  asker.join();
}

TEST(Application, QueuedMessagesAreShownInOrderAtTheNextIdleAndNeverBlock) {
  test_app app;
  os::clear_recorded_messages();
  std::thread([&] {
    EXPECT_TRUE(app.QueueMessage("one"));
    EXPECT_TRUE(app.QueueMessage(std::string(2000, 'x')));
  }).join();
  EXPECT_TRUE(os::recorded_messages().empty());
  // The next idle call shows them: nobody else need ask for the refresh.
  app.OnIdle();
  const auto shown = os::recorded_messages();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], "one");
  EXPECT_EQ(shown[1], std::string(511, 'x'));

  int accepted = 0;
  for (int i = 0; i < 40; ++i) accepted += app.QueueMessage("again") ? 1 : 0;
  EXPECT_EQ(accepted, 16);  // a full queue drops, it does not wait
  os::clear_recorded_messages();
  app.Refresh();
  EXPECT_EQ(os::recorded_messages().size(), 16u);
  os::clear_recorded_messages();
}

TEST(Application, SettingsAndSharedRegistries) {
  {
    test_app app;
    EXPECT_EQ(app.GetGridStep(), 8);
    int width = 0, height = 0;
    app.GetDefaultViewSize(width, height);
    EXPECT_EQ(width, 1000);
    EXPECT_EQ(height, 1000);
    app.SetOption(0x6, true);
    EXPECT_TRUE(app.TestOption(0x2));
    app.SetOption(0x2, false);
    EXPECT_FALSE(app.TestOption(0x2));
    EXPECT_TRUE(app.TestOption(0x4));

    ASSERT_TRUE(app.InitInstance());
    EXPECT_FALSE(app.GetProgramFolder().empty());
    EXPECT_EQ(app.GetProgramFolder().back(), '/');
    test_app second;
    ASSERT_TRUE(second.InitInstance());
    EXPECT_EQ(SkinList::UseCount(), 2);
    EXPECT_NE(module_database::instance(), nullptr);
  }
  EXPECT_EQ(SkinList::UseCount(), 0);
  EXPECT_EQ(module_database::instance(), nullptr);
}

TEST(Application, EachInstanceKeepsItsOwnSampleRate) {
  test_app first, second;
  first.SetSampleRate(48000.0f);
  second.SetSampleRate(44100.0f);
  EXPECT_EQ(first.GetSampleRate(), 48000.0f);
  EXPECT_EQ(second.GetSampleRate(), 44100.0f);
}

}  // namespace application_test
