/*
 * Writes the text reports on the effect record, its texts and parameters, the host callbacks and
 * the MIDI sent, and measures the rendered output. Texts from the plug-in pass through one filter
 * before printing, so that a control character cannot break a line. The effect and parameter
 * reports call into the plug-in and need a live effect, while the callback and MIDI reports work
 * from copied records and can follow its close. The level summary is started once, given each
 * block in playing order and then printed; it carries its state from block to block, so a skipped
 * or swapped block would falsify the crossings.
 */
#include "tools/vsthost/report.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <system_error>

namespace vsthost {
namespace {

// Plug-in texts may hold anything; keep the report one line per item.
std::string printable(const std::string& text) {
  std::string out = text;
  // Bytes from 0x80 up are kept, so UTF-8 names survive. Without the cast a signed char would make
  // them negative, and they would be replaced as well.
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  return out;
}

// Reads the number as four characters, highest byte first: 0x56737450 gives VstP. Bytes that do
// not print become points, so the result has four characters whatever the number.
std::string four_characters(int32_t id) {
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    // Shifted as unsigned so that a negative id brings in no sign bits; isprint in turn needs a
    // value in the range of unsigned char.
    const auto c = static_cast<unsigned char>(static_cast<uint32_t>(id) >> shift);
    out += std::isprint(c) ? static_cast<char>(c) : '.';
  }
  return out;
}

// Lists the known bits by name and gathers the others into one hex number, so no set bit goes
// unreported. HasEditor with an unnamed bit 0x4000 gives HasEditor 0x4000, and no bits at all give
// none.
std::string decode_flags(int32_t flags) {
  static const struct {
    int32_t bit;
    const char* name;
  } kNames[] = {
      {effFlagsHasEditor, "HasEditor"},
      {effFlagsHasClip, "HasClip"},
      {effFlagsHasVu, "HasVu"},
      {effFlagsCanMono, "CanMono"},
      {effFlagsCanReplacing, "CanReplacing"},
      {effFlagsProgramChunks, "ProgramChunks"},
      {effFlagsIsSynth, "IsSynth"},
      {effFlagsNoSoundInStop, "NoSoundInStop"},
      {effFlagsCanDoubleReplacing, "CanDoubleReplacing"},
  };
  std::string out;
  int32_t rest = flags;
  for (const auto& name : kNames) {
    if ((flags & name.bit) == 0) continue;
    if (!out.empty()) out += ' ';
    out += name.name;
    rest &= ~name.bit;
  }
  if (rest != 0) {
    // The longest text is a space, 0x and eight digits, 11 characters and the terminator.
    char unknown[24];
    std::snprintf(unknown, sizeof unknown, "%s0x%x", out.empty() ? "" : " ", static_cast<unsigned>(rest));
    out += unknown;
  }
  return out.empty() ? "none" : out;
}

// Names three categories only; the caller prints the number beside the name, so the rest can still
// be told apart.
const char* category_name(intptr_t category) {
  switch (category) {
    case kPlugCategUnknown: return "unknown";
    case kPlugCategEffect: return "effect";
    case kPlugCategSynth: return "synth";
    default: return "other";
  }
}

}  // namespace

// The result is a string literal, which the caller may keep and must not free. Opcodes outside the
// list share one name, and print_callbacks puts the number in front of it.
const char* host_opcode_name(int32_t opcode) {
  switch (opcode) {
    case audioMasterAutomate: return "audioMasterAutomate";
    case audioMasterVersion: return "audioMasterVersion";
    case audioMasterCurrentId: return "audioMasterCurrentId";
    case audioMasterIdle: return "audioMasterIdle";
    case audioMasterPinConnected: return "audioMasterPinConnected";
    case audioMasterWantMidi: return "audioMasterWantMidi";
    case audioMasterGetTime: return "audioMasterGetTime";
    case audioMasterProcessEvents: return "audioMasterProcessEvents";
    case audioMasterIOChanged: return "audioMasterIOChanged";
    case audioMasterNeedIdle: return "audioMasterNeedIdle";
    case audioMasterSizeWindow: return "audioMasterSizeWindow";
    case audioMasterGetSampleRate: return "audioMasterGetSampleRate";
    case audioMasterGetBlockSize: return "audioMasterGetBlockSize";
    case audioMasterGetInputLatency: return "audioMasterGetInputLatency";
    case audioMasterGetOutputLatency: return "audioMasterGetOutputLatency";
    case audioMasterGetCurrentProcessLevel: return "audioMasterGetCurrentProcessLevel";
    case audioMasterGetAutomationState: return "audioMasterGetAutomationState";
    case audioMasterGetVendorString: return "audioMasterGetVendorString";
    case audioMasterGetProductString: return "audioMasterGetProductString";
    case audioMasterGetVendorVersion: return "audioMasterGetVendorVersion";
    case audioMasterVendorSpecific: return "audioMasterVendorSpecific";
    case audioMasterCanDo: return "audioMasterCanDo";
    case audioMasterGetLanguage: return "audioMasterGetLanguage";
    case audioMasterGetDirectory: return "audioMasterGetDirectory";
    case audioMasterUpdateDisplay: return "audioMasterUpdateDisplay";
    case audioMasterBeginEdit: return "audioMasterBeginEdit";
    case audioMasterEndEdit: return "audioMasterEndEdit";
    default: return "other";
  }
}

// Reads only the fields of the record and makes no call into the plug-in.
void print_effect_record(std::FILE* out, const AEffect& effect) {
  std::fprintf(out, "effect record\n");
  std::fprintf(out, "  magic          0x%08x (%s)\n", static_cast<unsigned>(effect.magic),
               effect.magic == kEffectMagic ? "VstP, ok" : "bad");
  std::fprintf(out, "  flags          0x%x (%s)\n", static_cast<unsigned>(effect.flags),
               decode_flags(effect.flags).c_str());
  std::fprintf(out, "  numInputs      %d\n", effect.numInputs);
  std::fprintf(out, "  numOutputs     %d\n", effect.numOutputs);
  std::fprintf(out, "  numPrograms    %d\n", effect.numPrograms);
  std::fprintf(out, "  numParams      %d\n", effect.numParams);
  std::fprintf(out, "  initialDelay   %d\n", effect.initialDelay);
  std::fprintf(out, "  uniqueID       '%s' (0x%08x)\n", four_characters(effect.uniqueID).c_str(),
               static_cast<unsigned>(effect.uniqueID));
  std::fprintf(out, "  version        %d\n", effect.version);
  std::fprintf(out, "  process        %s\n", effect.process ? "set" : "null");
  std::fprintf(out, "  processReplacing %s\n", effect.processReplacing ? "set" : "null");
  // Looked at only when the flag claims it: the field came with VST 2.4, in what had been reserved
  // space.
  if ((effect.flags & effFlagsCanDoubleReplacing) != 0)
    std::fprintf(out, "  processDoubleReplacing %s\n", effect.processDoubleReplacing ? "set" : "null");
}

// Questions the plug-in through the host, so the effect must not be null. The calls it provokes
// land in the callback records like any others.
void print_effect_texts(std::FILE* out, host_plugin& host) {
  const AEffect& effect = *host.effect();
  std::fprintf(out, "effect texts\n");
  std::fprintf(out, "  effect name    \"%s\"\n", printable(host.text(effGetEffectName)).c_str());
  std::fprintf(out, "  vendor         \"%s\"\n", printable(host.text(effGetVendorString)).c_str());
  std::fprintf(out, "  product        \"%s\"\n", printable(host.text(effGetProductString)).c_str());
  std::fprintf(out, "  vendor version %" PRIdPTR "\n", host.dispatch(effGetVendorVersion));
  std::fprintf(out, "  VST version    %" PRIdPTR "\n", host.dispatch(effGetVstVersion));
  const intptr_t category = host.dispatch(effGetPlugCategory);
  std::fprintf(out, "  category       %" PRIdPTR " (%s)\n", category, category_name(category));
  for (const char* capability : {"receiveVstMidiEvent", "sendVstMidiEvent", "receiveVstMidiEvents"}) {
    // The dispatcher takes a pointer to writable memory, so the literal is copied first.
    std::string text = capability;
    std::fprintf(out, "  canDo %-20s %" PRIdPTR "\n", capability, host.dispatch(effCanDo, 0, 0, text.data()));
  }
  for (int32_t i = 0; i < effect.numOutputs; ++i) {
    VstPinProperties pin{};
    // An answer of 0 means the plug-in gave no properties for this output, so it gets no line.
    if (host.dispatch(effGetOutputProperties, i, 0, &pin) == 0) continue;
    // A plug-in may fill the label to its last byte, and printing needs an end.
    pin.label[sizeof pin.label - 1] = '\0';
    std::fprintf(out, "  output %d \"%s\" flags %d\n", i, printable(pin.label).c_str(), pin.flags);
  }
  print_parameters(out, host);
  std::fprintf(out, "programs (%d)\n", effect.numPrograms);
  // Asks for each name by index, which leaves the current program as it is.
  for (int32_t i = 0; i < effect.numPrograms; ++i)
    std::fprintf(out, "  %3d \"%s\"\n", i, printable(host.text(effGetProgramNameIndexed, i)).c_str());
}

// Serves the opening report as well as the listings at the end of a run, so it asks the plug-in
// afresh each time and keeps nothing.
void print_parameters(std::FILE* out, host_plugin& host) {
  AEffect& effect = *host.effect();
  const intptr_t program = host.dispatch(effGetProgram);
  std::fprintf(out, "current program %" PRIdPTR " \"%s\"\n", program,
               printable(host.text(effGetProgramName)).c_str());
  std::fprintf(out, "parameters (%d)\n", effect.numParams);
  for (int32_t i = 0; i < effect.numParams; ++i) {
    const std::string name = printable(host.text(effGetParamName, i));
    const std::string display = printable(host.text(effGetParamDisplay, i));
    const std::string label = printable(host.text(effGetParamLabel, i));
    // A point, whatever the locale, so that one reader takes every run's lines.
    char value[64];
    // Read through the record's own function pointer, beside the display text the plug-in made
    // from it, so the two can be compared.
    const double read = static_cast<double>(effect.getParameter(&effect, i));
    // to_chars writes no terminator, so one byte is held back for it. The largest float needs 47
    // characters with sign, point and six decimals, within the 63 on offer; 0.5 is written as
    // 0.500000.
    auto written = std::to_chars(value, value + sizeof value - 1, read, std::chars_format::fixed, 6);
    if (written.ec != std::errc()) written = std::to_chars(value, value + sizeof value - 1, read);
    *written.ptr = '\0';
    std::fprintf(out, "  %3d \"%s\" = \"%s\" \"%s\" value %s\n", i, name.c_str(), display.c_str(), label.c_str(),
                 value);
  }
}

void print_callbacks(std::FILE* out, const std::vector<callback_record>& callbacks, size_t dropped) {
  for (const callback_record& c : callbacks) {
    std::fprintf(out, "%d %s index=%d value=%" PRIdPTR " opt=%g", c.opcode, host_opcode_name(c.opcode), c.index,
                 c.value, static_cast<double>(c.opt));
    // Only calls that carried a text have one, and an empty one is left out.
    if (c.text[0] != '\0') std::fprintf(out, " text=\"%s\"", printable(c.text).c_str());
    std::fprintf(out, " -> %" PRIdPTR "\n", c.answer);
  }
  // The records stop when their reserved room is full; this line shows that the list above is not
  // complete.
  if (dropped > 0) std::fprintf(out, "(%zu more callbacks not recorded)\n", dropped);
}

// One line per message, the absolute sample and then its bytes in hex: a note-on at sample 512
// reads 512 90 3c 64. The size must not exceed the three bytes a record holds.
void print_midi(std::FILE* out, const std::vector<midi_record>& midi) {
  for (const midi_record& m : midi) {
    std::fprintf(out, "%" PRId64, m.sample);
    for (uint8_t i = 0; i < m.size; ++i) std::fprintf(out, " %02x", m.bytes[i]);
    std::fprintf(out, "\n");
  }
}

// Tells whether the stream leads to the null device, so that render can skip measuring what nobody
// reads. Device numbers are compared, not names, so it does not matter how the stream was
// redirected. If a query fails the answer is false and the summary is made.
bool discards(std::FILE* out) {
  struct stat target {
  }, null_device{};
  return fstat(fileno(out), &target) == 0 && S_ISCHR(target.st_mode) && stat("/dev/null", &null_device) == 0 &&
         S_ISCHR(null_device.st_mode) && target.st_rdev == null_device.st_rdev;
}

// Must come before the first add: it fixes the number of channels that add will read and clears
// the levels of an earlier run.
void level_summary::start(size_t channels, int32_t sample_rate) {
  channels_.assign(channels, channel_levels{});
  frames_ = 0;
  sample_rate_ = sample_rate;
}

// Each channel pointer must give at least frames samples. The last sample of a block is kept in
// previous, so a crossing between two blocks is found as well.
void level_summary::add(const float* const* channels, size_t frames) {
  for (size_t c = 0; c < channels_.size(); ++c) {
    channel_levels& levels = channels_[c];
    const float* samples = channels[c];
    double peak = levels.peak, sum = levels.sum;
    size_t non_finite = 0;
    float a = levels.previous;
    for (size_t i = 0; i < frames; ++i) {
      const float b = samples[i];
      const bool finite = std::isfinite(b);
      non_finite += finite ? 0 : 1;
      // A non-finite sample adds nothing: the sum is never -0, so adding +0 leaves it as it is.
      const double level = finite ? std::fabs(static_cast<double>(b)) : 0.0;
      peak = std::max(peak, level);
      // Squares are summed here; print takes the mean and the root.
      sum += level * level;
      // A rising zero crossing, placed between the two samples by interpolation.
      if (a < 0 && b >= 0) [[unlikely]] {
        // With 512 frames already counted, a previous sample of -0.25 and a first sample of 0.75
        // give 511 + 0.25, so the crossing lies at 511.25.
        const double at =
            static_cast<double>(frames_ + static_cast<int64_t>(i) - 1) + a / (static_cast<double>(a) - b);
        // A negative value means that no crossing has been seen yet. The first stays fixed while
        // the last moves on, and the pitch comes from the distance between them.
        if (levels.first_crossing < 0) levels.first_crossing = at;
        levels.last_crossing = at;
        ++levels.crossings;
      }
      a = b;
    }
    levels.peak = peak;
    levels.sum = sum;
    levels.non_finite += non_finite;
    levels.previous = a;
  }
  // Moved on only after the last channel, since every channel places its crossings from the same
  // block start.
  frames_ += static_cast<int64_t>(frames);
}

// The pitch is the number of whole periods over the time they took: 45 crossings spread over 4410
// samples at 44100 Hz are 44 periods in a tenth of a second, so 440 Hz.
void level_summary::print(std::FILE* out) const {
  std::fprintf(out, "rendered %" PRId64 " samples at %d Hz\n", frames_, sample_rate_);
  for (size_t c = 0; c < channels_.size(); ++c) {
    const channel_levels& levels = channels_[c];
    // With no frames the result is 0 rather than a division by zero. Non-finite samples still
    // count as frames, so they weigh as silence.
    const double rms = frames_ > 0 ? std::sqrt(levels.sum / static_cast<double>(frames_)) : 0;
    std::fprintf(out, "  channel %zu: peak %.6f rms %.6f", c, levels.peak, rms);
    // The pitch of a periodic signal: from two crossings on.
    if (levels.crossings >= 2 && levels.last_crossing > levels.first_crossing)
      std::fprintf(out, " pitch %.2f Hz",
                   static_cast<double>(levels.crossings - 1) * static_cast<double>(sample_rate_) /
                       (levels.last_crossing - levels.first_crossing));
    // Shown only when there are some, since the peak and rms leave them out and would not give
    // them away.
    if (levels.non_finite > 0) std::fprintf(out, " non-finite %zu", levels.non_finite);
    std::fprintf(out, "\n");
  }
}

}  // namespace vsthost
