// A VST 2 effect of the tests that misbehaves in one way, chosen when it is built:
// LIAR_IDLE_THREAD starts a thread in effOpen that asks its host for idle calls until effClose;
// LIAR_PROGRAMS and LIAR_PARAMS claim 2^31-1 programs or parameters, LIAR_OUTPUTS 2^31-1 outputs,
// LIAR_NEGATIVE_INPUTS -1 inputs, and LIAR_OUTPUTS_IN_OPEN one output more than a host takes, but
// only from effOpen on; LIAR_NO_DISPATCHER has the right magic and no dispatcher;
// LIAR_REPLACING_ONLY has no process entry and does not say it can replace, and plays 0.25;
// LIAR_IDLE_ON_PARAMETER asks its host for idle calls whenever a parameter is set, and counts the
// idle calls it gets (liar_idle_calls). Otherwise it is a silent effect of no inputs and one output.
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <thread>

#include "platform/vst2/vst2_abi.h"

namespace {

struct liar {
  AEffect effect{};
  audioMasterCallback host = nullptr;
  std::atomic<bool> closing{false};
  std::thread caller;
};

liar& of(AEffect* effect) { return *static_cast<liar*>(effect->object); }

std::atomic<int> idle_calls{0};

[[maybe_unused]] void call_for_idle(liar* self) {
  // Bounded, so that a host that never closes it still lets the process end.
  for (int i = 0; i < 20000 && !self->closing.load(); ++i) {
    self->host(&self->effect, i % 2 ? audioMasterIdle : audioMasterNeedIdle, 0, 0, nullptr, 0.0f);
    self->host(&self->effect, audioMasterGetSampleRate, 0, 0, nullptr, 0.0f);
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
}

[[maybe_unused]] intptr_t dispatcher(AEffect* effect, int32_t opcode, int32_t, intptr_t, void*, float) {
  liar& self = of(effect);
  switch (opcode) {
    case effOpen:
#ifdef LIAR_IDLE_THREAD
      self.caller = std::thread(call_for_idle, &self);
#endif
#ifdef LIAR_OUTPUTS_IN_OPEN
      effect->numOutputs = 257;
#endif
      return 0;
    case effIdle: idle_calls.fetch_add(1); return 0;
    case effClose:
      self.closing.store(true);
      if (self.caller.joinable()) self.caller.join();
      delete &self;
      return 0;
    default: return 0;
  }
}

void process(AEffect*, float**, float** outputs, int32_t frames) {
#ifdef LIAR_REPLACING_ONLY
  constexpr float kLevel = 0.25f;
#else
  constexpr float kLevel = 0.0f;
#endif
  for (int32_t i = 0; i < frames; ++i) outputs[0][i] = kLevel;
}

void set_parameter([[maybe_unused]] AEffect* effect, int32_t, float) {
#ifdef LIAR_IDLE_ON_PARAMETER
  of(effect).host(effect, audioMasterNeedIdle, 0, 0, nullptr, 0.0f);
#endif
}
float get_parameter(AEffect*, int32_t) { return 0.0f; }

}  // namespace

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback host) {
#ifdef LIAR_NO_DISPATCHER
  // With no dispatcher it can never be closed, so it frees nothing either: one record for the
  // library's life, which the leak checker does not take for the host's leak.
  static liar only;
  liar* self = &only;
#else
  auto* self = new liar;
#endif
  self->host = host;
  AEffect* effect = &self->effect;
  effect->object = self;
  effect->magic = kEffectMagic;
#ifndef LIAR_NO_DISPATCHER
  effect->dispatcher = dispatcher;
#endif
#ifndef LIAR_REPLACING_ONLY
  effect->process = process;
#endif
  effect->processReplacing = process;
  effect->setParameter = set_parameter;
  effect->getParameter = get_parameter;
  effect->numPrograms = 1;
  effect->numParams = 1;
#ifdef LIAR_PROGRAMS
  effect->numPrograms = INT_MAX;
#endif
#ifdef LIAR_PARAMS
  effect->numParams = INT_MAX;
#endif
  effect->numOutputs = 1;
#ifdef LIAR_OUTPUTS
  effect->numOutputs = INT_MAX;
#endif
#ifdef LIAR_NEGATIVE_INPUTS
  effect->numInputs = -1;
#endif
#ifdef LIAR_REPLACING_ONLY
  effect->flags = 0;
#else
  effect->flags = effFlagsCanReplacing;
#endif
  effect->uniqueID = 0x52764c72;
  return effect;
}

// The idle calls its hosts have made since the library was loaded.
extern "C" __attribute__((visibility("default"))) int liar_idle_calls() { return idle_calls.load(); }
