// The container's program memory: switching, naming and copying programs, the patch parameter
// list and the chunk through which the host saves and restores the whole memory.
#include <algorithm>
#include <cstdio>
#include <span>

#include "core/container.h"
#include "core/iterators.h"
#include "core/plug.h"
#include "core/program_memory.h"
#include "platform/classlib/archive.h"
#include "platform/os/message_service.h"

namespace {

constexpr int32_t kChunkMagic = 852154;       // parameters stored by id
constexpr int32_t kChunkMagicNames = 852218;  // the older form: parameters stored by name

bool is_program_index(int program) { return program >= 0 && program < CContainer::kProgramCount; }

program_values* as_control(generic_parameter* parameter) { return dynamic_cast<program_values*>(parameter); }

// A chunk as read, before any of it is applied.
struct stored_chunk {
  bool by_name = false;
  std::vector<int32_t> ids;
  std::vector<std::string> names;
  int32_t program_count = 0;  // the programs of the range that each name and value list holds
  std::vector<std::string> program_names;
  std::vector<std::string> values;  // parameter-major: program_count per stored parameter
};

// Counts come from the bytes: each is checked against what is left (every element takes at least
// min_bytes), so that an inflated count fails at once instead of reserving memory for data that is
// not there.
int32_t checked_count(CArchive& ar, int32_t count, uint64_t min_bytes) {
  if (count < 0 || static_cast<uint64_t>(count) * min_bytes > ar.GetBytesLeft())
    throw classlib::archive_error(classlib::archive_error::reason::bad_length);
  return count;
}

std::vector<std::string> read_strings(CArchive& ar, uint64_t count) {
  std::vector<std::string> strings;
  strings.reserve(count);
  for (uint64_t i = 0; i < count; ++i) strings.push_back(ar.ReadString());
  return strings;
}

stored_chunk read_stored_chunk(CArchive& ar, bool by_name, bool is_program) {
  stored_chunk chunk;
  chunk.by_name = by_name;
  const int32_t parameter_count = checked_count(ar, ar.ReadInt32(), chunk.by_name ? 1 : 4);
  if (chunk.by_name) {
    chunk.names = read_strings(ar, parameter_count);
  } else {
    chunk.ids.resize(parameter_count);
    for (int32_t& id : chunk.ids) id = ar.ReadInt32();
  }
  // One program always lands in the current program, whatever count the chunk gives.
  const int32_t stored_programs = ar.ReadInt32();
  const uint64_t bytes_per_program = 1 + static_cast<uint64_t>(parameter_count);  // a name, then values
  chunk.program_count = checked_count(ar, is_program ? 1 : stored_programs, bytes_per_program);
  chunk.program_names = read_strings(ar, chunk.program_count);
  chunk.values = read_strings(ar, static_cast<uint64_t>(parameter_count) * chunk.program_count);
  return chunk;
}

bool matches(const stored_chunk& chunk, size_t stored, const generic_parameter* parameter) {
  return chunk.by_name ? parameter->get_name() == chunk.names[stored]
                       : parameter->get_order_index() == chunk.ids[stored];
}

// Chunks of the same patch match at the cursor; the search serves chunks of a patch whose
// controls have been added, removed or renamed since. False when a stored parameter matched none.
bool apply_stored_chunk(CContainer& container, const stored_chunk& chunk, bool is_program) {
  const int first = is_program ? container.GetCurrentProgram() : 0;
  for (int i = 0; i < chunk.program_count; ++i) container.SetProgramNameAt(first + i, chunk.program_names[i]);

  std::vector<generic_parameter*> parameters;
  container.CollectPatchParameters(parameters);
  const size_t stored_count = chunk.by_name ? chunk.names.size() : chunk.ids.size();
  bool all_matched = true;
  size_t cursor = 0;
  for (size_t stored = 0; stored < stored_count; ++stored) {
    generic_parameter* taken = nullptr;
    if (!parameters.empty()) {
      if (cursor >= parameters.size()) cursor = 0;
      taken = parameters[cursor++];
      if (!matches(chunk, stored, taken)) {
        const auto found = std::find_if(parameters.begin(), parameters.end(),
                                        [&](const generic_parameter* p) { return matches(chunk, stored, p); });
        taken = found == parameters.end() ? nullptr : *found;
        if (taken) cursor = static_cast<size_t>(found - parameters.begin()) + 1;
      }
    }
    if (!taken) {
      all_matched = false;
      continue;
    }
    program_values* control = as_control(taken);
    for (int i = 0; i < chunk.program_count; ++i) {
      const std::string& text = chunk.values[stored * chunk.program_count + i];
      if (!is_program_index(first + i)) continue;  // programs past the memory are dropped
      if (control)
        control->SetValueText(first + i, text);
      else
        taken->set_text(text);
    }
  }
  return all_matched;
}

}  // namespace

void CContainer::SetCurrentProgram(int program) {
  if (program == current_program_ || !is_program_index(program)) return;
  current_program_ = program;
  NotifyProgramWatchers();
  BroadcastProgramChange(program);
  NotifyProgramsChanged();
}

void CContainer::NotifyProgramWatchers() {
  program_parameter_->notify_value_changed();
  program_name_parameter_->notify_value_changed();
}

std::string CContainer::GetProgramNameAt(int program) const {
  return is_program_index(program) ? program_names_[program] : std::string();
}

void CContainer::SetProgramNameAt(int program, const std::string& name) {
  if (!is_program_index(program)) return;
  program_names_[program] = name;
  if (program == current_program_) NotifyProgramWatchers();
}

void CContainer::CopyPrograms(int first, int last) {
  const std::string name = program_names_[current_program_];
  first = std::max(first, 0);
  last = std::min(last, kProgramCount - 1);
  if (first > last) return;
  for (int program = first; program <= last; ++program) {
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "(Copy %d) ", program - first + 1);
    program_names_[program] = prefix + name;
  }
  std::vector<generic_parameter*> parameters;
  CollectPatchParameters(parameters);
  for (generic_parameter* parameter : parameters)
    if (program_values* control = as_control(parameter)) control->CopyValueToPrograms(current_program_, first, last);
}

int CContainer::AssignParameterId(int wanted_id) const {
  int next = 1;
  bool wanted_held = false;
  for (const std::unique_ptr<CDocOb>& child : children_) {
    const auto* parameter = dynamic_cast<const generic_parameter*>(child.get());
    if (!parameter) continue;
    const int id = parameter->get_order_index();
    next = std::max(next, id + 1);
    wanted_held = wanted_held || id == wanted_id;
  }
  return wanted_id < 0 || wanted_held ? next : wanted_id;
}

void CContainer::CollectPatchParameters(std::vector<generic_parameter*>& list) const {
  list.clear();
  std::vector<std::string> names;  // each name asked once
  for (const std::unique_ptr<CDocOb>& child : children_) {
    auto* parameter = dynamic_cast<generic_parameter*>(child.get());
    if (!parameter) continue;
    std::string name = parameter->get_name();
    const auto at = std::upper_bound(names.begin(), names.end(), name);
    list.insert(list.begin() + (at - names.begin()), parameter);
    names.insert(at, std::move(name));
  }
}

void CContainer::WriteChunk(CArchive& ar, bool is_program) {
  std::vector<generic_parameter*> parameters;
  CollectPatchParameters(parameters);
  ar.WriteInt32(kChunkMagic);
  ar.WriteInt32(static_cast<int32_t>(parameters.size()));
  for (const generic_parameter* parameter : parameters) ar.WriteInt32(parameter->get_order_index());
  const int first = is_program ? current_program_ : 0;
  const int last = is_program ? current_program_ : kProgramCount - 1;
  ar.WriteInt32(last - first + 1);
  for (int program = first; program <= last; ++program) ar.WriteString(program_names_[program]);
  for (generic_parameter* parameter : parameters) {
    program_values* control = as_control(parameter);
    for (int program = first; program <= last; ++program)
      ar.WriteString(control ? control->GetValueText(program) : parameter->get_text());
  }
}

int32_t CContainer::GetChunk(const void** data, bool is_program) {
  chunk_buffer_.clear();
  *data = nullptr;
  CMemFile file;
  if (!classlib::try_archive([&] {
        CArchive ar(file, CArchive::store);
        WriteChunk(ar, is_program);
      }))
    return 0;
  chunk_buffer_ = file.TakeData();
  *data = chunk_buffer_.data();
  return static_cast<int32_t>(chunk_buffer_.size());
}

void CContainer::ReadChunk(CArchive& ar, bool is_program) {
  const int32_t magic = ar.ReadInt32();
  if (magic != kChunkMagic && magic != kChunkMagicNames) return;
  // Read to the end before anything changes: a short or damaged chunk throws from here.
  const stored_chunk chunk = read_stored_chunk(ar, magic == kChunkMagicNames, is_program);
  if (!apply_stored_chunk(*this, chunk, is_program)) os::show_message("Some parameters could not be loaded");
}

int32_t CContainer::SetChunk(const void* data, int32_t size, bool is_program) {
  if (!data || size <= 0) return 0;
  CMemFile file(std::span<const uint8_t>(static_cast<const uint8_t*>(data), static_cast<size_t>(size)));
  if (!classlib::try_archive([&] {
        CArchive ar(file, CArchive::load);
        ReadChunk(ar, is_program);
      }))
    os::show_message("The program memory could not be loaded: the data is incomplete or damaged.",
                     os::message_icon::exclamation);
  return 0;
}
