// The processing run: signals fed to the plug-in, timed MIDI handed over before the block that
// holds it, and each block of output summarised and written out as it comes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/vsthost/host_options.h"
#include "tools/vsthost/host_plugin.h"
#include "tools/vsthost/report.h"
#include "tools/vsthost/wav_file.h"

namespace vsthost {

// Sample values of a signal_request at absolute positions; a WAV signal holds its file.
class signal_source {
 public:
  bool prepare(const signal_request& request, int32_t sample_rate, std::string& error);
  // Runs on the audio thread.
  void fill(float* out, int64_t start, int32_t frames, int32_t channel) const;

 private:
  signal_request request_;
  int32_t sample_rate_ = 44100;
  wav_audio wav_;
};

// Makes one host call on the effect.
void perform(host_plugin& host, const host_action& action);

// What render makes of the output: nothing keeps the whole of it.
struct render_output {
  // Left unmade when nobody will read it.
  bool summarise = true;
  level_summary summary;
  // Open when the options name a WAV file; its faults wait for finish().
  float_wav_writer file;
};

// Runs processReplacing (or process) over options.length samples on an opened, resumed effect.
// On a fault returns false with a reason before any block, the file not made.
bool render(host_plugin& host, const host_options& options, render_output& output, std::string& error);

// The bytes of effGetChunk (the one-program form when asked) go to a file.
bool save_chunk(const host_options& options, host_plugin& host, const std::string& path);

}  // namespace vsthost
