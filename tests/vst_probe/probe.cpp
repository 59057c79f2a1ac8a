// A VST 2 effect of the tests: three programs of two parameters kept as values (no chunks, no
// program copy of its own, VST 1), that automates its parameter 1 (and an index it has not) from
// its processing, as a plug-in that follows its input does. It also keeps the opcodes its host dispatched, so that
// a test can check the order in which the host calls it. The test opens the library itself too, so that the list
// is still there after the host has closed the plug-in and unloaded it.
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/vst2/vst2_abi.h"

namespace {

std::vector<int32_t>& dispatched() {
  static std::vector<int32_t> opcodes;
  return opcodes;
}

constexpr int32_t kPrograms = 3, kParameters = 2;

struct probe {
  AEffect effect{};
  audioMasterCallback host = nullptr;
  int32_t program = 0;
  std::array<std::array<float, kParameters>, kPrograms> values{};
  std::array<std::array<char, 24>, kPrograms> names{{{"First"}, {"Second"}, {"Third"}}};
};

probe& of(AEffect* effect) { return *reinterpret_cast<probe*>(effect); }

intptr_t dispatcher(AEffect* effect, int32_t opcode, int32_t, intptr_t value, void* ptr, float) {
  // effMainsChanged keeps its value beside it: 12 * 2 + 0 or 1.
  dispatched().push_back(opcode == effMainsChanged ? opcode * 2 + static_cast<int32_t>(value != 0) : opcode);
  probe& p = of(effect);
  switch (opcode) {
    case effClose: delete &p; return 0;
    case effSetProgram:
      if (value >= 0 && value < kPrograms) p.program = static_cast<int32_t>(value);
      return 0;
    case effGetProgram: return p.program;
    case effSetProgramName: std::strncpy(p.names[p.program].data(), static_cast<const char*>(ptr), 23); return 0;
    case effGetProgramName: std::strcpy(static_cast<char*>(ptr), p.names[p.program].data()); return 0;
    case effGetParamName: std::strcpy(static_cast<char*>(ptr), "Value"); return 0;
    default: return 0;
  }
}

void process(AEffect* effect, float**, float** outputs, int32_t frames) {
  for (int32_t i = 0; i < frames; ++i) outputs[0][i] = 0.0f;
  for (int32_t index : {1, kParameters + 5}) of(effect).host(effect, audioMasterAutomate, index, 0, nullptr, 0.5f);
}

void set_parameter(AEffect* effect, int32_t index, float value) {
  if (index >= 0 && index < kParameters) of(effect).values[of(effect).program][index] = value;
}

float get_parameter(AEffect* effect, int32_t index) {
  return index >= 0 && index < kParameters ? of(effect).values[of(effect).program][index] : 0.0f;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback host) {
  auto* p = new probe;
  p->host = host;
  static_assert(offsetof(probe, effect) == 0);
  AEffect* effect = &p->effect;
  effect->magic = kEffectMagic;
  effect->dispatcher = dispatcher;
  effect->process = process;
  effect->processReplacing = process;
  effect->setParameter = set_parameter;
  effect->getParameter = get_parameter;
  effect->numPrograms = kPrograms;
  effect->numParams = kParameters;
  effect->numOutputs = 1;
  effect->uniqueID = 0x52765072;
  return effect;
}

// The opcodes dispatched since the library was loaded, in order.
extern "C" __attribute__((visibility("default"))) const int32_t* probe_dispatched(int32_t* count) {
  *count = static_cast<int32_t>(dispatched().size());
  return dispatched().data();
}
