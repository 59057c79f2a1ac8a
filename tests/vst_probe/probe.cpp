// A VST 2 effect of the tests that does nothing but keep the opcodes its host dispatched, so that
// a test can check the order in which the host calls it. The test opens the library itself too,
// so that the list is still there after the host has closed the plug-in and unloaded it.
#include <cstdint>
#include <vector>

#include "platform/vst2/vst2_abi.h"

namespace {

std::vector<int32_t>& dispatched() {
  static std::vector<int32_t> opcodes;
  return opcodes;
}

intptr_t dispatcher(AEffect* effect, int32_t opcode, int32_t, intptr_t value, void*, float) {
  // effMainsChanged keeps its value beside it: 12 * 2 + 0 or 1.
  dispatched().push_back(opcode == effMainsChanged ? opcode * 2 + static_cast<int32_t>(value != 0) : opcode);
  if (opcode == effClose) delete effect;
  return 0;
}

void process(AEffect*, float**, float** outputs, int32_t frames) {
  for (int32_t i = 0; i < frames; ++i) outputs[0][i] = 0.0f;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback) {
  auto* effect = new AEffect{};
  effect->magic = kEffectMagic;
  effect->dispatcher = dispatcher;
  effect->process = process;
  effect->processReplacing = process;
  effect->setParameter = [](AEffect*, int32_t, float) {};
  effect->getParameter = [](AEffect*, int32_t) { return 0.0f; };
  effect->numOutputs = 1;
  effect->uniqueID = 0x52765072;
  return effect;
}

// The opcodes dispatched since the library was loaded, in order.
extern "C" __attribute__((visibility("default"))) const int32_t* probe_dispatched(int32_t* count) {
  *count = static_cast<int32_t>(dispatched().size());
  return dispatched().data();
}
