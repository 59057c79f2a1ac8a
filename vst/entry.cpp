// The two exported symbols of the plug-in; hosts look for either name.
#include "vst/rv_vst.h"

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback host) {
  return create_effect(host);
}

// "main" cannot be defined under its own name in C++, so it takes its symbol from a label.
extern "C" __attribute__((visibility("default"))) AEffect* vst_main_entry(audioMasterCallback host) asm("main");
extern "C" AEffect* vst_main_entry(audioMasterCallback host) { return create_effect(host); }
