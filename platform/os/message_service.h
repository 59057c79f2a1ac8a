// Message boxes of the system become this service: texts are recorded and written to standard
// error, never blocking the caller. The panel shows them when an editor is open.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace os {

enum class message_icon { none, information, exclamation, error };

// Shows a text as the system's message box would: records it and writes "Ravelcord: <text>".
// Never call it on the audio thread; the engine queues its texts with the application object.
void show_message(const std::string& text, message_icon icon = message_icon::none);

// The texts shown so far in this process, oldest first (a bounded history, for tests and the panel).
std::vector<std::string> recorded_messages();
void clear_recorded_messages();

// While a scope stands, the texts its thread shows belong to its origin (one plug-in instance, so
// that each instance's panel shows its own); scopes nest. A text shown outside every scope has
// no origin and goes to every receiver.
class message_origin_scope {
 public:
  explicit message_origin_scope(const void* origin);
  ~message_origin_scope();
  message_origin_scope(const message_origin_scope&) = delete;
  message_origin_scope& operator=(const message_origin_scope&) = delete;

 private:
  const void* previous_;
};

// A text that a hold kept, with its icon.
struct held_message {
  std::string text;
  message_icon icon = message_icon::none;
};

// While a scope stands, the texts its thread shows are kept by it instead of shown: for a trial
// whose outcome decides which of them are told. Scopes nest; the innermost keeps.
class message_hold_scope {
 public:
  message_hold_scope();
  // Ends the hold, dropping what it kept.
  ~message_hold_scope();
  message_hold_scope(const message_hold_scope&) = delete;
  message_hold_scope& operator=(const message_hold_scope&) = delete;

  // Ends the hold and hands back what it kept, oldest first.
  std::vector<held_message> end();

 private:
  friend void show_message(const std::string& text, message_icon icon);
  message_hold_scope* previous_;
  bool holding_ = true;
  std::vector<held_message> kept_;
};

// An extra receiver of the shown texts of one origin and of those of none (a null origin: every
// text). Returns an id to remove the same receiver with remove_message_sink. A receiver may be
// called on any thread but the audio thread, and once more just after its removal.
int add_message_sink(std::function<void(const std::string&, message_icon)> sink, const void* origin = nullptr);
void remove_message_sink(int id);

// Keeps the texts shown for one origin until its owner takes them (an editor, which shows them
// when it opens and while it is open); past capacity the newest are dropped, as they went to
// standard error already. Safe to take from one thread while others show texts.
class message_inbox {
 public:
  static constexpr size_t kDefaultCapacity = 16;
  explicit message_inbox(const void* origin, size_t capacity = kDefaultCapacity);
  ~message_inbox();
  message_inbox(const message_inbox&) = delete;
  message_inbox& operator=(const message_inbox&) = delete;

  // The texts kept so far, oldest first; the inbox is empty after.
  std::vector<std::string> take();

 private:
  struct held;
  // Shared with the receiver, so that a text in flight while the inbox goes lands in memory that
  // still stands.
  std::shared_ptr<held> held_;
  int sink_ = 0;
};

}  // namespace os
