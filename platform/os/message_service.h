// Message boxes of the system become this service: texts are recorded and written to standard
// error, never blocking the caller. The panel shows them when an editor is open.
#pragma once

#include <functional>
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

// An extra receiver of every shown text (an open panel); pass an empty function to remove it.
// Returns an id to remove the same receiver with remove_message_sink.
int add_message_sink(std::function<void(const std::string&, message_icon)> sink);
void remove_message_sink(int id);

}  // namespace os
