#include "hosting/vst_plugin_doc.h"

#include "controls/record_counts.h"
#include "platform/classlib/archive.h"

RV_IMPLEMENT_SERIAL(Ctl_VST_Plugin, 1)

std::unique_ptr<CDocOb> Ctl_VST_Plugin::CreateInstance(const Module_Info* type) {
  return std::make_unique<Ctl_VST_Plugin>(type);
}

ug_base* Ctl_VST_Plugin::CreateDspUnit() {
  SetUpdatePending(false);
  return nullptr;
}

std::string Ctl_VST_Plugin::FileNameOf(const std::string& path) {
  const size_t slash = path.rfind('\\');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void Ctl_VST_Plugin::Serialize(CArchive& ar) {
  CUG_with_patches::Serialize(ar);
  if (ar.IsStoring()) {
    ar.WriteString(file_name_);
    ar.WriteInt32(unique_id_);
    WriteState(ar);
    return;
  }
  const int32_t v = GetFileVersion();
  if (v <= 49) {
    // A block of an older layout, of no use now.
    skip_int32s(ar, read_record_count(ar, 4));
    ar.ReadBytes(16);
    if (v > 45) skip_int32s(ar, 2);
  }
  const std::string name = ar.ReadString();
  file_name_ = v <= 54 ? FileNameOf(name) : name;
  unique_id_ = v > 54 ? ar.ReadInt32() : 0;
  ReadState(ar, v);
}

void Ctl_VST_Plugin::ReadState(CArchive& ar, int32_t v) {
  vst_stored_state state;
  state.chunks = ar.ReadInt32() != 0;
  state.parameter_count = read_record_count(ar, 0);
  // Every program takes at least its name's length byte.
  const int32_t program_count = read_record_count(ar, 1);
  state.current_program = ar.ReadInt32();
  if (v > 38 && state.chunks) state.bank_chunk = ar.ReadBytes(static_cast<size_t>(read_record_count(ar, 1)));
  state.programs.clear();
  for (int32_t p = 0; p < program_count; ++p) {
    vst_stored_program program;
    program.name = ar.ReadString();
    // Chunks of single programs come from a layout that is no longer written: read and dropped.
    if (v < 39 && state.chunks) ar.ReadBytes(static_cast<size_t>(read_record_count(ar, 1)));
    if (!state.chunks) {
      if (static_cast<uint64_t>(state.parameter_count) * 4 > ar.GetBytesLeft())
        throw classlib::archive_error(classlib::archive_error::reason::bad_length);
      program.values.resize(static_cast<size_t>(state.parameter_count));
      for (int32_t& value : program.values) value = ar.ReadInt32();
    }
    state.programs.push_back(std::move(program));
  }
  if (state.programs.empty()) state.programs.emplace_back();
  if (v > 41) {
    state.midi_assignments.resize(static_cast<size_t>(read_record_count(ar, 4)));
    for (int32_t& assignment : state.midi_assignments) assignment = ar.ReadInt32();
  }
  assignments_apply_ = v > 63;
  stored_ = std::move(state);
}

void Ctl_VST_Plugin::WriteState(CArchive& ar) const {
  ar.WriteInt32(stored_.chunks ? 1 : 0);
  ar.WriteInt32(stored_.parameter_count);
  ar.WriteInt32(static_cast<int32_t>(stored_.programs.size()));
  ar.WriteInt32(stored_.current_program);
  if (stored_.chunks) {
    ar.WriteInt32(static_cast<int32_t>(stored_.bank_chunk.size()));
    ar.Write(stored_.bank_chunk);
  }
  for (const vst_stored_program& program : stored_.programs) {
    ar.WriteString(program.name);
    if (stored_.chunks) continue;
    for (int32_t i = 0; i < stored_.parameter_count; ++i)
      ar.WriteInt32(i < static_cast<int32_t>(program.values.size()) ? program.values[i] : 0);
  }
  // Assignments read from a file that did not apply them are not in force: none is written.
  if (!assignments_apply_) {
    ar.WriteInt32(0);
    return;
  }
  ar.WriteInt32(static_cast<int32_t>(stored_.midi_assignments.size()));
  for (int32_t assignment : stored_.midi_assignments) ar.WriteInt32(assignment);
}
