// vsthost: loads one VST 2 plug-in as a host does, renders a span of audio through it and reports
// what happened, for people and for the end-to-end tests.
#include <cinttypes>
#include <clocale>
#include <cstdio>
#include <fstream>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/embedded_patch.h"
#include "tools/vsthost/editor_session.h"
#include "tools/vsthost/host_options.h"
#include "tools/vsthost/host_plugin.h"
#include "tools/vsthost/render.h"
#include "tools/vsthost/report.h"
#include "tools/vsthost/wav_file.h"

namespace {

// The process exit code, passed on by main as run returns it. kNoEffect stands for a library that
// loaded but whose entry gave a null effect, kBadRecord for an effect without the expected magic,
// and kFailed for the other failures.
enum exit_status { kDone = 0, kFailed = 1, kNoEffect = 2, kBadRecord = 3 };

// False when the file cannot be opened or when fclose fails. Buffered text may reach the disk only
// at the close, so a full disk can show up there and nowhere earlier.
bool write_callbacks(const std::string& path, const vsthost::host_plugin& host) {
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) return false;
  vsthost::print_callbacks(file, host.callbacks(), host.callbacks_dropped());
  return std::fclose(file) == 0;
}

bool write_midi(const std::string& path, const vsthost::host_plugin& host) {
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) return false;
  // The file holds only the messages that were kept. Dropped ones get no line here, unlike in the
  // callbacks file, and show up only in the total that run prints.
  vsthost::print_midi(file, host.midi_sent());
  return std::fclose(file) == 0;
}

// effSetChunk with the bytes of a file; the plug-in's answer is printed.
bool load_chunk(const vsthost::host_options& options, vsthost::host_plugin& host) {
  std::optional<std::vector<uint8_t>> bytes = os::read_file_bytes(options.load_chunk_path);
  if (!bytes) return false;
  // Index 1 marks the chunk of one program and 0 that of the whole bank, with the size in value
  // and the bytes in ptr. The answer is printed but not judged, so a plug-in that refuses the
  // chunk does not end the run.
  const intptr_t answer = host.dispatch(effSetChunk, options.program_chunk ? 1 : 0,
                                        static_cast<intptr_t>(bytes->size()), bytes->data());
  std::printf("setChunk of %zu bytes answered %" PRIdPTR "\n", bytes->size(), answer);
  return true;
}

// The callbacks are reported on every road out, since they tell why a plug-in declined.
int finish(const vsthost::host_options& options, const vsthost::host_plugin& host, int status, bool print_always) {
  if (options.print || print_always) {
    std::printf("host callbacks\n");
    vsthost::print_callbacks(stdout, host.callbacks(), host.callbacks_dropped());
  }
  // A callbacks file that cannot be written overrides the status passed in, so even kNoEffect
  // leaves here as kFailed.
  if (!options.callbacks_path.empty() && !write_callbacks(options.callbacks_path, host)) {
    std::fprintf(stderr, "vsthost: cannot write %s\n", options.callbacks_path.c_str());
    return kFailed;
  }
  return status;
}

// The editor session on this effect and on the further instances asked for, each opened as the
// first was.
int run_editor(const vsthost::host_options& options, const vsthost::host_settings& settings,
               vsthost::host_plugin& first) {
  // others owns the further instances and hosts only points at them, so others has to last until
  // the session has returned.
  std::vector<std::unique_ptr<vsthost::host_plugin>> others;
  std::vector<vsthost::host_plugin*> hosts = {&first};
  // The first instance counts towards the number asked for: 3 makes two more here, and 1 makes
  // none.
  for (int32_t i = 1; i < options.editor_instances; ++i) {
    auto other = std::make_unique<vsthost::host_plugin>(settings);
    if (!other->load(options.plugin) || other->effect() == nullptr) {
      std::fprintf(stderr, "vsthost: instance %d of %s could not be made\n", i, options.plugin.c_str());
      return kFailed;
    }
    // Sample rate and block size are told while the plug-in is still suspended; effMainsChanged
    // with value 1 then resumes it.
    other->dispatch(effOpen);
    other->dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(options.sample_rate));
    other->dispatch(effSetBlockSize, 0, options.max_block());
    other->dispatch(effMainsChanged, 0, 1);
    // The raw pointer is taken before the move, which leaves other null.
    hosts.push_back(other.get());
    others.push_back(std::move(other));
  }
  return vsthost::run_editor_session(stdout, hosts, options) ? kDone : kFailed;
}

// Goes from options and locale through load, opening, untimed actions and chunk to the resume,
// then takes either the editor session or the render. Once the library has loaded, each return
// passes through finish.
int run(int argc, char** argv) {
  vsthost::host_options options;
  std::string error;
  if (!vsthost::parse_options(argc, argv, options, error)) {
    std::fprintf(stderr, "vsthost: %s\n%s", error.c_str(), vsthost::kUsage);
    return kFailed;
  }
  if (options.help) {
    std::fputs(vsthost::kUsage, stdout);
    return kDone;
  }

  vsthost::host_settings settings;
  settings.host_version = options.host_version;
  settings.sample_rate = options.sample_rate;
  settings.max_block = options.max_block();
  // A locale that defines only some categories still sets the number format.
  if (!options.locale.empty() && std::setlocale(LC_ALL, options.locale.c_str()) == nullptr &&
      std::setlocale(LC_NUMERIC, options.locale.c_str()) == nullptr) {
    std::fprintf(stderr, "vsthost: no locale %s\n", options.locale.c_str());
    return kFailed;
  }
  // The locale is set before this point so that it is already in force when the plug-in's entry
  // runs.
  vsthost::host_plugin host(settings);
  if (!host.load(options.plugin)) {
    std::fprintf(stderr, "vsthost: cannot load %s: %s\n", options.plugin.c_str(), host.error().c_str());
    return kFailed;
  }
  AEffect* effect = host.effect();
  if (effect == nullptr) {
    std::printf("no effect: the entry of %s returned null\n", options.plugin.c_str());
    return finish(options, host, kNoEffect, true);
  }
  if (effect->magic != kEffectMagic) {
    // Nothing else in a record without the magic can be trusted, not even its dispatcher.
    std::printf("bad effect record: magic 0x%08x, expected 0x%08x\n", static_cast<unsigned>(effect->magic),
                static_cast<unsigned>(kEffectMagic));
    return finish(options, host, kBadRecord, true);
  }

  // From here until effMainsChanged with value 1 the plug-in is open but suspended, so the texts,
  // the untimed actions and the chunk all reach it in that state.
  host.dispatch(effOpen);
  host.dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(options.sample_rate));
  host.dispatch(effSetBlockSize, 0, options.max_block());
  // Printed before any action or chunk, so the report shows the plug-in as it opened.
  if (options.print) {
    vsthost::print_effect_record(stdout, *effect);
    vsthost::print_effect_texts(stdout, host);
  }
  // A negative sample marks an action to make once before the resume; render takes those at 0 or
  // later. An action at -1 runs here, one at 0 just before the first block.
  for (const vsthost::host_action& action : options.actions)
    if (action.sample < 0) vsthost::perform(host, action);
  if (!options.load_chunk_path.empty() && !load_chunk(options, host)) {
    std::fprintf(stderr, "vsthost: cannot read %s\n", options.load_chunk_path.c_str());
    // Closing before finish lets callbacks made during effClose into the report, which reads the
    // host's records and not the effect.
    host.close();
    return finish(options, host, kFailed, false);
  }
  host.dispatch(effMainsChanged, 0, 1);
  // The editor session replaces the render: further libraries, chunk saving and the WAV file play
  // no part on this road.
  if (options.editor) {
    int status = run_editor(options, settings, host);
    if (status == kDone && !options.midi_out_path.empty() && !write_midi(options.midi_out_path, host)) {
      std::fprintf(stderr, "vsthost: cannot write %s\n", options.midi_out_path.c_str());
      status = kFailed;
    }
    return finish(options, host, status, false);
  }
  // The further libraries, all loaded and resumed beside the first before anything plays.
  std::vector<std::unique_ptr<vsthost::host_plugin>> besides;
  for (const std::string& path : options.besides) {
    auto beside = std::make_unique<vsthost::host_plugin>(settings);
    if (!beside->load(path) || beside->effect() == nullptr || beside->effect()->magic != kEffectMagic) {
      // An empty error means that the load itself succeeded, with a null effect or a wrong magic;
      // both are reported as no effect.
      std::fprintf(stderr, "vsthost: cannot load %s beside the first: %s\n", path.c_str(),
                   beside->error().empty() ? "no effect" : beside->error().c_str());
      host.close();
      return finish(options, host, kFailed, false);
    }
    beside->dispatch(effOpen);
    beside->dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(options.sample_rate));
    beside->dispatch(effSetBlockSize, 0, options.max_block());
    beside->dispatch(effMainsChanged, 0, 1);
    beside->dispatch(effStartProcess);
    besides.push_back(std::move(beside));
  }
  // Follows the resume, and is undone in reverse at the end: effStopProcess first, then
  // effMainsChanged with value 0.
  host.dispatch(effStartProcess);
  vsthost::render_output output;
  output.summarise = !vsthost::discards(stdout);
  bool rendered = vsthost::render(host, options, output, error);
  for (size_t i = 0; i < besides.size(); ++i) {
    // The copy drops the WAV path, since a further library rendered with it would write over the
    // first one's file.
    vsthost::host_options alone = options;
    alone.wav_path.clear();
    vsthost::render_output levels;
    // The render stands left of the && so that it still runs after an earlier one has failed.
    // error then holds the latest reason.
    rendered = vsthost::render(*besides[i], alone, levels, error) && rendered;
    std::printf("beside %s\n", options.besides[i].c_str());
    levels.summary.print(stdout);
    besides[i]->dispatch(effStopProcess);
    besides[i]->dispatch(effMainsChanged, 0, 0);
    besides[i]->close();
  }
  // Read before effStopProcess, while the plug-in is still running; print_stopped asks again once
  // it is suspended, so the two listings can be compared.
  if (options.print_end) vsthost::print_parameters(stdout, host);
  bool saved = true;
  if (!options.save_chunk_path.empty()) saved = vsthost::save_chunk(options, host, options.save_chunk_path);
  host.dispatch(effStopProcess);
  host.dispatch(effMainsChanged, 0, 0);
  if (options.print_stopped) vsthost::print_parameters(stdout, host);
  if (!options.save_chunk_stopped_path.empty())
    saved = vsthost::save_chunk(options, host, options.save_chunk_stopped_path) && saved;
  host.close();
  // effClose has freed the record this pointed to. What follows reads only what host and output
  // have kept.
  effect = nullptr;

  int status = kDone;
  if (!saved) {
    std::fprintf(stderr, "vsthost: cannot write the chunk file\n");
    status = kFailed;
  }
  if (!rendered) {
    std::fprintf(stderr, "vsthost: %s\n", error.c_str());
    status = kFailed;
  } else {
    if (output.summarise) output.summary.print(stdout);
    // Messages beyond the reserved room count too: 1000 kept and 24 dropped print as 1024.
    std::printf("plug-in sent %zu MIDI events\n", host.midi_sent().size() + host.midi_dropped());
    if (const size_t short_records = host.midi_short())
      std::printf("plug-in sent %zu MIDI events too short to read\n", short_records);
    // Faults met while writing the samples surface only in this call. It is made under the same
    // path test by which render opened the file.
    if (!options.wav_path.empty() && !output.file.finish(error)) {
      std::fprintf(stderr, "vsthost: %s\n", error.c_str());
      status = kFailed;
    }
  }
  if (!options.midi_out_path.empty() && !write_midi(options.midi_out_path, host)) {
    std::fprintf(stderr, "vsthost: cannot write %s\n", options.midi_out_path.c_str());
    status = kFailed;
  }
  // Called even when status is already kFailed, for the callbacks it prints and writes.
  const int final_status = finish(options, host, status, false);
  return status != kDone ? status : final_status;
}

}  // namespace

int main(int argc, char** argv) {
  // A host given too little memory says so rather than ending without a word.
  try {
    // Unwinding destroys the hosts in run before the message is printed.
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fputs("vsthost: out of memory\n", stderr);
    return kFailed;
  }
}
