// The parameters of a hosted VST plug-in as the patch sees them: `parameter_vst` is one parameter
// of the plug-in, `parameter_vst_xtra` one of the two extras "Program" and "Program Name". Values
// and texts live in the plug-in; only the MIDI assignment is kept here, in a slot of the owner's
// table that the DSP module reads. The owner (the hosted plug-in's document) owns them. GUI,
// except set_from_midi14.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "core/generic_parameter.h"

class Ctl_VST_Plugin;
struct AEffect;

// What the GUI and the audio side share of one parameter: its MIDI assignment, which the GUI sets
// and the DSP module reads when it builds its controller map, and the changed flag, which the
// audio side (or a plug-in thread) sets when the value moved and the GUI clears when it has told
// the watchers.
struct vst_parameter_slot {
  std::atomic<int32_t> controller{-1};
  std::atomic<int32_t> nrpn{0};
  std::atomic<bool> changed{false};
};

// Render: sends a 14-bit MIDI value to the plug-in's parameter and marks the slot changed; the
// watchers are told later, on the GUI thread. 127 in the high bits alone gives 1.0.
void set_from_midi14(AEffect* effect, int32_t index, uint16_t midi_value, vst_parameter_slot& slot);

class parameter_vst : public generic_parameter {
 public:
  parameter_vst(Ctl_VST_Plugin* owner, int32_t index, vst_parameter_slot* slot)
      : owner_(owner), index_(index), slot_(slot) {}

  int32_t GetIndex() const { return index_; }
  vst_parameter_slot& slot() const { return *slot_; }
  void set_midi_nrpn(int nrpn) override { slot_->nrpn.store(nrpn); }

  bool is_option() const override { return true; }
  int get_midi_controller_id() const override { return slot_->controller.load(); }
  int get_midi_nrpn() const override { return slot_->nrpn.load(); }
  // Stores the number; the DSP module then rebuilds its controller map.
  void set_midi_controller_id(int id) override;
  float get_normalized() const override;
  void set_normalized(float normalized) override;
  std::string get_units() const override;
  void randomize_array(gp_array& genes) override {}
  std::unique_ptr<gp_array> create_array(int count) override { return nullptr; }
  bool has_programs() const override { return true; }
  bool is_shown() const override { return false; }
  bool is_editable() const override { return true; }
  std::string get_text() const override;
  std::string get_display_text() const override;
  // Sets the plug-in's value without telling the watchers.
  void set_text(const std::string& text) override;
  std::string get_name() const override;
  void set_name(const std::string& name) override {}
  int get_datatype() const override { return kDatatypeNormalized; }
  std::string get_list_spec() const override { return {}; }
  std::string get_comment() const override { return get_name(); }
  std::string get_file_extension() const override { return {}; }
  bool is_filename() const override { return false; }

 protected:
  Ctl_VST_Plugin* owner_;
  int32_t index_;
  vst_parameter_slot* slot_;
};

class parameter_vst_xtra : public parameter_vst {
 public:
  enum : int32_t { kProgram = 0, kProgramName = 1 };

  using parameter_vst::parameter_vst;

  bool is_option() const override { return false; }
  float get_normalized() const override { return 0.0f; }
  void set_normalized(float normalized) override { generic_parameter::set_normalized(normalized); }
  std::string get_units() const override { return {}; }
  bool has_programs() const override { return false; }
  std::string get_text() const override;
  std::string get_display_text() const override { return generic_parameter::get_display_text(); }
  void set_text(const std::string& text) override;
  std::string get_name() const override;
  int get_datatype() const override { return index_ == kProgram ? kDatatypeList : kDatatypeText; }
  std::string get_list_spec() const override;
  int get_max() const override;
};
