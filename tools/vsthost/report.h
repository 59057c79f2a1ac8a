// What the test host tells a person: the effect record and texts, the host callbacks, the MIDI
// the plug-in sent and a level summary of the rendered audio.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "tools/vsthost/host_plugin.h"
#include "tools/vsthost/wav_file.h"

namespace vsthost {

// Reads only the fields a 128-byte record holds, plus processDoubleReplacing when flagged.
void print_effect_record(std::FILE* out, const AEffect& effect);
// Runs the text and number queries on an opened effect.
void print_effect_texts(std::FILE* out, host_plugin& host);
// The current program and every parameter with its value and texts.
void print_parameters(std::FILE* out, host_plugin& host);
void print_callbacks(std::FILE* out, const std::vector<callback_record>& callbacks, size_t dropped);
void print_midi(std::FILE* out, const std::vector<midi_record>& midi);
void print_summary(std::FILE* out, const wav_audio& audio);

const char* host_opcode_name(int32_t opcode);

}  // namespace vsthost
