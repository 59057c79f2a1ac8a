// What the port modules need of the effect: a place to announce themselves, so that the effect
// can hand them the host's buffers before each span and read their MIDI after it. The effect
// implements it and reaches the modules only while they are registered.
#pragma once

class ug_vst_in;
class ug_vst_out;

class HostPortRegistry {
 public:
  // Engine start and stop (the modules' open and close). Null clears.
  virtual void SetInputModule(ug_vst_in* module) = 0;
  virtual void SetOutputModule(ug_vst_out* module) = 0;

 protected:
  ~HostPortRegistry() = default;
};
