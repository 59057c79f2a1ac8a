// The DSP side of a module plug-in type and of the stand-in "Plugin": runs one descriptor of a
// module plug-in library. The plug-in's pins become the plugs, every event of the plugs reaches it
// in time order before its one process call per block, and its host calls are answered with this
// module's plugs, clock and queues. The container owns the module.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/midi_queue.h"
#include "engine/ug_base.h"
#include "hosting/rvp_interface.h"

class Module_Info_Plugin;

class ug_plugin : public ug_module<ug_plugin> {
 public:
  // The longest text a plug-in is handed for a text pin.
  static constexpr size_t kMaxTextLength = 999;
  // The most pins a plug-in may list: the host asks for each one in turn.
  static constexpr int32_t kMaxPins = 1024;

  ug_plugin();
  ~ug_plugin() override;

  std::unique_ptr<ug_base> clone() override;
  void resume() override;
  // Render.
  void process_block(int32_t count) override;
  void list_interface(std::vector<InterfaceObject>& rows) override;
  void open() override;
  void close() override;

  // Render (inside the plug-in's calls), or while the type is read.
  intptr_t host_callback(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
  intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f);

  // The information the type is registered with, when the info record leaves the id unset.
  std::string get_unique_id();
  std::string get_name();
  // How many pins the plug-in lists; -1 when the list goes on past kMaxPins.
  int32_t count_pins();

  // Binding, by the registry entry.
  rvp::descriptor* descriptor() const { return descriptor_; }
  void set_descriptor(rvp::descriptor* d) { descriptor_ = d; }
  void set_registry_entry(const Module_Info_Plugin* entry) { registry_entry_ = entry; }

 private:
  struct text_pin {
    int32_t pin;
    std::string value;
    std::unique_ptr<char[]> copy;
    const char** target;
  };
  text_pin* find_text_pin(int32_t pin);
  void set_text(int32_t pin, const char* text);
  // Copies the pin's text where the plug-in's variable points.
  void publish_text(text_pin& record);

  rvp::descriptor* descriptor_ = nullptr;
  const Module_Info_Plugin* registry_entry_ = nullptr;
  std::vector<std::unique_ptr<text_pin>> text_pins_;
  bool closed_ = false;  // the plug-in had its close, which it gets once
  bool has_midi_input_ = false;
  midi_input midi_in_;
  int32_t midi_out_pin_ = -1;
  midi_output midi_out_;
};
