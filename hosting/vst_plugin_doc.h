// The document of "VST Plugin", a hosted VST 2 plug-in as a module with programs. It keeps which
// plug-in it is (the library's file name without folder and the plug-in's unique id) and the
// plug-in's state as the patch stored it: programs with their names and parameter values or the
// bank chunk, the current program and the MIDI assignments of its parameters. No plug-in is
// loaded on this side yet: the module keeps the stored state unchanged, so that saving the patch
// writes it back, and it has no DSP module (it stays silent). Its plugs are the stored ones: one
// audio plug per plug-in input and output, made from the type's template rows. Its container
// owns it. GUI.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/cug_with_patches.h"

// One stored program: its name, and the parameter values (the bit pattern of each float) when
// the plug-in keeps its programs as values.
struct vst_stored_program {
  std::string name;
  std::vector<int32_t> values;
  friend bool operator==(const vst_stored_program&, const vst_stored_program&) = default;
};

// The plug-in's state as the record holds it.
struct vst_stored_state {
  bool chunks = false;  // the plug-in keeps its programs as chunks
  int32_t parameter_count = 0;
  int32_t current_program = 0;
  std::vector<uint8_t> bank_chunk;
  std::vector<vst_stored_program> programs{vst_stored_program{}};
  // Per parameter entry: (controller << 16) | (NRPN & 0xFFFF).
  std::vector<int32_t> midi_assignments;
  friend bool operator==(const vst_stored_state&, const vst_stored_state&) = default;
};

class Ctl_VST_Plugin : public CUG_with_patches {
  RV_DECLARE_SERIAL(Ctl_VST_Plugin)

 public:
  Ctl_VST_Plugin() : Ctl_VST_Plugin(nullptr) {}
  explicit Ctl_VST_Plugin(const Module_Info* type) : CUG_with_patches(type) {}

  static std::unique_ptr<CDocOb> CreateInstance(const Module_Info* type);

  void Serialize(CArchive& ar) override;
  // Without a plug-in there are no chunks to give.
  bool ProgramsAreChunks() override { return false; }
  // Without a plug-in there is nothing to run: no DSP module, so the module's outputs stay silent
  // while its plugs and wires stay as the patch stores them.
  ug_base* CreateDspUnit() override;

  // The file name of a stored path: the text after its last backslash.
  static std::string FileNameOf(const std::string& path);

  const std::string& GetFileName() const { return file_name_; }
  void SetFileName(const std::string& name) { file_name_ = name; }
  int32_t GetUniqueId() const { return unique_id_; }
  void SetUniqueId(int32_t id) { unique_id_ = id; }
  const std::string& GetLibraryPath() const { return library_path_; }
  const vst_stored_state& GetStoredState() const { return stored_; }
  void SetStoredState(const vst_stored_state& state) { stored_ = state; }
  // Whether the stored MIDI assignments are in force (files after version 63).
  bool AssignmentsApply() const { return assignments_apply_; }

 private:
  void ReadState(CArchive& ar, int32_t version);
  void WriteState(CArchive& ar) const;

  std::string file_name_;
  int32_t unique_id_ = 0;
  std::string library_path_;
  vst_stored_state stored_;
  bool assignments_apply_ = true;
};
