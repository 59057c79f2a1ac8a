// The variable of a plug that accepts many connections: one entry and one plug state per
// connection, in connection order. The summing modules own theirs.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/midi_queue.h"

class USampBlock;
struct connector;

class BaseInputArray {
 public:
  virtual ~BaseInputArray() = default;
  // The source variable of entry i (a sample block or a MIDI queue).
  virtual const void* source(int32_t i) const = 0;
  // Engine start or GUI, never render: removes the entry fed by the connection's source.
  virtual void remove(const connector* c) = 0;
  // Engine start or GUI, never render: appends an entry for the connection.
  virtual void add(const connector* c) = 0;

  // Render: every entry whose source is the connection's source takes the state.
  void SetInputState(const connector* c, int32_t state);
  int32_t size() const { return static_cast<int32_t>(states.size()); }

  std::vector<int32_t> states;
};

struct adder_input_info {
  USampBlock* source;
  float static_value;
};

class InputArray_Float : public BaseInputArray {
 public:
  const void* source(int32_t i) const override { return entries[i].source; }
  void remove(const connector* c) override;
  void add(const connector* c) override;

  std::vector<adder_input_info> entries;
};

class InputArray_Midi2 : public BaseInputArray {
 public:
  const void* source(int32_t i) const override { return readers[i]->GetQueue(); }
  void remove(const connector* c) override;
  void add(const connector* c) override;

  std::vector<std::unique_ptr<midi_input>> readers;
};
