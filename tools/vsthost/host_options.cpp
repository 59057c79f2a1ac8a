/*
 * Turns the command line into a host_options record. parse_options walks argv once, splits each
 * argument into a name and an optional value, and hands structured values to small parsers that
 * rest on parse_number, which accepts a text only when all of it is a number. Scalar options
 * overwrite their default, while repeatable ones append in the order given. The walk stops at the
 * first fault with a one-line reason and leaves options partly filled, so the record is meant for
 * use only after a true return. Settings that depend on several options are settled after the
 * walk, when their order no longer matters.
 */
#include "tools/vsthost/host_options.h"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace vsthost {

// One string made of adjacent literals. The defaults quoted in it, such as 512 for the block size
// or 200 for the idle time, are typed by hand and have to be kept equal to the member initialisers
// of host_options.
const char* const kUsage =
    "usage: vsthost --plugin FILE [options]\n"
    "  --beside FILE           a further plug-in library, loaded and resumed with the first and\n"
    "                          played after it with the same options; its levels are printed\n"
    "                          (repeatable)\n"
    "  --print                 print the effect record, its texts and the host callbacks\n"
    "  --callbacks FILE        write the host callbacks the plug-in made\n"
    "  --host-version N        answer to audioMasterVersion (default 2400)\n"
    "  --rate N                sample rate (default 44100)\n"
    "  --block N               block size (default 512)\n"
    "  --blocks N,N,...        block sizes, cycled; the largest is the maximum block\n"
    "  --length N              samples to render (default 44100)\n"
    "  --midi SAMPLE:HEX       MIDI message at an absolute sample, e.g. 0:903C64 (repeatable)\n"
    "  --raw-delta SAMPLE:DELTA:HEX\n"
    "                          MIDI message sent with the block holding SAMPLE, with deltaFrames\n"
    "                          DELTA taken as given, even negative or past the block\n"
    "  --midi-size N           byteSize of the MIDI events sent: 24, the size after the type and\n"
    "                          size words as the interface documents it (default), or 32, the\n"
    "                          whole record as some hosts give it\n"
    "  --input SIGNAL          sine:FREQ[:AMP] | ramp | const:VALUE, on every input channel; a sine\n"
    "                          is a quarter turn and a ramp 4096 steps ahead on each further channel\n"
    "  --input-wav FILE        input from a 32-bit float or 16-bit PCM WAV file\n"
    "  --accumulate            call the accumulating process instead of processReplacing\n"
    "  --prefill SIGNAL        what the output buffers hold before each processing call\n"
    "  --wav FILE              write the output as a 32-bit float WAV file\n"
    "  --midi-out FILE         write the MIDI the plug-in sent, one event a line (sample, 3 bytes);\n"
    "                          events of byteSize 24 or more are taken, shorter ones counted\n"
    "  --param SAMPLE:INDEX:VALUE\n"
    "                          setParameter at an absolute sample; SAMPLE \"stopped\" makes the\n"
    "                          call before the engine starts (repeatable, like the two below)\n"
    "  --program SAMPLE:INDEX  effSetProgram\n"
    "  --copy-program SAMPLE:INDEX\n"
    "                          effCopyProgram into program INDEX\n"
    "  --load-chunk FILE       effSetChunk with the file's bytes before the engine starts, after\n"
    "                          the calls at \"stopped\"\n"
    "  --chunk-at SAMPLE:FILE  effSetChunk with the file's bytes at an absolute sample\n"
    "  --save-chunk FILE       write the bytes of effGetChunk after the run (or the editor's render)\n"
    "  --program-chunk         the chunk calls use the one-program form\n"
    "  --print-end             print the current program and the parameters after the run\n"
    "  --print-stopped         print them again after the engine stops\n"
    "  --save-chunk-stopped FILE\n"
    "                          write the bytes of effGetChunk after the engine stops\n"
    "  --no-idle               make no effIdle calls while rendering\n"
    "  --locale NAME           setlocale(LC_ALL, NAME) before loading; the parameter lines stay\n"
    "                          in the \"C\" form\n"
    "  --editor                instead of rendering, open the plug-in's editor in a host window\n"
    "                          on $DISPLAY and report the windows inside it\n"
    "  --idle MS               with --editor: call effEditIdle and effIdle for MS after each\n"
    "                          open (default 200)\n"
    "  --idle-calls KIND       with --editor: each idle call is effEditIdle and effIdle (both, the\n"
    "                          default), effEditIdle alone (edit) or effIdle alone (effect)\n"
    "  --cycles N              with --editor: open and close the editor N times (default 1)\n"
    "  --instances N           with --editor: N effects, their editors open at the same time\n"
    "  --screenshot FILE       with --editor: the host window as PNG after the first open\n"
    "  --screen-shot FILE      with --editor: the whole screen as PNG then (the editor's menus and\n"
    "                          dialogs are windows of their own, beside the host window)\n"
    "  --parent-id N           with --editor: hand window id N to effEditOpen\n"
    "  --focus-click           with --editor: click each editor's window after open and report\n"
    "                          which window has the keyboard focus before, after and at close\n"
    "  --host-depth N          with --editor: host windows of a 24- or 32-bit visual (default 24)\n"
    "  --mouse STEP            with --editor: after the first open, send the first editor's window\n"
    "                          press:X,Y, move:X,Y, release:X,Y (left button), right:X,Y (a right\n"
    "                          click) or key:KEYSYM, with idle calls after each; repeatable\n"
    "  --render-in-editor      with --editor: then render --length samples as without it (WAV,\n"
    "                          summary, --print-end parameters) before the editor closes\n"
    "  --idle-before-shot N    with --screenshot: exactly N effEditIdle and effIdle calls after the\n"
    "                          input and rendering, just before the picture is taken (default 0);\n"
    "                          with --render-in-editor and --print-end the parameters are printed\n"
    "                          again after them\n"
    "  --help, -h              print this and exit\n"
    "exit status: 0 done, 1 usage or load failure, 2 no effect, 3 bad effect record\n";

// Needs at least one block size, since the result of max_element is dereferenced. The default of
// one entry and parse_blocks, which succeeds only after storing a size, both keep to that.
int32_t host_options::max_block() const { return *std::max_element(blocks.begin(), blocks.end()); }

namespace {

// Declared ahead of its definition because parse_editor_input already calls it for the
// coordinates.
template <typename T>
bool parse_number(std::string_view text, T& value);

// Appends one step to inputs, and only once the whole text has been accepted, so a faulty step
// leaves the list as it was. For example "press:10,20" gives kind press with x 10 and y 20.
bool parse_editor_input(std::string_view text, std::vector<editor_input>& inputs) {
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos) return false;
  const std::string_view what = text.substr(0, colon), rest = text.substr(colon + 1);
  editor_input input;
  if (what == "key") {
    input.type = editor_input::kind::key;
    // std::from_chars takes no "0x" prefix even in base 16, so the prefix is cut off here and used
    // to choose the base: "key:0xff0d" and "key:65293" give the same keysym. A bare "0x" leaves no
    // digits and is refused.
    const bool hex = rest.starts_with("0x");
    const std::string_view digits = hex ? rest.substr(2) : rest;
    if (digits.empty()) return false;
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), input.keysym, hex ? 16 : 10);
    if (ec != std::errc() || ptr != digits.data() + digits.size()) return false;
    inputs.push_back(input);
    return true;
  }
  if (what == "press") input.type = editor_input::kind::press;
  else if (what == "move") input.type = editor_input::kind::move;
  else if (what == "release") input.type = editor_input::kind::release;
  else if (what == "right") input.type = editor_input::kind::right_click;
  else return false;
  // Without a second comma check, "1,2,3" is still refused: the part after the first comma is
  // "2,3", and parse_number does not accept the leftover ",3". Negative coordinates are accepted.
  const size_t comma = rest.find(',');
  if (comma == std::string_view::npos || !parse_number(rest.substr(0, comma), input.x) ||
      !parse_number(rest.substr(comma + 1), input.y))
    return false;
  inputs.push_back(input);
  return true;
}

// Succeeds only if the number fills the whole text, so "12x", " 12" and "+12" all fail, as does a
// value out of range for T. std::from_chars ignores the locale, so a decimal point is a point
// whatever --locale names. With trailing characters value has already been written when false is
// returned, so callers must not use it then.
template <typename T>
bool parse_number(std::string_view text, T& value) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end;
}

// Reads one to three bytes of two hex digits each, without separators: "903C64" gives size 3 and
// the bytes 0x90, 0x3C and 0x64. The length test comes first, so size never exceeds the three-byte
// array that the loop fills.
bool parse_hex_bytes(std::string_view text, midi_request& midi) {
  if (text.size() < 2 || text.size() > 6 || text.size() % 2 != 0) return false;
  midi.size = static_cast<uint8_t>(text.size() / 2);
  for (size_t i = 0; i < midi.size; ++i) {
    const std::string_view pair = text.substr(i * 2, 2);
    auto [ptr, ec] = std::from_chars(pair.data(), pair.data() + 2, midi.bytes[i], 16);
    // The end pointer has to be tested as well, because "9G" would otherwise be read as the single
    // digit 9 with no error.
    if (ec != std::errc() || ptr != pair.data() + 2) return false;
  }
  return true;
}

// Fills in the type and just the fields that the form uses; the others keep what they held. The
// type is set before the numbers are checked, so a false return can leave signal half changed.
// There is no form for a WAV file here: parse_options sets that kind itself.
bool parse_signal(std::string_view text, signal_request& signal) {
  if (text == "ramp") {
    signal.type = signal_request::kind::ramp;
    return true;
  }
  if (text.starts_with("const:")) {
    signal.type = signal_request::kind::constant;
    return parse_number(text.substr(6), signal.value);
  }
  if (text.starts_with("sine:")) {
    signal.type = signal_request::kind::sine;
    std::string_view rest = text.substr(5);
    // The amplitude is optional, so it is taken off the end first and what remains is the
    // frequency. "sine:440:0.25" gives amplitude 0.25 and then frequency 440, while "sine:440"
    // leaves the amplitude at the 0.5 it starts with.
    const size_t colon = rest.find(':');
    if (colon != std::string_view::npos) {
      if (!parse_number(rest.substr(colon + 1), signal.amplitude)) return false;
      rest = rest.substr(0, colon);
    }
    // Written as a test for at least zero, this refuses a NaN frequency along with the negative
    // ones, as any comparison with NaN is false.
    return parse_number(rest, signal.frequency) && signal.frequency >= 0;
  }
  return false;
}

bool parse_blocks(std::string_view text, std::vector<int32_t>& blocks) {
  // Clearing first makes a list replace the default, or an earlier list, rather than extend it.
  blocks.clear();
  while (true) {
    const size_t comma = text.find(',');
    int32_t size = 0;
    // With no comma left, the count passed to substr is npos and the rest of the text is taken
    // whole. An empty item fails in parse_number, so "256,,64" and a trailing comma are refused.
    // "256,64" yields two sizes, in that order.
    if (!parse_number(text.substr(0, comma), size) || size <= 0) return false;
    blocks.push_back(size);
    if (comma == std::string_view::npos) return true;
    text = text.substr(comma + 1);
  }
}

// SAMPLE:INDEX[:VALUE], SAMPLE a sample count or "stopped".
bool parse_action(std::string_view text, bool with_value, host_action& action) {
  size_t colon = text.find(':');
  if (colon == std::string_view::npos) return false;
  const std::string_view when = text.substr(0, colon);
  // -1 is the stored mark for a call before the engine starts. Typed negative samples are refused,
  // so that "-1" cannot pass for "stopped".
  if (when == "stopped") action.sample = -1;
  else if (!parse_number(when, action.sample) || action.sample < 0) return false;
  text = text.substr(colon + 1);
  colon = text.find(':');
  // The form without a value must not have a second colon, and the form with one must. So "0:3" is
  // a complete program action, and "0:3:0.5" sets index 3 to 0.5 at sample 0.
  if (!with_value) return colon == std::string_view::npos && parse_number(text, action.index);
  return colon != std::string_view::npos && parse_number(text.substr(0, colon), action.index) &&
         parse_number(text.substr(colon + 1), action.value);
}

// Peels fields off the front, the sample first, then the delta in the raw form, and leaves the
// rest to parse_hex_bytes. A raw "100:-5:903C64" gives sample 100 and delta_frames -5; the delta
// has no range check because odd values are the point of that form.
bool parse_midi(std::string_view text, bool raw, midi_request& midi) {
  size_t colon = text.find(':');
  if (colon == std::string_view::npos || !parse_number(text.substr(0, colon), midi.sample) || midi.sample < 0)
    return false;
  text = text.substr(colon + 1);
  if (raw) {
    colon = text.find(':');
    if (colon == std::string_view::npos || !parse_number(text.substr(0, colon), midi.delta_frames)) return false;
    midi.raw_delta = true;
    text = text.substr(colon + 1);
  }
  return parse_hex_bytes(text, midi);
}

}  // namespace

// Returns true with options filled, or false with error set. Arguments start at index 1, past the
// program name. The string views point into argv, and whatever has to outlast the call is copied
// into the strings of options.
bool parse_options(int argc, const char* const* argv, host_options& options, std::string& error) {
  bool have_input = false;
  bool have_prefill = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view name = argv[i];
    std::string_view value;
    // Kept apart from value being empty, so that "--wav=" counts as a given, empty value and does
    // not swallow the next argument.
    bool has_value = false;
    // Splits at the first '=' only, so a value may contain more of them: "--wav=a=b.wav" names the
    // file a=b.wav.
    if (const size_t eq = name.find('='); name.starts_with("--") && eq != std::string_view::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
      has_value = true;
    }
    // Moves i on when the value is a separate argument, so the loop does not meet it again as an
    // option. The argument is taken whatever it begins with, which lets negative numbers through.
    auto take_value = [&]() {
      if (has_value) return true;
      if (i + 1 >= argc) return false;
      value = argv[++i];
      has_value = true;
      return true;
    };
    // Always returns false, so that a caller can set the error and leave in one statement.
    auto bad = [&](const char* what) {
      error = std::string(name) + ": " + what;
      return false;
    };

    // A new switch has to be added both to this condition and to the chain below. The chain's last
    // branch stands for --help and -h, so a name added only here would turn on help.
    if (name == "--print" || name == "--accumulate" || name == "--help" || name == "-h" || name == "--print-end" ||
        name == "--program-chunk" || name == "--editor" || name == "--focus-click" || name == "--print-stopped" ||
        name == "--no-idle" || name == "--render-in-editor") {
      if (has_value) return bad("takes no value");
      if (name == "--print") options.print = true;
      else if (name == "--accumulate") options.accumulate = true;
      else if (name == "--print-end") options.print_end = true;
      else if (name == "--print-stopped") options.print_stopped = true;
      else if (name == "--no-idle") options.no_idle = true;
      else if (name == "--editor") options.editor = true;
      else if (name == "--focus-click") options.editor_focus_click = true;
      else if (name == "--render-in-editor") options.editor_render = true;
      else if (name == "--program-chunk") options.program_chunk = true;
      else options.help = true;
      continue;
    }
    if (!name.starts_with("--")) {
      error = "unexpected argument " + std::string(name);
      return false;
    }
    // The names compared below all take a value, so it is fetched once here, ahead of the chain.
    if (!take_value()) return bad("needs a value");

    if (name == "--plugin") {
      options.plugin = value;
    } else if (name == "--beside") {
      options.besides.emplace_back(value);
    } else if (name == "--callbacks") {
      options.callbacks_path = value;
    } else if (name == "--wav") {
      options.wav_path = value;
    } else if (name == "--midi-out") {
      options.midi_out_path = value;
    } else if (name == "--host-version") {
      if (!parse_number(value, options.host_version)) return bad("not a number");
    } else if (name == "--rate") {
      if (!parse_number(value, options.sample_rate) || options.sample_rate <= 0)
        return bad("not a positive whole number");
    } else if (name == "--block" || name == "--blocks") {
      // Both spellings go through the same parser, so --block takes a list too, and the last of
      // the two on the command line wins.
      if (!parse_blocks(value, options.blocks)) return bad("not a list of positive sizes");
    } else if (name == "--length") {
      if (!parse_number(value, options.length) || options.length < 0) return bad("not a sample count");
    } else if (name == "--midi" || name == "--raw-delta") {
      midi_request midi;
      if (!parse_midi(value, name == "--raw-delta", midi))
        return bad(name == "--midi" ? "expected SAMPLE:HEX with 1 to 3 bytes"
                                    : "expected SAMPLE:DELTA:HEX with 1 to 3 bytes");
      options.midi.push_back(midi);
    } else if (name == "--midi-size") {
      if (!parse_number(value, options.midi_byte_size) ||
          (options.midi_byte_size != 24 && options.midi_byte_size != 32))
        return bad("24 or 32");
    } else if (name == "--param" || name == "--program" || name == "--copy-program") {
      host_action action;
      const bool with_value = name == "--param";
      action.type = with_value            ? host_action::kind::set_parameter
                    : name == "--program" ? host_action::kind::set_program
                                          : host_action::kind::copy_program;
      if (!parse_action(value, with_value, action))
        return bad(with_value ? "expected SAMPLE:INDEX:VALUE" : "expected SAMPLE:INDEX");
      // Parameter, program, copy and timed chunk calls share this one list, which keeps their
      // order on the command line across the different options.
      options.actions.push_back(action);
    } else if (name == "--chunk-at") {
      host_action action;
      action.type = host_action::kind::load_chunk;
      // Splits at the first colon only, so the path may hold colons itself. The last test refuses
      // an empty path. "stopped" is not a number and is refused here; --load-chunk covers that
      // moment.
      const size_t colon = value.find(':');
      if (colon == std::string_view::npos || !parse_number(value.substr(0, colon), action.sample) ||
          action.sample < 0 || colon + 1 == value.size())
        return bad("expected SAMPLE:FILE");
      action.path = std::string(value.substr(colon + 1));
      options.actions.push_back(action);
    } else if (name == "--idle") {
      if (!parse_number(value, options.editor_idle_ms) || options.editor_idle_ms < 0)
        return bad("not a time in milliseconds");
    } else if (name == "--idle-calls") {
      if (value == "both") options.editor_idle_calls = host_options::idle_calls::both;
      else if (value == "edit") options.editor_idle_calls = host_options::idle_calls::edit;
      else if (value == "effect") options.editor_idle_calls = host_options::idle_calls::effect;
      else return bad("both, edit or effect");
    } else if (name == "--cycles" || name == "--instances") {
      // The reference lets two options share one range check while writing to different members.
      int32_t& count = name == "--cycles" ? options.editor_cycles : options.editor_instances;
      if (!parse_number(value, count) || count < 1 || count > 10000) return bad("not a count from 1 to 10000");
    } else if (name == "--mouse") {
      if (!parse_editor_input(value, options.editor_inputs))
        return bad("expected press:X,Y, move:X,Y, release:X,Y, right:X,Y or key:KEYSYM");
    } else if (name == "--screenshot") {
      options.screenshot_path = value;
    } else if (name == "--screen-shot") {
      options.screen_shot_path = value;
    } else if (name == "--idle-before-shot") {
      if (!parse_number(value, options.idle_calls_before_shot) || options.idle_calls_before_shot < 0 ||
          options.idle_calls_before_shot > 10000)
        return bad("not a count from 0 to 10000");
    } else if (name == "--host-depth") {
      if (!parse_number(value, options.host_depth) || (options.host_depth != 24 && options.host_depth != 32))
        return bad("24 or 32");
    } else if (name == "--parent-id") {
      // Read in base 10, so an id written as "0x..." is refused. The separate flag below tells an
      // id of 0 that was asked for from no id at all.
      if (!parse_number(value, options.parent_id)) return bad("not a window id");
      options.parent_given = true;
    } else if (name == "--locale") {
      options.locale = value;
    } else if (name == "--load-chunk") {
      options.load_chunk_path = value;
    } else if (name == "--save-chunk") {
      options.save_chunk_path = value;
    } else if (name == "--save-chunk-stopped") {
      options.save_chunk_stopped_path = value;
    } else if (name == "--input" || name == "--input-wav") {
      // --input and --input-wav fill the same member, so a second one of either kind is an error
      // rather than a silent replacement.
      if (have_input) return bad("only one input signal may be given");
      have_input = true;
      if (name == "--input-wav") {
        options.input.type = signal_request::kind::wav;
        options.input.path = value;
      } else if (!parse_signal(value, options.input)) {
        return bad("expected sine:FREQ[:AMP], ramp or const:VALUE");
      }
    } else if (name == "--prefill") {
      if (!parse_signal(value, options.prefill)) return bad("expected sine:FREQ[:AMP], ramp or const:VALUE");
      have_prefill = true;
    } else {
      error = "unknown option " + std::string(name);
      return false;
    }
  }
  // Comes before the check for --plugin, so that help can be asked for alone. A faulty argument
  // elsewhere on the line has already ended the loop with an error by then.
  if (options.help) return true;
  if (options.plugin.empty()) {
    error = "--plugin is required";
    return false;
  }
  options.prefill_given = have_prefill;
  // Done after the loop because --program-chunk may follow the --chunk-at options it applies to.
  for (host_action& action : options.actions)
    if (action.type == host_action::kind::load_chunk) action.index = options.program_chunk ? 1 : 0;
  return true;
}

}  // namespace vsthost
