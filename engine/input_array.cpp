/*
 * Keeps one entry per connection and groups entries by source pointer, so a state change is one
 * hash lookup and one write. A derived add appends to its own vector and calls add_entry; a
 * derived remove erases the index remove_entry returns. Both vectors must change together, or
 * index i would name different connections. Groups are never erased, so stored group indices stay
 * valid.
 */
#include "engine/input_array.h"

#include "engine/sample_block.h"
#include "engine/uplug.h"

namespace {
// The lookup key: it must be the same pointer that add gave to add_entry, or the source is not
// found.
const void* source_variable(const connector* c) {
  if (c->from->datatype == DT_FSAMPLE) return c->from->GetSampleBlock();
  return c->from->variable;
}
}  // namespace

// Render.
int32_t BaseInputArray::SetInputState(const connector* c, int32_t state) {
  const auto found = group_index_.find(source_variable(c));
  if (found == group_index_.end()) return -1;
  source_group& group = groups_[static_cast<std::size_t>(found->second)];
  // Moves by the whole group, only when ST_RUN is entered or left: three entries going from
  // ST_STOP to ST_RUN add 3, ST_ONE_OFF to ST_STOP adds nothing.
  if ((group.state == ST_RUN) != (state == ST_RUN)) streaming_ += state == ST_RUN ? group.entries : -group.entries;
  group.state = state;
  return found->second;
}

void BaseInputArray::add_entry(const void* source) {
  auto [at, made] = group_index_.try_emplace(source, static_cast<int32_t>(groups_.size()));
  if (made) groups_.push_back({source, ST_STOP, 0, 0.0f});
  source_group& group = groups_[static_cast<std::size_t>(at->second)];
  // A source connected afresh starts static, as every new connection does.
  if (group.entries == 0) group = {source, ST_STOP, 0, 0.0f};
  ++group.entries;
  // An entry joining a running group counts at once, since leaving ST_RUN later subtracts all the
  // group's entries.
  if (group.state == ST_RUN) ++streaming_;
  group_of_.push_back(at->second);
}

int32_t BaseInputArray::remove_entry(const void* source) {
  const auto found = group_index_.find(source);
  if (found == group_index_.end()) return -1;
  // The last of its entries, which the engines take down first.
  for (std::size_t i = group_of_.size(); i-- > 0;) {
    if (group_of_[i] != found->second) continue;
    source_group& group = groups_[static_cast<std::size_t>(found->second)];
    --group.entries;
    if (group.state == ST_RUN) --streaming_;
    group_of_.erase(group_of_.begin() + static_cast<std::ptrdiff_t>(i));
    return static_cast<int32_t>(i);
  }
  return -1;
}

void InputArray_Float::add(const connector* c) {
  sources.push_back(c->from->GetSampleBlock());
  add_entry(sources.back());
}

void InputArray_Float::remove(const connector* c) {
  const int32_t i = remove_entry(source_variable(c));
  if (i >= 0) sources.erase(sources.begin() + i);
}

void InputArray_Midi2::add(const connector* c) {
  auto reader = std::make_unique<midi_input>();
  reader->Attach(static_cast<midi_output*>(c->from->variable));
  readers.push_back(std::move(reader));
  add_entry(readers.back()->GetQueue());
}

void InputArray_Midi2::remove(const connector* c) {
  const int32_t i = remove_entry(source_variable(c));
  if (i >= 0) readers.erase(readers.begin() + i);
}
