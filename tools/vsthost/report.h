// What the test host tells a person: the effect record and texts, the host callbacks, the MIDI
// the plug-in sent and a level summary of the rendered audio.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/vsthost/host_plugin.h"

namespace vsthost {

// Reads only the fields a 128-byte record holds, plus processDoubleReplacing when flagged.
void print_effect_record(std::FILE* out, const AEffect& effect);
// Runs the text and number queries on an opened effect.
void print_effect_texts(std::FILE* out, host_plugin& host);
// The current program and every parameter with its value and texts.
void print_parameters(std::FILE* out, host_plugin& host);
void print_callbacks(std::FILE* out, const std::vector<callback_record>& callbacks, size_t dropped);
void print_midi(std::FILE* out, const std::vector<midi_record>& midi);

// Whether out is the null device, where a report is thrown away unread, so need not be made.
bool discards(std::FILE* out);

// The level summary of rendered audio, gathered block by block as the audio is made: per channel
// the peak, the RMS, the pitch from the rising zero crossings and the count of non-finite samples.
class level_summary {
 public:
  void start(size_t channels, int32_t sample_rate);
  // frames samples of each channel that start() announced; one pointer a channel.
  void add(const float* const* channels, size_t frames);
  void print(std::FILE* out) const;

 private:
  struct channel_levels {
    double peak = 0;
    double sum = 0;  // of the squares, in the order of the samples
    size_t non_finite = 0;
    float previous = 0;  // the last sample of the blocks so far; before the first, no crossing
    double first_crossing = -1;
    double last_crossing = -1;
    int64_t crossings = 0;
  };
  std::vector<channel_levels> channels_;
  int64_t frames_ = 0;
  int32_t sample_rate_ = 44100;
};

const char* host_opcode_name(int32_t opcode);

}  // namespace vsthost
