// The variable of a plug that accepts many connections: one entry per connection, in connection
// order. Entries fed by one source share one state (and, for audio, one static value), so that a
// source's change costs the same however many connections the plug has. The summing modules own
// theirs.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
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

  // Render, without allocating: every entry whose source is the connection's source takes the
  // state. The index of that source's group; -1 when no entry has it.
  int32_t SetInputState(const connector* c, int32_t state);
  int32_t size() const { return static_cast<int32_t>(group_of_.size()); }
  int32_t state(int32_t i) const { return groups_[static_cast<std::size_t>(group_of_[i])].state; }
  // Entries whose state is "ST_RUN".
  int32_t streaming_count() const { return streaming_; }

 protected:
  struct source_group {
    const void* source;
    int32_t state;
    int32_t entries;
    float static_value;
  };
  void add_entry(const void* source);
  // Removes the last entry fed by source (all of them are alike); the index it had, -1 when none
  // is.
  int32_t remove_entry(const void* source);

  std::vector<int32_t> group_of_;
  // A group whose entries are all gone stays, empty, for a later connection from its source.
  std::vector<source_group> groups_;
  std::unordered_map<const void*, int32_t> group_index_;
  int32_t streaming_ = 0;
};

class InputArray_Float : public BaseInputArray {
 public:
  const void* source(int32_t i) const override { return sources[i]; }
  void remove(const connector* c) override;
  void add(const connector* c) override;

  USampBlock* source_block(int32_t i) const { return sources[i]; }
  float static_value(int32_t i) const { return groups_[static_cast<std::size_t>(group_of_[i])].static_value; }
  // Render: the value every entry of the group holds while its source is static.
  void SetStaticValue(int32_t group, float value) {
    groups_[static_cast<std::size_t>(group)].static_value = value;
  }

  std::vector<USampBlock*> sources;
};

class InputArray_Midi2 : public BaseInputArray {
 public:
  const void* source(int32_t i) const override { return readers[i]->GetQueue(); }
  void remove(const connector* c) override;
  void add(const connector* c) override;

  std::vector<std::unique_ptr<midi_input>> readers;
};
