// DSP-side plugs and the connectors between them. A module owns its plugs; an output plug owns
// the value it produces and an input plug's variable refers to the connected output's value, so
// reading an input costs nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/interface_object.h"

class ug_base;
class USampBlock;
class midi_input;
struct connector;

enum : int32_t {  // plug flags
  PF_POLYPHONIC_INPUT = 0x2,
  PF_FROM_NOTE_SOURCE = 0x4,
  PF_MANY_CONNECTIONS = 0x10,
  PF_VALUE_CHANGED = 0x20,
};

class UPlug {
 public:
  UPlug(ug_base* module, const InterfaceObject& row);
  // A plug the document side adds at run time; its value lives in the plug itself.
  UPlug(ug_base* module, int32_t direction, int32_t datatype);
  // A voice copy's plug: direction, datatype and flags of the primary's plug.
  UPlug(ug_base* module, const UPlug& like);
  UPlug(const UPlug&) = delete;
  UPlug& operator=(const UPlug&) = delete;
  virtual ~UPlug();

  // The input a parameter plug feeds; null for every other plug.
  virtual UPlug* GetFedInput() { return nullptr; }

  USampBlock* GetSampleBlock() const;
  float* GetSamplePointer() const;
  // Render: the sample at the owning module's current position in the block.
  float GetSample() const;
  // Render: sends the state on this output unless it already holds it ("ST_ONE_OFF" is
  // always sent).
  void SetState(uint32_t time, int32_t state);

  // Graph building: every connection of this plug moves to the end of its proxy chain.
  void dissolve_through_proxy();
  // The end of the proxy chain from this plug.
  UPlug* resolve_proxy();

  // GUI, or while the graph is built: a value typed on the document side. An unconnected
  // input gets a parameter plug of its container's IO module that holds the value; an input fed
  // by one gets the new value at the next drain; an audio output is filled with it.
  void SetValueText(std::string_view text);

  bool IsConnected() const { return !connections.empty(); }
  // Render: wakes every module this output feeds (new MIDI waits in its queue).
  void WakeConnectedModules() const;
  bool IsFedByModule() const;
  int32_t GetIndex() const;
  bool IsOutput() const { return direction == DR_OUT || direction == DR_CONTAINER_IO; }

  float** buffer_member = nullptr;
  ug_base* module;
  void* variable = nullptr;
  int32_t direction;
  int32_t datatype;
  UPlug* partner = nullptr;
  int32_t flags = 0;
  UPlug* proxy = nullptr;
  std::vector<connector*> connections;
  int32_t state = ST_STOP;

 protected:
  struct no_storage {};
  // For plugs that bring storage of their own.
  UPlug(ug_base* module, int32_t direction, int32_t datatype, no_storage);

 private:
  void MakeOwnStorage();

  sVariable own_storage_;
  std::unique_ptr<midi_input> own_reader_;
};

// The output plug, owned by a container's IO module, that feeds an otherwise unconnected input
// with the value typed for it. Its variable is its own storage of the input's datatype.
class UParameter : public UPlug {
 public:
  // Storage of the fed input's datatype; the caller connects the two.
  UParameter(ug_base* io_module, UPlug* fed_input);
  ~UParameter() override;

  UPlug* GetFedInput() override { return fed_input_; }
  // GUI, or while the graph is built.
  void SetValue(std::string_view text) { value_.parse(text); }

 private:
  UPlug* fed_input_;
  sVariable value_;
};

// The link from an output plug to an input plug, listed by both.
struct connector {
  UPlug* from;
  UPlug* to;

  // Engine start or GUI, never render: appends a new connector to both plugs' lists.
  static connector* make(UPlug* from, UPlug* to);
  // Takes c out of both lists, tells a many-connection input's array, drops the receiving module's queued state
  // changes that carry it and frees it.
  static void remove(connector* c);
};
