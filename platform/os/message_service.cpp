#include "platform/os/message_service.h"

#include <cstdio>
#include <deque>
#include <map>
#include <mutex>

namespace os {

namespace {

constexpr size_t kHistoryLimit = 256;

struct message_state {
  std::mutex lock;
  std::deque<std::string> history;
  std::map<int, std::function<void(const std::string&, message_icon)>> sinks;
  int next_sink = 1;
};

message_state& state() {
  static message_state instance;
  return instance;
}

}  // namespace

void show_message(const std::string& text, message_icon icon) {
  std::vector<std::function<void(const std::string&, message_icon)>> sinks;
  {
    std::lock_guard guard(state().lock);
    state().history.push_back(text);
    if (state().history.size() > kHistoryLimit) state().history.pop_front();
    for (auto& [id, sink] : state().sinks) sinks.push_back(sink);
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

int add_message_sink(std::function<void(const std::string&, message_icon)> sink) {
  std::lock_guard guard(state().lock);
  const int id = state().next_sink++;
  state().sinks[id] = std::move(sink);
  return id;
}

void remove_message_sink(int id) {
  std::lock_guard guard(state().lock);
  state().sinks.erase(id);
}

}  // namespace os
