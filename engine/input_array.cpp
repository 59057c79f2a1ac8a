#include "engine/input_array.h"

#include "engine/sample_block.h"
#include "engine/uplug.h"

namespace {
const void* source_variable(const connector* c) {
  if (c->from->datatype == DT_FSAMPLE) return c->from->GetSampleBlock();
  return c->from->variable;
}
}  // namespace

// Render.
void BaseInputArray::SetInputState(const connector* c, int32_t state) {
  const void* from = source_variable(c);
  for (int32_t i = 0; i < size(); ++i)
    if (source(i) == from) states[i] = state;
}

void InputArray_Float::add(const connector* c) {
  entries.push_back({c->from->GetSampleBlock(), 0.0f});
  states.push_back(ST_STOP);
}

void InputArray_Float::remove(const connector* c) {
  const void* from = source_variable(c);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].source == from) {
      entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
      states.erase(states.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }
}

void InputArray_Midi2::add(const connector* c) {
  auto reader = std::make_unique<midi_input>();
  reader->Attach(static_cast<midi_output*>(c->from->variable));
  readers.push_back(std::move(reader));
  states.push_back(ST_STOP);
}

void InputArray_Midi2::remove(const connector* c) {
  const void* from = source_variable(c);
  for (std::size_t i = 0; i < readers.size(); ++i) {
    if (readers[i]->GetQueue() == from) {
      readers.erase(readers.begin() + static_cast<std::ptrdiff_t>(i));
      states.erase(states.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }
}
