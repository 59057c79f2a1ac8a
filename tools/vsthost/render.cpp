/*
 * Drives a plug-in's processing call over a span of samples, feeding it test signals, timed host
 * actions and MIDI. For each block the order is fixed: position, due actions, MIDI events, input
 * and output buffers, the processing call, idle, then the summary and WAV writer. Signals are
 * computed from the absolute sample position, so the way the span is cut into blocks does not
 * alter them. The effect must be open and resumed before render starts, and its buffers and event
 * records keep their addresses until the run ends.
 */
#include "tools/vsthost/render.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <optional>
#include <vector>

#include "platform/os/embedded_patch.h"

namespace vsthost {

// Has to succeed before fill is called. Only a WAV request can fail, because it alone reads a
// file; fill then gives file sample n at run sample n, without resampling.
bool signal_source::prepare(const signal_request& request, int32_t sample_rate, std::string& error) {
  request_ = request;
  sample_rate_ = sample_rate;
  if (request.type != signal_request::kind::wav) return true;
  return read_wav(request.path, wav_, error);
}

// Keeps nothing between calls: start alone places the block within the signal, so the same
// position gives the same value whatever the block size.
void signal_source::fill(float* out, int64_t start, int32_t frames, int32_t channel) const {
  switch (request_.type) {
    case signal_request::kind::silence: std::fill_n(out, frames, 0.0f); break;
    case signal_request::kind::constant: std::fill_n(out, frames, request_.value); break;
    // Each channel differs from the others, so that a plug-in that swaps or merges its channels
    // sounds otherwise than one that keeps them apart.
    case signal_request::kind::ramp: {
      // A step of 2^-16, wrapped below 1, keeps every value exact in a float; each further channel
      // is 4096 steps ahead.
      const int64_t ahead = int64_t{4096} * channel;
      // Channel 1 starts at 4096/65536, or 0.0625, and wraps to 0 at position 61440. The lead
      // itself wraps after 16 channels, so channel 16 equals channel 0.
      for (int32_t i = 0; i < frames; ++i)
        out[i] = static_cast<float>((start + i + ahead) & 0xffff) * (1.0f / 65536.0f);
      break;
    }
    case signal_request::kind::sine: {
      // Each further channel a quarter turn ahead.
      const double step = 2 * std::numbers::pi * request_.frequency / sample_rate_;
      const double phase = std::numbers::pi / 2 * channel;
      // The angle comes from the absolute position in double, not from a running sum, so no error
      // builds up and blocks join without a jump. At 44100 Hz a 441 Hz sine has a period of 100
      // samples: channel 0 peaks at sample 25, channel 1 at sample 0.
      for (int32_t i = 0; i < frames; ++i)
        out[i] = static_cast<float>(request_.amplitude * std::sin(step * static_cast<double>(start + i) + phase));
      break;
    }
    // With a two-channel file, plug-in channel 2 reads file channel 0 again. The file must have at
    // least one channel, as their number is the divisor.
    case signal_request::kind::wav: {
      // A file with fewer channels than the plug-in repeats them; past its end comes silence.
      const auto& source = wav_.channels[static_cast<size_t>(channel) % wav_.channels.size()];
      for (int32_t i = 0; i < frames; ++i) {
        const int64_t at = start + i;
        out[i] = at < static_cast<int64_t>(source.size()) ? source[static_cast<size_t>(at)] : 0.0f;
      }
      break;
    }
  }
}

void perform(host_plugin& host, const host_action& action) {
  AEffect* effect = host.effect();
  switch (action.type) {
    // Parameters are set through the record's own function pointer; the other actions go through
    // the dispatcher.
    case host_action::kind::set_parameter: effect->setParameter(effect, action.index, action.value); break;
    case host_action::kind::set_program: host.dispatch(effSetProgram, 0, action.index); break;
    case host_action::kind::copy_program: host.dispatch(effCopyProgram, action.index); break;
    case host_action::kind::load_chunk: {
      // Read when it is sent, as a host loads a preset the user picks while it plays.
      std::optional<std::vector<uint8_t>> bytes = os::read_file_bytes(action.path);
      // An unreadable file is reported and the action skipped; the run goes on.
      if (!bytes) {
        std::fprintf(stderr, "vsthost: cannot read %s\n", action.path.c_str());
        break;
      }
      const intptr_t answer =
          host.dispatch(effSetChunk, action.index, static_cast<intptr_t>(bytes->size()), bytes->data());
      std::printf("setChunk of %zu bytes answered %" PRIdPTR "\n", bytes->size(), answer);
      break;
    }
  }
}

// Chooses the processing call, prepares signals, buffers and event storage once, then walks the
// span block by block.
bool render(host_plugin& host, const host_options& options, render_output& output, std::string& error) {
  AEffect* effect = host.effect();

  AEffectProcessProc process = nullptr;
  if (options.accumulate) {
    process = effect->process;
    if (process == nullptr) error = "the effect has no accumulating process";
  } else if ((effect->flags & effFlagsCanReplacing) != 0 && effect->processReplacing != nullptr) {
    // Taken only when the flag is set and the pointer is there; either one alone falls back to the
    // accumulating call.
    process = effect->processReplacing;
  } else {
    // A plug-in without the replacing form gets zeroed outputs to add to.
    process = effect->process;
    if (process == nullptr) error = "the effect has no processing call";
  }
  if (process == nullptr) return false;
  // An accumulating call adds to its outputs, so they start from the prefill signal. A replacing
  // call gets zeros unless a prefill was given, which then shows any sample it failed to
  // overwrite.
  const bool prefills = process == effect->process || options.prefill_given;

  signal_source input, prefill;
  if (!input.prepare(options.input, options.sample_rate, error) ||
      !prefill.prepare(options.prefill, options.sample_rate, error))
    return false;

  // A negative count in the record is taken as none, since it would turn into a huge vector size.
  const int32_t num_inputs = std::max(effect->numInputs, 0);
  const int32_t num_outputs = std::max(effect->numOutputs, 0);
  const int32_t max_block = options.max_block();
  // Some plug-ins read a first channel they did not ask for; every array has at least one.
  std::vector<std::vector<float>> in_buffers(std::max(num_inputs, 1), std::vector<float>(max_block));
  std::vector<std::vector<float>> out_buffers(std::max(num_outputs, 1), std::vector<float>(max_block));
  std::vector<float*> in_pointers, out_pointers;
  // Taken once the buffers are complete; resizing one later would leave its pointer dangling.
  for (auto& b : in_buffers) in_pointers.push_back(b.data());
  for (auto& b : out_buffers) out_pointers.push_back(b.data());
  output.summary.start(out_buffers.size(), options.sample_rate);
  if (!options.wav_path.empty())
    output.file.open(options.wav_path, out_buffers.size(), options.sample_rate,
                     static_cast<size_t>(options.length));

  // Events stay in place for the whole run: a plug-in may keep the pointers until its next call.
  std::vector<midi_request> midi = options.midi;
  // Stable, so messages for the same sample keep the order in which they were given.
  std::stable_sort(midi.begin(), midi.end(),
                   [](const midi_request& a, const midi_request& b) { return a.sample < b.sample; });
  std::vector<VstMidiEvent> events(midi.size());
  // Room for a pointer to every message, enough even if all of them fall into one block.
  std::vector<unsigned char> list_storage(sizeof(VstEvents) + midi.size() * sizeof(VstEvent*));
  auto* list = reinterpret_cast<VstEvents*>(list_storage.data());

  std::vector<host_action> actions;
  for (const host_action& action : options.actions)
    if (action.sample >= 0) actions.push_back(action);
  std::stable_sort(actions.begin(), actions.end(),
                   [](const host_action& a, const host_action& b) { return a.sample < b.sample; });

  size_t next_event = 0;
  size_t next_action = 0;
  size_t block_index = 0;
  // Block sizes are used in turn and the last block is cut to fit: sizes 64 and 128 over 300
  // samples give 64, 128, 64 and 44. A size must be above zero for the loop to advance.
  for (int64_t start = 0; start < options.length; ++block_index) {
    const int32_t frames = static_cast<int32_t>(
        std::min<int64_t>(options.blocks[block_index % options.blocks.size()], options.length - start));
    // Comes before the actions and events, so that callbacks they provoke already see this block's
    // time.
    host.set_position(start);
    // An action takes effect at the start of the block that holds it: with blocks of 512, one at
    // sample 700 is made before the block at 512.
    for (; next_action < actions.size() && actions[next_action].sample < start + frames; ++next_action)
      perform(host, actions[next_action]);

    int32_t count = 0;
    for (; next_event < midi.size() && midi[next_event].sample < start + frames; ++next_event) {
      const midi_request& request = midi[next_event];
      VstMidiEvent& event = events[next_event];
      event = VstMidiEvent{};
      event.type = kVstMidiType;
      event.byteSize = options.midi_byte_size;
      // The offset within the block: sample 700 in a block starting at 512 gives 188. A raw delta
      // is passed on as given, even if it lies outside the block.
      event.deltaFrames = request.raw_delta ? request.delta_frames : static_cast<int32_t>(request.sample - start);
      for (uint8_t b = 0; b < request.size; ++b) event.midiData[b] = static_cast<char>(request.bytes[b]);
      vst_event_slots(list)[count++] = reinterpret_cast<VstEvent*>(&event);
    }
    if (count > 0) {
      list->numEvents = count;
      list->reserved = 0;
      host.dispatch(effProcessEvents, 0, 0, list);
    }

    // Filled anew for each block, so nothing the plug-in wrote into its inputs carries over.
    for (int32_t c = 0; c < static_cast<int32_t>(in_buffers.size()); ++c)
      input.fill(in_buffers[c].data(), start, frames, c);
    for (int32_t c = 0; c < static_cast<int32_t>(out_buffers.size()); ++c) {
      if (prefills) prefill.fill(out_buffers[c].data(), start, frames, c);
      else std::fill_n(out_buffers[c].data(), frames, 0.0f);
    }
    process(effect, in_pointers.data(), out_pointers.data(), frames);
    // Hosts call the idle operation from their GUI thread at 10 to 20 Hz; once per block here.
    if (!options.no_idle) host.dispatch(effIdle);
    if (output.summarise) output.summary.add(out_pointers.data(), static_cast<size_t>(frames));
    if (!options.wav_path.empty()) output.file.write(out_pointers.data(), static_cast<size_t>(frames));
    start += frames;
  }
  return true;
}

bool save_chunk(const host_options& options, host_plugin& host, const std::string& path) {
  void* data = nullptr;
  // The plug-in points data at memory of its own, so the bytes are written out at once and not
  // freed here.
  const intptr_t size = host.dispatch(effGetChunk, options.program_chunk ? 1 : 0, 0, &data);
  std::printf("getChunk gave %" PRIdPTR " bytes\n", size);
  std::ofstream file(path, std::ios::binary);
  if (size > 0 && data != nullptr) file.write(static_cast<const char*>(data), size);
  // The flush brings out write errors still hidden in the buffer; a file that could not be opened
  // gives false here too. Without a chunk the file is made but stays empty.
  return static_cast<bool>(file.flush());
}

}  // namespace vsthost
