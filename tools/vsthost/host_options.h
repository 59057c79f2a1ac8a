// The test host's command line: what to load, how to drive it and where its results go.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vsthost {

// A generated or read signal for the plug-in's inputs or for the accumulating form's outputs.
struct signal_request {
  enum class kind { silence, sine, ramp, constant, wav };
  kind type = kind::silence;
  double frequency = 0;
  double amplitude = 0.5;
  float value = 0;
  std::string path;  // for kind::wav
};

// One timed MIDI message; delta_frames is set only for the raw form, which bypasses scheduling.
struct midi_request {
  int64_t sample = 0;
  bool raw_delta = false;
  int32_t delta_frames = 0;
  uint8_t size = 0;
  uint8_t bytes[3] = {};
};

// A host call made at an absolute sample, before the block that holds it; a sample of -1 makes
// it before the engine starts.
struct host_action {
  enum class kind { set_parameter, set_program, copy_program, load_chunk };
  kind type = kind::set_parameter;
  int64_t sample = -1;
  int32_t index = 0;  // load_chunk: 1 for the one-program form
  float value = 0;
  std::string path;  // load_chunk: the file of the chunk's bytes
};

// A step of scripted input to the open editor, at editor coordinates (a key: its X keysym).
struct editor_input {
  enum class kind { press, move, release, right_click, key };
  kind type = kind::press;
  int32_t x = 0;
  int32_t y = 0;
  uint32_t keysym = 0;
};

struct host_options {
  std::string plugin;
  std::vector<std::string> besides;  // further libraries loaded in the same process, played after
  bool print = false;
  std::string callbacks_path;
  int32_t host_version = 2400;
  int32_t sample_rate = 44100;
  std::vector<int32_t> blocks = {512};  // cycled
  int64_t length = 44100;
  std::vector<midi_request> midi;  // in the order given
  int32_t midi_byte_size = 24;     // byteSize of the MIDI events sent: 24 (after type and size) or 32 (whole)
  signal_request input;
  bool accumulate = false;
  signal_request prefill;
  bool prefill_given = false;  // else outputs are zeroed before a replacing call
  std::string wav_path;
  std::string midi_out_path;
  std::vector<host_action> actions;     // in the order given
  std::string load_chunk_path;          // handed to effSetChunk before the engine starts
  std::string save_chunk_path;          // effGetChunk after the run
  std::string save_chunk_stopped_path;  // effGetChunk once the engine has stopped
  bool program_chunk = false;           // the one-program form of both
  bool print_end = false;
  bool print_stopped = false;  // the parameters again once the engine has stopped
  bool no_idle = false;        // no effIdle between blocks, as hosts with the editor closed
  std::string locale;          // setlocale(LC_ALL) before the plug-in is loaded
  bool help = false;
  // The editor session, which replaces rendering.
  bool editor = false;
  int32_t editor_idle_ms = 200;             // effEditIdle calls for this long after each open
  int32_t editor_cycles = 1;                // open and close this many times
  int32_t editor_instances = 1;             // effects of the same library, each in its own host window
  std::string screenshot_path;              // PNG of the (first) host window after the first open
  std::string screen_shot_path;             // PNG of the whole screen, taken with it
  bool editor_focus_click = false;          // a click in each editor after open, with the focus reported
  int32_t host_depth = 24;                  // the host windows' TrueColor depth: 24 or 32
  std::vector<editor_input> editor_inputs;  // sent to the first editor after its first open
  bool editor_render = false;               // render after the input, with the editor open
  int32_t idle_calls_before_shot = 0;       // idle calls between the rendering and the screenshot
  // Which calls each of the editor session's idle calls makes: effEditIdle and effIdle, or one.
  enum class idle_calls { both, edit, effect };
  idle_calls editor_idle_calls = idle_calls::both;
  bool parent_given = false;
  uintptr_t parent_id = 0;  // handed to effEditOpen instead of the host window

  int32_t max_block() const;
};

// Fills options from argv; on a fault returns false with a one-line reason.
bool parse_options(int argc, const char* const* argv, host_options& options, std::string& error);

extern const char* const kUsage;

}  // namespace vsthost
