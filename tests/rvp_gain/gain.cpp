// A module plug-in of the tests: "RV Gain" scales "Signal In" by its "Gain" into "Signal Out";
// a controller 7 on "MIDI In" sets the gain to value / 127 from its sample on, and a "Polarity"
// text that starts with '-' turns the output over. It names itself
// through the info record, or, built with RVP_GAIN_OLD_STYLE, only through the name and id
// opcodes; built with RVP_GAIN_ENDLESS_PINS, its pin list never ends (every pin past its own is
// one more "Gain"); built with RVP_GAIN_FEWER_PINS, it lists only its first three pins, as an
// older version would. Every descriptor lives until the library is unloaded.
#include <cstring>
#include <memory>
#include <vector>

#include "hosting/rvp_interface.h"

namespace {

enum : int32_t { kSignalIn, kSignalOut, kGain, kMidiIn, kPolarity, kPinCount };

struct gain_plugin {
  rvp::descriptor d{};
  rvp::host_callback host = nullptr;
  float* in = nullptr;
  float* out = nullptr;
  float gain = 1.0f;
  float midi_gain = -1.0f;  // set by the last controller 7; the plug's value until then
  const char* polarity = nullptr;
  bool closed = false;
};

std::vector<std::unique_ptr<gain_plugin>>& plugins() {
  static std::vector<std::unique_ptr<gain_plugin>> all;
  return all;
}

gain_plugin& of(rvp::descriptor* d) { return *reinterpret_cast<gain_plugin*>(d); }

intptr_t dispatcher(rvp::descriptor* d, int32_t opcode, int32_t index, intptr_t, void* ptr, float) {
  gain_plugin& p = of(d);
  switch (opcode) {
    case rvp::kPinInfo: {
#ifdef RVP_GAIN_ENDLESS_PINS
      if (index >= kPinCount) index = kGain;
#endif
#ifdef RVP_GAIN_FEWER_PINS
      if (index > kGain) return 0;
#endif
      if (index < 0 || index >= kPinCount) return 0;
      auto* pin = static_cast<rvp::pin_record*>(ptr);
      static const char* const names[] = {"Signal In", "Signal Out", "Gain", "MIDI In", "Polarity"};
      static const char* const defaults[] = {"0", "0", "1", "0", "+"};
      static const int32_t datatypes[] = {5, 5, 6, 2, 1};
      pin->name = names[index];
      pin->default_value = defaults[index];
      pin->list = "";
      pin->direction = index == kSignalOut ? 1 : 0;
      pin->datatype = datatypes[index];
      void* const variables[] = {&p.in, &p.out, &p.gain, nullptr, &p.polarity};
      pin->variable = variables[index];
      return 1;
    }
    case rvp::kStart: {
      // Its output streams from the start.
      const intptr_t now = p.host(d, rvp::kHostSampleClock, 0, 0, nullptr, 0.0f);
      p.host(d, rvp::kHostSetOutputState, kSignalOut, 2, reinterpret_cast<void*>(now), 0.0f);
      return 0;
    }
    case rvp::kClose: p.closed = true; return 0;
    case rvp::kEvent: {
      const auto* e = static_cast<const rvp::event_record*>(ptr);
      const auto message = static_cast<uint32_t>(e->parameter);
      if (e->type == 2 && (message & 0xf0) == 0xb0 && ((message >> 8) & 0x7f) == 7)
        p.midi_gain = static_cast<float>((message >> 16) & 0x7f) / 127.0f;
      return 0;
    }
#ifdef RVP_GAIN_OLD_STYLE
    case rvp::kUniqueId: std::strcpy(static_cast<char*>(ptr), "RVGainOld"); return 0;
    case rvp::kName: std::strcpy(static_cast<char*>(ptr), "RV Gain Old"); return 0;
#else
    case rvp::kInformation: {
      auto* info = static_cast<rvp::info_record*>(ptr);
      info->name = "RV Gain";
      info->unique_id = "RVGain1";
      info->description = "Scales its input; controller 7 sets the gain.";
      return 0;
    }
#endif
    default: return 0;
  }
}

void process(rvp::descriptor* d, int32_t offset, int32_t count) {
  gain_plugin& p = of(d);
  if (!p.in || !p.out) return;
  const float sign = p.polarity && p.polarity[0] == '-' ? -1.0f : 1.0f;
  const float gain = sign * (p.midi_gain >= 0 ? p.midi_gain : p.gain);
  for (int32_t i = offset; i < offset + count; ++i) p.out[i] = p.in[i] * gain;
}

}  // namespace

// The export the host looks for; "main" cannot be a C++ function's own name.
extern "C" __attribute__((visibility("default"))) rvp::descriptor* rvp_gain_entry(rvp::host_callback host) __asm__(
    "main");

extern "C" rvp::descriptor* rvp_gain_entry(rvp::host_callback host) {
  auto plugin = std::make_unique<gain_plugin>();
  static_assert(offsetof(gain_plugin, d) == 0);
  plugin->d.magic = rvp::kMagic;
  plugin->d.dispatcher = dispatcher;
  plugin->d.process = process;
  plugin->host = host;
  plugins().push_back(std::move(plugin));
  return &plugins().back()->d;
}

// How many descriptors the host took and has not closed: each one is closed once, however its
// module ends.
extern "C" __attribute__((visibility("default"))) int32_t rvp_gain_unclosed() {
  int32_t count = 0;
  for (const auto& plugin : plugins()) count += !plugin->closed;
  return count;
}
