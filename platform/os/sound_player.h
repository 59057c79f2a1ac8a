// The system's sound player, which plays a finished WAV file on request. This platform has no
// player of its own: the default only records each request, for tests and the panel.
#pragma once

#include <string>
#include <vector>

namespace os {

// Asks for the file to be played without waiting for it. Any thread but the audio thread.
void play_sound_file(const std::string& path);

// The paths asked for so far in this process, oldest first (a bounded history).
std::vector<std::string> recorded_sound_requests();
void clear_recorded_sound_requests();

}  // namespace os
