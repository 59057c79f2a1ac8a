/*
 * Records shown texts, prints them, and hands each to the sinks whose origin fits. A text goes
 * first to the calling thread's innermost hold, if one stands, and then no further; otherwise it
 * goes into the shared history, to standard error and then to the sinks. One lock guards history
 * and sinks across threads, while the current origin and hold are kept per thread, so a scope must
 * end on the thread that made it, and nested scopes in reverse order.
 */
#include "platform/os/message_service.h"

#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <utility>

namespace os {

namespace {

constexpr size_t kHistoryLimit = 256;

struct origin_sink {
  const void* origin = nullptr;
  std::function<void(const std::string&, message_icon)> call;
};

struct message_state {
  std::mutex lock;
  std::deque<std::string> history;
  std::map<int, origin_sink> sinks;
  int next_sink = 1;
};

message_state& state() {
  static message_state instance;
  return instance;
}

// A plain pointer, so that a thread's first scope allocates nothing.
thread_local const void* current_origin = nullptr;
thread_local message_hold_scope* current_hold = nullptr;

}  // namespace

void show_message(const std::string& text, message_icon icon) {
  if (current_hold) {
    current_hold->kept_.push_back({text, icon});
    return;
  }
  // Copies are called after the lock is released, so a sink may itself show a text or add or
  // remove sinks without waiting on a lock its own thread holds.
  std::vector<std::function<void(const std::string&, message_icon)>> sinks;
  const void* origin = current_origin;
  {
    std::lock_guard guard(state().lock);
    state().history.push_back(text);
    if (state().history.size() > kHistoryLimit) state().history.pop_front();
    for (auto& [id, sink] : state().sinks)
      if (sink.origin == nullptr || origin == nullptr || sink.origin == origin) sinks.push_back(sink.call);
  }
  std::fprintf(stderr, "Ravelcord: %s\n", text.c_str());
  std::fflush(stderr);
  for (auto& sink : sinks) sink(text, icon);
}

std::vector<std::string> recorded_messages() {
  std::lock_guard guard(state().lock);
  return {state().history.begin(), state().history.end()};
}

void clear_recorded_messages() {
  std::lock_guard guard(state().lock);
  state().history.clear();
}

message_origin_scope::message_origin_scope(const void* origin) : previous_(current_origin) {
  current_origin = origin;
}

message_origin_scope::~message_origin_scope() { current_origin = previous_; }

message_hold_scope::message_hold_scope() : previous_(current_hold) { current_hold = this; }

message_hold_scope::~message_hold_scope() { end(); }

std::vector<held_message> message_hold_scope::end() {
  // The destructor calls this again after an explicit end; holding_ keeps that call from putting
  // back a previous_ that may be gone by then.
  if (holding_) current_hold = previous_;
  holding_ = false;
  return std::exchange(kept_, {});
}

int add_message_sink(std::function<void(const std::string&, message_icon)> sink, const void* origin) {
  std::lock_guard guard(state().lock);
  const int id = state().next_sink++;
  state().sinks[id] = {origin, std::move(sink)};
  return id;
}

void remove_message_sink(int id) {
  std::lock_guard guard(state().lock);
  state().sinks.erase(id);
}

struct message_inbox::held {
  std::mutex lock;
  std::vector<std::string> texts;
  size_t capacity = 0;
};

message_inbox::message_inbox(const void* origin, size_t capacity) : held_(std::make_shared<held>()) {
  // Set before the sink is registered, since another thread may call it from then on.
  held_->capacity = capacity;
  sink_ = add_message_sink(
      [kept = held_](const std::string& text, message_icon) {
        std::lock_guard guard(kept->lock);
        if (kept->texts.size() < kept->capacity) kept->texts.push_back(text);
      },
      origin);
}

message_inbox::~message_inbox() { remove_message_sink(sink_); }

std::vector<std::string> message_inbox::take() {
  std::lock_guard guard(held_->lock);
  return std::exchange(held_->texts, {});
}

}  // namespace os
